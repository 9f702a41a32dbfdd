// The modulation tab: the plus menu offers what may still be added, every
// shown source gets an item in strip order and a page, an undone addition
// takes both away, "NOSRC" stays across state changes, the item menus name
// the routings, and the attenuverters add and remove routings in closed
// undo steps.
#include <gtest/gtest.h>

#include "panel_rig.h"
#include "x_errors.h"
#include "core/ids.h"
#include "core/user_folders.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "state/the_state.h"
#include "state/undo.h"
#include "temp_data_roots.h"
#include "ui/framework/selection_group.h"
#include "ui/panels/freeze_uix.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/widgets/attenuverter.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/mod_matrix.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {
namespace {

// Binds a test to an open panel. It borrows the rig, opens the editor through it, and looks up the
// strip state and the views once. The tests change the state, call settle(), then compare the two
// sides: listed_ids() and selected() read the state, while item_ids(), item() and mod_tab read the
// views. The view pointers are not owned here, so a Tab is declared after its rig and ends before
// it.
struct Tab
{
    explicit Tab (test::PanelRig& r) : rig (r), ui (r.open())
    {
        // The timer is stopped before anything else, so its ticks cannot change the UI while
        // settle() pumps the message loop.
        ui.stopTimer();
        strip_state = rig.model().get_mod_strip();
        mod_sys = ui.uix_set->find_mod_sys_uix();
        strip = ui.main_kit->get<StripWidget> ("mod_strip");
        mod_tab = ui.main_kit->get<TabbedLayout> ("mod_tab");
    }

    // Views wait for the model lock to be free; they follow on the message loop.
    void settle() { test::pump_messages ([&] { return ! mod_sys->has_pending_strip_changes(); }, 3000); }

    // Reads the ids off the widgets in strip order. Equality with listed_ids() therefore checks
    // the order as well as the set.
    juce::StringArray item_ids() const
    {
        juce::StringArray ids;
        for (int i = 0; i < strip->get_item_count(); ++i)
            ids.add (strip->get_item (i)->getComponentID());
        return ids;
    }

    // The state's answer to item_ids(): children that are not listed, such as the expression
    // sources, are skipped. A position in this array can thus differ from the child index in the
    // tree.
    juce::StringArray listed_ids() const
    {
        juce::StringArray ids;
        for (int i = 0; i < strip_state->num_sources(); ++i)
            if (strip_state->is_listed_at (i))
                ids.add (get_object_id (strip_state->get_tree().getChild (i)));
        return ids;
    }

    // Returns null when no item has the id or when the item is of another class, so callers assert
    // on the result first. The strip holds the item, and the pointer is good until that source is
    // removed.
    ModSrcWidget* item (const juce::String& id) const
    {
        for (int i = 0; i < strip->get_item_count(); ++i)
            if (strip->get_item (i)->getComponentID() == id)
                return dynamic_cast<ModSrcWidget*> (strip->get_item (i).get());
        return nullptr;
    }

    // Comes from the state and not from the views, so comparing it with the current tab name shows
    // whether the page followed the selection.
    juce::String selected() const { return strip_state->_selected_mod_src_uuid.property->value; }

    // The plus menu's entries as "TEXT" or "(TEXT)" when disabled.
    juce::StringArray plus_menu()
    {
        // Emitting the button's signal opens the menu without a window or a mouse. Each call adds
        // one more menu to the rig's record, and back() is the one just opened.
        strip->plus_button.observer._on_mouse_down.emit();
        juce::StringArray texts;
        for (const auto& item : rig.menus.shown.back())
            texts.add (item.enabled ? item.text : "(" + item.text + ")");
        return texts;
    }

    // Opens a fresh menu first, so the entry's id belongs to the menu being picked from. The text
    // is the plain one without brackets, which lets a test also try a disabled entry. A failed
    // ASSERT leaves this helper only; the calling test runs on.
    void pick_plus (const juce::String& text)
    {
        plus_menu();
        const auto* entry = rig.menus.find (text);
        ASSERT_NE (entry, nullptr) << text;
        rig.menus.pick (entry->id);
        settle();
    }

