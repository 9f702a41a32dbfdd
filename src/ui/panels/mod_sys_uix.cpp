/*
 * Mirrors the model's modulation sources in the editor as strip or fixed items, pages in "mod_tab"
 * and a selection both follow. Reports from the strip state pass through queue into pending and
 * are applied as a batch, where build_item or bind_fixed wires the item and add_source_page makes
 * the page. User input runs the other way: a press, a tab change or a drag writes to the strip
 * state, whose signals then update the views. The source's object id ties this together as tab
 * name, page key and selected value. connect_model_signals must come before any syncing, as it
 * fetches the "mod_tab" pointer used there and in the destructor.
 */
#include "ui/panels/mod_sys_uix.h"

#include "core/user_folders.h"
#include "ui/panels/adsr_page.h"
#include "ui/panels/exp_midi_pages.h"
#include "ui/panels/lfo_page.h"
#include "ui/panels/mod_pages.h"
#include "ui/panels/mod_sub_presets.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/ids.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "model/the_model.h"
#include "modulation/mod_src.h"
#include "modulation/mod_src_provider.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/param_registry.h"
#include "params/plugin_param.h"
#include "state/lock_with_counter.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/selection_group.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/the_ui.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/attenuverter.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/mod_matrix.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/mod_src_value.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {

//==============================================================================
// The pages of the source types. A maker builds the page and binds what it
// needs (the ADSR and LFO pages their kits' widgets to the source tree's
// parameters). A type listed without a maker has no page class yet and gets
// an empty page; add its maker here once the class exists.
namespace {

using PageMaker = std::function<juce::Component* (TheUi* editor, TheModel* model, const juce::ValueTree& source)>;

struct PageKind
{
    const char* type;
    PageMaker make;
};

// Binds a page's dials to the source's parameters and hands the page over.
template <typename Page>
juce::Component* bound (Page* page, TheModel* model, const juce::ValueTree& source)
{
    // Without a registry the page is still handed over, with its dials left unbound.
    if (const auto registry = model->get_param_registry())
        page->kit.sync_widgets_to_params (source, *registry, model->get_undo_manager());
    return page;
}

juce::Component* make_adsr_page (TheUi* editor, TheModel* model, const juce::ValueTree& source, bool is_main)
{
    auto* page = new ModSrcMainAdsrWidget (editor, source, model->get_modulation_registry(), model->get_param_registry(), is_main);
    // The page's callback holds the sole shared pointer to the sub-presets, so they last as long
    // as that callback. They keep a reference to the page's kit and must therefore not be handed
    // to anything that outlives the page.
    auto sub_presets = std::make_shared<ModSrcSubPresets> (editor, ModSrcMainAdsrWidget::sub_preset_type, page->kit,
                                                           ModSrcMainAdsrWidget::sub_preset_widget_ids(), get_user_sub_presets_file(),
                                                           get_factory_sub_presets_file(), model->get_undo_manager());
    page->on_sub_preset_menu = [sub_presets] (juce::Component* pressed) { sub_presets->show_menu (pressed); };
    return bound (page, model, source);
}

// The table is built on the first call and kept from then on. Its makers return a page made with
// new, so the caller has to take ownership.
const std::vector<PageKind>& page_kinds()
{
    static const std::vector<PageKind> kinds = {
        { "MAIN_ADSR", [] (TheUi* e, TheModel* m, const juce::ValueTree& s) { return make_adsr_page (e, m, s, true); } },
        { "ADSR", [] (TheUi* e, TheModel* m, const juce::ValueTree& s) { return make_adsr_page (e, m, s, false); } },
        { "KEYTRACK", [] (TheUi* e, TheModel* m, const juce::ValueTree& s)
          { return bound (new ModSrcKeytrackWidget (e, s, m->get_undo_manager()), m, s); } },
        { "EXP", [] (TheUi* e, TheModel* m, const juce::ValueTree& s)
          { return bound (new ModSrcExpWidget (e, s, m->get_undo_manager(), m->get_modulation_registry()), m, s); } },
        { "MAC", [] (TheUi* e, TheModel* m, const juce::ValueTree& s)
          { return bound (new ModSrcMacroWidget (e, s, m->get_undo_manager(), m->get_modulation_registry()), m, s); } },
        { "CFO", [] (TheUi* e, TheModel* m, const juce::ValueTree& s)
          { return bound (new ModSrcCfoWidget (e, s, m->get_undo_manager(), m->get_modulation_registry()), m, s); } },
        { "MIDI", [] (TheUi* e, TheModel* m, const juce::ValueTree& s)
          { return bound (new ModSrcMidi2Widget (e, s, m->get_undo_manager(), m->get_modulation_registry()), m, s); } },
        { "MATH", [] (TheUi* e, TheModel* m, const juce::ValueTree& s)
          { return bound (new ModSrcMathWidget (e, s, m->get_undo_manager(), m->get_modulation_registry()), m, s); } },
    };
    return kinds;
}

// What the plus menu offers, in its order; limit 0: always disabled.
struct AddEntry
{
    const char* text;
    const char* type;
    int limit;
};

// The text is what the menu shows, the type is what add_mod_src receives. The two may differ, as
// in the first row, which reads LFO but adds a CFO source.
constexpr AddEntry add_entries[] = {
    { "LFO", "CFO", 3 },
    { "ADSR", "ADSR", 2 },
    { "MIDI", "MIDI", 0 },
    { "KEYTRACK", "KEYTRACK", 1 },
    { "MATH", "MATH", 0 },
};

// Name of a tab in "main_tabs", used to bring it up and to tell whether it is the current one. The
// tabbed layout holding the source pages is looked up by the same string, but as a component id.
constexpr const char* mod_tab_page = "mod_tab";

} // namespace

