#pragma once
// FreezeUix: section presets and the dice.
//
// A section ("ARP", "OSC1", "OSC2", "IRIS1", "IRIS2", "FIL", "FX1", "FX2") is
// one part of the sound: its host parameters and its block strip (for the
// IRIS sections the oscillator's decomposition data instead of a strip). Its
// menu (burgers, right press on the tab buttons) saves the section as a file,
// recalls a stored one into the running sound as one undo step, clears the
// strip and reveals the folder. Instance numbers are stored as "$", so a
// preset of one oscillator or effect recalls into the other.
//
// "random" loads a random preset of the browser's list; "dice" nudges the
// parameters of dice_sections on the first tick after the press and every
// fifth tick after that while it is held.
//
//     set.add (new FreezeUix (editor, { "ARP", "OSC1", "FIL", "FX1", "IRIS1", "MOD" }));
//     freeze->restore_section_preset (folder, "OSC1", "WARM PAD");
//
// Section files are outside input: a recall takes only the section's own
// parameters (finite values, clamped to their ranges) and its own strip or
// decomposition node, nothing else a file names. Names reach paths only as
// legal file names inside the section's folder. Message thread only.

#include "ui/panels/uix_base.h"

#include <functional>

namespace vlmk {

class BlockStripState;

class FreezeUix : public TheUixBase
{
public:
    FreezeUix (TheUi* ui, const juce::StringArray& dice_section_names);
    ~FreezeUix() override;

    void tick() override;
    void connect_user_actions() override;

    //==============================================================================
    // Section presets.
    void show_section_menu (const juce::String& section);
    // Asks for the name (the proposal filled in), then saves.
    void ask_and_save_section_preset (const juce::String& section);
    // False (shown to the user) when the file could not be written.
    bool save_section_preset (const juce::String& section, const juce::String& name);
    juce::ValueTree make_section_tree (const juce::String& section) const;
    // False when nothing was recalled (the reason is logged).
    bool restore_section_preset (const juce::File& folder, const juce::String& section, const juce::String& name);
    void remove_section_modules (const juce::String& section);
    // The upper-cased patch name, numbered "(2)", "(3)", ... when taken.
    juce::String propose_section_preset_name (const juce::String& section) const;

    static bool is_section (const juce::String& section);
    // "midi" for "ARP"; otherwise "1" and "2" become "$" ("OSC$", "IRIS$", "FX$", "FIL").
    static juce::String get_section_tree_type (const juce::String& section);
    // The base's child "IRIS", "OSC", "FX", "ARP" or "FIL" after the section's
    // prefix, created when missing; empty for other texts.
    static juce::File get_section_presets_folder (const juce::File& base, const juce::String& section);

    //==============================================================================
    // Dice and random preset.
    void load_random_preset();
    void randomize_parameters();

    juce::StringArray dice_sections;
    bool dice_held = false;
    int dice_countdown = -1;
    // The dice's draw in 0..1 per parameter: the shared system generator
    // unless a test puts in its own.
    std::function<float()> dice_draw;

private:
    // Known to the registry and of this section ("IRIS2" leaves out "osc_").
    bool is_section_param (const juce::String& param_id, const juce::String& section) const;
    BlockStripState* find_strip_state (const juce::String& strip_name) const;
    // Routes in the tree's MODS that target modules of the running strip
    // which the new strip node does not hold.
    void drop_routes_to_replaced_modules (juce::ValueTree& parts, const juce::String& strip_name,
                                          const juce::ValueTree& new_strip) const;
};

} // namespace vlmk
