// The product editor opened and closed in a desktop window the way hosts do,
// while the instance plays on an audio thread: a hundred openings, some of
// them closed or changed by the host in the middle of a gesture (a dial
// held down, a popup menu open, the save dialog shown, a state being
// replaced, a resize). The sanitizer builds run these, so a use after free
// or a leak in the teardown fails them; the release build also checks that
// the resident memory stays flat.
#include "audio_thread.h"
#include "peer_mouse.h"
#include "pump_messages.h"
#include "resident_memory.h"
#include "sanitizers.h"
#include "core/user_folders.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "plugin/the_processor.h"
#include "temp_data_roots.h"
#include "ui/framework/plugin_ui.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/the_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "display_lock.h"
#include "x_errors.h"

namespace vlmk {
namespace {

using test::centre_of;
using test::PeerMouse;

// What the host or the musician does to an opened editor, in order, before
// the host closes it.
enum class Step
{
    replace_state,            // setStateInformation on the message thread
    replace_state_off_thread, // from a host thread; the editor closes while the call waits
    resize,                   // smaller, then back
    hold_dial,                // a dial pressed and moved, never released
    open_menu,                // the patch menu
    open_save_dialog,
};

struct HostMove
{
    const char* name;
    std::vector<Step> steps;
};

class EditorLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";
        test::forgive_x_errors();
        // The main factory preset sounds; a fresh instance loads it.
        {
            TheProcessor writer;
            ASSERT_TRUE (write_factory_presets (*writer.get_model_root(), get_factory_folder()));
        }
    }

    static std::unique_ptr<juce::AudioProcessorEditor> open (TheProcessor& processor)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        if (editor != nullptr)
            show (*editor);
        return editor;
    }

    static void show (juce::AudioProcessorEditor& editor)
    {
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        test::pump_messages ([&] { return editor.isShowing(); }, 3000);
    }

    static juce::MemoryBlock state_with_gain (TheProcessor& processor, float gain01)
    {
        auto param = processor.get_model_root()->get_param_registry()->get_param ("master_gain");
        const float before = param->get_value01();
        param->set_value01 (gain01);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        param->set_value01 (before);
        return state;
    }

    // Does the step; a failure when the editor did not react to it.
    static void make_step (Step step, TheProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor,
                           const juce::MemoryBlock& state)
    {
        auto& ui = dynamic_cast<TheUi&> (*editor);
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        PeerMouse mouse { *peer };
        const auto centre_of_widget = [&] (const char* id)
        {
            auto* widget = ui.main_kit->find (id);
            EXPECT_NE (widget, nullptr) << id;
            return widget != nullptr ? centre_of (*editor, *widget) : juce::Point<float>();
        };
        const int windows_before = juce::Desktop::getInstance().getNumComponents();
        switch (step)
        {
            case Step::replace_state:
                processor.setStateInformation (state.getData(), (int) state.getSize());
                test::pump_for (60);
                break;
            case Step::replace_state_off_thread:
            {
                std::atomic<bool> done { false };
                std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); done = true; });
                editor.reset();
                EXPECT_TRUE (test::pump_messages ([&] { return done.load(); }, 10000));
                host.join();
                break;
            }
            case Step::resize:
            {
                const auto size = editor->getBounds();
                editor->setSize (size.getWidth() * 3 / 4, size.getHeight() * 3 / 4);
                test::pump_for (60);
                editor->setSize (size.getWidth(), size.getHeight());
                test::pump_for (60);
                break;
            }
            case Step::hold_dial:
            {
                const auto start = centre_of_widget ("master_gain");
                mouse.press (start);
                for (int step_y = 1; step_y <= 4; ++step_y)
                {
                    mouse.send (start.translated (0.0f, -5.0f * (float) step_y), true);
                    test::pump_for (20);
                }
                break;
            }
            case Step::open_menu:
                mouse.press (centre_of_widget ("patch_burger"));
                EXPECT_TRUE (test::pump_messages ([&]
                { return juce::Desktop::getInstance().getNumComponents() > windows_before; }, 3000))
                    << "the patch menu opened";
                break;
            case Step::open_save_dialog:
            {
                const auto at = centre_of_widget ("save_patch");
                mouse.press (at);
                mouse.send (at, false);
                EXPECT_TRUE (test::pump_messages ([&]
                { return ui.save_preset_dialog != nullptr && ui.save_preset_dialog->is_shown(); }, 3000))
                    << "the save dialog opened";
                break;
            }
        }
    }

    test::TempDataRoots roots;
};

