// The block strips of a real instance, played through the editor window:
// the plus menu appends the chosen block and switches a main chain on; a
// right press on a block offers "REMOVE" (not over its sliders, choices or
// name, never on the MIDI strip); a drag out of the strip removes the module
// and a left click removes nothing; a drag moves the module, and state and
// widgets keep one order. The strips' pointer position comes from the input
// fake, moved along with every event sent to the window's peer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "panel_rig.h"
#include "sanitizers.h"
#include "blocks/block_chain.h"
#include "blocks/block_strip_state.h"
#include "core/ids.h"
#include "core/to_string.h"
#include "engine/the_synth.h"
#include "modulation/mod_strip_state.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/block_widget.h"
#include "ui/widgets/choice_widget.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {
namespace {

using Hit = std::function<bool (const juce::Component&)>;

bool is_layoutable_named (const juce::Component& c, const char* id)
{
    const auto* part = dynamic_cast<const Layoutable*> (&c);
    return part != nullptr && part->id == id;
}

// What lies under a point, from the hit component up to the block widget.
bool any_up_to (const juce::Component* hit, const juce::Component& block, const Hit& test)
{
    for (auto* c = hit; c != nullptr && c != &block; c = c->getParentComponent())
        if (test (*c))
            return true;
    return false;
}

const Hit on_slider = [] (const juce::Component& c) { return dynamic_cast<const juce::Slider*> (&c) != nullptr; };
const Hit on_choice = [] (const juce::Component& c) { return dynamic_cast<const ChoiceWidget*> (&c) != nullptr; };
const Hit on_name = [] (const juce::Component& c) { return is_layoutable_named (c, "block_name"); };
// Nothing that reacts to a press of its own: no slider, choice, button, name or burger.
const Hit on_plain = [] (const juce::Component& c)
{
    return ! (on_slider (c) || on_choice (c) || on_name (c) || is_layoutable_named (c, "burger")
              || dynamic_cast<const juce::Button*> (&c) != nullptr || dynamic_cast<const LabeledSlider*> (&c) != nullptr
              || dynamic_cast<const juce::TextEditor*> (&c) != nullptr);
};

// The menu's first item that can be chosen; null when none.
const MenuPresenter::Item* first_choosable (const std::vector<MenuPresenter::Item>& items)
{
    for (const auto& item : items)
        if (item.id > 0 && item.enabled && ! item.header)
            return &item;
    return nullptr;
}

bool is_remove_menu (const std::vector<MenuPresenter::Item>& items)
{
    return items.size() == 1 && items[0].text == "REMOVE";
}

juce::StringArray module_ids (const BlockStripState& strip)
{
    juce::StringArray ids;
    for (const auto& module : strip.get_tree())
        ids.add (BlockKey::from_tree (module).instance_id);
    return ids;
}

// The blocks the widgets show, left group first.
juce::StringArray widget_ids (const BlockStripWidget& row)
{
    juce::StringArray ids;
    for (const juce::Component* group : { static_cast<const juce::Component*> (&row.left), static_cast<const juce::Component*> (&row.middle),
                                          static_cast<const juce::Component*> (&row.right) })
        for (auto* child : group->getChildren())
            if (auto* widget = dynamic_cast<BlockWidget*> (child))
                if (const auto block = widget->block.lock())
                    ids.add (block->instance_id);
    return ids;
}

class StripWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! test::has_display())
            GTEST_SKIP() << "no display";
        test::forgive_x_errors();
        auto& ui = rig.open();
        ui.stopTimer();
        ui.services.input = &input;
        ASSERT_TRUE (rig.show());
    }
    void TearDown() override
    {
        if (rig.editor != nullptr && rig.editor->isOnDesktop())
            rig.editor->removeFromDesktop();
    }

    TheUi& ui() { return rig.ui(); }
    // The host parameters reach the state tree (and the undo history) on a
    // timer; a copy of the state writes them at once.
    void flush_host_parameters() { model().get_host_parameters().copyState(); }
    TheModel& model() { return rig.model(); }
    BlockStripWidget& row (const char* id)
    {
        auto* found = ui().main_kit->get<BlockStripWidget> (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }
    void show_tab (const char* tab)
    {
        ui().main_kit->get<TabbedLayout> ("main_tabs")->show_tab (tab);
        test::pump_for (50);
    }

    // The strip's modules are exactly these blocks of its chain (by type id).
    void fill (BlockStripState& strip, const BlockChain& chain, const juce::StringArray& types)
    {
        strip.remove_all_modules();
        for (const auto& type : types)
        {
            const auto blocks = chain.blocks_of_type (type);
            ASSERT_FALSE (blocks.isEmpty()) << type;
            ASSERT_TRUE (strip.add_module (BlockKey::from_tree (blocks.getFirst()->make_tree())).isValid()) << type;
        }
    }

    BlockWidget& block_widget (BlockStripWidget& strip_row, int middle_index)
    {
        auto* widget = dynamic_cast<BlockWidget*> (strip_row.middle.get_item (middle_index).get());
        EXPECT_NE (widget, nullptr);
        return *widget;
    }

    // The point of the block widget nearest its centre whose component under
    // it passes the test (away from the slot edges).
    std::optional<juce::Point<float>> spot (BlockWidget& widget, const Hit& wanted, bool all_the_way = false)
    {
        auto& editor = *rig.editor;
        const auto centre = widget.getLocalBounds().getCentre().toFloat();
        std::optional<juce::Point<float>> best;
        for (int y = 1; y < widget.getHeight(); y += 2)
            for (int x = 1; x < widget.getWidth(); x += 2)
            {
                auto* hit = editor.getComponentAt (editor.getLocalPoint (&widget, juce::Point<int> (x, y)));
                if (hit == nullptr || ! (hit == &widget || widget.isParentOf (hit)))
                    continue;
                // A plain spot must be plain all the way up; the others need one match.
                const bool ok = all_the_way ? ! any_up_to (hit, widget, [&] (const juce::Component& c) { return ! wanted (c); })
                                            : any_up_to (hit, widget, wanted);
                const juce::Point<float> p ((float) x, (float) y);
                if (ok && (! best || p.getDistanceFrom (centre) < best->getDistanceFrom (centre)))
                    best = p;
            }
        return best;
    }
    std::optional<juce::Point<float>> plain_spot (BlockWidget& widget) { return spot (widget, on_plain, true); }

    // One event at a point of the component, through the window's peer. The
    // buttons are held as the windowing system would hold them, so that a
    // crossing event the display sends meanwhile ends no drag.
    void send (juce::Component& where, juce::Point<float> at, juce::ModifierKeys mods)
    {
        input.move_to (where, at);
        juce::ModifierKeys::currentModifiers = mods;
        rig.editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                                 rig.editor->getLocalPoint (&where, at), mods, 0.0f, 0.0f, now += 20);
    }
    void press_and_release (juce::Component& where, juce::Point<float> at, juce::ModifierKeys button)
    {
        now += 1000;   // never a double click
        send (where, at, {});
        send (where, at, button);
        send (where, at, {});
    }
    // Points in the coordinates of the (unmoving) strip.
    void drag (juce::Component& strip_row, juce::Point<float> from, juce::Point<float> to)
    {
        drag_and_hold (strip_row, from, to);
        send (strip_row, to, {});
    }
    // The same, held at the end: the release is the caller's.
    void drag_and_hold (juce::Component& strip_row, juce::Point<float> from, juce::Point<float> to)
    {
        now += 1000;
        send (strip_row, from, {});
        send (strip_row, from, left);
        for (int step = 1; step <= 10; ++step)
        {
            send (strip_row, from + (to - from) * (float) step / 10.0f, left);
            test::pump_for (15);   // the strip's gap animation
        }
    }

    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    test::PanelRig rig;
    test::FakeInputState input;
    juce::int64 now = juce::Time::currentTimeMillis();
};

