// A host thread calls the state setter and getter while the message thread
// edits the state tree, between the posted calls and while it keeps the host
// waiting past the time limit. Meant to be run under ThreadSanitizer.

#include "test_model.h"

#include "core/ids.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace vlmk;
using vlmk::test::ModelRig;
using vlmk::test::state_of;

// A state part with a list of items that the edits and the loads replace.
class ItemsPart : public TheState::Part
{
public:
    ItemsPart() : TheState::Part (juce::Identifier ("stress_items")) { tree.setProperty ("label", "none", nullptr); }

    juce::ValueTree make_default_tree() override { return tree; }
    bool sanitize (juce::ValueTree) override { return true; }

    juce::ValueTree tree { "stress_items" };
};

// A model in binary form with the items part and the host's gain parameter.
class StateThreadStressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.as_xml = false;
        ASSERT_NE (gain, nullptr);
        state->add_part (&items);
    }

    ModelRig rig;
    vlmk::test::TestModel& model = *rig.model;
    std::shared_ptr<TheState> state = model.get_state();
    std::shared_ptr<LockWithCounter> lock = model.get_model_lock();
    juce::RangedAudioParameter* gain = model.get_host_parameters().getParameter ("master_gain");
    ItemsPart items;
};

TEST_F (StateThreadStressTest, HostStateCallsWhileTheMessageThreadEdits)
{

    auto add_item = [&] (int n)
    {
        const LockWithCounter::ScopedLock sl (*lock);
        juce::ValueTree item ("ITEM");
        item.setProperty ("n", n, nullptr);
        items.tree.appendChild (item, &rig.undo);
    };

    // Two states the host alternates between.
    juce::MemoryBlock blobs[2];
    const char* names[2] = { "Alpha", "Beta" };
    for (int b = 0; b < 2; ++b)
    {
        state->set_patch_name (names[b], false);
        gain->setValueNotifyingHost (b == 0 ? 0.25f : 0.75f);
        add_item (100 + b);
        blobs[b] = state_of (model);
    }

    constexpr int rounds = 60;
    std::atomic<bool> finished { false };
    std::atomic<int> unreadable { 0 };
    std::atomic<int> foreign_names { 0 };

    std::thread host ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            const auto& blob = blobs[i % 2];
            model.set_state_information (blob.getData(), (int) blob.getSize());

            juce::MemoryBlock out;
            model.get_state_information (out);
            const auto tree = juce::ValueTree::readFromData (out.getData(), out.getSize());
            const auto parts = tree.getChildWithName (PARTS);
            if (! tree.hasType ("Sarn_Plugin") || ! parts.isValid()
                || ! parts.getChildWithName ("stress_items").isValid())
                ++unreadable;
            // The getter sees the loaded name, or one the message thread set after it.
            const auto name = parts.getProperty (PATCH_NAME).toString();
            if (name != names[i % 2] && ! name.startsWith ("Edit"))
                ++foreign_names;
        }
        finished = true;
    });

    // The message thread edits between the posted calls: patch name, a host
    // parameter, items added and removed under the lock, and a part property
    // written without it (as a widget bound to the tree does).
    int edits = 0;
    auto* mm = juce::MessageManager::getInstance();
    const auto give_up = juce::Time::getMillisecondCounter() + 60000;
    while (! finished && juce::Time::getMillisecondCounter() < give_up)
    {
        state->set_patch_name ("Edit " + juce::String (edits % 5), false);
        gain->setValueNotifyingHost ((float) (edits % 10) / 10.0f);
        add_item (edits);
        items.tree.setProperty ("label", "edit " + juce::String (edits), nullptr);
        if (items.tree.getNumChildren() > 4)
        {
            const LockWithCounter::ScopedLock sl (*lock);
            items.tree.removeChild (0, &rig.undo);
        }
        ++edits;
        mm->runDispatchLoopUntil (1);
    }
    host.join();

    EXPECT_TRUE (finished);
    EXPECT_GT (edits, 0);
    EXPECT_EQ (unreadable.load(), 0);
    EXPECT_EQ (foreign_names.load(), 0);

    // With the edits over, the last blob the host set is what the getter returns.
    model.set_state_information (blobs[0].getData(), (int) blobs[0].getSize());
    const auto last_blob = state_of (model);
    const auto last = juce::ValueTree::readFromData (last_blob.getData(), last_blob.getSize());
    EXPECT_EQ (last.getChildWithName (PARTS).getProperty (PATCH_NAME).toString(), "Alpha");
    EXPECT_EQ (last.getChildWithName (PARTS).getChildWithName ("stress_items").getNumChildren(), 1);
}

TEST_F (StateThreadStressTest, GetterOutwaitedByTheMessageThreadWhileItEdits)
{
    state->set_patch_name ("Published", false);
    state_of (model);

    Receiver recorder;
    std::atomic<int> saves_off_the_message_thread { 0 };
    state->_on_before_save.connect (&recorder, [&]
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++saves_off_the_message_thread;
    });

    // The message thread edits without dispatching until the host thread has
    // given up waiting, then lets the posted write run. The first getter gets
    // the state published before; the second the one the late write published.
    juce::String names_seen[2];
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<bool> returned { false };
        juce::MemoryBlock out;
        std::thread host ([&]
        {
            model.get_state_information (out);
            returned = true;
        });

        int edits = 0;
        const auto give_up = juce::Time::getMillisecondCounter() + 10 * Model::state_call_wait_ms;
        while (! returned && juce::Time::getMillisecondCounter() < give_up)
        {
            state->set_patch_name ("Busy " + juce::String (round) + "." + juce::String (edits), false);
            gain->setValueNotifyingHost ((float) (edits % 10) / 10.0f);
            {
                const LockWithCounter::ScopedLock sl (*lock);
                juce::ValueTree item ("ITEM");
                item.setProperty ("n", edits, nullptr);
                items.tree.appendChild (item, &rig.undo);
                if (items.tree.getNumChildren() > 4)
                    items.tree.removeChild (0, &rig.undo);
            }
            items.tree.setProperty ("label", "busy " + juce::String (edits), nullptr);
            ++edits;
            juce::Thread::sleep (1);
        }
        host.join();
        EXPECT_TRUE (returned);
        EXPECT_GT (edits, 0);

        const auto tree = juce::ValueTree::readFromData (out.getData(), out.getSize());
        const auto parts = tree.getChildWithName (PARTS);
        EXPECT_TRUE (tree.hasType ("Sarn_Plugin"));
        EXPECT_TRUE (parts.getChildWithName ("stress_items").isValid());
        names_seen[round] = parts.getProperty (PATCH_NAME).toString();

        vlmk::test::pump_for (100);
    }

    EXPECT_EQ (names_seen[0], "Published");
    EXPECT_TRUE (names_seen[1].startsWith ("Busy 0.")) << names_seen[1];
    EXPECT_EQ (saves_off_the_message_thread.load(), 0);
}

} // namespace