juce::Component* make_mod_src_widget (TheUi* editor, TheModel* model, const juce::ValueTree& source)
{
    const auto type = source.getType().toString();
    // The type has to match a row exactly, so MAIN_ADSR and ADSR reach different makers. The first
    // matching row decides.
    for (const auto& kind : page_kinds())
    {
        if (type != kind.type)
            continue;
        if (kind.make)
            return kind.make (editor, model, source);
        return new V_Layout (editor);
    }
    return new TextLabel (editor, type);
}

//==============================================================================
ModSysUix::ModSysUix (TheUi* ui_) : TheUixBase (ui_)
{
    // Without a model both pointers stay null. The methods that can run in that state test them
    // first, so a new method has to do the same.
    if (model != nullptr)
    {
        strip_state = model->get_mod_strip();
        routes = model->get_modulation_registry();
    }
}

ModSysUix::~ModSysUix()
{
    // Order matters here. The pending update and the connections end first, so that no report
    // arrives while the views go. The tabs are then taken out through mod_tab_alive, which is null
    // if the editor has already deleted the tab area, in which case the loop is skipped. The
    // pages, owned by this class, are deleted last.
    cancelPendingUpdate();
    disconnect_all();
    fixed_bindings.clear();
    // The pages leave "mod_tab" before they go.
    if (auto* tabs = dynamic_cast<TabbedLayout*> (mod_tab_alive.getComponent()))
        for (const auto& [id, page] : pages)
            if (const int index = tabs->find_tab (id); index >= 0)
                tabs->removeTab (index);
    pages.clear();
}

bool ModSysUix::model_lock_held() const
{
    const auto lock = model != nullptr ? model->get_model_lock() : nullptr;
    // A count above zero means held, whoever the holder is. A missing model or lock counts as
    // free, so changes are then applied at once.
    return lock != nullptr && lock->get_holder_count() > 0;
}

