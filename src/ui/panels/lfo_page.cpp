/*
 * Runs the page of one LFO source: its MSEG curve, snap grid, rate and trigger controls, and block
 * strip. ModSrcCfoWidget fills a kit with widgets, has the layout read into it, then connects two
 * controllers and ticks them from its timer. ModSrcCfoUix turns clicks and menu picks into writes
 * to the source tree and the host parameters, while the snap and polarity views follow the change
 * signals those writes cause. The tree is a shared node, so the curve display and the controller
 * work on the same data. Presets pass through files as trees of type LFO, and a loaded one ends in
 * set_shape just like a built-in curve.
 */
#include "ui/panels/lfo_page.h"

#include "core/file_utils.h"
#include "core/ids.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/text_case.h"
#include "core/user_folders.h"
#include "model/the_model.h"
#include "modulation/lfo_preset_values.h"
#include "modulation/mod_src.h"
#include "params/plugin_param.h"
#include "presets/preset_info.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/menu_text.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/panels/preset_name_editor.h"
#include "ui/the_ui.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/mseg_display.h"

namespace vlmk {

namespace {

// These two texts become property names in saved preset files, so changing one changes the file
// format.
const juce::Identifier RETRIG ("RETRIG");
const juce::Identifier BIPOLAR ("BIPOLAR");

// Longest preset name a menu shows, and most preset files listed.
constexpr int menu_name_max_length = 64;
constexpr int max_listed_presets = 512;

MSEGShape make_shape (std::initializer_list<MSEGPoint> points)
{
    MSEGShape shape;
    for (const auto& p : points)
        shape.add (p);
    return shape;
}

// Cleans and shortens the shown text only. The menu action keeps the full name and the file
// itself, so a name cut at 64 characters still loads the right preset.
juce::String menu_text_of (const juce::String& name)
{
    return menu_look_alike_text (filter_control_chars (name, ControlChars::drop, menu_name_max_length));
}

// Services may carry their own prompt. Without one the standard prompt is used, so callers always
// get a usable reference.
PresetNamePrompt& name_prompt_of (TheUi& ui)
{
    return ui.services.name_prompt != nullptr ? *ui.services.name_prompt : PresetNamePrompt::standard();
}

} // namespace

const std::vector<LfoBuiltinShape>& lfo_builtin_shapes()
{
    // Built on the first call and kept until the program ends, which make_shape_menu relies on
    // when its actions refer to elements of this table. A number of -1 makes set_shape leave that
    // parameter alone: RAMP, with -1 and 0, changes just one of the two parameters, while ADSR,
    // with 1 and 0, sets both.
    static const std::vector<LfoBuiltinShape> shapes {
        { "SINE", mseg_preset_sine(), -1.0f, 1.0f },
        { "RAMP", make_shape ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }), -1.0f, 0.0f },
        { "SQUARE", mseg_preset_square(), -1.0f, 1.0f },
        { "TRI", mseg_preset_tri(), -1.0f, 1.0f },
        { "ADSR", mseg_preset_envelope(), 1.0f, 0.0f },
        { "FLAT", mseg_preset_flat(), 1.0f, 1.0f },
    };
    return shapes;
}

// Menu order, not sorted order. A 0 is no division but marks a separator in make_snap_menu, so 4,
// 8, 16, 32 form the first group and 3, 6, 9, 12 the second.
const juce::Array<int>& lfo_hsnap_values()
{
    static const juce::Array<int> values { 4, 8, 16, 32, 0, 3, 6, 9, 12, 0, 5, 10, 15, 20, 30, 0, 7, 14, 11, 13, 19 };
    return values;
}

const juce::Array<int>& lfo_vsnap_values()
{
    static const juce::Array<int> values { 4, 8, 16, 32, 0, 3, 6, 9, 12, 24, 0, 5, 10, 15, 20, 30, 0, 7, 14, 11, 13, 19 };
    return values;
}

juce::File get_lfo_presets_folder() { return get_user_section_presets_folder().getChildFile ("LFO"); }

