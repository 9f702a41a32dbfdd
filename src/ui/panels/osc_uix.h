#pragma once
// OscUix: the controller of oscillator 1's panel. It turns a dropped or
// chosen audio file into the oscillator's sample set (a drop on the left
// half of "osc1_layout" re-synthesises CLASSIC, on the right half V2),
// applies the new set as one undo step "re-synthesis" and re-fits the LFO
// that was bound to the old sample, offers the iris menu (re-synthesis,
// "SET AND USE LFO n", the transformer resets), the reference-pitch menu of
// "fork1" and the named FM ratios of "osc1_p5", and keeps the iris displays
// showing the model's current set.
//
//     editor.uix_set->add (new OscUix (&editor));
//     osc->set_runner (std::make_unique<MyRunner>());   // tests: a fake job
//
// A re-synthesis goes: requested → 100 ms later the runner starts it and its
// progress window shows (one run at a time) → its set reaches the message
// thread → an asynchronous apply. Every later step holds only a weak
// reference to the panel: once the editor is closed the pending start and the
// apply do nothing, and the running job is cancelled with the window.
//
// Message thread only.

#include <functional>
#include <memory>

#include "core/delayed_calls.h"
#include "ui/panels/decomposer_widget.h"
#include "ui/panels/uix_base.h"

namespace vlmk {

struct NMFSet;

class OscUix : public TheUixBase
{
public:
    // Texts and values of the reference-pitch menu and of the FM-ratio menu,
    // in menu order.
    struct NamedValue
    {
        const char* text;
        float value;
    };
    static const NamedValue reference_pitches[12];
    static const NamedValue fm_ratios[16];

    explicit OscUix (TheUi* ui);
    ~OscUix() override;

    void connect_model_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    // Replaces the runner of later re-syntheses (the default runs a
    // ResynthesisJob); a run of the old one is cancelled.
    void set_runner (std::unique_ptr<ResynthesisRunner> new_runner);
    // The progress window of the last run while it is open, else null.
    DecomposerWidget* get_progress_window() const;

    void wire_drop_zone();
    void on_files_dropped (const juce::StringArray& files, bool right_half);
    void start_decomposition (const juce::String& path, int osc_index, bool v2);
    void decompose (const juce::String& path, int osc_index, bool v2);
    void on_decomposition_done (int osc_index, std::shared_ptr<NMFSet> set);
    void apply_resynthesis (int osc_index, std::shared_ptr<const NMFSet> set);

    void show_iris_menu (int osc_index);
    void choose_audio_file (int osc_index, bool v2, const juce::File& folder);
    void set_and_use_lfo (int osc_index, juce::ValueTree lfo_tree, int lfo_index);
    void show_lfo (int osc_index, const juce::ValueTree& lfo_tree);
    void show_reference_pitch_menu (int osc_index);

    void update_iris_display();
    void set_iris_pos_colour (const juce::String& slider_id, int kind);

private:
    std::unique_ptr<ResynthesisRunner> runner;
    DelayedCalls later;
    std::unique_ptr<DecomposerWidget> progress_window;   // goes before the runner

    JUCE_DECLARE_WEAK_REFERENCEABLE (OscUix)
};

} // namespace vlmk