//==============================================================================
void ModSysUix::connect_model_signals()
{
    if (strip_state == nullptr)
        return;
    mod_tab_alive = find_component ("mod_tab");

    strip_state->_on_fx_inserted.connect (this, [this] (const juce::ValueTree& child, int index)
    {
        // The child index is turned into a strip position now, while it still fits the state being
        // reported. By the time the queue is worked off, later changes may have shifted the
        // children.
        queue ({ StripChange::Kind::inserted, child, strip_state->listed_position_of (index), -1 });
    });
    strip_state->_on_order_changed.connect (this, [this] (int old_index, int new_index)
    {
        // Strip items exist for listed children alone, so a move counts only when both places are
        // listed. It is stored as strip positions, not child indices.
        if (strip_state->is_listed_at (old_index) && strip_state->is_listed_at (new_index))
            queue ({ StripChange::Kind::moved, {}, strip_state->listed_position_of (old_index),
                     strip_state->listed_position_of (new_index) });
    });
    strip_state->_on_fx_removed.connect (this, [this] (const juce::ValueTree& child, int)
    {
        // A removed source has no position left to look up. Its views are found later by the
        // object id read from the tree.
        queue ({ StripChange::Kind::removed, child, -1, -1 });
    });

    if (routes != nullptr)
    {
        routes->_on_modulation_added.connect (this, [this] (juce::String source, juce::String destination)
        {
            // Matrix rows are changed directly in the signal, without passing through the queue
            // that items and pages use.
            if (auto* matrix = get<ModMatrixWidget> ("mod_matrix"))
                matrix->add_row (routes->get_modulation_info (source, destination));
        });
        routes->_on_modulation_removed.connect (this, [this] (juce::String source, juce::String destination)
        {
            if (auto* matrix = get<ModMatrixWidget> ("mod_matrix"))
                matrix->remove_row (source, destination);
        });
    }

    if (model != nullptr)
    {
        model->_on_before_state_change.connect (this, [this]
        {
            // Noted before the state is replaced, because afterwards the property holds the loaded
            // selection. The handler below uses it to return to the no-source page if that was
            // showing before the load.
            _nosrc_before_load = strip_state->_selected_mod_src_uuid.property->value == ModStripState::no_source;
        });
        model->_on_after_state_change.connect (this, [this]
        {
            if (! _nosrc_before_load)
                return;
            if (auto* tabs = get_main_tab_uix())
                tabs->show_mod_tab_no_source();
        });
    }
}

void ModSysUix::connect_component_signals()
{
    if (const auto group = ui->get_selection_group ("slider"))
        group->_the_selected._on_change_trigger.connect (this, [this] { update_crt_slider_label(); });
}

void ModSysUix::connect_user_actions()
{
    if (strip_state == nullptr)
        return;
    if (auto* strip = get_strip_widget ("mod_strip"))
    {
        strip->plus_button.observer._on_mouse_down.connect (this, [this]
        {
            log_static ("ModSysUix - user clicked plus");
            show_add_menu();
        });
        strip->_on_item_changed_order.connect (this, [this] (int from, int to) { on_item_order_changed (from, to); });
        // A strip being dragged refuses inserts, so the items may have fallen behind the model by
        // the time this signal comes. They are compared afresh with the state instead of replaying
        // what was refused.
        strip->_on_refused_during_drag.connect (this, [this] { rebuild_strip_items(); });
    }
    if (auto* tabs = get_tabbed_layout ("mod_tab"))
    {
        juce::Component::SafePointer<TabbedLayout> safe (tabs);
        // This is the selection-to-tab half of a two-way link. The connection belongs to the tabs,
        // not to this controller, and the safe pointer covers tabs that are already gone.
        strip_state->_selected_mod_src_uuid._on_change.connect (tabs, [safe] (juce::String id)
        {
            if (safe != nullptr)
                safe->show_tab (id);
        });
        tabs->_on_tab_change.connect (this, [this] (int, juce::String name)
        {
            // The tab-to-selection half. When a press sets the source X, the tabs show X and
            // report X back; the comparison finds the value already equal and stops the echo
            // there.
            if (strip_state->_selected_mod_src_uuid.property->value != name)
                strip_state->_selected_mod_src_uuid.property->set (name);
        });
    }
}

void ModSysUix::update_view()
{
    if (strip_state == nullptr)
        return;
    // Items and pages are built before the selected tab is shown, since show_tab can find a
    // source's page only once add_source_page has added it.
    for (int i = 0; i < strip_state->num_sources(); ++i)
        make_mod_item (i);
    const auto selected = strip_state->_selected_mod_src_uuid.property->value;
    if (auto* tabs = get_tabbed_layout ("mod_tab"))
        tabs->show_tab (selected);
    // Place 0 stays where it is. on_item_order_changed relies on the same rule and ignores moves
    // from or to it.
    if (auto* strip = get_strip_widget ("mod_strip"))
        strip->first_item_movable = false;
    // build_item selects the items it makes as it goes, so after the loop the last one built holds
    // the selection. Writing back the value copied above returns it to the model's source.
    strip_state->_selected_mod_src_uuid.property->set (selected, true);

    // The added signal reports new routings alone, so those that exist already get their rows
    // here.
    if (routes != nullptr)
        if (auto* matrix = get<ModMatrixWidget> ("mod_matrix"))
            for (const auto& info : routes->get_modulations())
                matrix->add_row (info);
}

