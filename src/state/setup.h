#pragma once
// Setups: small stores of named settings that belong to the player rather
// than to a preset, kept in a juce::ValueTree outside the state's PARTS.
//
// `Setup` owns the tree (one property per key, no children), reports every
// property change as `_on_value_changed`, tracks a modified flag and reads and
// writes setup files (".synsetup": the tree as a binary value-tree stream).
// `SetupVal<T>` binds one key to a typed cached value with a change signal.
// `TheSetup` is the product's synth setup of type "VlmkSynthSetup".
//
//     auto setup = std::make_shared<Setup> ("VlmkSynthSetup");
//     TheSetup synth_setup (setup);
//     synth_setup.MasterTune._on_change.connect (this, [] (double hz) { ... });
//     auto message = setup->load_from_file (get_most_recent_setup_file());
//
// Setup files are outside input. A load reads at most max_file_bytes through
// a reader that trusts no count in the stream, refuses a tree of another type
// and copies only keys the setup already holds, each through its key rule
// (type check, clamping); a key whose value is refused keeps its value.
//
// Message thread, except that a host state load may write the tree from the
// thread that applies the state.

#include <functional>
#include <map>
#include <memory>

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "core/converters.h"
#include "core/linkable.h"
#include "core/signal.h"
#include "core/value_tree_signals.h"
#include "state/bounded_reader.h"

namespace vlmk {

class Setup : public Receiver
{
public:
    // Largest setup file that is read.
    static constexpr juce::int64 max_file_bytes = 256 * 1024;

    // Gives the value to store for a loaded value, or a void var to refuse it.
    using KeyRule = std::function<juce::var (const juce::var&)>;

    explicit Setup (const juce::String& type_name);
    ~Setup() override;

    juce::var get_value (const juce::String& key, const juce::var& default_value) const;
    // Writes the value when it differs from the stored one (a key the tree
    // lacks is never created) and sets the modified flag.
    void set_value (const juce::String& key, const juce::var& value);
    // Writes the value under the key, replacing any; the flag stays.
    void init_value (const juce::String& key, const juce::var& value);

    void set_modified (bool flag);
    bool is_modified() const noexcept { return modified; }

    // Writes the file; returns "Saved setup as " + path or the failure's text.
    // succeeded, when given, tells which.
    juce::String save_to_file (const juce::File& file, bool clear_modified, bool* succeeded = nullptr);
    // Reads the file into the tree; returns "Loaded setup from " + path or the
    // failure's text (the tree and the flag then stay as they were).
    // succeeded, when given, tells which.
    juce::String load_from_file (const juce::File& file, bool* succeeded = nullptr);

    // The rule a loaded value of the key passes; without one, a value of the
    // same kind as the stored one (text, finite number, bool) is taken as is.
    void set_key_rule (const juce::String& key, KeyRule rule);
    // Copies the properties of a loaded tree whose keys the setup holds, each
    // through its rule, in the loaded tree's order. Returns how many were taken.
    int apply_loaded_tree (const juce::ValueTree& loaded);

    const juce::ValueTree& get_tree() const noexcept { return tree; }
    juce::ValueTree& get_tree() noexcept { return tree; }

    // (key, the tree's current value) for every property change of the tree.
    Signal<juce::String, juce::var> _on_value_changed;
    Signal<bool> _on_modified_changed;

private:
    juce::var pass_key_rule (const juce::String& key, const juce::var& loaded) const;

    juce::ValueTree tree;
    ValueTreeSignals signals;
    bool modified = false;
    std::map<juce::String, KeyRule> key_rules;

    JUCE_DECLARE_NON_COPYABLE (Setup)
};

template <typename T>
class SetupVal : public Receiver
{
public:
    // Writes the default under the key (replacing a value already there) and
    // follows later changes of that key.
    SetupVal (std::shared_ptr<Setup> setup_, const juce::String& key_, const T& default_value)
        : setup (std::move (setup_)), key (key_), cached (default_value)
    {
        setup->init_value (key, juce::var (default_value));
        setup->_on_value_changed.connect (this, [this] (juce::String changed_key, juce::var v)
        {
            if (changed_key != key)
                return;
            T converted = convert (v, cached);
            if (converted == cached)
                return;
            cached = converted;
            _on_change.emit (cached);
        });
    }

    const T& get() const noexcept { return cached; }
    void set (const T& v) { setup->set_value (key, juce::var (v)); }

    std::shared_ptr<Setup> setup;
    juce::String key;
    Signal<T> _on_change;

private:
    // A value that is no number leaves a number as it was.
    static T convert (const juce::var& v, const T& previous)
    {
        if constexpr (std::is_same_v<T, juce::String>) return v.toString();
        else if constexpr (std::is_same_v<T, int>)     return checked_int (v, previous);
        else if constexpr (std::is_same_v<T, double>)  return checked_number (v).value_or (previous);
        else                                           return v;
    }

    T cached;
};

// The product's synth setup: fifteen values over a Setup of type
// "VlmkSynthSetup", in the order of the keys in a new tree and in its files.
class TheSetup : public Receiver
{
public:
    static constexpr const char* type_name = "VlmkSynthSetup";

    explicit TheSetup (std::shared_ptr<Setup> setup);

    bool is_modified() const noexcept { return setup->is_modified(); }

    std::shared_ptr<Setup> setup;
    Signal<> _on_changed;
    Signal<bool> _on_modified_changed;

    SetupVal<juce::String> SetupName;
    SetupVal<double> MasterTune;
    SetupVal<double> PBRange;
    SetupVal<double> GlideRange;
    SetupVal<double> CpuMode;
    SetupVal<int> E1Mode;
    SetupVal<int> E2Mode;
    SetupVal<int> E3Mode;
    SetupVal<int> E1CC;
    SetupVal<int> E2CC;
    SetupVal<int> E3CC;
    SetupVal<juce::var> E1Curve;
    SetupVal<juce::var> E2Curve;
    SetupVal<juce::var> E3Curve;
    SetupVal<int> Microtuning;

    // The var of the default response curve: points (0, 0) and (1, 1).
    static juce::var default_curve_var();

private:
    void install_key_rules();
};

} // namespace vlmk