    // Goes straight to the state and past the plus menu with its limits. It returns after the
    // views have caught up, so the new source's item can be fetched at once.
    juce::String add (const juce::String& type)
    {
        const auto id = get_object_id (strip_state->add_mod_src (type));
        settle();
        return id;
    }

    test::PanelRig& rig;
    TheUi& ui;
    std::shared_ptr<ModStripState> strip_state;
    ModSysUix* mod_sys;
    StripWidget* strip;
    TabbedLayout* mod_tab;
};

// Writes disabled entries in brackets as plus_menu() does, and in addition turns an entry with id
// 0 into "---", whatever its text is.
juce::StringArray texts_of (const std::vector<MenuPresenter::Item>& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.id == 0 ? juce::String ("---") : (item.enabled ? item.text : "(" + item.text + ")"));
    return texts;
}

// An emitted signal carries no mouse event, so the button is faked in JUCE's global modifier
// state. The destructor clears all modifiers instead of restoring earlier ones, and its scope
// decides which presses count as right presses.
struct RightButton
{
    RightButton() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    ~RightButton() { juce::ModifierKeys::currentModifiers = {}; }
};

TEST (ModTab, PlusMenuOffersWhatIsStillFree)
{
    test::PanelRig rig;
    Tab tab (rig);
    ASSERT_NE (tab.mod_sys, nullptr);
    ASSERT_NE (tab.strip, nullptr);
    // The default patch may bring sources of its own, so the three kinds that can be added are
    // cleared to give the table a known start. The null undo manager keeps these removals out of
    // the undo history.
    for (const auto& lfo : tab.strip_state->children_of_type ("CFO"))
        tab.strip_state->get_tree().removeChild (lfo, nullptr);
    for (const auto& adsr : tab.strip_state->children_of_type ("ADSR"))
        tab.strip_state->get_tree().removeChild (adsr, nullptr);
    for (const auto& key : tab.strip_state->children_of_type ("KEYTRACK"))
        tab.strip_state->get_tree().removeChild (key, nullptr);
    tab.settle();

    struct Case
    {
        const char* added;
        const char* entries;
    };
    // The rows build on each other, and each one adds to what the rows above left. After the third
    // CFO the LFO entry is disabled, after one KEYTRACK that entry is, and after two ADSRs the
    // last one is. Those six and the one listed source that was there from the start make the 7
    // items expected below.
    const Case cases[] = {
        { "", "LFO ADSR (MIDI) KEYTRACK (MATH)" },
        { "CFO", "LFO ADSR (MIDI) KEYTRACK (MATH)" },
        { "CFO", "LFO ADSR (MIDI) KEYTRACK (MATH)" },
        { "CFO", "(LFO) ADSR (MIDI) KEYTRACK (MATH)" },
        { "KEYTRACK", "(LFO) ADSR (MIDI) (KEYTRACK) (MATH)" },
        { "ADSR", "(LFO) ADSR (MIDI) (KEYTRACK) (MATH)" },
        { "ADSR", "(LFO) (ADSR) (MIDI) (KEYTRACK) (MATH)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("after adding ") + c.added);
        if (juce::String (c.added).isNotEmpty())
            tab.add (c.added);
        EXPECT_EQ (tab.plus_menu().joinIntoString (" "), c.entries);
    }
    EXPECT_EQ (tab.strip->get_item_count(), 7) << "the full set fills the strip";

    // Disabled entries do nothing; number 2 free again re-enables LFO.
    const int count = tab.strip_state->num_sources();
    for (const char* text : { "MIDI", "MATH", "LFO" })
        tab.pick_plus (text);
    EXPECT_EQ (tab.strip_state->num_sources(), count);

    const auto lfos = tab.strip_state->children_of_type ("CFO");
    for (const auto& lfo : lfos)
        if (read_src_index (lfo) == 2)
            tab.strip_state->get_tree().removeChild (lfo, nullptr);
    tab.settle();
    EXPECT_EQ (tab.plus_menu()[0], "LFO");
    tab.pick_plus ("LFO");
    EXPECT_EQ (tab.strip_state->children_of_type ("CFO").size(), 3);
    EXPECT_EQ (tab.item_ids(), tab.listed_ids());
}

TEST (ModTab, UndoOfAnAddedAdsrTakesItemAndPageAway)
{
    test::PanelRig rig;
    Tab tab (rig);
    // With the existing ADSRs gone, the size check of 1 and the index 0 below can mean only the
    // source added by the menu.
    for (const auto& adsr : tab.strip_state->children_of_type ("ADSR"))
        tab.strip_state->get_tree().removeChild (adsr, nullptr);
    tab.settle();
    auto* undo = rig.model().get_undo_manager();
    // Taken after settle(), so the lists to come back to after the undo no longer hold views of
    // the sources just removed.
    const auto items_before = tab.item_ids();
    const auto pages_before = tab.mod_tab->get_tab_names();

    tab.pick_plus ("ADSR");
    ASSERT_EQ (tab.strip_state->children_of_type ("ADSR").size(), 1);
    const auto id = get_object_id (tab.strip_state->children_of_type ("ADSR")[0]);
    EXPECT_EQ (undo->getUndoDescription(), "Add ModSrc ADSR");
    EXPECT_EQ (tab.item_ids(), tab.listed_ids());
    EXPECT_TRUE (tab.item_ids().contains (id));
    EXPECT_NE (tab.mod_sys->find_page (id), nullptr);
    EXPECT_EQ (tab.selected(), id);
    EXPECT_EQ (tab.mod_tab->getCurrentTabName(), id) << "the new source's page is shown";
    // The conditional keeps a missing item from being dereferenced; the ASSERT on the button then
    // reports either one as missing.
    auto* remove = tab.item (id) != nullptr ? tab.item (id)->kit.find ("remove_btn") : nullptr;
    ASSERT_NE (remove, nullptr);
    EXPECT_FALSE (remove->isEnabled());

    rig.press ("undo");
    tab.settle();
    EXPECT_EQ (tab.item_ids(), items_before);
    EXPECT_EQ (tab.mod_tab->get_tab_names(), pages_before);
    EXPECT_EQ (tab.mod_sys->find_page (id), nullptr);
    // The strip state moves the selection off the removed source first.
    EXPECT_NE (tab.selected(), id);
    // Which source takes over the selection is left to the strip state, so the page is compared
    // with the selection and not with a fixed id.
    EXPECT_EQ (tab.mod_tab->getCurrentTabName(), tab.selected());
}

// Samples the lock's holder count and the strip's item count at the moment the state signals a
// change, then again after the message loop has run. The item count must stay the same while the
// lock is held and change by one afterwards.
TEST (ModTab, ViewsAreBuiltAndDeletedOnceTheModelLockIsFree)
{
    test::PanelRig rig;
    Tab tab (rig);
    const auto lock = rig.model().get_model_lock();
    // The -1 values stand for a signal that did not arrive. They fail the check for a holder count
    // above 0, so a lost signal cannot pass unnoticed.
    struct Seen
    {
        int holds = -1;
        int items = -1;
    };
    Seen inserted, removed;
    Receiver listener;
    tab.strip_state->_on_fx_inserted.connect (&listener, [&] (const juce::ValueTree&, int)
    { inserted = { lock->get_holder_count(), tab.strip->get_item_count() }; });
    tab.strip_state->_on_fx_removed.connect (&listener, [&] (const juce::ValueTree&, int)
    { removed = { lock->get_holder_count(), tab.strip->get_item_count() }; });

    const int before = tab.strip->get_item_count();
    // Calls the state directly because add() would settle at once, and the item count has to be
    // seen before the message loop runs.
    const auto id = get_object_id (tab.strip_state->add_mod_src ("CFO"));
    EXPECT_GT (inserted.holds, 0);
    EXPECT_EQ (inserted.items, before) << "no item built under the lock";
    tab.settle();
    EXPECT_EQ (tab.strip->get_item_count(), before + 1);
    EXPECT_NE (tab.mod_sys->find_page (id), nullptr);

    rig.press ("undo");
    EXPECT_GT (removed.holds, 0);
    EXPECT_EQ (removed.items, before + 1) << "no item deleted under the lock";
    tab.settle();
    EXPECT_EQ (tab.strip->get_item_count(), before);
    EXPECT_EQ (tab.mod_sys->find_page (id), nullptr);
    // The lambdas refer to locals of this test, so they are disconnected before those locals go
    // out of scope.
    listener.disconnect_all();
}

TEST (ModTab, NoSourceStaysAcrossStateChanges)
{
    test::PanelRig rig;
    Tab tab (rig);
    auto& model = rig.model();
    const auto dir = test::make_temp_folder ("modtab");
    const auto file = dir.getChildFile ("WITH LFO.tolvar");
    // Added before saving, so the preset file holds an LFO and each load has to bring a matching
    // item and page with it.
    tab.add ("CFO");
    ASSERT_TRUE (model.get_state()->save_to_file (file, false));

    // from_nosrc chooses the selection set before the change. With false the row starts on a real
    // source, and only the general checks at the end of the loop apply.
    struct Case
    {
        const char* what;
        bool from_nosrc;
        std::function<void()> change;
    };
    // All rows share one rig, so each starts from the patch the row before left behind. The ASSERT
    // inside the last lambda ends that lambda, not the test.
    const Case cases[] = {
        { "a preset load", true, [&] { model.load_preset_file (file, false, {}, nullptr); } },
        { "an undo", true, [&] { model.get_state()->set_patch_name ("RENAMED", true); rig.press ("undo"); } },
        { "a preset load from a source", false, [&] { model.load_preset_file (file, false, {}, nullptr); } },
        { "a section restore", true, [&] {
              auto* freeze = tab.ui.uix_set->find_first<FreezeUix>();
              const auto folder = get_user_section_presets_folder().getChildFile ("FIL");
              ASSERT_TRUE (freeze->save_section_preset ("FIL", "SECTION"));
              EXPECT_TRUE (freeze->restore_section_preset (folder, "FIL", "SECTION"));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.from_nosrc)
            tab.ui.uix_set->find_first<MainTabUix>()->show_mod_tab_no_source();
        else
            tab.strip_state->_selected_mod_src_uuid.property->set (tab.listed_ids()[0]);
        c.change();
        tab.settle();
        if (c.from_nosrc)
        {
            EXPECT_EQ (tab.selected(), "NOSRC");
            EXPECT_EQ (tab.mod_tab->getCurrentTabName(), "NOSRC");
            EXPECT_EQ (tab.ui.get_selection_group ("mod_src")->get_selected(), nullptr);
        }
        EXPECT_EQ (tab.mod_tab->getCurrentTabName(), tab.selected()) << "the page shown is the selected one";
        EXPECT_EQ (tab.item_ids(), tab.listed_ids());
        // Runs over all children and not just the listed ones, because a source without a strip
        // item still needs its page.
        for (int i = 0; i < tab.strip_state->num_sources(); ++i)
            EXPECT_NE (tab.mod_sys->find_page (get_object_id (tab.strip_state->get_tree().getChild (i))), nullptr) << i;
    }
    dir.deleteRecursively();
}

// The state is filled before the UI is opened, so the views have to be built from a crowded tree
// in one go instead of following single insertions.
TEST (ModTab, CrowdedAndReorderedStatesKeepTheStripOrder)
{
    test::PanelRig rig;
    auto strip_state = rig.model().get_mod_strip();
    // Expression sources first, then more shown sources than the strip's 7.
    for (int i = 0; i < strip_state->num_sources(); ++i)
        if (strip_state->get_tree().getChild (i).hasType (EXP))
            strip_state->move_mod_src (i, 0);
    while (strip_state->children_of_type ("CFO").size() < 4)
        strip_state->add_mod_src ("CFO");
    while (strip_state->children_of_type ("ADSR").size() < 2)
        strip_state->add_mod_src ("ADSR");
    while (strip_state->children_of_type ("KEYTRACK").size() < 1)
        strip_state->add_mod_src ("KEYTRACK");
    // Moving child i to the front shifts only the children before it, so the loop misses none.
    // With X, E1, Y, E2 the steps give E1, X, Y, E2 and then E2, E1, X, Y. It runs again here
    // because sources were added since the first pass.
    for (int i = 0; i < strip_state->num_sources(); ++i)
        if (strip_state->get_tree().getChild (i).hasType (EXP))
            strip_state->move_mod_src (i, 0);
    // The condition is never true, so this pumps for the full 50 ms and lets messages from the
    // setup drain. The log is cleared afterwards, so the count below covers just the opening of
    // the panel.
    test::pump_messages ([] { return false; }, 50);
    rig.logs.clear();

    Tab tab (rig);
    const auto listed = tab.listed_ids();
    // Four CFOs, two ADSRs, one KEYTRACK and the MAIN_ADSR make 8, one more than the strip takes.
    // The last in order, index 7, is the one left out.
    ASSERT_EQ (listed.size(), 8);
    EXPECT_EQ (tab.item_ids().joinIntoString (" "), juce::StringArray (listed.begin(), 7).joinIntoString (" "));
    EXPECT_EQ (tab.mod_sys->find_page (listed[7]), nullptr) << "a refused item gets no page";
    EXPECT_EQ (rig.logs.count ("ModSysUix - mod strip is full, no item for " + listed[7]), 1);
    for (const auto& exp : tab.strip_state->children_of_type ("EXP"))
        EXPECT_NE (tab.mod_sys->find_page (get_object_id (exp)), nullptr);

    // A move between shown places follows the strip state's order.
    tab.strip_state->move_mod_src (tab.strip_state->child_index_of_listed (3), tab.strip_state->child_index_of_listed (1));
    tab.settle();
    EXPECT_EQ (tab.item_ids().joinIntoString (" "), juce::StringArray (tab.listed_ids().begin(), 7).joinIntoString (" "));
}

TEST (ModTab, ReordersSkipTheFirstPlaceAndAreOneStep)
{
    test::PanelRig rig;
    Tab tab (rig);
    // Three CFOs behind the source in first place guarantee at least four items, so index 3 is
    // valid in the move below.
    while (tab.strip_state->children_of_type ("CFO").size() < 3)
        tab.add ("CFO");
    auto* undo = rig.model().get_undo_manager();
    EXPECT_FLOAT_EQ (tab.strip->allow_drag, 0.0f);
    EXPECT_FALSE (tab.strip->first_item_movable);

    const auto before = tab.item_ids();
    rig.logs.clear();
    // Calls the handler directly with place 0 once as the start and once as the target. Both must
    // be turned down before the handler logs anything.
    for (const auto& [from, to] : { std::pair { 0, 2 }, std::pair { 2, 0 } })
        tab.mod_sys->on_item_order_changed (from, to);
    tab.settle();
    EXPECT_EQ (tab.item_ids(), before);
    EXPECT_EQ (rig.logs.count ("ModSysUix - user changed item order"), 0);

    tab.mod_sys->on_item_order_changed (3, 1);
    tab.settle();
    EXPECT_EQ (rig.logs.count ("ModSysUix - user changed item order old_wid_idx=3 new_wid_idx=1"), 1);
    EXPECT_EQ (undo->getUndoDescription(), "Reorder ModSrcs");
    auto moved = before;
    // Predicts the result on a copy: items a, b, c, d become a, d, b, c. One press of undo has to
    // bring the whole old order back.
    moved.move (3, 1);
    EXPECT_EQ (tab.item_ids(), moved);
    rig.press ("undo");
    tab.settle();
    EXPECT_EQ (tab.item_ids(), before);
}

TEST (ModTab, PressOnAnItemSelectsItsSourceAndShowsTheModTab)
{
    test::PanelRig rig;
    Tab tab (rig);
    const auto lfo = tab.add ("CFO");
    auto* main_tabs = tab.ui.main_kit->get<TabbedLayout> ("main_tabs");
    auto* tabs = tab.ui.uix_set->find_first<MainTabUix>();
    ASSERT_NE (main_tabs, nullptr);
    // Starting with no source selected and another main tab in front makes each check after the
    // press depend on a real change.
    tabs->show_mod_tab_no_source();
    tabs->switch_to_tab ("osc1_btn");
    auto* item = tab.item (lfo);
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->selection.selection_hidden) << "no selected look outside the modulation tab";

    // The press goes to the item's selectable layout, which selects. The item's own observer is
    // the one that opens the menu on a right press.
    item->get_selectable_layout()->observer._on_mouse_down.emit();
    EXPECT_EQ (tab.selected(), lfo);
    EXPECT_EQ (tab.mod_tab->getCurrentTabName(), lfo);
    EXPECT_EQ (main_tabs->getCurrentTabName(), "mod_tab");
    // The same tab has two names: the layout knows it as "mod_tab" and the model's UI state as
    // "mod_btn". Both have to follow the press.
    EXPECT_EQ (rig.model().uix_states.main_tab.value, "mod_btn");
    EXPECT_FALSE (item->selection.selection_hidden);
    EXPECT_EQ (tab.ui.get_selection_group ("mod_src")->get_selected(),
               static_cast<Selectable*> (item->get_selectable_layout()));
}

TEST (ModTab, ItemMenusNameTheRoutings)
{
    test::PanelRig rig;
    Tab tab (rig);
    const auto lfo = tab.add ("CFO");
    const auto routed = tab.add ("CFO");
    auto routes = rig.model().get_modulation_registry();
    const juce::String destination = "master_gain";
    routes->add_modulation (routed, destination, 0.5f, true);
    const auto param = rig.model().get_param_registry()->get_param (destination);
    ASSERT_NE (param, nullptr);
    const auto select = "SELECT " + param->get_spec().name.toUpperCase();
    const auto main_adsr = get_object_id (tab.strip_state->children_of_type ("MAIN_ADSR")[0]);
    // The MAIN_ADSR's targets are read from the registry, so the expected text holds whatever
    // routings the default patch has. The bracketed first entry is there even with no targets.
    const auto main_entries = [&]
    {
        juce::StringArray expected { "(HARD WIRED FOR OSC GAIN)" };
        for (const auto& t : routes->get_targets_of_src (main_adsr))
            expected.add ("SELECT " + t.name.toUpperCase());
        return expected.joinIntoString ("|");
    }();

    struct Case
    {
        juce::String id;
        juce::String entries;
    };
    const Case cases[] = {
        { main_adsr, main_entries },
        { lfo, "(HAS NO TARGETS)" },
        { routed, select },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* item = tab.item (c.id);
        ASSERT_NE (item, nullptr);
        const auto shown = rig.menus.shown.size();
        item->observer._on_mouse_down.emit();
        EXPECT_EQ (rig.menus.shown.size(), shown) << "a left press opens no menu";
        // Declared after the left press and inside the loop body, so the modifier is cleared
        // before the next row makes its left press.
        RightButton right;
        item->observer._on_mouse_down.emit();
        ASSERT_EQ (rig.menus.shown.size(), shown + 1);
        EXPECT_EQ (texts_of (rig.menus.shown.back()).joinIntoString ("|"), c.entries);
        // Only the source without routings is gray. The MAIN_ADSR is expected not to be, whether
        // or not the registry lists targets for it.
        EXPECT_EQ (item->is_grayed_out(), c.id == lfo);
    }

    rig.logs.clear();
    // The routed source is the table's last row, so its menu is the latest one shown when this
    // entry is picked.
    ASSERT_TRUE (rig.menus.pick (rig.menus.find (select)->id));
    EXPECT_EQ (rig.logs.count ("ModSysUix - user chose SELECT for d._dest_uuid=" + destination), 1);

    auto* exp_label = as_layoutable (dynamic_cast<ModSrcExpItemWidget*> (tab.ui.main_kit->find ("exp1"))->kit.find ("label"));
    ASSERT_NE (exp_label, nullptr);
    RightButton right;
    exp_label->observer._on_mouse_down.emit();
    EXPECT_EQ (texts_of (rig.menus.shown.back()).joinIntoString ("|"), "(HAS NO TARGETS)");
}

TEST (ModTab, SelectedSliderNamesTheParameterAndDropsWhenHidden)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    Tab tab (rig);
    ASSERT_TRUE (rig.show());
    auto* name = tab.ui.main_kit->get<TextLabel> ("crt_slider_name");
    auto* caption = tab.ui.main_kit->get<TextLabel> ("crt_slider_label");
    ASSERT_NE (name, nullptr);
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->text, "SELECTED PARAMETER:");
    auto group = tab.ui.get_selection_group ("slider");

    auto* gain = tab.ui.main_kit->get<LabeledSlider> ("master_gain");
    ASSERT_NE (gain, nullptr);
    const auto gain_name = gain->param->get_spec().short_name.toUpperCase();

    // own_label_hidden is a slider that is not added to any parent, so it is not on screen when it
    // is selected. none clears the selection instead.
    enum Kind { bound_gain, own_label_shown, own_label_hidden, none };
    struct Case
    {
        Kind kind;
        const char* label;
        juce::String name;
        bool caption_shown;
        bool stays_selected;
    };
    // Being off screen does not always drop a slider: "step 3" keeps its selection and name, while
    // "cutoff" loses both. The label "A" comes out as "ADSR: A"; the others are just put in upper
    // case.
    const Case cases[] = {
        { bound_gain, nullptr, gain_name, true, true },
        { own_label_shown, "A", "ADSR: A", true, true },
        { own_label_shown, "lfo rate", "LFO RATE", true, true },
        { own_label_hidden, "step 3", "STEP 3", true, true },
        { own_label_hidden, "cutoff", "", false, false },
        { none, nullptr, "", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<LabeledSlider> own;
        if (c.kind == own_label_shown || c.kind == own_label_hidden)
        {
            own = std::make_unique<LabeledSlider> (&tab.ui, true);
            own->set_label_text (c.label);
            if (c.kind == own_label_shown)
            {
                tab.ui.addAndMakeVisible (*own);
                own->setBounds (0, 0, 40, 40);
            }
        }
        if (c.kind == bound_gain)
            gain->select();
        else if (own != nullptr)
            own->select();
        else
            set_selected_value (group->_the_selected, nullptr);
        // No messages are pumped in between, so the name, the caption and a dropped selection must
        // all be in place when the select call returns.
        EXPECT_EQ (name->text, c.name);
        EXPECT_EQ (caption->isVisible(), c.caption_shown);
        EXPECT_EQ (group->get_selected() != nullptr, c.stays_selected);
        // own is destroyed at the end of this pass, so the group must let go of it first.
        set_selected_value (group->_the_selected, nullptr);
    }
    set_selected_value (group->_the_selected, nullptr);
    rig.editor->removeFromDesktop();
}

