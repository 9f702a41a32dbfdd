#pragma once
// The editor page of an LFO source ("CFO", shown as "LFO n"): the MSEG
// display to draw its shape, its own block chain, rate, tempo and switch
// widgets, the two edit divisions ("SNAP"), flip and flop, and the shape
// menu with the built-in shapes and the user's LFO presets.
//
//     auto page = std::make_unique<ModSrcCfoWidget> (ui, source_tree, undo, model->get_modulation_registry());
//     page->kit.sync_widgets_to_params (source_tree, registry, undo);   // the factory binds sync_to
//
// The page owns its kit "mod_src_cfo_page" and two controllers, which it
// sets up itself and ticks from its own 50 ms timer: the block strip's
// BlockStripUix and the ModSrcCfoUix below.
//
// LFO presets are files without extension in SECTION_PRESETS/LFO, one
// binary value tree of type "LFO" holding MSEG, RETRIG, BIPOLAR, SNAP and
// VSNAP in that order. They are outside input: read through load_tree_file
// and read_lfo_preset_values, listed under escaped, capped names, written
// through save_tree_file under a legal name inside the folder.
//
// Message thread only.

#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/value_tree_signals.h"
#include "modulation/mseg_shape.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/uix_base.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class BlockChain;
class BlockStripState;
class BlockStripUix;
class ModulationRegistry;
class MSEGDisplay;
class VlmkUndoManager;

// One entry of the shape menu's built-in shapes; a negative switch value
// leaves that parameter as it is.
struct LfoBuiltinShape
{
    const char* name;
    MSEGShape points;
    float retrig;
    float bipolar;
};

// "SINE", "RAMP", "SQUARE", "TRI", "ADSR", "FLAT", in menu order.
const std::vector<LfoBuiltinShape>& lfo_builtin_shapes();

// The division menus' values; 0 stands for a separator.
const juce::Array<int>& lfo_hsnap_values();
const juce::Array<int>& lfo_vsnap_values();

// "SECTION_PRESETS/LFO" of the per-user data root (not created).
juce::File get_lfo_presets_folder();
// The file name up to its last dot (the whole name without one), upper case.
juce::String lfo_preset_menu_name (const juce::File& file);

class ModSrcCfoUix : public TheUixBase
{
public:
    ModSrcCfoUix (TheUi* ui, UiKit& kit, int lfo_number, juce::ValueTree source_tree);
    ~ModSrcCfoUix() override;

    void tick() override { refresh_labels(); }
    void connect_model_signals() override;
    void connect_user_actions() override;
    void update_view() override;
    UiKit& get_kit() override { return page_kit; }

    void refresh_labels();
    void update_snap_view();
    void update_bipolar_view();
    void update_bpm_label();
    void update_retrig_tooltip (bool force);

    void set_hsnap (int value, bool undoable);
    void set_vsnap (int value, bool undoable);
    // Negative retrig or bipolar and snap or vsnap of -2 leave that value.
    void set_shape (const juce::String& name, const MSEGShape& points, float retrig, float bipolar, int snap, int vsnap);
    void flip_shape();
    void flop_shape();

    MenuBuilder make_shape_menu (const juce::File& folder);
    MenuBuilder make_snap_menu (bool horizontal);
    void show_shape_menu (const juce::String& widget_id);
    void show_hsnap_menu (const juce::String& widget_id);
    void show_vsnap_menu (const juce::String& widget_id);
    void show_bpm_menu (const juce::String& widget_id);
    void show_rate_menu (const juce::String& widget_id);

    void ask_lfo_preset_name (const juce::File& folder);
    // False (logged and shown) when the file could not be written.
    bool save_lfo_preset (const juce::String& name, const juce::File& folder);
    // False (logged) when the file is no readable LFO preset.
    bool load_lfo_preset (const juce::File& file, const juce::String& name);

    MSEGDisplay* get_mseg_display();
    // cfo<n> + suffix ("_RETRIG" ...).
    juce::String param_id (const char* suffix) const;
    int get_lfo_number() const noexcept { return lfo_number; }

private:
    void set_division (const juce::Identifier& property, int value, bool undoable, const char* undo_name);
    void write_shape (const juce::String& undo_name, const MSEGShape& shape);
    // Runs the action while this controller lives.
    std::function<void()> guarded (std::function<void (ModSrcCfoUix&)> action);

    UiKit& page_kit;
    float rate_cache = -1.0f;
    const int lfo_number;
    float bpm_cache = -1.0f;
    bool looping_off = false;
    juce::ValueTree tree;
    ValueTreeSignals tree_signals { tree };
    std::shared_ptr<int> life = std::make_shared<int> (0);
};

class ModSrcCfoWidget : public H_Layout,
                        private ShownTimer
{
public:
    ModSrcCfoWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager,
                     std::shared_ptr<ModulationRegistry> registry);
    ~ModSrcCfoWidget() override;

    UiKit kit { "mod_src_cfo_page" };
    juce::ValueTree tree;
    VlmkUndoManager* const undo_manager;
    const juce::String object_id;
    const std::shared_ptr<ModulationRegistry> registry;
    const int lfo_number;
    std::shared_ptr<BlockStripUix> block_strip_uix;
    std::shared_ptr<ModSrcCfoUix> cfo_uix;

private:
    void timerCallback() override;
};

} // namespace vlmk