TEST_F (StripWindow, PlusMenuAppendsTheChosenBlockAndSwitchesTheChainOn)
{
    struct Case
    {
        const char* id;
        const char* tab;
        std::shared_ptr<BlockStripState> strip;
        const char* on_param;
    };
    const Case cases[] = {
        { "fil_strip", "fil_tab", model().fil_strip, "fil_on" },
        { "fx1_strip", "fx1_tab", model().fx1_strip, "fx1_on" },
        { "osc1_strip", "osc1_tab", model().osc1_strip, "osc1_chain_on" },
        { "midi_strip", "midi_tab", model().midi_strip, "midi_on" },
    };
    auto& registry = *model().get_param_registry();
    auto& undo = *model().get_undo_manager();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& strip_row = row (c.id);
        c.strip->remove_all_modules();
        const auto on = registry.get_param (c.on_param);
        ASSERT_NE (on, nullptr);
        on->set_value01 (0.0f);
        flush_host_parameters();
        show_tab (c.tab);
        rig.logs.clear();

        auto& plus = strip_row.get_plus_button();
        ASSERT_TRUE (plus.isShowing());
        const auto menus_before = rig.menus.shown.size();
        press_and_release (plus, plus.getLocalBounds().getCentre().toFloat(), left);
        ASSERT_EQ (rig.menus.shown.size(), menus_before + 1);
        EXPECT_EQ (rig.menus.placements.back().target, nullptr) << "at the mouse";
        EXPECT_EQ (rig.menus.placements.back().min_columns, 1);
        EXPECT_EQ (rig.logs.count (juce::String ("User clicked plus for module-strip ") + c.strip->get_strip_type()), 1);

        const auto* chosen = first_choosable (rig.menus.shown.back());
        ASSERT_NE (chosen, nullptr);
        const auto chosen_text = chosen->text;
        EXPECT_TRUE (rig.menus.pick (chosen->id));

        const auto modules = c.strip->get_tree();
        ASSERT_EQ (modules.getNumChildren(), 1);
        const auto block = strip_row.chain->block_for_module (modules.getChild (0));
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->display_name, chosen_text);
        EXPECT_GT (on->get_value01(), 0.5f) << "the chain is switched on";
        EXPECT_EQ (widget_ids (strip_row), module_ids (*c.strip)) << "one widget, made by the strip's signal";
        EXPECT_EQ (undo.getUndoDescription(), "Add module");

        // One step takes both back.
        flush_host_parameters();
        ASSERT_TRUE (model().perform_undo_step (false));
        EXPECT_EQ (c.strip->get_tree().getNumChildren(), 0);
        EXPECT_LE (on->get_value01(), 0.5f);
        EXPECT_TRUE (widget_ids (strip_row).isEmpty());
    }
}

