/*
 * Carries changes between three kinds of store and one pair of signals. A setter writes the store,
 * the store calls back into the same object, and notify_value01() emits at once or posts to the
 * relay, depending on the thread. The two tree adapters hold the plain number in a CachedValue
 * beside their own handle on the node, so two listeners watch the same node. Normalised values
 * come from the plain number through the range, or by a fixed formula for route depths.
 */
#include "params/float_value.h"

#include "params/host_layout.h"
#include "core/ids.h"

#include <bit>
#include <cmath>

namespace vlmk {

namespace {

bool on_message_thread()
{
    // Also false when no MessageManager exists, and the check does not create one; value signals
    // then go to the relay.
    return juce::MessageManager::existsAndIsCurrentThread();
}

juce::String definition_id_of (const juce::ValueTree& node)
{
    if (const auto* v = node.getPropertyPointer (vlmk::type_id))
        return v->toString();
    return "INVALID";
}

} // namespace

//==============================================================================
FloatValue::FloatValue()
{
    // Values posted by other threads leave here as the ordinary change signal, so listeners need
    // to connect to only one signal.
    relay._on_value.connect (&relay_receiver, [this] (float v) { _on_value01_changed.emit (v); });
    set_decimals (2);
}

FloatValue::~FloatValue() = default;

std::uint64_t FloatValue::pack_cache (float plain, float value01) noexcept
{
    // The plain value takes the high half: plain 1.0 with normalised 0.5 packs to
    // 0x3F8000003F000000.
    return (static_cast<std::uint64_t> (std::bit_cast<std::uint32_t> (plain)) << 32)
         | std::bit_cast<std::uint32_t> (value01);
}

float FloatValue::cached_plain_of (std::uint64_t pair) noexcept
{
    return std::bit_cast<float> (static_cast<std::uint32_t> (pair >> 32));
}

float FloatValue::cached_value01_of (std::uint64_t pair) noexcept
{
    return std::bit_cast<float> (static_cast<std::uint32_t> (pair));
}

float FloatValue::get_value01() const
{
    const float plain = get_value();
    const auto pair = cache.load (std::memory_order_acquire);
    // Written so that a NaN on either side counts as a change.
    if (plain == cached_plain_of (pair))
        return cached_value01_of (pair);

    const float normalised = get_range().convertTo0to1 (plain);
    cache.store (pack_cache (plain, normalised), std::memory_order_release);
    return normalised;
}

void FloatValue::set_decimals (int n)
{
    // Both converters are replaced, so custom ones must be assigned after this call. With n = 2,
    // 0.256 is shown as 0.26.
    if (n > 0)
        value_to_text = [n] (float v) { return juce::String (v, n); };
    else
        value_to_text = [] (float v) { return juce::String (v); };

    // Reads the number at the start of the text and ignores the rest: "12.5 dB" gives 12.5, and
    // text without a number gives 0.
    text_to_value = [] (const juce::String& text) { return static_cast<float> (text.getDoubleValue()); };
}

void FloatValue::reset_to_default()
{
    const float d = get_default_value01();
    if (std::abs (d - get_value01()) > 1e-6f)
    {
        begin_gesture();
        set_value01 (d);
        end_gesture();
    }
}

float FloatValue::get_default_value() const
{
    return to_value (get_default_value01());
}

float FloatValue::to_value (float value01) const
{
    const auto& range = get_range();
    // The limit comes before the conversion: on a linear range 20..400, 1.2 becomes 1 and gives
    // 400.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value01)));
}

float FloatValue::to_value01 (float v) const
{
    const auto& range = get_range();
    // Snapping also limits v to the range: in -1..1 a 3 becomes 1, which normalises to 1.
    return range.convertTo0to1 (range.snapToLegalValue (v));
}

void FloatValue::notify_value01 (float value01)
{
    if (on_message_thread())
        _on_value01_changed.emit (value01);
    else
        relay.post (value01);
}

//==============================================================================
HostParameter::HostParameter (juce::AudioParameterFloat& p, int decimals, bool is_automatable)
    : parameter (&p), automatable (is_automatable)
{
    parameter->addListener (this);
    definition_id = parameter->getParameterID();
    registry_key = parameter->getParameterID();
    set_decimals (decimals);
    undo_name = "Change Param " + parameter->getName (1024);
}

HostParameter::~HostParameter()
{
    detach();
}

void HostParameter::detach()
{
    if (parameter != nullptr)
        parameter->removeListener (this);
    // Null marks the object as detached: a second call, such as the destructor's, does nothing,
    // and the accessors test for it.
    parameter = nullptr;
}

float HostParameter::get_value() const
{
    return parameter != nullptr ? parameter->get() : 0.0f;
}

float HostParameter::get_default_value01() const
{
    if (parameter == nullptr)
        return 0.0f;
    // Called through the base class, where getDefaultValue() is public; virtual dispatch still
    // reaches the parameter's own default.
    return static_cast<const juce::AudioProcessorParameter&> (*parameter).getDefaultValue();
}

const juce::NormalisableRange<float>& HostParameter::get_range() const
{
    // The function returns a reference, so a detached value needs a range that stays alive; this
    // one is the default 0..1.
    static const juce::NormalisableRange<float> detached_range;
    return parameter != nullptr ? parameter->range : detached_range;
}

void HostParameter::set_value01_async (float value01)
{
    if (parameter == nullptr)
        return;
    parameter->setValueNotifyingHost (value01);
    // The write above already reports through parameterValueChanged(). The request is signalled as
    // well only when the value read back differs from it, for example by rounding in the range
    // conversion.
    if (get_value01() != value01)
        notify_value01 (value01);
}

void HostParameter::set_value01 (float value01)
{
    if (parameter == nullptr)
        return;
    parameter->setValueNotifyingHost (value01);
    if (get_value01() != value01)
        _on_value01_changed.emit (value01);
}

// The parameter tells its listeners (this object among them) of the gesture,
// which emits the gesture signal once.
void HostParameter::begin_gesture()
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();
}