// Under the sanitizers an opening takes seconds, so there the openings run
// as test processes side by side: under the address sanitizer four of 25,
// which make each move once between them; under the thread sanitizer,
// slower still, five of two, one round of the moves (a shard alone takes
// about a minute; beside the whole suite it waits its turns on the display,
// so these tests have a longer time limit of their own).
constexpr int opening_shards = test::under_address_sanitizer() ? 4 : test::under_thread_sanitizer() ? 5 : 1;
constexpr int openings_per_shard = test::under_thread_sanitizer() ? 2 : 100 / opening_shards;

class EditorOpenings : public EditorLifetime, public ::testing::WithParamInterface<int>
{
};

// A hundred openings, each in a window, while the instance plays: every
// close leaves no editor counted and no shared look and feel; the resident
// memory after the tenth opening stays flat. The display is taken only
// while a window shows, so that other tests' windows get their turns.
TEST_P (EditorOpenings, InAWindowWhileItPlays)
{
    TheProcessor processor;
    const juce::MemoryBlock states[] = { state_with_gain (processor, 0.3f), state_with_gain (processor, 0.6f) };
    test::AudioThread audio (processor);
    const HostMove moves[] = {
        { "open and close", {} },
        { "replace the state", { Step::replace_state } },
        { "resize", { Step::resize } },
        { "close mid-drag", { Step::hold_dial } },
        { "close with the menu open", { Step::open_menu } },
        { "close with the save dialog shown", { Step::open_save_dialog } },
        { "close while a host thread replaces the state", { Step::replace_state_off_thread } },
        { "replace the state mid-drag", { Step::hold_dial, Step::replace_state } },
        { "replace the state with the menu open", { Step::open_menu, Step::replace_state } },
        { "resize and replace the state with the save dialog shown",
          { Step::open_save_dialog, Step::resize, Step::replace_state } },
    };
    const int desktop_before = juce::Desktop::getInstance().getNumComponents();
    const int first = GetParam() * openings_per_shard;
    std::vector<double> rss;
    for (int i = first; i < first + openings_per_shard; ++i)
    {
        // Under the address sanitizer the processes share the moves out, each
        // made once; the other openings only open, paint and close.
        static const HostMove plain { "open and close", {} };
        const int m = i % (int) std::size (moves);
        const bool shared_out = i - first < (int) std::size (moves) && m % opening_shards == GetParam();
        const auto& move = ! test::under_address_sanitizer() || shared_out ? moves[m] : plain;
        SCOPED_TRACE (juce::String ("opening ") + juce::String (i) + ": " + move.name);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        {
            const test::DisplayLock window_turn;
            show (*editor);
            ASSERT_TRUE (editor->isShowing());
            auto& ui = dynamic_cast<TheUi&> (*editor);
            EXPECT_EQ (processor.get_open_editor_count().load(), 1);
            EXPECT_EQ (ui.look_and_feel, PluginUi::get_shared_look_and_feel());
            // Timer ticks and paints while it plays.
            test::pump_for (40);
            for (const auto step : move.steps)
            {
                make_step (step, processor, editor, states[(i / 10) % 2]);
                ASSERT_FALSE (HasFatalFailure());
            }
            // Hosts close either way: the window first, or the editor with it.
            if (editor != nullptr && i % 2 == 0)
                editor->removeFromDesktop();
            editor.reset();
            // What the closing left queued (menu results, posted state work)
            // runs, and the menus' windows go, before the display is free.
            test::pump_for (30);
            EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktop_before) << "no window left behind";
        }
        ASSERT_EQ (processor.get_open_editor_count().load(), 0);
        ASSERT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
        ASSERT_EQ (PluginUi::get_shared_look_and_feel_count(), 0);
        rss.push_back (test::resident_mb());
    }
    audio.stop();
    EXPECT_TRUE (audio.finite.load());
    EXPECT_GT (audio.peak.load(), 1.0e-3f) << "it played while the editors came and went";
    EXPECT_GT (audio.blocks.load(), openings_per_shard);

    std::printf ("resident memory: %.1f MB after the first opening, %.1f MB after the last (%d audio blocks)\n",
                 rss.front(), rss.back(), audio.blocks.load());
    // The allocators of the sanitizers keep freed memory aside; there the
    // leak checker at exit speaks instead.
    if (rss.size() > 10 && ! test::under_address_sanitizer() && ! test::under_thread_sanitizer())
    {
        std::printf ("resident memory after the tenth opening: %.1f MB\n", rss[9]);
        EXPECT_LT (rss.back() - rss[9], 20.0) << "resident memory grows with the openings";
    }
}