// A strip of a modulation-source page has no chain switch to turn on.
TEST_F (StripWindow, APageStripSwitchesNoChain)
{
    auto& strip = *model().exp1_strip;
    UiKit page_kit ("page");
    auto page_row = std::make_shared<BlockStripWidget> (&ui(), 3, "Click to add a block.", model().exp1_chain);
    page_kit.add ("blockchain", page_row);
    BlockStripUix page (&ui(), model().exp1_strip, "blockchain", &page_kit);
    page.connect_model_signals();
    page.connect_component_signals();
    page.connect_user_actions();
    page.update_view();

    strip.remove_all_modules();
    const char* const switches[] = { "midi_on", "osc1_chain_on", "fil_on", "fx1_on" };
    for (const char* id : switches)
        model().get_param_registry()->get_param (id)->set_value01 (0.0f);
    page_row->get_plus_button().observer._on_mouse_down.emit();
    ASSERT_FALSE (rig.menus.shown.empty());
    const auto* chosen = first_choosable (rig.menus.shown.back());
    ASSERT_NE (chosen, nullptr);
    EXPECT_TRUE (rig.menus.pick (chosen->id));

    EXPECT_EQ (strip.get_tree().getNumChildren(), 1);
    EXPECT_EQ (widget_ids (*page_row), module_ids (strip));
    for (const char* id : switches)
        EXPECT_LE (model().get_param_registry()->get_param (id)->get_value01(), 0.5f) << id;
}

