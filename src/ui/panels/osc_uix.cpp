/*
 * Carries an audio file through a chain of short steps until it is the oscillator's sample set,
 * and wires the menus and displays around that. A drop or the file chooser leads to
 * start_decomposition, decompose, on_decomposition_done and finally apply_resynthesis, which is
 * where the model changes. The displays are refreshed separately, by the model's sample-set
 * signal. The steps share the runner and its progress window, and the window has to go before the
 * runner it was started with.
 */
#include "ui/panels/osc_uix.h"

#include <cmath>

#include "core/ids.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/to_string.h"
#include "engine/the_synth.h"
#include "model/the_model.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/settings_store.h"
#include "samples/nmf_set.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/the_ui.h"
#include "ui/widgets/drawn_slider_styles.h"
#include "ui/widgets/iris_displays.h"
#include "ui/widgets/labeled_slider.h"

namespace vlmk {

// Equal-tempered pitches in Hz from middle C up to B, with A at 440. Each is the one before times
// the twelfth root of two: 440 * 1.0595 is about 466.16. The text is more than a label, as it goes
// to the model together with the value.
const OscUix::NamedValue OscUix::reference_pitches[12] = {
    { "C", 261.63f },     { "C#/Db", 277.18f }, { "D", 293.66f },     { "D#/Eb", 311.13f },
    { "E", 329.63f },     { "F", 349.23f },     { "F#Gb", 369.99f },  { "G", 392.00f },
    { "G#/Ab", 415.30f }, { "A", 440.00f },     { "A#/Bb", 466.16f }, { "B", 493.88f },
};

// The second eight entries are the first eight negated, in the same order.
const OscUix::NamedValue OscUix::fm_ratios[16] = {
    { "1/3", 1.0f / 3.0f },   { "1/2", 0.5f },   { "2/3", 2.0f / 3.0f },   { "1", 1.0f },
    { "2", 2.0f },            { "2.5", 2.5f },   { "3", 3.0f },            { "4", 4.0f },
    { "-1/3", -1.0f / 3.0f }, { "-1/2", -0.5f }, { "-2/3", -2.0f / 3.0f }, { "-1", -1.0f },
    { "-2", -2.0f },          { "-2.5", -2.5f }, { "-3", -3.0f },          { "-4", -4.0f },
};

namespace {

// Fills in the oscillator number: "osc$_pos" with 1 gives "osc1_pos".
juce::String osc_param (const char* pattern, int osc_index)
{
    return juce::String (pattern).replace ("$", juce::String (osc_index));
}

// Index 2 and "BPM" give "cfo2_BPM".
juce::String lfo_param (int lfo_index, const char* name)
{
    return "cfo" + juce::String (lfo_index) + "_" + name;
}

// Gives 0 when the tree has no index property; apply_resynthesis takes 0 as the sign of an LFO
// that is not fully created.
int lfo_index_of (const juce::ValueTree& lfo_tree)
{
    return static_cast<int> (lfo_tree.getProperty (MOD_SRC_INDEX, 0));
}

} // namespace

OscUix::OscUix (TheUi* ui_) : TheUixBase (ui_) {}

OscUix::~OscUix() { disconnect_all(); }

void OscUix::set_runner (std::unique_ptr<ResynthesisRunner> new_runner)
{
    // The old window goes first, while the runner it was started with still exists; destroying it
    // is what cancels a run in progress.
    progress_window.reset();
    runner = std::move (new_runner);
}

DecomposerWidget* OscUix::get_progress_window() const
{
    // A closed window stays owned until the next run or set_runner replaces it, so owning one does
    // not mean that it is showing.
    return progress_window != nullptr && progress_window->is_open() ? progress_window.get() : nullptr;
}

//==============================================================================
void OscUix::connect_model_signals()
{
    // apply_resynthesis does not touch the displays itself; they are redrawn through this signal,
    // on the message thread.
    if (model != nullptr)
        model->_on_osc_sample_set_changed.connect_on_message_thread (this, [this] { update_iris_display(); });
}

void OscUix::connect_user_actions()
{
    wire_drop_zone();
    juce::StringArray names;
    juce::Array<float> values;
    // Names and values are filled in one loop because the menu pairs them by position.
    for (const auto& ratio : fm_ratios)
    {
        names.add (ratio.text);
        values.add (ratio.value);
    }
    add_slider_value_menu ("osc1_p5", find_component ("osc1_p5"), names, values);
    on_mouse_down ("fork1", [this] { show_reference_pitch_menu (1); });
}

void OscUix::update_view()
{
    update_iris_display();
    bind_slider_text ("osc1_oct", "OCT", "");
}

//==============================================================================
void OscUix::wire_drop_zone()
{
    // Without the layout there is nothing to drop on or click, so the iris menu is not wired
    // either.
    auto* zone = get<File2DropLayout> ("osc1_layout");
    if (zone == nullptr)
        return;
    juce::WeakReference<OscUix> weak (this);
    // Looks at the first file only, the same test on_files_dropped repeats before it starts
    // anything. A text file followed by a wav is therefore turned down.
    zone->is_interested_in_files = [] (const juce::StringArray& files)
    { return ! files.isEmpty() && is_audio_file (files[0]); };
    zone->on_files_dropped = [weak] (const juce::StringArray& files, bool right_half)
    {
        if (auto* self = weak.get())
            self->on_files_dropped (files, right_half);
    };
    on_right_mouse_down ("osc1_layout", [this] { show_iris_menu (1); });
}

void OscUix::on_files_dropped (const juce::StringArray& files, bool right_half)
{
    // The drop zone belongs to oscillator 1, so the number is fixed here; the later steps take it
    // as an argument.
    const int osc_index = 1;
    log_static (to_string ("File drop to iris", concat ("osc_1_or_2", "=", osc_index),
                           make_loggable (files.joinIntoString (", "), 1000)));
    if (! files.isEmpty() && is_audio_file (files[0]))
        start_decomposition (files[0], osc_index, right_half);
}

void OscUix::start_decomposition (const juce::String& path, int osc_index, bool v2)
{
    // The delay lets the drop or chooser callback return before the work begins. The call can
    // capture a plain this because the queue is a member of this object.
    later.call_after (100, [this, path, osc_index, v2] { decompose (path, osc_index, v2); });
}

void OscUix::decompose (const juce::String& path, int osc_index, bool v2)
{
    log_static (to_string ("OscUix::decompose for", concat ("osc1_or_2", "=", osc_index),
                           concat ("file", "=", make_loggable (path, 1000))));
    ResynthesisRunner::Request request;
    request.path = path;
    request.osc_index = osc_index;
    request.v2 = v2;
    request.button_colour = v2 ? "pos_bar_v2" : "decomp_cancel";
    // The default runner is made on first use, so one given earlier through set_runner is kept.
    if (runner == nullptr)
        runner = make_job_runner (ui->services.instance_number);
    // A window whose run has ended goes before a new run starts: destroyed
    // later it would cancel that new run.
    if (! runner->is_running())
        progress_window.reset();
    juce::WeakReference<OscUix> weak (this);
    // The callback holds a weak reference because the job may finish after the panel has gone.
    auto window = run_resynthesis (*runner, request, ui, ui->services.instance_number,
                                   [weak, osc_index] (std::shared_ptr<NMFSet> set)
    {
        if (auto* self = weak.get())
            self->on_decomposition_done (osc_index, std::move (set));
    });
    // No window came back, so the current one is kept: it may belong to a run that is still going,
    // and replacing it would cancel that run.
    if (window != nullptr)
        progress_window = std::move (window);
}

void OscUix::on_decomposition_done (int osc_index, std::shared_ptr<NMFSet> set)
{
    // A failed or cancelled run ends here: the old sample set stays and no undo step is opened.
    if (set == nullptr || ! set->is_valid())
        return;
    juce::WeakReference<OscUix> weak (this);
    std::shared_ptr<const NMFSet> result = std::move (set);
    // Applying is put off until the runner's callback has returned. The captured shared pointer
    // keeps the set alive until then, and the panel is checked again because it can close in
    // between.
    juce::MessageManager::callAsync ([weak, osc_index, result]
    {
        if (auto* self = weak.get())
            self->apply_resynthesis (osc_index, result);
    });
}

// Swaps in the new set and, if an LFO was running in step with the old sample, sets that LFO to
// the new length. The order matters: the old fit is read and the LFO searched for before
// set_nmf_sets replaces the sample they are compared with.
void OscUix::apply_resynthesis (int osc_index, std::shared_ptr<const NMFSet> set)
{
    if (model == nullptr || set == nullptr)
        return;
    begin_undo_transaction ("re-synthesis");
    log ("Re-syn: set sample " + juce::String (osc_index));

    // The LFO bound to the sample being replaced runs at that sample's fit.
    const auto old_fit = model->fit_lfo_length (model->synth->get_sample_length (osc_index));
    const auto position_id = osc_param ("osc$_pos", osc_index);
    // -1 means that no LFO is bound, and no rate is changed below.
    int bound_lfo = -1;
    for (const auto& lfo : model->get_lfo_trees())
    {
        const int index = lfo_index_of (lfo);
        if (index == 0)
            log_error ("The LFO has not been fully created - this should not happen!");
        const double bpm = get_param_value (lfo_param (index, "BPM"));
        const double rate = get_param_value (lfo_param (index, "RATE"));
        // Tempo and rate must both match the old sample's fit, with a small tolerance for rounding
        // in the stored parameters. Against a fit of 120 bpm, 120.00005 passes and 120.01 does
        // not.
        if (std::abs (bpm - old_fit.bpm) < 1e-4 && std::abs (rate - old_fit.rate) < 1e-4)
        {
            // Matching numbers can be chance, so the LFO counts as bound only if it also modulates
            // this oscillator's position. The first such LFO ends the search.
            const bool on_position = model->get_modulation_registry()->has_modulation (get_object_id (lfo), position_id);
            log (concat ("mod_is_on_pos", "=", on_position ? "true" : "false"));
            if (on_position)
            {
                bound_lfo = index;
                break;
            }
        }
        log_static (to_string ("ignored: ", concat ("crt_bpm", "=", bpm), concat ("crt_rate", "=", rate),
                               concat ("iris_rate", "=", old_fit.rate), concat ("iris_bpm", "=", old_fit.bpm)));
    }

    // From here on the model holds the new sample, so old_fit could no longer be worked out.
    model->set_nmf_sets (set->to_var(), osc_index);
    if (bound_lfo >= 0)
    {
        log ("Auto adjusted LFO rate and bpm for lfo " + juce::String (bound_lfo));
        model->set_lfo_rate_from_sample (bound_lfo, set->get_duration());
    }
    // Switches the oscillator on within the same undo step, so the new sample can be heard without
    // a further click.
    set_param_value01 (osc_param ("osc$_active", osc_index), 1.0f);
    end_undo_transaction();
}

//==============================================================================
void OscUix::show_iris_menu (int osc_index)
{
    // Read when the menu opens, and used as the start folder by both re-synthesis items.
    const auto folder = get_last_audio_import_dir (ui->get_settings());
    MenuBuilder menu;
    // The menu can still be open when the editor closes, so each action goes through this weak
    // reference and does nothing once the panel has gone.
    juce::WeakReference<OscUix> weak (this);
    menu.add_item ("RE-SYN CLASSIC ...", true, false, [weak, osc_index, folder]
    {
        if (auto* self = weak.get())
            self->choose_audio_file (osc_index, false, folder);
    });
    menu.add_item ("RE-SYN V2 ...", true, false, [weak, osc_index, folder]
    {
        if (auto* self = weak.get())
            self->choose_audio_file (osc_index, true, folder);
    });
    menu.add_section_header ("LFO");
    if (model != nullptr)
        for (const auto& lfo : model->get_lfo_trees())
        {
            const int index = lfo_index_of (lfo);
            // The item keeps its own handle to the LFO's tree. A ValueTree is reference-counted,
            // so the handle stays valid even if the LFO leaves the model while the menu is open.
            menu.add_item ("SET AND USE LFO " + juce::String (index), true, false, [weak, osc_index, lfo, index]
            {
                if (auto* self = weak.get())
                    self->set_and_use_lfo (osc_index, lfo, index);
            });
        }
    menu.add_section_header ("TRANSFORMERS");
    menu.add_item ("RESET", true, false, [weak, osc_index]
    {
        if (auto* self = weak.get(); self != nullptr && self->model != nullptr)
        {
            log_static ("OscUix - reset transformers");
            self->model->reset_cockpit (osc_index);
        }
    });
    menu.add_item ("REMOVE ALL MODS", true, false, [weak, osc_index]
    {
        if (auto* self = weak.get(); self != nullptr && self->model != nullptr)
        {
            log_static ("OscUix - reset all mods from transformers");
            self->model->remove_cockpit_modulations (osc_index);
        }
    });
    show_menu (menu, nullptr, 1);
}

void OscUix::choose_audio_file (int osc_index, bool v2, const juce::File& folder)
{
    juce::WeakReference<OscUix> weak (this);
    ui->services.get_chooser().choose ({ "Choose audio source for the iris ...", folder, "*", false },
                                       [weak, osc_index, v2] (const juce::File& file)
    {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        // The folder is remembered before the format is checked, so the next chooser opens there
        // even after an unsupported file.
        write_setting (self->ui->get_settings(), settings_key::LAST_AUDIO_IMPORT_DIR,
                       file.getParentDirectory().getFullPathName());
        // The chooser's "*" filter lets through every file type, which makes this the place where
        // the format is decided.
        if (is_audio_file (file.getFullPathName()))
            self->start_decomposition (file.getFullPathName(), osc_index, v2);
        else
            self->ui->show_error ("The audio format is not supported.");
    });
}

void OscUix::set_and_use_lfo (int osc_index, juce::ValueTree lfo_tree, int lfo_index)
{
    if (model == nullptr)
        return;
    log_static (to_string ("OscUix - set and use LFO", concat ("mod_src_nbr", "=", lfo_index), "for iris",
                           concat ("osc_1_or_2", "=", osc_index)));
    begin_undo_transaction ("Set and use LFO " + juce::String (lfo_index) + " for Iris " + juce::String (osc_index));
    // Earlier modulations of the position go first, so that the chosen LFO does not add to them.
    // Removal and new binding share one undo step.
    model->get_modulation_registry()->remove_modulations_of_param (osc_param ("osc$_pos", osc_index));
    model->set_lfo_from_tree (osc_index, lfo_tree);
    show_lfo (osc_index, lfo_tree);
    end_undo_transaction();
}

// Brings the LFO just bound into view: selects it in the modulation strip, opens the modulation
// tab and brings up the position control. The caller must have checked that there is a model; a
// missing strip or tab controller just skips its step.
void OscUix::show_lfo (int osc_index, const juce::ValueTree& lfo_tree)
{
    if (auto strip = model->get_mod_strip())
        strip->_selected_mod_src_uuid.property->set (get_object_id (lfo_tree));
    if (auto* tabs = get_main_tab_uix())
        tabs->switch_to_tab ("mod_btn");
    ui->bring_up (osc_param ("osc$_pos", osc_index));
}

void OscUix::show_reference_pitch_menu (int osc_index)
{
    MenuBuilder menu;
    juce::WeakReference<OscUix> weak (this);
    // Each item copies its table entry. The copied text pointer stays valid because it points to a
    // string literal.
    for (const auto& pitch : reference_pitches)
        menu.add_item (pitch.text, true, false, [weak, osc_index, pitch]
        {
            if (auto* self = weak.get(); self != nullptr && self->model != nullptr)
                self->model->set_osc_reference_pitch (osc_index, pitch.value, pitch.text);
        });
    show_menu (menu, nullptr, 1);
}

//==============================================================================
void OscUix::update_iris_display()
{
    if (model == nullptr)
        return;
    const auto set = model->osc_sample_set;
    const auto info = set != nullptr ? set->make_iris_info() : nullptr;
    // With no set, or none that yields display data, the widgets keep what they last showed.
    if (info == nullptr)
        return;
    log_static ("update iris 1");
    if (auto* iris = get<IrisDisplay> ("osc1_iris"))
        iris->set_source (info);
    if (auto* position = get<IrisPosDisplay> ("osc1_iris_pos"))
    {
        position->set_tooltip ("This was re-synthesized based on sample:   " + info->name);
        // The kind drives three things that have to agree: the position display's mode, the ring
        // colour and whether the "osc1_i2_mode" control is visible.
        position->mode = info->kind;
    }
    set_iris_pos_colour ("osc1_pos", info->kind);
    set_visible ("osc1_i2_mode", info->kind == 2);
}

void OscUix::set_iris_pos_colour (const juce::String& slider_id, int kind)
{
    auto* slider = get_labeled_slider (slider_id);
    if (slider == nullptr || slider->slider == nullptr)
        return;
    // Only a slider drawn with IrisPosStyle has this ring; one with another style is left as it
    // is.
    auto* style = dynamic_cast<IrisPosStyle*> (slider->slider->get_style());
    if (style == nullptr)
        return;
    // Kind 2 takes the same colour name that decompose gives the button of a V2 run. The name has
    // to be set before resolve, which works from it.
    style->ring_clr.name = kind == 2 ? "pos_bar_v2" : "iris_pos_ring_clr";
    style->ring_clr.resolve();
    slider->repaint();
    slider->slider->repaint();
}

} // namespace vlmk