TEST (ModTab, AttenuverterAddsAndRemovesRoutingsInClosedSteps)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    Tab tab (rig);
    ASSERT_TRUE (rig.show());
    const auto lfo = tab.add ("CFO");
    auto* item = tab.item (lfo);
    ASSERT_NE (item, nullptr);
    auto* atv = item->get_atv_slider();
    auto routes = rig.model().get_modulation_registry();
    auto* undo = rig.model().get_undo_manager();
    auto* matrix = tab.ui.main_kit->get<ModMatrixWidget> ("mod_matrix");
    ASSERT_NE (matrix, nullptr);

    EXPECT_FALSE (atv->is_usable()) << "no slider selected";
    auto* gain = tab.ui.main_kit->get<LabeledSlider> ("master_gain");
    ASSERT_NE (gain, nullptr);
    // The attenuverter needs a destination, and the selected slider provides it. Without this step
    // it is not usable, as checked just above.
    gain->select();
    ASSERT_TRUE (atv->is_usable());
    EXPECT_TRUE (item->is_grayed_out());
    const int rows = matrix->getNumRows();
    // Later checks compare with this depth instead of assuming zero, so they show that each
    // gesture closes exactly what it opened.
    const int depth = undo->transaction_depth;

    atv->startedDragging();
    // Two values in one drag stand for a moving mouse. The first makes the routing and the second
    // may only change its depth, so the matrix gains a single row. Synchronous notification runs
    // the listeners inside the call, so the routing can be checked without pumping.
    atv->setValue (0.4, juce::sendNotificationSync);
    atv->setValue (0.6, juce::sendNotificationSync);
    EXPECT_TRUE (routes->has_modulation (lfo, "master_gain"));
    EXPECT_EQ (undo->transaction_name, "Change mod-depth");
    atv->stoppedDragging();
    EXPECT_EQ (undo->transaction_depth, depth) << "the drag's transaction is closed";
    EXPECT_EQ (matrix->getNumRows(), rows + 1);
    EXPECT_FALSE (item->is_grayed_out());

    rig.logs.clear();
    // Takes the double-click path, as the log text shows. It must remove the routing itself rather
    // than leave one with depth 0, and that removal is an undo step of its own.
    atv->return_to_zero();
    EXPECT_FALSE (routes->has_modulation (lfo, "master_gain"));
    EXPECT_EQ (undo->getUndoDescription(), "Remove Modulation for master_gain");
    EXPECT_EQ (undo->transaction_depth, depth);
    EXPECT_EQ (rig.logs.count ("ModSysUix - user double clicked atv syncer->_mod_src_uuid=" + lfo
                               + " syncer->_crt_slider_uuid=master_gain"), 1);
    EXPECT_EQ (matrix->getNumRows(), rows);
    EXPECT_TRUE (item->is_grayed_out());
    set_selected_value (tab.ui.get_selection_group ("slider")->_the_selected, nullptr);
    rig.editor->removeFromDesktop();
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// A real press through the window on the name and value of a source item
// shows its page, as the observer's signal does.
TEST (ModTab, AWindowPressOnAnItemShowsItsPage)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    Tab tab (rig);
    const auto lfo = tab.add ("CFO");
    tab.settle();
    ASSERT_TRUE (rig.show());
    auto* tabs = tab.ui.uix_set->find_first<MainTabUix>();
    // The modulation tab has to be in front for the item to be on screen, and no source may be
    // selected yet, or the press would prove nothing.
    tabs->switch_to_tab ("mod_btn");
    tabs->show_mod_tab_no_source();
    test::pump_for (100);
    auto* item = tab.item (lfo);
    ASSERT_NE (item, nullptr);
    ASSERT_TRUE (item->isShowing());

    auto* peer = rig.editor->getPeer();
    auto* label = item->get_selectable_layout();
    ASSERT_NE (label, nullptr);
    // The label's centre is converted to the editor's coordinates because the events are handed to
    // the editor's own peer.
    const auto at = rig.editor->getLocalPoint (label, label->getLocalBounds().getCentre()).toFloat();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::currentTimeMillis();
    // A move without buttons, a press and a release, each 10 ms after the last. The move puts the
    // pointer over the label before the button goes down.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, left, 0.0f, 0.0f, now + 10);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now + 20);
    test::pump_for (50);
    EXPECT_EQ (tab.selected(), lfo);
    EXPECT_EQ (tab.mod_tab->getCurrentTabName(), lfo);
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// A tab switch looks at the selected slider again: one the new tab hides is
// dropped from the selected-parameter label.
TEST (ModTab, ATabSwitchDropsASelectedSliderItHides)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    Tab tab (rig);
    ASSERT_TRUE (rig.show());
    auto* name = tab.ui.main_kit->get<TextLabel> ("crt_slider_name");
    ASSERT_NE (name, nullptr);
    LabeledSlider cutoff (&tab.ui, true);
    // This label matters: a hidden slider called "cutoff" is dropped, while one called "step 3"
    // would stay selected.
    cutoff.set_label_text ("cutoff");
    tab.ui.addAndMakeVisible (cutoff);
    cutoff.setBounds (0, 0, 40, 40);
    cutoff.select();
    EXPECT_EQ (name->text, "CUTOFF");

    // Hiding the slider does not update the label by itself. The tab switch below triggers the new
    // look, although the slider is no child of the tab being left.
    cutoff.setVisible (false);
    EXPECT_EQ (name->text, "CUTOFF") << "nothing looked yet";
    tab.ui.uix_set->find_first<MainTabUix>()->switch_to_tab ("fil_btn");
    EXPECT_EQ (name->text, "");
    // cutoff is a local that the UI does not own, so the selection and the parent link are both
    // cut before it goes out of scope.
    set_selected_value (tab.ui.get_selection_group ("slider")->_the_selected, nullptr);
    tab.ui.removeChildComponent (&cutoff);
    rig.editor->removeFromDesktop();
}

} // namespace
} // namespace vlmk
