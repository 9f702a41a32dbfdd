#pragma once
// NoteModBlock<Engine>: the common body of the blocks that hold a note-tied
// modulator by value (AM, ring and orbit modulation): the engine, the note
// frequency (0 Hz until the first note sets it, so a block that runs before
// any note has a defined modulator), and the slots that only pass on to the
// engine. Also what those blocks share: the Flux law and the Ratio menu.

#include "blocks/block_ui.h"
#include "blocks/voice_block.h"

#include <utility>
#include <vector>

namespace vlmk {

// 100 Flux^3 Hz, the modulators' absolute frequency offset.
inline float flux_hz (float flux) noexcept { return flux * flux * 100.0f * flux; }

// The names and Ratio values of the Ratio control's right-click menu.
const std::vector<std::pair<juce::String, float>>& ratio_value_menu();

// The registration constants the three types share: as many instances as
// the catalogue asks for (two in the oscillator strip, three in the filter
// strip).
struct NoteModType
{
    static constexpr int count = 0;
    static constexpr bool always_number = false;
    static constexpr int sort_key = 0;
};

// Derived gives its Type, its static make_param_defs and its process.
template <typename Engine, typename Derived>
class NoteModBlock : public VoiceBlock
{
public:
    using VoiceBlock::VoiceBlock;
    ~NoteModBlock() override { disconnect_all(); }

    static juce::NamedValueSet make_module_prop_defs() { return {}; }
    juce::Array<ParamDef> get_param_defs() const override { return Derived::make_param_defs(); }
    juce::NamedValueSet get_module_prop_defs() const override { return make_module_prop_defs(); }

    void reset() override { modulator.reset(); }
    void prepare (double sample_rate) override { modulator.prepare (sample_rate); }
    // The modulator runs on across notes.
    void start_voice (float hz) override { note_hz = hz; }
    void set_frequency (float hz) override { note_hz = hz; }

    // The Ratio control "p_1" gets the ratio value menu.
    void bind_ui (BlockUi& ui) override
    {
        juce::StringArray names;
        juce::Array<float> values;
        for (const auto& [name, value] : ratio_value_menu())
        {
            names.add (name);
            values.add (value);
        }
        ui.add_slider_value_menu ("p_1", names, values);
    }

    float get_note_hz() const noexcept { return note_hz; }
    const Engine& get_modulator() const noexcept { return modulator; }

protected:
    Engine modulator;
    float note_hz = 0.0f;
};

} // namespace vlmk
