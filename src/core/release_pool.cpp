#include "core/release_pool.h"

#include <mutex>
#include <vector>

namespace vlmk {

namespace {

// The pool that `ReleasePool::add` feeds: the one the shared pointers hold.
// Kept apart from the framework's shared holder so that adding never takes the
// holder's lock, which is held while the last pool is being destroyed.
std::mutex current_pool_mutex;
ReleasePool* current_pool = nullptr;

} // namespace

ReleasePool::ReleasePool()
{
    {
        const std::lock_guard<std::mutex> guard (current_pool_mutex);
        if (current_pool == nullptr)
            current_pool = this;
    }
    startTimer (1000);
}

ReleasePool::~ReleasePool()
{
    stopTimer();
    {
        const std::lock_guard<std::mutex> guard (current_pool_mutex);
        if (current_pool == this)
            current_pool = nullptr;
    }

    Entries remaining;
    {
        const juce::ScopedLock sl (lock);
        remaining.swap (entries);
    }
    // Destroyed outside every lock: a destructor that stores into a slot now
    // finds no pool and its object is released on this thread.
    remaining.clear();
}

void ReleasePool::add_entry (std::shared_ptr<void> object)
{
    AudioThread::check_may_wait ("ReleasePool::add");
    const std::lock_guard<std::mutex> guard (current_pool_mutex);
    if (current_pool == nullptr)
        return;  // the reference goes with `object`, as a pool made and deleted at once would drop it

    const juce::ScopedLock sl (current_pool->lock);
    current_pool->entries.insert (std::move (object));
}

int ReleasePool::sweep()
{
    AudioThread::check_may_wait ("ReleasePool::sweep");
    std::vector<std::shared_ptr<void>> released;
    {
        const juce::ScopedLock sl (lock);
        for (auto it = entries.begin(); it != entries.end();)
        {
            if (it->use_count() <= 1)
            {
                auto node = entries.extract (it++);
                released.push_back (std::move (node.value()));
            }
            else
            {
                ++it;
            }
        }
    }
    const auto count = static_cast<int> (released.size());
    released.clear();  // destructors run here, with no lock held
    return count;
}

int ReleasePool::get_num_entries() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (entries.size());
}

void ReleasePool::timerCallback()
{
    sweep();
}

} // namespace vlmk
