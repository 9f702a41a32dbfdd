/*
 * Draws the depth knob and keeps it tied to the routing that leads from one source to the selected
 * slider. A turn reaches publish_value, which copies it into _value; from there on_user_value may
 * add a routing, and the registry's signal brings update_target in to bind the knob to the new
 * depth. A change of selection or of a routing from this source runs update_target too. Slider and
 * _value write to each other, so both directions compare before they write.
 */
#include "ui/widgets/attenuverter.h"

#include <cmath>

#include "core/ids.h"
#include "core/logging.h"
#include "modulation/mod_src_provider.h"
#include "modulation/modulation_registry.h"
#include "params/float_value.h"
#include "params/mod_sys.h"
#include "state/undo.h"
#include "ui/framework/plugin_ui.h"
#include "ui/widgets/labeled_slider.h"

namespace vlmk {

ATVSlider::ATVSlider (PluginUi* editor)
    : SliderWidget (editor, nullptr), _is_enabled ("ATVSlider::_is_enabled", isEnabled())
{
    pie_clr.resolve();
    zero_clr.resolve();
    disabled_clr.resolve();
    _is_enabled._on_change.connect (this, [this] (bool on) { setEnabled (on); });
    _value._on_change.connect (this, [this] (float v)
    {
        // Compared as float, like in publish_value: the echo of a write finds both sides equal and
        // ends there instead of bouncing on.
        if (static_cast<float> (getValue()) != v)
            setValue (v, juce::sendNotificationAsync);
    });
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (-1.0, 1.0, 0.0);
    add_float_param ("dot", &dot);
    add_float_param ("ring", &ring);
    add_string_param ("symb_clr", &disabled_clr.name);
}

ATVSlider::~ATVSlider()
{
    // Connections go first, so no signal calls back into the knob while the syncer's destructor
    // closes a depth gesture that is still open.
    disconnect_all();
    syncer.reset();
}

void ATVSlider::startedDragging()
{
    dragging = true;
    on_drag_start.emit();
}

void ATVSlider::stoppedDragging()
{
    // Cleared before the signal, so receivers already find is_dragging() false.
    dragging = false;
    on_drag_stop.emit();
}

void ATVSlider::valueChanged() { publish_value(); }

void ATVSlider::publish_value()
{
    const float v = static_cast<float> (getValue());
    if (v != _value.property->value)
        _value.property->set (v);
}

void ATVSlider::return_to_zero()
{
    if (syncer != nullptr)
    {
        // The modulation tab removes the routing on the double-click signal:
        // the depth itself is not written. The binding goes first, so that
        // the knob's move to 0 reaches no value.
        SliderWidget::syncer.reset();
        // on_user_value ignores 0, so this moves the knob without creating a routing.
        if (_value.property->value != 0.0f)
            _value.property->set (0.0f);
        // The copy keeps the syncer alive for the call below, even if a receiver resets or
        // replaces the knob's own pointer.
        auto keep = syncer;
        if (on_double_click.emit())
            return;
        // If the routing still exists, this binds the knob again and shows its depth; otherwise
        // the knob would stay detached at 0.
        keep->update_target();
        return;
    }

    // A knob bound to a depth directly: 0 as one edit of its own.
    if (SliderWidget::syncer != nullptr)
        SliderWidget::syncer->value_syncer.set_value (0.0f);
    if (_value.property->value != 0.0f)
        _value.property->set (0.0f);
    on_double_click.emit();
}

void ATVSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // An unusable knob (no slider selected) has no routing to reset.
    if (isEnabled())
        return_to_zero();
}

void ATVSlider::mouseDown (const juce::MouseEvent& event)
{
    // Alt+click: 0 as a double-click gives, not the depth's default (-1).
    if (! event.mods.isPopupMenu() && event.mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier))
    {
        if (isEnabled())
            return_to_zero();
        // The click ends here on a disabled knob too, so the base class begins no drag with it.
        return;
    }
    SliderWidget::mouseDown (event);
}

