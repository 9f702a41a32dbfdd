#pragma once
// The MIDI strip's note blocks: MidiChordBlock (up to six notes per key),
// MidiScaleBlock (notes snapped to the allowed pitch classes) and
// MidiTransposeBlock (a shift in semitones and octaves).
//
// Each embeds one NoteTransformer, copies its parameters into it before every
// sub-block and lets it rewrite the strip's MIDI buffer. A block that is off
// (its power switch, or the strip's switch) still runs its transformer with
// the mapping off, so keys held across the switch end with the notes they
// started. No audio processing. A block that leaves its strip while it
// holds notes makes the strip sweep them.
//
//     chain->process_midi (midi, n);   // audio thread: each block's process_midi

#include "blocks/block_chain.h"
#include "blocks/note_transformer.h"
#include "blocks/voice_block.h"

namespace vlmk {

// The registration constants of the MIDI strip's blocks: one instance,
// numbered all the same ("MidiChords_1").
struct MidiStripType
{
    static constexpr int count = 1;
    static constexpr bool always_number = true;
    static constexpr int sort_key = 0;
    static juce::StringArray switch_names() { return {}; }
};

// What the three have in common: the transformer, run on every sub-block
// with the mapping on while the block and the strip are on, and the table
// plumbing (Derived's static make_param_defs).
template <typename Derived, typename Transformer>
class MidiNoteBlock : public VoiceBlock
{
public:
    using VoiceBlock::VoiceBlock;
    ~MidiNoteBlock() override { disconnect_all(); }

    static juce::NamedValueSet make_module_prop_defs() { return {}; }
    juce::Array<ParamDef> get_param_defs() const override { return Derived::make_param_defs(); }

    void process_midi (juce::MidiBuffer& midi, int, bool chain_on) override
    {
        read_params (transformer);
        transformer.on = chain_on && is_on();
        transformer.process (midi);
        const bool live = transformer.get_live_count() > 0;
        live_notes.store (live);
        // Run once more from a sequence it has left: its notes' note-offs
        // will not pass it again, so the strip sweeps.
        if (live && ! in_use.load() && chain != nullptr)
            chain->request_reset();
    }
    void reset_midi() override
    {
        transformer.clear();
        live_notes.store (false);
    }
    bool holds_notes() const noexcept override { return live_notes.load(); }

    const Transformer& get_transformer() const noexcept { return transformer; }

protected:
    // The parameters into the transformer, before every sub-block.
    virtual void read_params (Transformer& t) = 0;

private:
    Transformer transformer;
    std::atomic<bool> live_notes { false };
};

class MidiChordBlock : public MidiNoteBlock<MidiChordBlock, MPChord>
{
public:
    struct Type : MidiStripType
    {
        static constexpr const char* id = "MidiChords";
        static constexpr const char* display_name = "CHORD";
        static constexpr const char* short_label = "Chord";
        static constexpr const char* description = "Creates multiple notes from every single incoming note.";
    };
    static juce::Array<ParamDef> make_param_defs();

    using MidiNoteBlock::MidiNoteBlock;

    juce::String get_widget_type() const override { return "MidiChordsWidget"; }

    // Which interval sliders the editor shows normally: those in use (a
    // non-zero rounded value or a route) and the first free one after them.
    std::array<bool, 6> shown_intervals() const;
    // The intervals read "T<value>"; those not shown normally grey out.
    void bind_ui (BlockUi& ui) override;

protected:
    void read_params (MPChord& chord) override;
};

class MidiScaleBlock : public MidiNoteBlock<MidiScaleBlock, MPScale>
{
public:
    struct Type : MidiStripType
    {
        static constexpr const char* id = "MidiScale";
        static constexpr const char* display_name = "SCALE";
        static constexpr const char* short_label = "Scale";
        static constexpr const char* description = "Restricts the incoming midi notes to certain pitches.";
    };
    static juce::Array<ParamDef> make_param_defs();

    using MidiNoteBlock::MidiNoteBlock;

    juce::String get_widget_type() const override { return "MidiScaleWidget"; }

protected:
    void read_params (MPScale& scale) override;
};

class MidiTransposeBlock : public MidiNoteBlock<MidiTransposeBlock, MPTransposer>
{
public:
    struct Type : MidiStripType
    {
        static constexpr const char* id = "MidiTransposer";
        static constexpr const char* display_name = "TRANS";
        static constexpr const char* short_label = "Trans";
        static constexpr const char* description = "Transposes incoming midi.";
    };
    static juce::Array<ParamDef> make_param_defs();

    enum Param { trans = 0, oct = 1 };

    using MidiNoteBlock::MidiNoteBlock;

    juce::String get_widget_type() const override { return "GenericBlockWidget_2"; }
    void bind_ui (BlockUi& ui) override;

protected:
    void read_params (MPTransposer& transposer) override;
};

} // namespace vlmk