// Cuts at the last dot only, so "soft.pad.lfo" becomes "SOFT.PAD". A name without a dot is kept
// whole, and one whose only dot comes first gives an empty text.
juce::String lfo_preset_menu_name (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    return upper_case (dot >= 0 ? name.substring (0, dot) : name);
}

//==============================================================================
ModSrcCfoUix::ModSrcCfoUix (TheUi* ui_, UiKit& kit_, int lfo_number_, juce::ValueTree source_tree)
    : TheUixBase (ui_), page_kit (kit_), lfo_number (lfo_number_), tree (std::move (source_tree))
{
}

// The handlers connected below capture a bare this, so the connections have to end before the
// members they use are destroyed.
ModSrcCfoUix::~ModSrcCfoUix() { disconnect_all(); }

MSEGDisplay* ModSrcCfoUix::get_mseg_display() { return get<MSEGDisplay> ("mseg"); }

// Joins prefix, number and suffix: for LFO 2, "_SYNC" gives "cfo2_SYNC".
juce::String ModSrcCfoUix::param_id (const char* suffix) const { return "cfo" + juce::String (lfo_number) + suffix; }

// Wraps an action for a menu that may outlive this controller. The weak pointer to life expires
// with the controller, and a late pick then does nothing instead of reaching through a dangling
// self.
std::function<void()> ModSrcCfoUix::guarded (std::function<void (ModSrcCfoUix&)> action)
{
    return [alive = std::weak_ptr<int> (life), self = this, action = std::move (action)]
    {
        if (! alive.expired())
            action (*self);
    };
}

void ModSrcCfoUix::connect_model_signals()
{
    tree_signals._on_property_changed.connect (this, [this] (juce::ValueTree& node, const juce::Identifier& property)
    {
        // Comparing ValueTrees tests for the same shared node, not equal content, so a change in
        // some other node with a SNAP property is ignored.
        if (node == tree && (property == SNAP || property == VSNAP))
            update_snap_view();
    });
    on_param_changed (param_id ("_BIPOLAR"), [this] (float) { update_bipolar_view(); });
    // The signal reports changes only, and update_view does not cover polarity, so the starting
    // state is set here.
    update_bipolar_view();
}

void ModSrcCfoUix::connect_user_actions()
{
    on_mouse_down ("rate_label", [this] { show_rate_menu ("rate_label"); });
    on_right_mouse_down ("rate", [this] { show_rate_menu ("rate"); });
    on_mouse_down ("bpm_txt", [this] { show_bpm_menu ("bpm_txt"); });
    on_mouse_down ("bpm", [this] { show_bpm_menu ("bpm"); });
    // Caption and value open the same menu, placed at the value in both cases.
    on_mouse_down ("hsnap", [this] { show_hsnap_menu ("hsnap_val"); });
    on_mouse_down ("hsnap_val", [this] { show_hsnap_menu ("hsnap_val"); });
    on_mouse_down ("vsnap", [this] { show_vsnap_menu ("vsnap_val"); });
    on_mouse_down ("vsnap_val", [this] { show_vsnap_menu ("vsnap_val"); });
    on_mouse_down ("flip", [this] { flip_shape(); });
    on_mouse_down ("flop", [this] { flop_shape(); });
    on_mouse_down ("burger", [this] { show_shape_menu ("burger"); });
}

void ModSrcCfoUix::update_view()
{
    // Forced, because the cached looping_off may already match the parameter, and the tooltip and
    // colour would then never get their first values.
    update_retrig_tooltip (true);
    update_snap_view();
    refresh_labels();
}

void ModSrcCfoUix::refresh_labels()
{
    update_rate_label ("rate", "rate_label", rate_cache);
    update_bpm_label();
    update_retrig_tooltip (false);
}

