#pragma once
// ModSysUix: the controller of the modulation tab.
//
// It keeps the mod strip ("mod_strip", one item per shown source), the page
// area "mod_tab" (one page per source plus the fixed page "NOSRC" with the
// mod matrix) and the selected source of the model's strip state in step.
// The plus button offers the sources that may still be added; a press on an
// item selects its source and brings the modulation tab up. The expression
// sources keep their fixed items "exp1".."exp3".
//
// The routing side: each item's attenuverter follows the slider selected in
// the group "slider" (a double-click removes that routing), an item greys
// out while its source routes nowhere, a right press on an item lists its
// destinations ("SELECT ..."), and the mod matrix lists every routing.
//
//     if (auto* mod_sys = editor.uix_set->find_mod_sys_uix())
//         mod_sys->update_crt_slider_label();
//
// The strip state reports its changes while the model lock is held (an add,
// an undo, a load); items and pages are then built and deleted once the
// lock is free, in the order of the reports.
//
// Message thread only.

#include <map>
#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "ui/panels/uix_base.h"

namespace vlmk {

class ATVSyncer;
class ModSrcItemWidgetBase;
class ModStripState;
class ModulationRegistry;

class ModSysUix : public TheUixBase,
                  private juce::AsyncUpdater
{
public:
    explicit ModSysUix (TheUi* ui);
    ~ModSysUix() override;

    void connect_model_signals() override;
    void connect_component_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    // The name of the selected slider's parameter in "crt_slider_name"; a
    // selected slider no longer showing is dropped from the selection.
    void update_crt_slider_label();

    // The view of the strip-state child at the index.
    void make_mod_item (int index);
    // A child the strip does not show ("EXP") joins its fixed item "exp" + n.
    void bind_fixed_item (int index);
    // Builds the source's page and wires the item's selection; the
    // connections end with owner.
    void add_source_page (const juce::String& source_id, const juce::ValueTree& source, ModSrcItemWidgetBase& item,
                          Receiver& owner);
    void show_add_menu();
    void on_item_order_changed (int old_position, int new_position);

    // What a right press on an item offers.
    struct SelectContext
    {
        bool hard_wired = false;   // the main ADSR's item
        juce::ValueTree source;
        juce::String source_id;
    };
    void bind_attenuverter (ModSrcItemWidgetBase& item, const juce::String& source_id, Receiver& owner);
    void on_atv_double_click (ATVSyncer& syncer);
    void show_select_menu (const SelectContext& context);
    void show_fixed_item_select_menu (const SelectContext& context);
    void update_routed_look (Layoutable& layout, const juce::String& source_id);

    // Builds and deletes what the strip reports still wait for.
    void apply_pending_strip_changes();
    // Brings the strip's items in step with the shown sources, in their
    // order (after a drag during which the strip refused changes).
    void rebuild_strip_items();
    bool has_pending_strip_changes() const noexcept { return ! pending.empty(); }
    // The page of a source; null when it has none.
    juce::Component* find_page (const juce::String& source_id) const;

    bool _nosrc_before_load = false;

private:
    struct StripChange
    {
        enum class Kind { inserted, removed, moved } kind;
        juce::ValueTree tree;
        int from = -1, to = -1;   // strip positions
    };
    // A fixed item's connections, ended when it is bound again.
    struct FixedBinding
    {
        juce::String source_id;
        std::unique_ptr<Receiver> receiver;
    };

    void handleAsyncUpdate() override;
    void queue (StripChange change);
    void apply (const StripChange& change);
    void build_item (const juce::ValueTree& child, int strip_position);
    void bind_fixed (const juce::ValueTree& child);
    void remove_source_views (const juce::ValueTree& child);
    void add_menu_select_entries (MenuBuilder& menu, const SelectContext& context);
    void sync_tab_to_selection();
    bool model_lock_held() const;

    std::shared_ptr<ModStripState> strip_state;
    std::shared_ptr<ModulationRegistry> routes;
    std::vector<StripChange> pending;
    std::map<juce::String, std::unique_ptr<juce::Component>> pages;
    std::map<juce::String, FixedBinding> fixed_bindings;
    juce::Component::SafePointer<juce::Component> mod_tab_alive;

};

// The editor page of a source: built from the source tree's type, owned by
// the caller. Types whose page is not built yet get an empty page; a type
// the factory does not know gets a label showing the type.
juce::Component* make_mod_src_widget (TheUi* editor, TheModel* model, const juce::ValueTree& source);

} // namespace vlmk
