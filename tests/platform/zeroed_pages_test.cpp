#include "platform/zeroed_pages.h"

#include "resident_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vlmk {
namespace {

constexpr std::size_t floats_per_page = 1024;   // 4 KB pages
constexpr std::size_t block_floats = 512 * floats_per_page;

int count_resident (const std::vector<bool>& pages, std::size_t from, std::size_t to)
{
    int count = 0;
    for (std::size_t i = from; i < to && i < pages.size(); ++i)
        count += pages[i] ? 1 : 0;
    return count;
}

TEST (ZeroedPages, OnlyThePagesAskedForAreResident)
{
    ASSERT_EQ ((std::size_t) sysconf (_SC_PAGESIZE), floats_per_page * sizeof (float));
    struct Case
    {
        const char* name;
        std::size_t resident;   // at construction
        std::size_t later;      // then made resident
        std::size_t expected;   // pages resident from the start
    };
    const Case cases[] {
        { "all by default", block_floats, 0, 512 },
        { "none", 0, 0, 0 },
        { "a part of a page counts as the page", 10, 0, 1 },
        { "a head, then more", 64 * floats_per_page, 200 * floats_per_page + 1, 201 },
        { "asking for less keeps what is resident", 100 * floats_per_page, 50 * floats_per_page, 100 },
        { "asking past the end stops at the end", 0, 10 * block_floats, 512 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZeroedPages block (block_floats, c.resident);
        block.make_resident (c.later);
        const auto pages = test::resident_pages (block.data(), block_floats * sizeof (float));
        ASSERT_EQ (pages.size(), 512u);
        EXPECT_EQ (count_resident (pages, 0, c.expected), (int) c.expected);
        EXPECT_EQ (count_resident (pages, c.expected, pages.size()), 0);
        EXPECT_EQ (block.get_resident(), c.expected * floats_per_page);
        // Resident or not, every value reads as zero.
        for (std::size_t i = 0; i < block_floats; i += 97)
            ASSERT_EQ (block.data()[i], 0.0f) << i;
    }
}

TEST (ZeroedPages, MakingPagesResidentKeepsWhatAnotherThreadWrites)
{
    // A writer stores a value into every float while the pages are made
    // resident in steps behind and ahead of it: no store may be undone.
    ZeroedPages block (block_floats, 0);
    std::atomic<std::size_t> written { 0 };
    std::thread writer ([&]
    {
        for (std::size_t i = 0; i < block_floats; ++i)
        {
            std::atomic_ref<float> (block.data()[i]).store ((float) (i % 1000) + 1.0f, std::memory_order_relaxed);
            written.store (i + 1, std::memory_order_release);
        }
    });
    for (std::size_t step = 1; step <= 64; ++step)
        block.make_resident (step * block_floats / 64);
    writer.join();
    for (std::size_t i = 0; i < block_floats; ++i)
        ASSERT_EQ (block.data()[i], (float) (i % 1000) + 1.0f) << i;
}

TEST (ZeroedPages, WritingResidentPagesTakesNoPageFault)
{
    const auto write_resident_half = [] (ZeroedPages& b)
    {
        for (std::size_t i = 0; i < b.size() / 2; i += 16)
            b.data()[i] = 1.0f;
    };
    // Once on another block, so that the code's own pages are in.
    ZeroedPages warm_up (block_floats, block_floats / 2);
    write_resident_half (warm_up);
    ZeroedPages block (block_floats, block_floats / 2);
    const long before = test::thread_page_faults();
    write_resident_half (block);
    const long faults = test::thread_page_faults() - before;
    if (test::page_faults_are_exact())
    {
        EXPECT_EQ (faults, 0);
    }
    // The rest faults its pages in as it is written (positive control).
    const long resident_part = test::thread_page_faults();
    for (std::size_t i = block_floats / 2; i < block_floats; i += floats_per_page)
        block.data()[i] = 1.0f;
    EXPECT_GT (test::thread_page_faults() - resident_part, 100);
}

} // namespace
} // namespace vlmk