void ModSrcCfoUix::update_snap_view()
{
    struct Side
    {
        const juce::Identifier& property;
        const char* label;
        const char* value_label;
        bool horizontal;
    };
    for (const auto& side : { Side { SNAP, "hsnap", "hsnap_val", true }, Side { VSNAP, "vsnap", "vsnap_val", false } })
    {
        // Stored trees are outside input: a count out of range reads as its default.
        const auto stored = tree.getProperty (side.property);
        // A tree without the property counts as 8. A stored 16 shows "16" in the snap colour,
        // while -1 shows "OFF" in the dimmed one. The display is handed the -1 as well, so it has
        // to accept it as a division count.
        const int count = tree.hasProperty (side.property) ? read_lfo_division (stored, 8) : 8;
        const char* colour = count > 0 ? "lfo_snap_clr" : "text_off";
        set_label_colour (side.label, colour);
        set_label_colour (side.value_label, colour);
        if (auto* display = get_mseg_display())
        {
            if (side.horizontal)
                display->set_horizontal_divisions (count);
            else
                display->set_vertical_divisions (count);
        }
        set_label_text (side.value_label, count == -1 ? juce::String ("OFF") : juce::String (count));
    }
}

void ModSrcCfoUix::update_bipolar_view()
{
    const bool on = is_param_on (param_id ("_BIPOLAR"));
    if (auto* display = get_mseg_display())
        display->set_bipolar (on);
}

void ModSrcCfoUix::update_bpm_label()
{
    TheUixBase::update_bpm_label (param_id ("_SYNC"), param_id ("_BPM"), "bpm", bpm_cache);
}

// Compares the _LOOPS state with the one last shown and touches the widgets only when it differs,
// which keeps repeated calls cheap. Force skips that comparison.
void ModSrcCfoUix::update_retrig_tooltip (bool force)
{
    const bool off = is_param_off (param_id ("_LOOPS"));
    if (! force && off == looping_off)
        return;
    looping_off = off;
    if (off)
    {
        set_tooltip ("retrig", "The LFO is in ONE_SHOT mode and hence re-triggers on note on when it had reached end before.");
        set_toggle_button_colour ("retrig", "mseg_retrig_forced_on");
    }
    else
    {
        set_tooltip ("retrig", "When active the LFO starts again with every note on. Click to toggle.");
        set_toggle_button_colour ("retrig", "text_off");
    }
}

//==============================================================================
void ModSrcCfoUix::set_division (const juce::Identifier& property, int value, bool undoable, const char* undo_name)
{
    // Without a model there is no undo manager, and a null one makes setProperty write directly.
    // With undoable false only the transaction's begin and end are left out: the write still goes
    // through the manager, so a caller can make it part of a transaction of its own.
    auto* undo = model != nullptr ? model->get_undo_manager() : nullptr;
    if (undoable && undo != nullptr)
        undo->begin_transaction (undo_name);
    tree.setProperty (property, value, undo);
    if (undoable && undo != nullptr)
        undo->end_transaction();
}

void ModSrcCfoUix::set_hsnap (int value, bool undoable) { set_division (SNAP, value, undoable, "Change SNAP for MSEG"); }

void ModSrcCfoUix::set_vsnap (int value, bool undoable) { set_division (VSNAP, value, undoable, "Change VSNAP for MSEG"); }

// Applies a whole curve setting inside one transaction, so curve and divisions come back together
// with a single undo. The name serves only as the undo text. A negative retrig or bipolar means
// "keep the current value", which cannot clash with a real setting in 0..1.
void ModSrcCfoUix::set_shape (const juce::String& name, const MSEGShape& points, float retrig, float bipolar, int snap,
                              int vsnap)
{
    auto* undo = model != nullptr ? model->get_undo_manager() : nullptr;
    if (undo != nullptr)
        undo->begin_transaction ("Change MSEG curve to " + name);
    if (retrig >= 0.0f)
        set_param_value01 (param_id ("_RETRIG"), retrig);
    if (bipolar >= 0.0f)
        set_param_value01 (param_id ("_BIPOLAR"), bipolar);
    tree.setProperty (MSEG, mseg_to_var (points), undo);
    // Here -1 cannot stand for "keep", since it is the real division OFF. Absence therefore has
    // its own marker, and passing -1 switches the grid off.
    if (snap != lfo_value_absent_division)
        tree.setProperty (SNAP, snap, undo);
    if (vsnap != lfo_value_absent_division)
        tree.setProperty (VSNAP, vsnap, undo);
    if (undo != nullptr)
        undo->end_transaction();
}