void ATVSlider::paint (juce::Graphics& g)
{
    const auto square = get_justified_square (getLocalBounds(), 0.0f, 0.0f).toFloat();
    const float w = size_factor * square.getWidth();
    const float h = size_factor * square.getHeight();
    const float left = square.getX() + (square.getWidth() - w) / 2.0f;
    const float top = square.getY() + (square.getHeight() - h) / 2.0f;

    const bool usable = is_usable();
    auto symbol = usable ? zero_clr.get() : disabled_clr.get();
    bool no_target = false;
    // A missing target outranks hovering: symbol and pie both take the disabled colour, though the
    // pie is still drawn if the knob is usable.
    if (check_target && (get_owner() == nullptr || get_owner()->find_widget_for_param_id (target_param_id) == nullptr))
    {
        symbol = disabled_clr.get();
        no_target = true;
    }
    else if (usable && observer.hovered.property->value)
    {
        symbol = NamedColour ("atv_hoovered").get();
    }

    g.setColour (symbol);
    const float d = dot * h;
    g.fillEllipse (left + (w - d) / 2.0f, top + (h - d) / 2.0f, d, d);
    // The stroke is centred on its ellipse, so the diameter shrinks by one stroke width to stay
    // inside the knob: with h = 40 and ring = 0.05 it is 38 with a stroke of 2, whose outer edge
    // is 40 across.
    const float ring_d = (1.0f - ring) * h;
    g.drawEllipse (left + (w - ring_d) / 2.0f, top + (h - ring_d) / 2.0f, ring_d, ring_d, ring * h);

    const auto pie = no_target ? disabled_clr.get() : pie_clr.get();
    const float v = static_cast<float> (getValue());
    if (! usable || v == 0.0f || ! std::isfinite (v))
        return;
    // Angles run clockwise from the top: 0.5 fills the quarter from 12 to 3 o'clock, -0.5 the one
    // from 9 to 12. The negative branch swaps the two angles so that the smaller one stays first.
    constexpr float pi = 3.1415927f;
    juce::Path segment;
    if (v > 0.0f)
        segment.addPieSegment (left, top, w, h, 0.0f, v * pi, 0.0f);
    else
        segment.addPieSegment (left, top, w, h, v * pi, 0.0f, 0.0f);
    g.setColour (pie);
    g.fillPath (segment);
}

//==============================================================================
ATVSyncer::ATVSyncer (const juce::String& source_id, const SharedProperty<Selectable*>& selection,
                      std::shared_ptr<ModulationRegistry> routes, ATVSlider* knob, VlmkUndoManager* undo)
    : src_id (source_id), selected (selection), registry (std::move (routes)), slider (knob), undo_manager (undo)
{
    if (! has_source())
        log_static ("ATVSyncer::ctor with non-xisting ModSrc " + src_id);
    if (registry != nullptr)
    {
        registry->_on_modulation_added.connect (this, [this] (juce::String s, juce::String d) { on_routing_changed (s, d); });
        registry->_on_modulation_removed.connect (this, [this] (juce::String s, juce::String d) { on_routing_changed (s, d); });
    }
    selected._on_change_trigger.connect (this, [this] { on_selection_changed(); });
    if (slider != nullptr)
    {
        slider->_value._on_change.connect (this, [this] (float x) { on_user_value (x); });
        slider->on_drag_stop.connect (this, [this] { on_drag_stop(); });
    }
    // Runs last, with the signals connected, to give the knob its first state. The _value changes
    // this causes come back to on_user_value, which drops them: they are either 0 or belong to an
    // existing routing.
    on_selection_changed();
}

ATVSyncer::~ATVSyncer()
{
    disconnect_all();
    // Closes a gesture and transaction left open when the syncer goes in the middle of a drag. It
    // uses the depth and the undo manager, not the slider.
    on_drag_stop();
}

