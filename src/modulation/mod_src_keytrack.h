#pragma once
// ModSrcKeytrack ("KEYTRACK"): the note number of each voice's note as a
// modulation value, through an editable response curve stored in the
// source tree's "LINEAR_CURVE" property. With the default curve the value is
// note / 127.
//
// The value is taken once at note start and kept until the voice's next
// note; a new curve applies from the next note. Unipolar, 0..1.

#include "modulation/mod_src.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vlmk {

class LinearCurve;

class ModSrcKeytrack final : public IModSrc
{
public:
    ModSrcKeytrack (juce::ValueTree tree, const juce::String& name, const Synth& synth);
    ~ModSrcKeytrack() override;

    // A tree of type "KEYTRACK" holding the default curve.
    static juce::ValueTree make_default_tree();

    void note_started (Voice* voice) override;
    bool takes_voice_blocks() const override { return false; }
    // The stored entry of the current mono voice in mono mode, else of the voice.
    float get_value (Voice* voice) override;
    // The mono voice looked up once for the voices.
    void get_values (Voice* const* voices, int count, float* out) override;
    float get_mono_value() override;
    bool is_bipolar() override { return false; }
    juce::String get_type_name() const override { return "KEYTRACK"; }

    float get_stored_value (int voice_index) const noexcept { return values.get (voice_index); }

private:
    int mono_index() const noexcept;

    juce::ValueTree tree;
    PerVoiceValues values;
    std::shared_ptr<LinearCurve> curve;
};

} // namespace vlmk