// Replaces the curve alone, as one undo step. Unlike set_shape it leaves the parameters and
// divisions as they are.
void ModSrcCfoUix::write_shape (const juce::String& undo_name, const MSEGShape& shape)
{
    auto* undo = model != nullptr ? model->get_undo_manager() : nullptr;
    if (undo != nullptr)
        undo->begin_transaction (undo_name);
    tree.setProperty (MSEG, mseg_to_var (shape), undo);
    if (undo != nullptr)
        undo->end_transaction();
}

void ModSrcCfoUix::flip_shape() { write_shape ("Flip MSEG curve", mseg_flip (mseg_from_var (tree[MSEG]))); }

void ModSrcCfoUix::flop_shape() { write_shape ("Flop MSEG curve", mseg_flop (mseg_from_var (tree[MSEG]))); }

//==============================================================================
MenuBuilder ModSrcCfoUix::make_shape_menu (const juce::File& folder)
{
    MenuBuilder menu;
    menu.add_item ("SAVE AS PRESET ... ", true, false, guarded ([folder] (ModSrcCfoUix& self) { self.ask_lfo_preset_name (folder); }));
    menu.add_separator();
    // The action captures shape by reference. That holds only because it names an element of the
    // static table, which outlives the menu. If the loop ran over a temporary or local list, the
    // capture would have to become a copy.
    for (const auto& shape : lfo_builtin_shapes())
        menu.add_item (shape.name, true, false, guarded ([&shape] (ModSrcCfoUix& self)
        {
            self.set_shape (shape.name, shape.points, shape.retrig, shape.bipolar, lfo_value_absent_division,
                            lfo_value_absent_division);
        }));

    // The folder listing's order, as the file system gives it.
    const auto files = folder.isDirectory() ? folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*")
                                            : juce::Array<juce::File>();
    // Skipped when there are no files, since the separator before "REVEAL DIR" would otherwise
    // follow it directly.
    if (! files.isEmpty())
        menu.add_separator();
    // With 600 files the last 88 of the listing get no item. The listing is unsorted, so the file
    // system's order decides which ones those are.
    for (int i = 0; i < juce::jmin (files.size(), max_listed_presets); ++i)
    {
        const auto& file = files.getReference (i);
        const auto name = lfo_preset_menu_name (file);
        menu.add_item (menu_text_of (name), true, false, guarded ([file, name] (ModSrcCfoUix& self) { self.load_lfo_preset (file, name); }));
    }
    menu.add_separator();
    menu.add_item ("REVEAL DIR", true, false, guarded ([folder] (ModSrcCfoUix& self) { self.ui->services.get_shell().reveal (folder); }));
    return menu;
}

void ModSrcCfoUix::show_shape_menu (const juce::String& widget_id)
{
    const auto folder = get_lfo_presets_folder();
    // Created before the menu is built, so that "REVEAL DIR" has a folder to show. If creation
    // fails the menu still opens, because make_shape_menu treats a missing folder as an empty
    // list.
    if (! folder.isDirectory())
        folder.createDirectory();
    show_menu_at (make_shape_menu (folder), widget_id, 1);
}

MenuBuilder ModSrcCfoUix::make_snap_menu (bool horizontal)
{
    MenuBuilder menu;
    // The bare this is used only while the menu is being built. The action that pick returns holds
    // its value by copy and reaches the controller through guarded.
    const auto pick = [this, horizontal] (int value)
    {
        return guarded ([horizontal, value] (ModSrcCfoUix& self)
        {
            if (horizontal)
                self.set_hsnap (value, true);
            else
                self.set_vsnap (value, true);
        });
    };
    menu.add_item ("OFF", true, false, pick (-1));
    menu.add_separator();
    for (const int value : horizontal ? lfo_hsnap_values() : lfo_vsnap_values())
    {
        if (value == 0)
            menu.add_separator();
        else
            menu.add_item (juce::String (value), true, false, pick (value));
    }
    return menu;
}

