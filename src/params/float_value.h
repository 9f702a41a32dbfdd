#pragma once
// FloatValue: a float that the editor can show, drag, automate and undo,
// whatever stores it.
//
// A FloatValue has a plain value in a range, a normalised view in 0..1, a
// default, change gestures, text conversion and two change signals. Three
// adapters store it:
//   HostParameter         a host parameter (juce::AudioParameterFloat)
//   ValueTreeParameter    the "value" of a DYN_PARAM node, undoable
//   ModulationDepthParam  the depth (-1..1) of one modulation route node
//
//     auto depth = std::make_shared<ModulationDepthParam> (route, &undo, "mod_depth");
//     depth->_on_value01_changed.connect (this, [this] (float v) { show (v); });
//     depth->begin_gesture();
//     depth->set_value01 (0.75f);          // stores depth 0.5, undoable
//     depth->end_gesture();
//
// Reads (get_value, get_value01) are lock-free and allocation-free on any
// thread. The change signals are emitted on the message thread only: a change
// made on another thread (host automation on the audio thread, an async set)
// reaches the listeners through a coalescing relay, which delivers the latest
// value at the next message-thread tick and never allocates, locks or posts
// on the changing thread.

#include "core/async_relay.h"
#include "core/signal.h"
#include "params/cached_value.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>

namespace vlmk {

class FloatValue
{
public:
    FloatValue();
    virtual ~FloatValue();

    // The normalised value. The base caches it against the plain value, so a
    // read without a change costs one range conversion less. The cache holds
    // the pair as one atomic word: concurrent readers never leave a normalised
    // value beside a plain value it was not computed from.
    virtual float get_value01() const;
    virtual float get_value() const = 0;
    virtual float get_default_value01() const = 0;

    // Stores the value (tree values without undo); the value's own final
    // change signal is delivered on the message thread.
    virtual void set_value01_async (float value01) = 0;
    virtual void begin_gesture() = 0;
    virtual void end_gesture() = 0;
    // Stores the value (tree values through the undo manager) and signals.
    virtual void set_value01 (float value01) = 0;
    virtual const juce::NormalisableRange<float>& get_range() const = 0;

    // Texts with n decimals when n > 0, else the general number format.
    void set_decimals (int n);

    // Begins a gesture, sets the default and ends it, unless the value already
    // lies within 1e-6 of the default.
    void reset_to_default();

    float get_default_value() const;          // plain default, snapped
    float to_value (float value01) const;     // clamped, converted, snapped
    float to_value01 (float value) const;     // snapped, then normalised

    std::function<juce::String (float)> value_to_text;
    std::function<float (const juce::String&)> text_to_value;

    Signal<float> _on_value01_changed { "FloatValue::_on_value01_changed" };
    Signal<bool> _on_gesture_changed { "FloatValue::_on_gesture_changed" };

    // The name of the undo transaction an editor opens for a change.
    juce::String undo_name;
    // The id of the value's definition (host parameter id or node type_id).
    juce::String definition_id;
    // The key under which the parameter registry holds the value.
    juce::String registry_key;

protected:
    // Emits _on_value01_changed at once on the message thread; from any other
    // thread hands the value to the relay (lock- and allocation-free).
    void notify_value01 (float value01);

private:
    static constexpr float unset_cache = -6666666.0f;

    // (plain, normalised) as the bit patterns of two floats.
    static std::uint64_t pack_cache (float plain, float value01) noexcept;
    static float cached_plain_of (std::uint64_t pair) noexcept;
    static float cached_value01_of (std::uint64_t pair) noexcept;

    mutable std::atomic<std::uint64_t> cache { pack_cache (unset_cache, unset_cache) };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    AsyncRelay<float> relay { "FloatValue::_on_value01_changed" };
    Receiver relay_receiver;   // destroyed before the relay

    JUCE_DECLARE_NON_COPYABLE (FloatValue)
};

// A host parameter of the processor's parameter tree.
class HostParameter : public FloatValue,
                      private juce::AudioProcessorParameter::Listener
{
public:
    // The parameter is not owned and must outlive this object. Host changes
    // are re-emitted when the parameter is automatable, or when they are made
    // on the message thread.
    HostParameter (juce::AudioParameterFloat& parameter, int decimals, bool automatable);
    ~HostParameter() override;

    float get_value() const override;
    float get_default_value01() const override;
    void set_value01_async (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value01 (float value01) override;
    const juce::NormalisableRange<float>& get_range() const override;

    // The parameter, null once detached.
    juce::AudioParameterFloat* get_parameter() const noexcept { return parameter; }

    // Stops listening and forgets the parameter. The owner of the parameters
    // calls it before they go: objects holding this value (the release pool
    // among them) may outlive the processor. A detached value reads 0.
    void detach();

    // The parameter's callbacks, on whatever thread changed it.
    void parameterValueChanged (int index, float value01) override;
    void parameterGestureChanged (int index, bool starting) override;

private:
    juce::AudioParameterFloat* parameter;
    bool automatable;
};

// The "value" property of a DYN_PARAM node: a plain value of the range,
// written through the undo manager by set_value01.
class ValueTreeParameter : public FloatValue,
                           private juce::ValueTree::Listener
{
public:
    // Writes the plain default into the node when it has no "value" yet.
    ValueTreeParameter (const juce::ValueTree& node, float min, float max, float default01,
                        float centre, juce::UndoManager* undo_manager, const juce::String& name);
    ~ValueTreeParameter() override;

    float get_value() const override;
    float get_default_value01() const override;
    void set_value01_async (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value01 (float value01) override;
    const juce::NormalisableRange<float>& get_range() const override;

    const juce::ValueTree& get_node() const noexcept { return node; }
    // What get_value() loads, for readers that load it without a call.
    const std::atomic<float>& get_value_cell() const noexcept { return value.get_cell(); }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree node;
    CachedValue value;
    juce::NormalisableRange<float> range;
    float default01;
};

// A route depth as modulation uses it and as a route stores it: limited to
// -1..1; a depth that is no finite number (a damaged preset, a stray write)
// counts as 0, as an absent one would.
template <typename T>
T limit_depth (T depth) noexcept
{
    return std::isfinite (depth) ? std::clamp (depth, T (-1), T (1)) : T (0);
}

// The depth of one modulation route: stored in -1..1, normalised as
// (depth + 1) / 2.
class ModulationDepthParam : public FloatValue,
                             private juce::ValueTree::Listener
{
public:
    // Writes depth 0 into the node when it has no "value" yet.
    ModulationDepthParam (const juce::ValueTree& node, juce::UndoManager* undo_manager, const juce::String& name);
    ~ModulationDepthParam() override;

    float get_value01() const override;
    float get_value() const override;
    float get_default_value01() const override;
    void set_value01_async (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value01 (float value01) override;
    const juce::NormalisableRange<float>& get_range() const override;

    const juce::ValueTree& get_node() const noexcept { return node; }
    // What get_value() loads, for the compiled modulation matrix.
    const std::atomic<float>& get_depth_cell() const noexcept { return value.get_cell(); }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree node;
    CachedValue value;
    juce::NormalisableRange<float> range;
};

} // namespace vlmk