//==============================================================================
void ModSysUix::queue (StripChange change)
{
    // The change is stored before the lock is tested, which keeps the order of reports. If a
    // removal waits from a locked phase and an insertion then arrives with the lock free, both are
    // applied now, the removal first.
    pending.push_back (std::move (change));
    if (model_lock_held())
        triggerAsyncUpdate();
    else
        apply_pending_strip_changes();
}

void ModSysUix::handleAsyncUpdate() { apply_pending_strip_changes(); }

void ModSysUix::apply_pending_strip_changes()
{
    // This also runs by direct call, so an update still scheduled would find nothing left to do
    // and is dropped.
    cancelPendingUpdate();
    if (pending.empty())
        return;
    // The batch is moved out before it is worked through. A report that arrives while a view is
    // being built then lands in the empty pending list and cannot disturb the vector being
    // iterated.
    const auto changes = std::move (pending);
    pending.clear();
    for (const auto& change : changes)
        apply (change);
    sync_tab_to_selection();
}

void ModSysUix::apply (const StripChange& change)
{
    switch (change.kind)
    {
        case StripChange::Kind::inserted:
            // A source removed again before its turn came gets no view.
            if (strip_state->get_tree().indexOf (change.tree) < 0)
                return;
            // A negative position marks a source the strip does not list. It joins an item that
            // already exists instead of getting a new one.
            if (change.from >= 0)
                build_item (change.tree, change.from);
            else
                bind_fixed (change.tree);
            return;
        case StripChange::Kind::removed:
            remove_source_views (change.tree);
            return;
        case StripChange::Kind::moved:
            if (auto* strip = get_strip_widget ("mod_strip"))
                strip->move_item (change.from, change.to);
            return;
    }
}

void ModSysUix::rebuild_strip_items()
{
    // Waiting changes go first, so that the comparison below starts from views that have seen all
    // reports.
    apply_pending_strip_changes();
    auto* strip = get_strip_widget ("mod_strip");
    if (strip == nullptr || strip_state == nullptr)
        return;
    std::vector<juce::ValueTree> shown;
    for (int i = 0; i < strip_state->num_sources(); ++i)
        if (strip_state->is_listed_at (i))
            shown.push_back (strip_state->get_tree().getChild (i));
    // An item stays only when it was built for that source and its page is there.
    const auto shows = [this] (juce::Component& component, const juce::ValueTree& source)
    {
        // ValueTree's == holds only for the same underlying node, not for equal content. A source
        // recreated with the same id therefore gets a new item, and so does one whose page is
        // missing.
        const auto* item = dynamic_cast<ModSrcWidget*> (&component);
        return item != nullptr && item->tree == source && find_page (get_object_id (source)) != nullptr;
    };
    // Counting down keeps the indices still to be visited valid when an item is removed.
    for (int i = strip->get_item_count(); --i >= 0;)
    {
        auto& item = *strip->get_item (i);
        if (std::none_of (shown.begin(), shown.end(), [&] (const juce::ValueTree& source) { return shows (item, source); }))
            strip->remove_item (i);
    }
    // Places before position are settled, so the search starts at position. With sources A, B, C
    // and items A, C, place 1 finds no B and builds it there, after which C already sits at place
    // 2. With items A, C, B, place 1 finds B at 2 and moves it to 1.
    for (int position = 0; position < (int) shown.size(); ++position)
    {
        int found = -1;
        for (int i = position; i < strip->get_item_count() && found < 0; ++i)
            if (shows (*strip->get_item (i), shown[(size_t) position]))
                found = i;
        if (found < 0)
            build_item (shown[(size_t) position], position);
        else if (found != position)
            strip->move_item (found, position);
    }
    sync_tab_to_selection();
}