void ModSrcCfoUix::show_hsnap_menu (const juce::String& widget_id) { show_menu_at (make_snap_menu (true), widget_id, 1); }

void ModSrcCfoUix::show_vsnap_menu (const juce::String& widget_id) { show_menu_at (make_snap_menu (false), widget_id, 1); }

void ModSrcCfoUix::show_bpm_menu (const juce::String& widget_id)
{
    TheUixBase::show_bpm_menu (widget_id, param_id ("_SYNC"), param_id ("_BPM"), "change LFO bpm");
}

void ModSrcCfoUix::show_rate_menu (const juce::String& widget_id)
{
    show_sync_rate_menu (widget_id, "rate", "set lfo rate", false);
}

//==============================================================================
void ModSrcCfoUix::ask_lfo_preset_name (const juce::File& folder)
{
    auto patch = model != nullptr ? model->get_state()->get_patch_name() : juce::String();
    // The patch name becomes a legal upper-case file name, with "PRESET" standing in for an empty
    // one.
    patch = upper_case (make_legal_file_name (patch.isEmpty() ? juce::String ("PRESET") : patch, "PRESET"));
    // Presets are saved without an extension, hence the empty suffix. When "PAD" is already in the
    // folder, the proposal carries a "(2)".
    const auto proposal = lfo_preset_menu_name (folder.getNonexistentChildFile (patch, {}, true));
    // The answer may arrive after the page has closed, so it needs the same life check as guarded,
    // which cannot be used here because its actions take no name.
    name_prompt_of (*ui).ask_preset_name ("LFO", "ENTER THE NAME OF THE PRESET:", proposal, ui->getScreenBounds(), ui,
                                          [alive = std::weak_ptr<int> (life), self = this, folder] (const juce::String& name)
    {
        if (! alive.expired())
            self->save_lfo_preset (name, folder);
    });
}

// Gathers the preset in a fresh tree, so nothing in the running sound changes and no undo is
// needed. A parameter that cannot be found is stored as 0.
bool ModSrcCfoUix::save_lfo_preset (const juce::String& name, const juce::File& folder)
{
    const auto shape = tree[MSEG];
    const auto retrig = find_param (param_id ("_RETRIG"));
    const auto bipolar = find_param (param_id ("_BIPOLAR"));
    juce::ValueTree preset ("LFO");
    preset.setProperty (MSEG, shape, nullptr);
    preset.setProperty (RETRIG, retrig != nullptr ? static_cast<double> (retrig->get_value()) : 0.0, nullptr);
    preset.setProperty (BIPOLAR, bipolar != nullptr ? static_cast<double> (bipolar->get_value()) : 0.0, nullptr);
    // A count out of range is written as -1, so the file holds OFF rather than the unusable
    // number.
    preset.setProperty (SNAP, read_lfo_division (tree[SNAP], -1), nullptr);
    preset.setProperty (VSNAP, read_lfo_division (tree[VSNAP], -1), nullptr);

    // One legal path component, so the file stays in the folder.
    const auto file_name = make_legal_file_name (name, "LFO");
    const auto target = child_of (folder, file_name);
    // The order matters: the write comes last and runs only once the name is not empty and the
    // target lies directly in the folder. A failure of any of the three gives the same message and
    // false.
    if (file_name.isEmpty() || target.getParentDirectory() != folder || ! save_tree_file (preset, target))
    {
        log_and_show_error ("Could not save the current state");
        return false;
    }
    return true;
}