INSTANTIATE_TEST_SUITE_P (Shards, EditorOpenings, ::testing::Range (0, opening_shards));

// Two instances, each with an editor: they share one look and feel; closing
// one leaves the other's in place and painting, closing both deletes it.
TEST_F (EditorLifetime, ClosingOneInstancesEditorKeepsTheOthersLookAndFeel)
{
    test::hold_display();
    TheProcessor first, second;
    test::AudioThread audio_first (first), audio_second (second);
    for (const bool close_first : { true, false })
    {
        SCOPED_TRACE (close_first ? "the first closes" : "the second closes");
        auto a = open (first);
        auto b = open (second);
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        auto* shared = PluginUi::get_shared_look_and_feel();
        ASSERT_NE (shared, nullptr);
        EXPECT_EQ (PluginUi::get_shared_look_and_feel_count(), 2);
        EXPECT_EQ (dynamic_cast<PluginUi&> (*a).look_and_feel, shared);
        EXPECT_EQ (dynamic_cast<PluginUi&> (*b).look_and_feel, shared);

        auto& closing = close_first ? a : b;
        auto& staying = close_first ? b : a;
        auto& staying_processor = close_first ? second : first;
        closing.reset();
        test::pump_for (60);
        EXPECT_EQ (PluginUi::get_shared_look_and_feel(), shared);
        EXPECT_EQ (PluginUi::get_shared_look_and_feel_count(), 1);
        EXPECT_EQ (dynamic_cast<PluginUi&> (*staying).look_and_feel, shared);
        EXPECT_EQ (&staying->getLookAndFeel(), shared);
        EXPECT_EQ (first.get_open_editor_count().load() + second.get_open_editor_count().load(), 1);
        EXPECT_EQ (staying_processor.get_open_editor_count().load(), 1);

        // The one left still paints with it, popup menus included.
        const auto shot = staying->createComponentSnapshot (staying->getLocalBounds(), true, 1.0f);
        std::set<juce::uint32> colours;
        for (int y = 0; y < shot.getHeight(); y += 4)
            for (int x = 0; x < shot.getWidth(); x += 4)
                colours.insert (shot.getPixelAt (x, y).getARGB());
        EXPECT_GE (colours.size(), 16u) << "more than a blank frame";
        auto& ui = dynamic_cast<TheUi&> (*staying);
        PeerMouse mouse { *staying->getPeer() };
        const int desktop_before = juce::Desktop::getInstance().getNumComponents();
        mouse.press (centre_of (*staying, *ui.main_kit->find ("patch_burger")));
        EXPECT_TRUE (test::pump_messages ([&]
        { return juce::Desktop::getInstance().getNumComponents() > desktop_before; }, 3000));

        staying.reset();
        test::pump_for (60);
        EXPECT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
        EXPECT_EQ (PluginUi::get_shared_look_and_feel_count(), 0);
    }
}

} // namespace
} // namespace vlmk