void HostParameter::end_gesture()
{
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

void HostParameter::parameterValueChanged (int, float value01)
{
    if (automatable || on_message_thread())
        notify_value01 (value01);
}

void HostParameter::parameterGestureChanged (int, bool starting)
{
    // Gestures are the editor's; signals are not emitted on other threads.
    if (on_message_thread())
        _on_gesture_changed.emit (starting);
}

//==============================================================================
ValueTreeParameter::ValueTreeParameter (const juce::ValueTree& n, float min, float max, float default_value01,
                                        float centre, juce::UndoManager* undo_manager, const juce::String& name)
    : node (n),
      value (n, undo_manager),
      range (make_param_range (min, max, centre)),
      default01 (default_value01)
{
    definition_id = definition_id_of (node);
    registry_key = get_object_id (node);

    // Needs range and default01, which the initialiser list has set by now. The CachedValue
    // already listens and takes the default into its cache, while this object is added as a
    // listener only afterwards and sends no signal for it.
    if (! node.hasProperty (vlmk::value))
        node.setProperty (vlmk::value, static_cast<double> (to_value (default01)), nullptr);

    node.addListener (this);
    undo_name = "Change Param " + name;
}

ValueTreeParameter::~ValueTreeParameter()
{
    node.removeListener (this);
}

float ValueTreeParameter::get_value() const
{
    return value.get();
}

float ValueTreeParameter::get_default_value01() const
{
    return default01;
}

const juce::NormalisableRange<float>& ValueTreeParameter::get_range() const
{
    return range;
}

void ValueTreeParameter::set_value01_async (float value01)
{
    // A changed value runs valueTreePropertyChanged() before this returns. The notification that
    // follows makes value01 the last value sent, and the only one when the cache already held the
    // number.
    value.set (range.convertFrom0to1 (value01));
    notify_value01 (value01);
}

void ValueTreeParameter::set_value01 (float value01)
{
    // Unlike the async setter, this emits directly whatever the thread, so it belongs on the
    // message thread.
    value.set_undoable (range.convertFrom0to1 (value01));
    _on_value01_changed.emit (value01);
}

void ValueTreeParameter::begin_gesture()
{
    // A node has no gestures of its own, so the signal is emitted here; a host parameter sends it
    // through its listener call.
    _on_gesture_changed.emit (true);
}

void ValueTreeParameter::end_gesture()
{
    _on_gesture_changed.emit (false);
}

void ValueTreeParameter::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The qualified name is required: a bare "value" would mean the CachedValue member. Changes in
    // nodes below this one are filtered out by the node test.
    if (property != vlmk::value || tree != node)
        return;

    const auto stored = static_cast<float> (static_cast<double> (node[vlmk::value]));
    // The order of the two listeners on the node is not relied on: if the CachedValue has not run
    // yet, this brings the cache up to date before the signal goes out.
    value.set_undoable (stored);
    notify_value01 (range.convertTo0to1 (stored));
}

//==============================================================================
ModulationDepthParam::ModulationDepthParam (const juce::ValueTree& n, juce::UndoManager* undo_manager,
                                            const juce::String& name)
    : node (n),
      value (n, undo_manager),
      range (-1.0f, 1.0f, 0.0f, 1.0f, false)
{
    definition_id = definition_id_of (node);
    registry_key = get_object_id (node);

    if (! node.hasProperty (vlmk::value))
        node.setProperty (vlmk::value, 0.0, nullptr);

    node.addListener (this);
    undo_name = "Change ModDepth " + name;
}

ModulationDepthParam::~ModulationDepthParam()
{
    node.removeListener (this);
}

float ModulationDepthParam::get_value01() const
{
    // Replaces the caching base version, as the formula is cheap; depth -0.5 gives 0.25. It agrees
    // with the range, which is linear and has no steps.
    return (value.get() + 1.0f) * 0.5f;
}

float ModulationDepthParam::get_value() const
{
    return value.get();
}

float ModulationDepthParam::get_default_value01() const
{
    // Stands for depth 0, the value the constructor writes: 2 * 0.5 - 1 = 0.
    return 0.5f;
}

const juce::NormalisableRange<float>& ModulationDepthParam::get_range() const
{
    return range;
}

void ModulationDepthParam::set_value01_async (float value01)
{
    // Inverse of get_value01(): 0.1 gives -0.8. Nothing limits value01 here, so callers keep it in
    // 0..1.
    value.set (2.0f * value01 - 1.0f);
    notify_value01 (value01);
}

void ModulationDepthParam::set_value01 (float value01)
{
    value.set_undoable (2.0f * value01 - 1.0f);
    _on_value01_changed.emit (value01);
}

void ModulationDepthParam::begin_gesture()
{
    _on_gesture_changed.emit (true);
}

void ModulationDepthParam::end_gesture()
{
    _on_gesture_changed.emit (false);
}

void ModulationDepthParam::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != vlmk::value || tree != node)
        return;

    // Computed from the node and not from the cache, which the other listener may not have
    // refreshed yet.
    notify_value01 ((static_cast<float> (static_cast<double> (node[vlmk::value])) + 1.0f) * 0.5f);
}

} // namespace vlmk
