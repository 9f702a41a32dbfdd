/*
 * Mixes each channel's modal bank output with a dry copy, while the message thread decides which
 * banks are in use. The two coefficient properties are the source of truth: training and the
 * default action write only them, and the property listener answers by rebuilding the banks, which
 * the audio code fetches afresh on each call. The menu, the drop zone, the chooser and the step
 * buttons lead either to a background training or to the default bank. Sample rate and note are
 * merely remembered when they arrive and handed to the banks during processing.
 */
#include "blocks/reso_block.h"

#include "blocks/block_ui.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/user_folders.h"
#include "dsp/resonator/modal_trainer.h"
#include "state/undo.h"

#include <cmath>

namespace vlmk {

namespace {

// These must match the keys set in make_module_prop_defs, or the banks would be looked up under
// names that are never stored.
const juce::Identifier coeffs_l_id ("coeffs_L");
const juce::Identifier coeffs_r_id ("coeffs_R");

// Lets the listeners in init_block and bind_ui ignore changes to the block's other properties.
bool is_coeffs (const juce::String& name)
{
    return name == coeffs_l_id.toString() || name == coeffs_r_id.toString();
}

} // namespace

ResoBlock::~ResoBlock()
{
    // Comes first so that no finished training calls store_trained during teardown. Clearing the
    // token next turns pending menu and chooser callbacks into no-ops; they test its content too,
    // because the token itself exists until the members are destroyed.
    training.cancel_and_wait();
    *alive = nullptr;
    disconnect_all();
}

//==============================================================================
void ResoBlock::reset()
{
    if (auto* left = bank_l.get_realtime())
        left->reset();
    if (auto* right = bank_r.get_realtime())
        right->reset();
    // Unlike start_voice, a reset leaves the Reso ramp as it is.
    arm_param_ramp (amt);
}

void ResoBlock::prepare (double sample_rate)
{
    // The rate is only stored, since the banks can be replaced at any time; process passes it to
    // whichever pair it finds.
    bank_rate = sample_rate;
    set_param_ramp_time (reso, reso_ramp_seconds);
}

void ResoBlock::start_voice (float hz)
{
    set_frequency (hz);
    if (auto* left = bank_l.get_realtime())
        left->reset();
    if (auto* right = bank_r.get_realtime())
        right->reset();
    arm_param_ramp (reso);
    arm_param_ramp (amt);
}

// A rejected value leaves the last good note in place, which is 100 Hz before the first one.
void ResoBlock::set_frequency (float hz)
{
    // A note frequency that is not a positive number would make the tuning NaN.
    if (hz > 0.0f && std::isfinite (hz))
        note_hz = hz;
}

float ResoBlock::bank_pitch() const noexcept
{
    // Rounding makes a modulated Pitch move in whole semitones. With Pitch 12.3, Track 0.5 and a
    // 1040 Hz note the result is 2 * 260 * 4^0.5 = 1040 Hz; with Track 0 the note drops out and it
    // is 520 Hz.
    const float semitones = std::round (get_own_modulated_param_value (pitch));
    const float tracking = get_own_modulated_param_value (track);
    return std::exp2 (semitones / 12.0f) * centre_hz * std::pow (note_hz / centre_hz, tracking);
}

int ResoBlock::get_bank_update_count() const
{
    // Taking a reference of its own keeps the bank alive while the counter is read, even if
    // reload_banks swaps it meanwhile.
    const auto bank = bank_l.load();
    return bank != nullptr ? bank->get_update_count() : 0;
}

void ResoBlock::process (StereoBuffer& buffer, int n)
{
    if (n <= 0)
        return;
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    // The banks work in place, so the input has to be saved before they run. The dry buffers hold
    // max_block samples, which n must not exceed.
    std::copy (left, left + n, dry_l.data);
    std::copy (right, right + n, dry_r.data);

    update_param_target (reso);
    // Fetched once and used for the whole call. If either bank is missing, the buffer still holds
    // the input, and the mix below gives a * x + (1 - a) * x = x.
    auto* bank_left = bank_l.get_realtime();
    auto* bank_right = bank_r.get_realtime();
    if (bank_left != nullptr && bank_right != nullptr)
    {
        // Repeated on each call because a freshly stored bank has not been given the rate yet.
        bank_left->prepare (bank_rate);
        bank_right->prepare (bank_rate);

        // With n = 40 a moving Reso gives chunks of 16, 16 and 8 samples, a settled one a single
        // chunk of 40. Pitch and spread are read once, so only the damping differs between chunks.
        const int chunk = is_param_ramping (reso) ? moving_chunk : n;
        const float spread = get_own_modulated_param_value (inharm) * 50.0f;
        const float hz = bank_pitch();
        for (int start = 0; start < n; start += chunk)
        {
            const int m = std::min (chunk, n - start);
            // Read before the ramp is moved on, so a chunk uses the ramp's value at its start.
            const float damping = current_param_value (reso);
            skip_param_ramp (reso, m);
            bank_left->set_params (hz, damping, spread, 1.0f);
            bank_right->set_params (hz, damping, spread, 1.0f);
            ModalBank::process_pair (*bank_left, *bank_right, left + start, right + start, m);
        }
    }

    update_param_target (amt);
    const float* dl = dry_l.data;
    const float* dr = dry_r.data;
    if (! is_param_ramping (amt))
    {
        // A settled Amt needs one read for the whole buffer, which spares the per-sample ramp
        // below.
        const float a = current_param_value (amt);
        for (int i = 0; i < n; ++i)
        {
            left[i] = a * left[i] + (1.0f - a) * dl[i];
            right[i] = a * right[i] + (1.0f - a) * dr[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // One step per sample, shared by both channels; a second read for the right side would run
        // the ramp at double speed and mix the sides differently.
        const float a = next_param_value (amt);
        left[i] = a * left[i] + (1.0f - a) * dl[i];
        right[i] = a * right[i] + (1.0f - a) * dr[i];
    }
}

//==============================================================================
void ResoBlock::init_block()
{
    _on_property_changed.connect (this, [this] (juce::String name)
    {
        if (is_coeffs (name))
            reload_banks();
    });
    // The signal reports later changes only, so the values already stored are loaded once here.
    reload_banks();
}

// Rebuilds both banks whichever property changed. The new banks are built here on the message
// thread and the audio thread just picks up the result.
void ResoBlock::reload_banks()
{
    bank_l.store (std::shared_ptr<ModalBank> (ModalBank::from_var (get_property (coeffs_l_id))));
    bank_r.store (std::shared_ptr<ModalBank> (ModalBank::from_var (get_property (coeffs_r_id))));
}

void ResoBlock::load_sample_file (const juce::String& path)
{
    struct Result
    {
        juce::var left, right;
    };
    // The worker writes to this shared result and never to the block, which is touched only when
    // the outcome is delivered.
    auto result = std::make_shared<Result>();
    training.start ([path, result] (BackgroundJob::Context& context)
    {
        const auto pair = train_modal_bank (path, [&context] { return context.should_stop(); });
        // Asked again after the training, so that a pair from a run that was told to stop is
        // dropped.
        if (context.should_stop())
            return false;
        result->left = pair.left.to_var();
        result->right = pair.right.to_var();
        return true;
    },
    [this, result] (BackgroundJob::Outcome outcome)
    {
        // The job is a member: its delivery never outlives the block.
        if (outcome == BackgroundJob::Outcome::finished)
            store_trained (result->left, result->right);
    });
}

void ResoBlock::store_trained (const juce::var& left, const juce::var& right)
{
    // One transaction around both writes lets a single undo bring back both channels. Without an
    // undo manager the properties are still written.
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Change reso-fingerprint for " + numbered_id);
    set_property (coeffs_l_id, left);
    set_property (coeffs_r_id, right);
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

void ResoBlock::reset_to_default_bank()
{
    // A training left running would finish later and overwrite the default. The void values
    // written below make reload_banks fall back to the default bank.
    training.cancel_and_wait();
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Change reso-fingerprint to default " + numbered_id);
    set_property (coeffs_l_id, juce::var());
    set_property (coeffs_r_id, juce::var());
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

void ResoBlock::add_extra_widgets (BlockUi& ui)
{
    ui.add_image_button ("prev", "prev_png", 0.8f, 0.9f, 1.0f);
    ui.add_image_button ("next", "next_png", 0.8f, 0.9f, 1.0f);
}

void ResoBlock::bind_ui (BlockUi& ui)
{
    // The slider numbers follow the Param enum, so "p_2" is Track and "p_3" is Pitch.
    ui.set_visible ("p_2", ! numbered_id.contains ("fx"));
    ui.bind_slider_text ("p_3", "PITCH", "");
    ui.on_files_dropped ("drop_lo", accepts_dropped_files,
                         hold_weakly (*this, [] (ResoBlock& self, const juce::StringArray& files) { self.drop_files (files); }));
    // The block's own signal: it goes with the block.
    _on_property_changed.connect (&ui.get_receiver(), [&ui, this] (juce::String name)
    {
        if (is_coeffs (name))
            ui.set_label_text ("src_label", get_source_label());
    });
    // The listener above covers later changes; this sets the first text.
    ui.set_label_text ("src_label", get_source_label());
    ui.on_mouse_down ("prev", hold_weakly (*this, [] (ResoBlock& self) { self.step_sample (false); }));
    ui.on_mouse_down ("next", hold_weakly (*this, [] (ResoBlock& self) { self.step_sample (true); }));
    ui.on_mouse_down ("src_label", hold_weakly (*this, [&ui] (ResoBlock& self)
    {
        self.show_sample_menu (ui.get_menus(), ui.get_chooser(), ui.get_training_folder());
    }));
}

juce::String ResoBlock::get_source_label() const
{
    // The left side is enough for the name, as store_trained writes both sides from the same
    // training.
    return ModalBank::name_of_var (get_property (coeffs_l_id)).toUpperCase();
}

bool ResoBlock::accepts_dropped_files (const juce::StringArray& files)
{
    // Only the first file counts. Its path is tested as text first because juce::File expects an
    // absolute path.
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return false;
    const juce::File file (files[0]);
    return file.existsAsFile() && is_audio_file (file);
}

bool ResoBlock::drop_files (const juce::StringArray& files)
{
    if (! accepts_dropped_files (files))
        return false;
    load_sample_file (files[0]);
    return true;
}

juce::File ResoBlock::get_sample_folder()
{
    return get_samples_folder();
}

ResoBlock::SampleMenu ResoBlock::make_sample_menu() const
{
    SampleMenu menu;
    auto item = [] (int id, const juce::String& text)
    {
        MenuPresenter::Item i;
        i.id = id;
        i.text = text;
        return i;
    };
    // Id 0 marks entries without an action. With two files the ids run 1, 0, 2, 0, 3, 4, the last
    // two standing for files[0] and files[1].
    menu.items = { item (default_item_id, "DEFAULT"), item (0, {}), item (choose_item_id, "CHOOSE WAV ...") };

    juce::StringArray patterns;
    for (const auto& extension : get_audio_file_extensions())
        patterns.add ("*" + extension);
    menu.files = find_files_with_patterns (get_sample_folder(), true, patterns);
    if (! menu.files.isEmpty())
        menu.items.push_back (item (0, {}));
    for (int i = 0; i < menu.files.size(); ++i)
        menu.items.push_back (item (first_file_id + i, menu.files[i].getFileNameWithoutExtension().toUpperCase()));
    return menu;
}

void ResoBlock::show_sample_menu (MenuPresenter& menus, FileChooserService& chooser, UixState<juce::File>& training_folder)
{
    auto menu = make_sample_menu();
    bool has_item = false;
    for (const auto& i : menu.items)
        has_item = has_item || i.id != 0;
    if (! has_item)
        return;
    // The menu may be answered after the block has gone, hence the weak token. The file list is
    // copied so that an id still means the file that was shown; the chooser and the folder state
    // are held by reference and must outlive the menu.
    std::weak_ptr<ResoBlock*> weak = alive;
    menus.show (menu.items, [weak, files = menu.files, &chooser, &training_folder] (int id)
    {
        const auto token = weak.lock();
        if (token == nullptr || *token == nullptr)
            return;
        auto& self = **token;
        // Id 5 loads files[2]; an id that fits no branch, such as 0, changes nothing.
        if (id == default_item_id)
            self.reset_to_default_bank();
        else if (id == choose_item_id)
            self.choose_file (chooser, training_folder);
        else if (id >= first_file_id && id - first_file_id < files.size())
            self.load_sample_file (files[id - first_file_id].getFullPathName());
    });
}

void ResoBlock::choose_file (FileChooserService& chooser, UixState<juce::File>& training_folder)
{
    auto start = training_folder.value;
    if (! start.isDirectory())
        start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    juce::StringArray patterns;
    for (const auto& extension : get_audio_file_extensions())
        patterns.add ("*" + extension);
    auto pattern_text = patterns.joinIntoString (";");
    // With no known extensions the chooser shows all files instead of filtering by an empty
    // pattern.
    if (pattern_text.isEmpty())
        pattern_text = "*";

    std::weak_ptr<ResoBlock*> weak = alive;
    chooser.choose ({ "Open Audio File for training", start, pattern_text, false },
                    [weak, &training_folder] (const juce::File& file)
    {
        const auto token = weak.lock();
        // An empty file means nothing was chosen, so neither the remembered folder nor the bank
        // changes.
        if (token == nullptr || *token == nullptr || file == juce::File())
            return;
        training_folder.set (file.getParentDirectory());
        (*token)->load_sample_file (file.getFullPathName());
    });
}

bool ResoBlock::step_sample (bool forward)
{
    const auto folder = get_sample_folder();
    const auto name = ModalBank::name_of_var (get_property (coeffs_l_id));
    // The stored name is outside text: it may only name a file directly in
    // the sample folder.
    const auto current = folder.getChildFile (name + ".wav");
    // A stored name such as "sub/kick" resolves to a file whose parent is not the sample folder,
    // so it is refused here.
    if (name.isEmpty() || current.getParentDirectory() != folder || current.getFileName() != name + ".wav")
    {
        log_static ("Resonator: no sample to step from for a stored name outside the sample folder");
        return false;
    }
    const auto next = forward ? get_next_audio_file (current, ".wav") : get_previous_audio_file (current, ".wav");
    // The neighbour is held to the same folder rule as the current file and must exist before a
    // training starts.
    if (next == juce::File() || ! next.existsAsFile() || next.getParentDirectory() != folder)
        return false;
    load_sample_file (next.getFullPathName());
    return true;
}

} // namespace vlmk
