#pragma once
// ResoBlock: the trainable resonator. Each channel runs through a ModalBank
// tuned to the note and is mixed with the dry signal by "Amt":
//
//     bank pitch = 2^(round (Pitch) / 12) * 260 Hz * (note / 260 Hz)^Track
//     out        = Amt * bank (in) + (1 - Amt) * in
//
// "Reso" (through a 100 ms ramp; coefficients follow every 16 samples while
// it moves) sets the modes' quality and the bank level, "Inharm" * 50 Hz
// spreads the modes. The bank pair is the block's fingerprint, stored in the
// module properties "coeffs_L" / "coeffs_R" (void or invalid: "OVERTONES").
//
// Message thread: a training (from a chosen, dropped, stepped or listed
// audio file) runs as a background job and writes both properties in one
// undo transaction when it has finished; a block that goes away first gets
// nothing. The banks reach the audio thread through LockedSharedRef.
// Menus and the file chooser go through MenuPresenter / FileChooserService.

#include "blocks/voice_block.h"
#include "core/background_job.h"
#include "core/property.h"
#include "core/release_pool.h"
#include "dsp/resonator/modal_bank.h"
#include "platform/ui_services.h"

#include <memory>
#include <vector>

namespace vlmk {

class ResoBlock : public VoiceBlock
{
public:
    struct Type
    {
        static constexpr const char* id = "ResoBlock";
        static constexpr const char* display_name = "RESONATOR";
        static constexpr const char* short_label = "Reso";
        static constexpr const char* description = "A trainable resonator.";
        static constexpr int count = 2;
        static constexpr bool always_number = false;
        static constexpr int sort_key = 0;
        static juce::StringArray switch_names() { return {}; }
    };
    static juce::Array<ParamDef> make_param_defs();
    static juce::NamedValueSet make_module_prop_defs();

    enum Param { reso = 0, inharm = 1, track = 2, pitch = 3, amt = 4 };
    static constexpr float reso_ramp_seconds = 0.1f;
    static constexpr int moving_chunk = 16;
    static constexpr float centre_hz = 260.0f;

    using VoiceBlock::VoiceBlock;
    ~ResoBlock() override;

    juce::String get_widget_type() const override { return "ResoBlockWid"; }
    juce::Array<ParamDef> get_param_defs() const override { return make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }
    void reset() override;
    void prepare (double sample_rate) override;
    void process (StereoBuffer& buffer, int n) override;
    void start_voice (float hz) override;
    void set_frequency (float hz) override;
    void init_block() override;
    // The training source's buttons, its name and the drop zone.
    void add_extra_widgets (BlockUi& ui) override;
    void bind_ui (BlockUi& ui) override;

    // The bank pitch for the current parameters and note (audio thread).
    float bank_pitch() const noexcept;
    // How often the left bank has recomputed its coefficients (diagnostics;
    // not on the audio thread).
    int get_bank_update_count() const;

    //==============================================================================
    // Message thread.
    void reload_banks();
    // Trains from the file in the background; the properties change when it
    // has finished. A training still running is cancelled.
    void load_sample_file (const juce::String& path);
    void reset_to_default_bank();
    bool is_training() const noexcept { return training.is_running(); }
    BackgroundJob& get_training_job() noexcept { return training; }

    // "src_label": the fingerprint's name in upper case.
    juce::String get_source_label() const;
    static bool accepts_dropped_files (const juce::StringArray& files);
    // The drop action: trains from the first file when the list is accepted.
    bool drop_files (const juce::StringArray& files);

    struct SampleMenu
    {
        std::vector<MenuPresenter::Item> items;
        juce::Array<juce::File> files;   // item id first_file_id + i
    };
    static constexpr int default_item_id = 1;
    static constexpr int choose_item_id = 2;
    static constexpr int first_file_id = 3;
    // "DEFAULT", "CHOOSE WAV ...", then the sample folder's audio files.
    SampleMenu make_sample_menu() const;
    // Shows the menu (when it has items) and runs the picked entry.
    void show_sample_menu (MenuPresenter& menus, FileChooserService& chooser, UixState<juce::File>& training_folder);
    void choose_file (FileChooserService& chooser, UixState<juce::File>& training_folder);
    // From the file the fingerprint is named after, to the next or previous
    // .wav of the sample folder; false when there is none to load.
    bool step_sample (bool forward);

    // "SAMPLES" of the shared product folder.
    static juce::File get_sample_folder();

private:
    void store_trained (const juce::var& left, const juce::var& right);

    float note_hz = 100.0f;
    LockedSharedRef<ModalBank> bank_l;
    LockedSharedRef<ModalBank> bank_r;
    double bank_rate = -1.0;
    FloatBuffer dry_l { max_block };
    FloatBuffer dry_r { max_block };
    // Callbacks of menus and choosers hold it weakly: they do nothing once
    // the block has gone.
    std::shared_ptr<ResoBlock*> alive = std::make_shared<ResoBlock*> (this);
    // Last: destroyed first, so no delivery can reach a half-destroyed block.
    BackgroundJob training { "Resonator training" };
};

} // namespace vlmk
