#pragma once
// Values of one plug-in instance in one host project, and the per-user
// author name.
//
// `TheInstanceVals` works over a Setup of type "SarnInstanceVals" that holds
// the voice cap `PolyCap` (default 8). The tree travels only inside the
// host's state of the instance, never in a setup file or a preset; a loaded
// value passes the key rule (a number, clamped to 1..24).
//
//     auto setup = std::make_shared<Setup> (TheInstanceVals::type_name);
//     TheInstanceVals values (setup);
//     state.set_instance_values_access (setup);
//
// The author name that new presets are signed with lives in the per-user
// file "AUTHOR.prop" under the key "NAME". Every read and store re-reads the
// file first, so instances see each other's changes; a store saves at once.
//
//     auto file = open_author_settings (get_author_prop_file());
//     meta.set_author_name (read_author_name_setting (*file), false);
//
// Message thread (the instance values also on the thread that applies a host
// state). No lock is taken.

#include "core/linkable.h"
#include "core/signal.h"
#include "state/setup.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vlmk {

class TheInstanceVals : public Receiver
{
public:
    static constexpr const char* type_name = "SarnInstanceVals";
    static constexpr int default_poly_cap = 8;
    static constexpr int min_poly_cap = 1;
    static constexpr int max_poly_cap = 24;

    // Writes PolyCap's default into the tree and installs its key rule.
    explicit TheInstanceVals (std::shared_ptr<Setup> setup);
    ~TheInstanceVals() override;

    std::shared_ptr<Setup> setup;
    // After every property change of the tree, once PolyCap is up to date.
    Signal<> _on_changed;
    SetupVal<int> PolyCap;

    JUCE_DECLARE_NON_COPYABLE (TheInstanceVals)
};

//==============================================================================
// The author-name file at the path: XML, saved 3000 ms after a change, no
// process lock.
std::unique_ptr<juce::PropertiesFile> open_author_settings (const juce::File& path);

// The name without the characters " # @ , ; : < > * ^ | ? \ / and control
// characters, cut to 40 characters, "UNKNOWN HERO" when nothing is left,
// then trimmed (as make_legal_file_name does): so a name of blanks only
// gives the empty string.
juce::String normalise_author_name (const juce::String& name);

// The stored "NAME", or the logged-on user's name when it is empty or absent
// ("UNKNOWN HERO" when the system names no user), normalised.
juce::String read_author_name_setting (juce::PropertiesFile& file);

// Stores the normalised name and saves the file at once; false when the
// file could not be written.
bool store_author_name_setting (juce::PropertiesFile& file, const juce::String& name);

} // namespace vlmk