// Views built later than the selection changed: the page and the items follow
// the selected source as they would have at once.
void ModSysUix::sync_tab_to_selection()
{
    const auto selected = strip_state->_selected_mod_src_uuid.property->value;
    if (auto* tabs = dynamic_cast<TabbedLayout*> (mod_tab_alive.getComponent()))
        if (tabs->getCurrentTabName() != selected)
            tabs->show_tab (selected);
    // The handlers made in add_source_page can select an item but not deselect one. With no source
    // chosen, the item still marked has to be cleared here.
    if (selected == ModStripState::no_source)
    {
        const auto group = ui->get_selection_group ("mod_src");
        if (group != nullptr && group->get_selected() != nullptr)
            group->_the_selected.property->set (nullptr);
    }
}

void ModSysUix::remove_source_views (const juce::ValueTree& child)
{
    const auto id = get_object_id (child);
    if (auto* strip = get_strip_widget ("mod_strip"))
        strip->remove_item_named (id);
    // The bindings are keyed by item id such as "exp1", not by source, hence the scan. Erasing one
    // destroys its receiver and so ends the connections made for that source.
    for (auto it = fixed_bindings.begin(); it != fixed_bindings.end();)
        it = it->second.source_id == id ? fixed_bindings.erase (it) : std::next (it);
    // The tab goes before the page is erased, because the tabs hold a plain pointer to a page that
    // this class owns.
    if (auto* tabs = get_tabbed_layout ("mod_tab"))
        if (const int index = tabs->find_tab (id); index >= 0)
            tabs->removeTab (index);
    pages.erase (id);
}

juce::Component* ModSysUix::find_page (const juce::String& source_id) const
{
    const auto it = pages.find (source_id);
    return it != pages.end() ? it->second.get() : nullptr;
}

//==============================================================================
void ModSysUix::make_mod_item (int index)
{
    if (strip_state == nullptr || ! juce::isPositiveAndBelow (index, strip_state->num_sources()))
        return;
    if (! strip_state->is_listed_at (index))
    {
        bind_fixed_item (index);
        return;
    }
    build_item (strip_state->get_tree().getChild (index), strip_state->listed_position_of (index));
}

void ModSysUix::build_item (const juce::ValueTree& child, int strip_position)
{
    auto* strip = get_strip_widget ("mod_strip");
    if (strip == nullptr)
        return;
    const auto id = get_object_id (child);
    auto item = std::make_shared<ModSrcWidget> (ui, "mod_item", child);
    item->setComponentID (id);
    // Inserting comes first because the strip may refuse. Nothing has been connected and no page
    // has been made by then, so returning leaves no half-built source behind.
    if (! strip->insert_item (item, strip_position))
    {
        // A state with more shown sources than places: no item, no page. (A
        // drag holding the strip refuses too: its release rebuilds the items.)
        if (! strip->is_dragging())
            log_static_error ("ModSysUix - mod strip is full, no item for " + make_loggable (id));
        return;
    }

    if (auto* meter = item->kit.get<ModSrcValueWidget> ("value"))
        if (const auto provider = model->get_mod_src_provider())
            meter->set_source (provider->get_mod_src (id));

    // The item is passed twice, as the thing to bind and as the receiver whose end closes the
    // connections.
    bind_attenuverter (*item, id, *item);

    if (auto* svl = item->get_selectable_layout())
        svl->select();

    if (auto* remove = dynamic_cast<juce::Button*> (item->kit.find ("remove_btn")))
        remove->setEnabled (false);
    else
        log_static_error ("uikit remove_btn failed");

    // The main ADSR takes no part in the routed look, so it is not greyed out when the registry
    // holds no routing from it. Its menu gets an extra line instead.
    const bool hard_wired = child.hasType (MAIN_ADSR);
    if (! hard_wired && routes != nullptr)
    {
        auto* layout = item.get();
        // The connection belongs to the item, so the plain layout pointer lasts as long as the
        // handler does. The weak reference covers the other case, an item that outlives this
        // controller. The two ids are ignored: whichever routing changed, the state is asked
        // again.
        const auto follow = [self = juce::WeakReference<Receiver> (this), this, layout, id] (juce::String, juce::String)
        {
            if (self.get() != nullptr)
                update_routed_look (*layout, id);
        };
        routes->_on_modulation_added.connect (item.get(), follow);
        routes->_on_modulation_removed.connect (item.get(), follow);
        update_routed_look (*layout, id);
    }

    const juce::WeakReference<Receiver> self (this);
    const SelectContext context { hard_wired, child, id };
    item->observer._on_mouse_down.connect (item.get(), [self, this, context]
    {
        if (self.get() != nullptr)
            show_select_menu (context);
    });

    if (const auto registry = model->get_param_registry())
        item->kit.sync_widgets_to_params (child, *registry, model->get_undo_manager());

    add_source_page (id, child, *item, *item);
}