bool ModSrcCfoUix::load_lfo_preset (const juce::File& file, const juce::String& name)
{
    bool ok = false;
    juce::String error;
    const auto preset = load_tree_file (file, "LFO", ok, error);
    // Leaves before set_shape, so a file that cannot be read changes neither the sound nor the
    // undo history.
    if (! ok || ! preset.isValid())
    {
        log_file_error ("Cant read LFO as reading value tree failed.", error);
        return false;
    }
    const auto values = read_lfo_preset_values (preset);
    // The values go on unchanged, so set_shape's markers apply to files too: a negative parameter
    // value or an absent division keeps the current setting.
    set_shape (name, values.points, static_cast<float> (values.retrig), static_cast<float> (values.bipolar), values.snap,
               values.vsnap);
    return true;
}

//==============================================================================
ModSrcCfoWidget::ModSrcCfoWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager_,
                                  std::shared_ptr<ModulationRegistry> registry_)
    : H_Layout (editor),
      ShownTimer (static_cast<juce::Component&> (*this)),
      tree (std::move (source_tree)),
      undo_manager (undo_manager_),
      object_id (get_object_id (tree)),
      registry (std::move (registry_)),
      lfo_number (read_src_index (tree))
{
    // The number is outside input: only 1..count picks a chain.
    auto* the_model = editor != nullptr ? editor->get_the_model() : nullptr;
    // Source numbers start at 1 and list indexes at 0, so LFO 2 takes cfo_chains[1]. Each list is
    // checked against its own size, and a number that does not fit leaves the pointer null while
    // the page is still built.
    std::shared_ptr<BlockChain> chain;
    std::shared_ptr<BlockStripState> strip;
    if (the_model != nullptr && lfo_number >= 1)
    {
        if (lfo_number <= the_model->cfo_chains.size())
            chain = the_model->cfo_chains[lfo_number - 1];
        if (lfo_number <= the_model->cfo_strips.size())
            strip = the_model->cfo_strips[lfo_number - 1];
    }

    // These names are the link between the parts: the controllers look widgets up by them, so
    // "mseg", "blockchain", "flip" and "flop" must match the names used there, and the kit must be
    // filled before the layout is read.
    kit.add ("mod_src_cfo_page", this, false);
    kit.add ("mseg", new MSEGDisplay (editor, tree, undo_manager), true);
    kit.add ("blockchain", new BlockStripWidget (editor, 3, "Click to add a block.", chain), true);
    kit.add ("flip", new SvgActionButton (editor, load_binary_svg ("flip_svg")), true);
    kit.add ("flop", new SvgActionButton (editor, load_binary_svg ("flop_svg")), true);
    // Without an editor the page ends here, with no layout, controllers or timer. This is why
    // timerCallback tests both controllers for null.
    if (editor == nullptr)
        return;
    editor->layout_reader->read (kit);

    if (auto* title = kit.get_text_label ("src"))
        title->set_text ("LFO " + juce::String (lfo_number));

    block_strip_uix = std::make_shared<BlockStripUix> (editor, strip, "blockchain", &kit);
    cfo_uix = std::make_shared<ModSrcCfoUix> (editor, kit, lfo_number, tree);
    // Signals are connected before update_view, so a change made while the view is first filled is
    // not missed.
    for (const auto& controller : { std::static_pointer_cast<TheUixBase> (block_strip_uix),
                                    std::static_pointer_cast<TheUixBase> (cfo_uix) })
    {
        controller->connect_model_signals();
        controller->connect_component_signals();
        controller->connect_user_actions();
        controller->update_view();
    }
    // Every 50 ms, about 20 ticks a second.
    startTimer (50);
}

ModSrcCfoWidget::~ModSrcCfoWidget()
{
    // The timer stops first so that no tick meets a half-destroyed page. The controllers go next,
    // because both were given the kit by reference or pointer and must not outlive it.
    stopTimer();
    cfo_uix.reset();
    block_strip_uix.reset();
}

void ModSrcCfoWidget::timerCallback()
{
    if (block_strip_uix != nullptr)
        block_strip_uix->tick();
    if (cfo_uix != nullptr)
        cfo_uix->tick();
}

} // namespace vlmk
