/*
 * Drives the setup panel: shows the synth setup in labels, opens menus of fixed values for them,
 * and saves and loads setup files. A pick in a menu writes into setup by key; the synth setup's
 * _on_changed signal then calls refresh, which redraws the labels, and schedules one asynchronous
 * write of the most-recent file. Setters therefore leave label texts and that file alone. Menu
 * callbacks can run long after the menu was opened, so they test a weak reference before they
 * touch a member.
 */
#include "ui/panels/setup_uix.h"

#include <cmath>

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/text_case.h"
#include "core/to_string.h"
#include "core/user_folders.h"
#include "model/the_model.h"
#include "modulation/mod_src_midi.h"
#include "platform/system_info.h"
#include "state/setup.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/menu_text.h"
#include "ui/panels/midi_kind_menu.h"
#include "ui/the_ui.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/rate_labels.h"

namespace vlmk {

namespace {

// Runs parallel to cpu_mode_names, so index 2 is "HIGH" there and "high_clr" here. A mode added
// there needs its colour at the same position, because update_cpu_colour indexes this array with
// an index checked only against the names.
const char* const cpu_colour_names[] = { "eco_clr", "smart_clr", "high_clr", "ultra_clr" };

// Both ends are included: 0 to 12 gives 13 values. A first above last gives an empty array.
juce::Array<int> integers (int first, int last)
{
    juce::Array<int> values;
    for (int v = first; v <= last; ++v)
        values.add (v);
    return values;
}

// Every whole number up to 12, then wider steps as far as the limit. With 48 the list ends in 18,
// 24, 36, 48; with 60 it gets 60 as well. The limit acts only on the steps above 12.
juce::Array<int> range_values (int largest)
{
    auto values = integers (0, 12);
    for (const int v : { 18, 24, 36, 48, 60 })
        if (v <= largest)
            values.add (v);
    return values;
}

// An expression input is stored under two keys: input 2 uses "E2Mode" for the kind of source and
// "E2CC" for the controller number. Readers and writers here both build the keys with these
// helpers, so the two sides cannot drift apart.
juce::String mode_key (int n) { return "E" + juce::String (n) + "Mode"; }
juce::String cc_key (int n) { return "E" + juce::String (n) + "CC"; }

} // namespace

// The order matters: setup is taken from synth_setup, which is declared and so initialised before
// it. Without a model both stay null, and the methods below then do nothing or show empty text.
TheSetupUix::TheSetupUix (TheUi* ui_)
    : TheUixBase (ui_),
      synth_setup (model != nullptr ? model->get_synth_setup() : nullptr),
      setup (synth_setup != nullptr ? synth_setup->setup : nullptr)
{
}

TheSetupUix::~TheSetupUix()
{
    // Disconnecting comes first so that no late signal calls refresh or schedules another write
    // during destruction. The pending write has to run here, while handleAsyncUpdate and the setup
    // pointer still belong to a living object.
    disconnect_all();
    // A change made just before the editor closed still reaches the file.
    handleUpdateNowIfNeeded();
}

//==============================================================================
void TheSetupUix::connect_component_signals()
{
    if (synth_setup == nullptr)
        return;
    // The labels follow at once, the file later: several triggers before the next message loop
    // turn collapse into one handleAsyncUpdate, so a pick that sets two keys still costs one
    // write.
    synth_setup->_on_changed.connect (this, [this]
    {
        refresh();
        triggerAsyncUpdate();
    });
}

void TheSetupUix::handleAsyncUpdate()
{
    if (setup == nullptr)
        return;
    bool saved = false;
    // Counted before the outcome is known, so a failed write counts too.
    ++most_recent_writes;
    // Success is read from the saved flag, while the report is only text for the log. A failure
    // here is logged without a message to the user, who did not ask for this write; the save in
    // the file menu does show one.
    const auto report = setup->save_to_file (get_most_recent_setup_file(), false, &saved);
    if (! saved)
        log_error (make_loggable (report, 1000));
}

void TheSetupUix::connect_user_actions()
{
    for (const auto* id : { "pb_range", "pb_label" })
        on_mouse_down (id, [this] { show_pb_range_menu(); });
    for (const auto* id : { "glide_range", "glide_label" })
        on_mouse_down (id, [this] { show_glide_range_menu(); });
    for (const auto* id : { "master_pitch", "master_label" })
        on_mouse_down (id, [this] { show_master_tune_menu(); });
    for (const auto* id : { "cpu_label", "cpu_value" })
        on_mouse_down (id, [this] { show_cpu_menu(); });
    for (const auto* id : { "setup_label", "setup_burger" })
        on_mouse_down (id, [this] { show_setup_file_menu(); });
    on_label_text_edited ("setup_name", [this] (const juce::String& text) { rename_setup (text); });

    for (int n = 1; n <= 3; ++n)
    {
        // The source label lives in the item's own kit, not in the panel's, hence the two lookups.
        // An input missing from the layout is skipped. These labels open their menu on a right
        // press, unlike the ones above.
        auto* item = get<ModSrcExpItemWidget> ("exp" + juce::String (n));
        auto* source = item != nullptr ? item->kit.get_text_label ("source") : nullptr;
        if (source != nullptr)
            source->observer._on_right_mouse_down.connect (this, [this, n] { show_exp_source_menu (n); });
    }
}

void TheSetupUix::update_view()
{
    if (auto* name = get_text_label ("setup_name"))
        name->allowed_chars = setup_name_chars;
    refresh();
}

//==============================================================================
void TheSetupUix::refresh()
{
    if (synth_setup == nullptr)
        return;
    // Only the shown text is changed: a modified setup named "Stage" reads "STAGE*", while the
    // stored name keeps its case and gets no star.
    const auto name = synth_setup->SetupName.get() + (synth_setup->is_modified() ? "*" : "");
    set_label_text ("setup_name", upper_case (name));
    const auto number = [] (double v) { return format_rate_number (static_cast<float> (v), -1); };
    set_label_text ("master_pitch", number (synth_setup->MasterTune.get()));
    set_label_text ("glide_range", number (synth_setup->GlideRange.get()));
    set_label_text ("pb_range", number (synth_setup->PBRange.get()));
    set_label_text ("cpu_value", cpu_mode_name());

    for (int n = 1; n <= 3; ++n)
        if (auto* item = get<ModSrcExpItemWidget> ("exp" + juce::String (n)))
            if (auto* source = item->kit.get_text_label ("source"))
                source->set_text (get_exp_source_text (n));

    update_cpu_colour();
}

int TheSetupUix::cpu_mode_index() const
{
    // A stored mode is a double and may hold anything. NaN would pass both range comparisons and
    // reach the cast, so it is tested first. 1.7 gives index 1; 4.0 and -1.0 give -1, which
    // callers treat as no mode.
    const double mode = synth_setup != nullptr ? synth_setup->CpuMode.get() : -1.0;
    if (! std::isfinite (mode) || mode < 0.0 || mode >= static_cast<double> (cpu_mode_names.size()))
        return -1;
    return static_cast<int> (mode);
}

juce::String TheSetupUix::cpu_mode_name() const
{
    const int index = cpu_mode_index();
    return index >= 0 ? cpu_mode_names[index] : juce::String();
}

void TheSetupUix::update_cpu_colour()
{
    const int index = cpu_mode_index();
    // Outside the modes: the label's own default colour.
    set_label_colour ("cpu_value", index >= 0 ? cpu_colour_names[index] : "text_normal");
}

juce::String TheSetupUix::get_exp_source_text (int n) const
{
    if (setup == nullptr || n < 1 || n > 3)
        return {};
    // Missing keys read as -1. Upper case comes before the comparisons below because they are
    // written in capitals; the long names are then shortened for the label.
    auto text = get_midi_kind_name (static_cast<int> (setup->get_value (mode_key (n), -1)),
                                    static_cast<int> (setup->get_value (cc_key (n), -1)))
                    .toUpperCase();
    if (text == "PRESSURE")
        text = "PRESS";
    else if (text == "MODWHEEL")
        text = "MODW";
    else if (text == "VELOCITY")
        text = "VELO";
    // Drops a bracketed detail: "ABC(12)" is shown as "ABC".
    if (text.containsChar ('('))
        text = text.upToFirstOccurrenceOf ("(", false, false);
    return text;
}

//==============================================================================
void TheSetupUix::rename_setup (const juce::String& text)
{
    if (setup == nullptr)
        return;
    setup->set_value ("SetupName", text);
    log ("Changed setup name to " + make_loggable (text));
}

void TheSetupUix::show_value_menu (const juce::Array<int>& values, const juce::String& log_text,
                                   const juce::String& key, const juce::String& widget_id, int min_columns)
{
    MenuBuilder menu;
    // The callbacks test this reference before setup, since setup is itself read through the
    // controller and would be gone with it.
    const juce::WeakReference<Receiver> alive (this);
    for (const int v : values)
        menu.add_item (juce::String (v), true, false, [this, alive, log_text, key, v]
        {
            if (alive.get() == nullptr || setup == nullptr)
                return;
            log_static (to_string (log_text, v));
            setup->set_value (key, static_cast<double> (v));
        });
    show_menu_at (menu, widget_id, min_columns);
}

void TheSetupUix::show_master_tune_menu()
{
    // 60 values from 410 to 469, laid out in at least 6 columns.
    show_value_menu (integers (410, 469), "Change mastertune to", "MasterTune", "master_pitch", 6);
}

void TheSetupUix::show_glide_range_menu()
{
    show_value_menu (range_values (60), "Change glide range to", "GlideRange", "glide_range", 3);
}

void TheSetupUix::show_pb_range_menu()
{
    show_value_menu (range_values (48), "Change pb range to", "PBRange", "pb_range", 3);
}

void TheSetupUix::show_cpu_menu()
{
    MenuBuilder menu;
    const juce::WeakReference<Receiver> alive (this);
    // The stored value is the position in cpu_mode_names, so reordering the names would change the
    // meaning of setups already saved.
    for (int i = 0; i < cpu_mode_names.size(); ++i)
        menu.add_item (cpu_mode_names[i], true, false, [this, alive, i]
        {
            if (alive.get() == nullptr || setup == nullptr)
                return;
            log_static (to_string ("Change cpu to", cpu_mode_names[i], concat ("vidx", "=", i)));
            setup->set_value ("CpuMode", static_cast<double> (i));
            update_cpu_colour();
        });
    show_menu_at (menu, "cpu_value", 1);
}

void TheSetupUix::show_exp_source_menu (int n)
{
    MenuBuilder menu;
    const juce::WeakReference<Receiver> alive (this);
    add_midi_kind_items (menu, [this, alive, n] (int kind, int cc)
    {
        if (alive.get() == nullptr || setup == nullptr)
            return;
        // Kind and controller number are written in one call and so share one file write. A cc of
        // -1 means the kind has no controller number; the one stored earlier then stays as it is.
        setup->set_value (mode_key (n), kind);
        if (cc != -1)
            setup->set_value (cc_key (n), cc);
    });
    show_menu_at (menu, "exp" + juce::String (n), 1);
}

//==============================================================================
juce::File TheSetupUix::get_setup_target_file() const
{
    const auto name = synth_setup != nullptr ? synth_setup->SetupName.get() : juce::String();
    // The extension is appended to the whole name and not set in place of an existing one, so a
    // dot in the name cuts nothing off.
    return child_of (get_user_setups_folder(), make_legal_file_name (name, "SETUP") + ".synsetup");
}

void TheSetupUix::add_load_items (MenuBuilder& menu, const juce::Array<juce::File>& files)
{
    // Leaving before the separator keeps an empty folder from adding a bare line to the menu.
    if (files.isEmpty())
        return;
    menu.add_separator();
    const juce::WeakReference<Receiver> alive (this);
    // Each item captures the file itself, so the load does not depend on the text shown, which
    // menu_look_alike_text may have altered.
    for (const auto& file : files)
        menu.add_item (menu_look_alike_text (file.getFileNameWithoutExtension()), true, false, [this, alive, file]
        {
            if (alive.get() == nullptr || setup == nullptr)
                return;
            log (make_loggable (setup->load_from_file (file), 1000));
        });
}

void TheSetupUix::show_setup_file_menu()
{
    MenuBuilder menu;
    const juce::WeakReference<Receiver> alive (this);
    // Fixed when the menu opens: the "SAVE" or "OVERWRITE" shown and the file written belong to
    // the same name, even if the setup is renamed before the pick.
    const auto target = get_setup_target_file();
    const bool exists = target.getFullPathName().isNotEmpty() && path_exists (target);
    menu.add_item (exists ? "OVERWRITE" : "SAVE", true, false, [this, alive, target]
    {
        if (alive.get() == nullptr || setup == nullptr)
            return;
        bool saved = false;
        const auto report = setup->save_to_file (target, true, &saved);
        if (! saved)
            log_and_show_error (make_loggable (report, 1000));
    });

    const juce::StringArray patterns { ".synsetup" };
    const auto user_folder = get_user_setups_folder();
    const auto shared_folder = get_shared_setups_folder();
    // Without a system install both roots are one folder: listed once.
    if (! same_path (shared_folder.getFullPathName(), user_folder.getFullPathName()))
        add_load_items (menu, find_files_with_patterns (shared_folder, true, patterns));

    auto user_files = find_files_with_patterns (user_folder, true, patterns);
    const auto most_recent = get_most_recent_setup_file().getFullPathName();
    // The most-recent file mirrors the current setup on its own, so it is kept out of the list of
    // named setups.
    user_files.removeIf ([&] (const juce::File& f) { return same_path (f.getFullPathName(), most_recent); });
    add_load_items (menu, user_files);

    menu.add_separator();
    menu.add_item ("REVEAL SETUP DIR", true, false, [this, alive]
    {
        if (alive.get() != nullptr)
            ui->services.get_shell().reveal (get_user_setups_folder());
    });
    show_menu_at (menu, "setup_burger", 1);
}

} // namespace vlmk