void ModSysUix::bind_fixed_item (int index)
{
    if (strip_state != nullptr && juce::isPositiveAndBelow (index, strip_state->num_sources()))
        bind_fixed (strip_state->get_tree().getChild (index));
}

void ModSysUix::bind_fixed (const juce::ValueTree& child)
{
    if (! child.hasType (EXP))
        return;
    // The id is built from the source's index, so index 2 leads to the fixed item "exp2".
    const auto item_id = "exp" + juce::String (read_src_index (child));
    auto* item = dynamic_cast<ModSrcExpItemWidget*> (find_component (item_id));
    if (item == nullptr)
    {
        uix_log_error ("UixSet failed");
        return;
    }
    auto* label = item->kit.get<TextLabel> ("label");
    auto* meter = item->kit.get<ModSrcValueWidget> ("value");
    if (label == nullptr || meter == nullptr)
        return;

    const auto id = get_object_id (child);
    // Binding an item again reuses its entry. Assigning the new receiver destroys the old one, so
    // the previous source's handlers end before those of the new source are connected.
    auto& binding = fixed_bindings[item_id];
    binding.source_id = id;
    binding.receiver = std::make_unique<Receiver>();
    auto& owner = *binding.receiver;

    if (const auto provider = model->get_mod_src_provider())
        meter->set_source (provider->get_mod_src (id));
    bind_attenuverter (*item, id, owner);
    add_source_page (id, child, *item, owner);
    if (routes != nullptr)
    {
        // Here this is captured without a weak reference, unlike in build_item, because the
        // receiver is held by this controller and ends with it.
        const auto follow = [this, item, id] (juce::String, juce::String) { update_routed_look (*item, id); };
        routes->_on_modulation_added.connect (&owner, follow);
        routes->_on_modulation_removed.connect (&owner, follow);
        update_routed_look (*item, id);
    }
    const SelectContext context { false, child, id };
    label->observer._on_mouse_down.connect (&owner, [this, context] { show_fixed_item_select_menu (context); });
}

void ModSysUix::add_source_page (const juce::String& source_id, const juce::ValueTree& source,
                                 ModSrcItemWidgetBase& item, Receiver& owner)
{
    auto* tabs = get_tabbed_layout ("mod_tab");
    if (tabs == nullptr)
        return;
    // A page left under the same id leaves the tabs before it is deleted, and both happen before
    // the new page is made. Otherwise two tabs would answer to one source id.
    if (const int old = tabs->find_tab (source_id); old >= 0)
        tabs->removeTab (old);
    pages.erase (source_id);

    std::unique_ptr<juce::Component> page (make_mod_src_widget (ui, model, source));
    // Name, component id, tab name and map key are all the source id, which lets the selected
    // value be passed straight to show_tab.
    page->setName (source_id);
    page->setComponentID (source_id);
    // If add_child does not take the page, it is added as an ordinary tab. The final false tells
    // JUCE not to delete the page, as the pages map owns it.
    if (! tabs->add_child (page.get(), true))
        tabs->addTab (source_id, juce::Colours::transparentBlack, page.get(), false);
    pages[source_id] = std::move (page);

    auto* svl = item.get_selectable_layout();
    if (svl == nullptr)
        return;
    // Despite its name this is the strip state, not the strip widget. A press first stores the
    // source as selected, then the second handler brings up the modulation tab.
    auto* strip = strip_state.get();
    svl->observer._on_mouse_down.connect (&owner, [strip, source_id] { strip->_selected_mod_src_uuid.property->set (source_id); });
    juce::Component::SafePointer<TabbedLayout> main_tabs (get_tabbed_layout ("main_tabs"));
    svl->observer._on_mouse_down.connect (&owner, [main_tabs]
    {
        if (main_tabs != nullptr)
            main_tabs->show_tab (mod_tab_page);
    });

    const auto group = ui->get_selection_group ("mod_src");
    const auto follow_selection = [svl, group, source_id] (juce::String id)
    {
        // Selecting is skipped when this item already holds the group's selection, so a press that
        // set the source does not select the item a second time. Without a group the item is
        // selected regardless.
        if (id == source_id && (group == nullptr || group->get_selected() != static_cast<Selectable*> (svl)))
            svl->select();
    };
    strip_state->_selected_mod_src_uuid._on_change.connect (&owner, follow_selection);

    if (main_tabs != nullptr)
    {
        auto* shown = &item;
        main_tabs->_on_tab_change.connect (&owner, [shown] (int, juce::String name)
        {
            shown->set_selection_hidden (name != mod_tab_page);
        });
        // The handler above hears later tab changes alone, so the present state is applied once by
        // hand.
        item.set_selection_hidden (main_tabs->getCurrentTabName() != mod_tab_page);
    }
}