bool ATVSyncer::has_source() const
{
    if (registry == nullptr || registry->get_hub() == nullptr || registry->get_hub()->provider == nullptr)
        return false;
    return registry->get_hub()->provider->has_mod_src (src_id);
}

void ATVSyncer::on_selection_changed()
{
    // Stays INVALID when nothing is selected or the selection is not a LabeledSlider;
    // update_target then disables the knob.
    juce::String id = INVALID.toString();
    if (auto* labeled = dynamic_cast<LabeledSlider*> (selected.property->value))
        id = labeled->param_id;
    param_id = id;
    update_target();
}

void ATVSyncer::on_routing_changed (const juce::String& source_id, const juce::String&)
{
    if (source_id == src_id)
        update_target();
}

void ATVSyncer::update_target()
{
    if (slider == nullptr)
        return;
    if (param_id == INVALID.toString() || registry == nullptr)
    {
        // The qualified name matters: ATVSlider::syncer hides the base member and holds this
        // ATVSyncer, while the base's syncer is the binding to a depth. It is dropped before the 0
        // is shown, or that 0 would be written into the depth.
        slider->SliderWidget::syncer.reset();
        show_value (0.0f);
        slider->_is_enabled.property->set (false);
        return;
    }
    if (registry->has_modulation (src_id, param_id))
    {
        if (auto routing = registry->get_modulation (src_id, param_id))
        {
            slider->sync_to_value (routing->depth, undo_manager);
            // The binding has set the slider: _value follows it.
            slider->publish_value();
        }
        slider->_is_enabled.property->set (true);
        return;
    }
    // Without a routing the old binding goes, again before the 0, but the knob stays enabled:
    // turning it is what creates the routing.
    if (slider->get_bound_object_id().isNotEmpty())
        slider->SliderWidget::syncer.reset();
    show_value (0.0f);
    slider->_is_enabled.property->set (true);
}

void ATVSyncer::show_value (float x)
{
    if (slider == nullptr)
        return;
    // _value is set first and its handler moves the slider. The setValue below covers the case
    // where _value already equals x but the slider does not.
    if (x != slider->_value.property->value)
        if (slider->_value.property->set (x))
            return;
    slider->setValue (x, juce::sendNotificationAsync);
}

void ATVSyncer::on_user_value (float x)
{
    // Reacts to the first non-zero value of an unrouted pair. If the knob goes from 0 to 0.3, a
    // routing of depth 0.3 is added; the following 0.31 finds it and returns, since the binding
    // now carries the value.
    if (x == 0.0f || ! std::isfinite (x) || registry == nullptr || param_id == INVALID.toString())
        return;
    if (registry->has_modulation (src_id, param_id))
        return;
    if (! has_source())
    {
        log_static_error ("ATVSyncer wants to create modulation for non-existing ModSrc=" + src_id);
        return;
    }
    registry->add_modulation (src_id, param_id, x, true);
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Change mod-depth");

    // The routing bound the knob in the middle of this drag: the depth's
    // gesture begins here, inside "Change mod-depth", and ends with the drag.
    auto routing = registry->get_modulation (src_id, param_id);
    // Only a running drag leaves the transaction open, for on_drag_stop to close. A value set in
    // another way has no drag end to wait for, so its transaction ends at once.
    if (slider != nullptr && slider->is_dragging() && routing != nullptr && routing->depth != nullptr)
    {
        open_depth = routing->depth;
        open_depth->begin_gesture();
    }
    else if (undo_manager != nullptr)
    {
        undo_manager->end_transaction();
    }
}

void ATVSyncer::on_drag_stop()
{
    if (open_depth == nullptr)
        return;
    // Taken out of the member before end_gesture, so a nested call finds nothing open and the
    // transaction is not ended twice. Gesture and transaction close in the reverse order of their
    // opening.
    auto depth = std::move (open_depth);
    open_depth = nullptr;
    depth->end_gesture();
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

} // namespace vlmk