TEST_F (StripWindow, RightPressOffersRemoveExceptOverControlsAndOnTheMidiStrip)
{
    auto& fx = *model().fx1_strip;
    fill (fx, *model().fx1_chain, { "J60Chorus", "GainBlock" });
    fill (*model().fil_strip, *model().synth->first_voice_fil_chain(), { "AnalogFil" });
    auto& midi = *model().midi_strip;
    if (midi.get_tree().getNumChildren() == 0)
    {
        const auto first = model().midi_chain->all_blocks().getFirst();
        ASSERT_NE (first, nullptr);
        ASSERT_TRUE (midi.add_module (BlockKey::from_tree (first->make_tree())).isValid());
    }

    struct Case
    {
        const char* what;
        const char* id;
        const char* tab;
        const Hit* under;
        bool offers_remove;
    };
    const Case cases[] = {
        { "on the block", "fx1_strip", "fx1_tab", &on_plain, true },
        { "on a slider", "fx1_strip", "fx1_tab", &on_slider, false },
        { "on a choice", "fil_strip", "fil_tab", &on_choice, false },
        { "on the block name", "fx1_strip", "fx1_tab", &on_name, false },
        { "on a MIDI block", "midi_strip", "midi_tab", &on_plain, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        show_tab (c.tab);
        auto& strip_row = row (c.id);
        std::optional<juce::Point<float>> at;
        BlockWidget* target = nullptr;
        for (int i = 0; i < strip_row.middle.get_item_count() && ! at; ++i)
        {
            target = &block_widget (strip_row, i);
            at = c.under == &on_plain ? plain_spot (*target) : spot (*target, *c.under);
        }
        ASSERT_TRUE (at.has_value());
        rig.menus.shown.clear();
        rig.menus.pending = nullptr;
        press_and_release (*target, *at, right);
        const bool offered = ! rig.menus.shown.empty() && is_remove_menu (rig.menus.shown.back());
        EXPECT_EQ (offered, c.offers_remove);
        if (offered)
        {
            EXPECT_EQ (rig.menus.placements.back().target, nullptr) << "at the mouse";
        }
    }

    // Choosing REMOVE takes the module out, one undo step.
    show_tab ("fx1_tab");
    auto& fx_row = row ("fx1_strip");
    auto& first = block_widget (fx_row, 0);
    const auto removed = first.block.lock()->instance_id;
    rig.menus.shown.clear();
    press_and_release (first, *plain_spot (first), right);
    ASSERT_FALSE (rig.menus.shown.empty());
    ASSERT_TRUE (is_remove_menu (rig.menus.shown.back()));
    rig.logs.clear();
    EXPECT_TRUE (rig.menus.pick (rig.menus.shown.back()[0].id));
    EXPECT_FALSE (module_ids (fx).contains (removed));
    EXPECT_EQ (module_ids (fx).size(), 1);
    EXPECT_EQ (widget_ids (fx_row), module_ids (fx));
    EXPECT_EQ (rig.logs.count ("User chose REMOVE for block strip fx1"), 1);
    EXPECT_EQ (model().get_undo_manager()->getUndoDescription(), "Remove Module " + removed + " from fx1");
}

TEST_F (StripWindow, DragOutRemovesALeftClickDoesNot)
{
    auto& fx = *model().fx1_strip;
    fill (fx, *model().fx1_chain, { "GainBlock", "EQBlock" });
    show_tab ("fx1_tab");
    auto& fx_row = row ("fx1_strip");
    const auto before = module_ids (fx);
    ASSERT_EQ (widget_ids (fx_row), before);

    auto& first = block_widget (fx_row, 0);
    const auto at = plain_spot (first);
    ASSERT_TRUE (at.has_value());
    rig.logs.clear();
    rig.menus.shown.clear();
    press_and_release (first, *at, left);
    test::pump_for (100);
    EXPECT_EQ (module_ids (fx), before) << "a left click removes nothing";
    EXPECT_EQ (widget_ids (fx_row), before);
    EXPECT_TRUE (rig.menus.shown.empty());
    EXPECT_EQ (rig.logs.count ("Remove module for"), 0);

    // Dragged well below the strip and dropped there.
    const auto from = fx_row.getLocalPoint (&first, *at);
    drag (fx_row, from, from + juce::Point<float> (0.0f, 3.0f * (float) fx_row.getHeight()));
    test::pump_messages ([&] { return fx.get_tree().getNumChildren() < before.size(); }, 2000);
    EXPECT_EQ (module_ids (fx), juce::StringArray (before[1]));
    EXPECT_EQ (widget_ids (fx_row), module_ids (fx));
    EXPECT_EQ (rig.logs.count ("Remove module for fx1 vt_idx=0"), 1);
    EXPECT_EQ (model().get_undo_manager()->getUndoDescription(), "Remove Module " + before[0] + " from fx1");
}

// Synthetic drags break up at the thread sanitizer's speed: skipped there
// before the editor opens.
class StripDragWindow : public StripWindow
{
protected:
    void SetUp() override
    {
        if (test::under_thread_sanitizer())
            GTEST_SKIP() << "synthetic drags break up at the thread sanitizer's speed";
        StripWindow::SetUp();
    }
};

// A drag reorders the strip: the shipped strip (room for 3) and a wider one
// over the same strip, where module 1 goes to index 3.
TEST_F (StripDragWindow, DragMovesTheModuleAndWidgetsFollowTheState)
{
    struct Case
    {
        const char* what;
        int room;   // 0: the shipped strip
        juce::StringArray types;
        int from, to;
    };
    const Case cases[] = {
        { "shipped strip, 0 to 2", 0, { "PhaserFx", "ChorusFx", "GainBlock" }, 0, 2 },
        { "wide strip, 1 to 3", 5, { "PhaserFx", "ChorusFx", "Diffuser", "GainBlock" }, 1, 3 },
    };
    auto& fx = *model().fx1_strip;
    show_tab ("fx1_tab");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fill (fx, *model().fx1_chain, c.types);
        UiKit own_kit ("wide");
        std::shared_ptr<BlockStripWidget> wide;
        std::unique_ptr<BlockStripUix> wide_uix;
        BlockStripWidget* strip_row = &row ("fx1_strip");
        if (c.room > 0)
        {
            wide = std::make_shared<BlockStripWidget> (&ui(), c.room, "Click to add a MODULE for FX.", model().fx1_chain);
            own_kit.add ("fx1_strip", wide);
            rig.editor->addAndMakeVisible (wide.get());
            wide->setBounds (0, 0, rig.editor->getWidth(), rig.editor->getHeight() / 4);
            wide_uix = std::make_unique<BlockStripUix> (&ui(), model().fx1_strip, "fx1_strip", &own_kit);
            wide_uix->connect_model_signals();
            wide_uix->update_view();
            strip_row = wide.get();
        }
        const auto before = module_ids (fx);
        ASSERT_EQ (widget_ids (*strip_row), before);

        auto& moved = block_widget (*strip_row, c.from);
        const auto at = plain_spot (moved);
        ASSERT_TRUE (at.has_value());
        const auto from = strip_row->getLocalPoint (&moved, *at);
        const float slot = (float) strip_row->middle.getWidth() / (float) strip_row->middle.get_max_items();
        const auto to = juce::Point<float> (strip_row->middle.getX() + slot * ((float) c.to + 0.5f), from.y);
        rig.logs.clear();
        drag (*strip_row, from, to);

        auto expected = before;
        expected.move (c.from, c.to);
        EXPECT_EQ (module_ids (fx), expected);
        EXPECT_EQ (widget_ids (*strip_row), module_ids (fx)) << "state order == widget order";
        EXPECT_EQ (rig.logs.count (concat ("Change order of modules for fx1 old_idx=", c.from, " new_idx=", c.to)), 1);
        EXPECT_EQ (model().get_undo_manager()->getUndoDescription(),
                   concat ("Swap Modules ", c.from, " and ", c.to, " in fx1"));

        if (wide != nullptr)
            rig.editor->removeChildComponent (wide.get());
    }
}