//==============================================================================
void ModSysUix::show_add_menu()
{
    const auto provider = model != nullptr ? model->get_mod_src_provider() : nullptr;
    if (provider == nullptr || strip_state == nullptr)
        return;
    const juce::WeakReference<Receiver> self (this);
    MenuBuilder menu;
    for (const auto& entry : add_entries)
    {
        // The limit is compared with the number the next source would get. For the LFO row with
        // limit 3, a next number of 3 leaves the entry enabled and 4 disables it. A limit of 0
        // fails the first test, and the provider is not asked.
        const bool enabled = entry.limit > 0 && provider->next_free_number (entry.type) <= entry.limit;
        const juce::String type = entry.type;
        menu.add_item (entry.text, enabled, false, [self, this, type, enabled]
        {
            if (self.get() == nullptr || ! enabled)
                return;
            const auto tree = strip_state->add_mod_src (type);
            // The provider is fetched again because the menu entry may run long after the menu was
            // built. has_mod_src is asked first, so get_mod_src is called just for a source the
            // provider knows.
            if (type == "ADSR" && tree.isValid())
                if (const auto p = model->get_mod_src_provider())
                    if (p->has_mod_src (get_object_id (tree)))
                        p->get_mod_src (get_object_id (tree))->refresh_params();
        });
    }
    auto* strip = get_strip_widget ("mod_strip");
    show_menu (menu, strip != nullptr ? &strip->plus_button : nullptr, 1);
}

void ModSysUix::on_item_order_changed (int old_position, int new_position)
{
    if (old_position == 0 || new_position == 0 || strip_state == nullptr)
        return;
    log_text_with_two_values ("ModSysUix - user changed item order", "old_wid_idx=" + juce::String (old_position),
                              "new_wid_idx=" + juce::String (new_position));
    const int n = strip_state->num_sources();
    // Strip positions skip children that are not listed, while the state moves by child index.
    // With children MAIN_ADSR, EXP, CFO in that order, strip position 1 is child 2.
    const int e = strip_state->child_index_of_listed (old_position);
    const int f = strip_state->child_index_of_listed (new_position);
    if (! juce::isPositiveAndBelow (e, n) || ! juce::isPositiveAndBelow (f, n))
        return;
    strip_state->move_mod_src (e, f);
}

//==============================================================================
void ModSysUix::update_crt_slider_label()
{
    const auto group = ui->get_selection_group ("slider");
    auto* selected = group != nullptr ? group->get_selected() : nullptr;
    auto* slider = dynamic_cast<LabeledSlider*> (selected);
    const auto show_none = [this]
    {
        set_label_text ("crt_slider_name", {});
        set_visible ("crt_slider_label", false);
    };
    if (slider == nullptr)
    {
        show_none();
        return;
    }
    // A bound slider is named by its parameter, an unbound one by its label text. A short name of
    // "A" becomes "ADSR: A", while a label such as "Rate" simply becomes "RATE".
    auto name = slider->param != nullptr ? slider->param->get_spec().short_name.toUpperCase() : slider->get_label_text();
    if (name == "A" || name == "D" || name == "S" || name == "R")
        name = "ADSR: " + name;
    name = name.toUpperCase();
    set_label_text ("crt_slider_name", name);
    // A slider that is no longer visible loses the selection, except when its name starts with
    // "STEP " or is empty. Clearing the selection can trigger this method again through the
    // group's signal; that inner run finds no slider and ends in the first branch.
    if (! slider->isShowing() && ! name.startsWith ("STEP ") && name.isNotEmpty())
    {
        set_selected_value (group->_the_selected, nullptr);
        show_none();
        return;
    }
    set_visible ("crt_slider_label", name.isNotEmpty());
}