// A change of the strip while a block is held (a host state load posted to
// the message thread, an undo, another view): the row cannot show it then;
// after the release it shows the strip's modules, and the drop moves nothing
// of the changed strip. The dragged module itself may go meanwhile: its
// widget keeps ticking until the release.
TEST_F (StripWindow, ChangesDuringABlockDragAreShownAfterTheRelease)
{
    if (test::under_thread_sanitizer())
        GTEST_SKIP() << "synthetic drags break up at the thread sanitizer's speed";
    auto& fx = *model().fx1_strip;
    auto& chain = *model().fx1_chain;
    show_tab ("fx1_tab");
    auto& fx_row = row ("fx1_strip");
    // The state a host sends: the strip holds PHASER, CHORUS and GAIN.
    fill (fx, chain, { "PhaserFx", "ChorusFx", "GainBlock" });
    juce::MemoryBlock host_state;
    rig.processor.getStateInformation (host_state);

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "a module added", [&] { fx.add_module (chain.blocks_of_type ("GainBlock").getFirst()->get_key()); } },
        { "another module removed", [&] { fx.remove_module (fx.module_at (1), true); } },
        { "the dragged module removed", [&]
          {
              fx.remove_module (fx.module_at (0), true);
              test::pump_for (120);   // the held widget ticks
          } },
        { "modules moved", [&] { fx.swap_modules (0, 1, true); } },
        { "a host state", [&] { rig.processor.setStateInformation (host_state.getData(), (int) host_state.getSize()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fill (fx, chain, { "DelayFx", "ChorusFx" });
        ASSERT_EQ (widget_ids (fx_row), module_ids (fx));
        auto& held = block_widget (fx_row, 0);
        const auto at = plain_spot (held);
        ASSERT_TRUE (at.has_value());
        const auto from = fx_row.getLocalPoint (&held, *at);
        const float slot = (float) fx_row.middle.getWidth() / (float) fx_row.middle.get_max_items();
        const juce::Point<float> to (fx_row.middle.getX() + slot * 1.5f, from.y);
        drag_and_hold (fx_row, from, to);
        ASSERT_TRUE (fx_row.middle.is_dragging());

        c.change();
        const auto changed = module_ids (fx);
        send (fx_row, to, {});
        test::pump_for (50);
        EXPECT_EQ (module_ids (fx), changed) << "the drop of a changed strip moves nothing";
        EXPECT_EQ (widget_ids (fx_row), module_ids (fx));
        EXPECT_EQ (fx_row.middle.get_item_count(), fx.get_tree().getNumChildren());
    }
}

// The same for the modulation strip (the shipped layout lets nothing be
// dragged there; a layout may): sources added, removed or moved during a
// drag get their items and pages, or lose them, after the release.
TEST_F (StripWindow, ChangesDuringAModulationStripDragAreShownAfterTheRelease)
{
    if (test::under_thread_sanitizer())
        GTEST_SKIP() << "synthetic drags break up at the thread sanitizer's speed";
    auto* mod_sys = ui().uix_set->find_mod_sys_uix();
    auto* strip = ui().main_kit->get<StripWidget> ("mod_strip");
    ASSERT_NE (mod_sys, nullptr);
    ASSERT_NE (strip, nullptr);
    const auto state = model().get_mod_strip();
    strip->allow_drag = 1.0f;
    const auto settle = [&] { test::pump_messages ([&] { return ! mod_sys->has_pending_strip_changes(); }, 3000); };
    const auto listed_ids = [&]
    {
        juce::StringArray ids;
        for (int i = 0; i < state->num_sources(); ++i)
            if (state->is_listed_at (i))
                ids.add (get_object_id (state->get_tree().getChild (i)));
        return ids;
    };
    const auto item_ids = [&]
    {
        juce::StringArray ids;
        for (int i = 0; i < strip->get_item_count(); ++i)
            ids.add (strip->get_item (i)->getComponentID());
        return ids;
    };
    // Two LFOs after the main envelope.
    while (state->children_of_type ("CFO").size() < 2)
        state->add_mod_src ("CFO");
    settle();
    const auto lfo = [&] (int n) { return state->child_index_of_listed (n); };

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "a source added", [&] { state->add_mod_src ("ADSR"); } },
        { "a source removed", [&] { state->get_tree().removeChild (lfo (2), nullptr); } },
        { "sources moved", [&] { state->move_mod_src (lfo (2), lfo (1)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (item_ids(), listed_ids());
        ASSERT_GE (strip->get_item_count(), 3);
        auto& held = *strip->get_item (1);
        ASSERT_TRUE (held.isShowing());
        const auto from = strip->getLocalPoint (&held, held.getLocalBounds().getCentre()).toFloat();
        const auto to = from.translated (0.0f, (float) held.getHeight());
        drag_and_hold (*strip, from, to);
        ASSERT_TRUE (strip->is_dragging());

        rig.logs.clear();
        c.change();
        settle();
        send (*strip, to, {});
        settle();
        test::pump_for (50);
        EXPECT_EQ (item_ids(), listed_ids());
        for (const auto& id : listed_ids())
            EXPECT_NE (mod_sys->find_page (id), nullptr) << id;
        EXPECT_EQ (rig.logs.count ("mod strip is full"), 0);
    }
}

} // namespace
} // namespace vlmk