//==============================================================================
void ModSysUix::bind_attenuverter (ModSrcItemWidgetBase& item, const juce::String& source_id, Receiver& owner)
{
    auto* atv = item.get_atv_slider();
    const auto group = ui->get_selection_group ("slider");
    if (atv == nullptr || group == nullptr)
        return;
    // The syncer joins this source with whatever slider the group has selected, so one
    // attenuverter serves changing destinations. Binding again replaces the syncer, and
    // update_target is called at once because no selection change has been heard yet.
    atv->syncer = std::make_shared<ATVSyncer> (source_id, group->_the_selected, routes, atv, model->get_undo_manager());
    atv->syncer->update_target();
    const juce::WeakReference<Receiver> self (this);
    // Held weakly, so the double-click handler does not keep a replaced syncer alive.
    const std::weak_ptr<ATVSyncer> syncer = atv->syncer;
    atv->on_double_click.connect (&owner, [self, this, syncer]
    {
        if (self.get() == nullptr)
            return;
        if (const auto s = syncer.lock())
            on_atv_double_click (*s);
    });
}

void ModSysUix::on_atv_double_click (ATVSyncer& syncer)
{
    log_text_with_two_values ("ModSysUix - user double clicked atv", "syncer->_mod_src_uuid=" + syncer.src_id,
                              "syncer->_crt_slider_uuid=" + syncer.param_id);
    // Only the registry is changed here. Its removal signal then takes the row out of the matrix
    // and refreshes the item's grey look.
    if (routes != nullptr)
        routes->remove_modulation (syncer.src_id, syncer.param_id);
}

void ModSysUix::add_menu_select_entries (MenuBuilder& menu, const SelectContext& context)
{
    menu.add_separator();
    const auto targets = routes != nullptr ? routes->get_targets_of_src (context.source_id) : juce::Array<ModTargetInfo>();
    const juce::WeakReference<Receiver> self (this);
    for (const auto& target : targets)
    {
        // The id is copied into the entry because the target list is local and gone by the time a
        // choice is made.
        const auto destination = target.destination_id;
        menu.add_item ("SELECT " + target.name.toUpperCase(), true, false, [self, this, destination]
        {
            if (self.get() == nullptr)
                return;
            log_text_with_value ("ModSysUix - user chose SELECT for", "d._dest_uuid=" + destination);
            ui->bring_up (destination);
        });
    }
    // A hard-wired source without routings does not get this line, since its menu already opens by
    // saying what it drives.
    if (targets.isEmpty() && ! context.hard_wired)
        menu.add_item ("HAS NO TARGETS", false, false, {});
}

void ModSysUix::show_select_menu (const SelectContext& context)
{
    // The observer reports presses of any button. Others end here and are left to the selection
    // handlers from add_source_page.
    if (! juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;
    MenuBuilder menu;
    if (context.hard_wired)
    {
        menu.add_item ("HARD WIRED FOR OSC GAIN", false, false, {});
        menu.add_separator();
    }
    add_menu_select_entries (menu, context);
    show_menu (menu, nullptr, 1);
}

void ModSysUix::show_fixed_item_select_menu (const SelectContext& context)
{
    if (! juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;
    MenuBuilder menu;
    // The flag is set to false whatever the context says, so a fixed item without routings shows
    // the no-targets line.
    add_menu_select_entries (menu, { false, context.source, context.source_id });
    show_menu (menu, nullptr, 1);
}

void ModSysUix::update_routed_look (Layoutable& layout, const juce::String& source_id)
{
    // A missing registry counts as no routing, so the item is greyed out then too.
    layout.set_gray_out (routes == nullptr || ! routes->has_modulation_from (source_id));
}

} // namespace vlmk
