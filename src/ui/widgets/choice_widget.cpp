/*
 * Shows a choice parameter and turns mouse presses into edits of it. sync() stores the parameter
 * and builds a syncer for its float value; presses and menu items both end in set_choice(), which
 * writes through that syncer, and the syncer's change signal asks for a repaint. Painting reads
 * the parameter itself, so no second copy of the choice can go stale. Before sync() both pointers
 * are null, and the methods here check for that. current_index() may return an index outside the
 * list, so its callers do the range check.
 */
#include "ui/widgets/choice_widget.h"

#include <cmath>

#include "params/plugin_param.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk {

ChoiceWidget::ChoiceWidget (PluginUi* editor)
    : Layoutable (editor, this), Syncable (static_cast<Layoutable&> (*this))
{
    // Resolves the default colour names before the keys are registered.
    for (auto* colour : { &dot_on_clr, &dot_off_clr, &text_clr, &text_off_clr })
        colour->resolve();
    add_string_param ("dot_on_clr", &dot_on_clr.name);
    add_string_param ("dot_off_clr", &dot_off_clr.name);
    add_string_param ("text_clr", &text_clr.name);
    add_string_param ("text_off_clr", &text_off_clr.name);
    add_float_param ("text_h", &text_h);
    add_float_param ("dot_area_h", &dot_area_h);
    add_float_param ("dot_size", &dot_size);
    add_float_param ("zero_is_off", &zero_is_off);
    add_float_param ("as_switch", &as_switch);
    observer.mouse_down.connect (this, [this] (const juce::MouseEvent& event) { on_mouse_down (event); });
}

// The connected handlers capture a raw this, so none may run once the widget is gone.
ChoiceWidget::~ChoiceWidget() { disconnect_all(); }

void ChoiceWidget::sync (std::shared_ptr<PluginParam> new_param, VlmkUndoManager* undo_manager)
{
    // A null parameter leaves an earlier binding in place.
    if (new_param == nullptr)
        return;
    param = std::move (new_param);
    syncer = std::make_shared<FloatValueSyncer> (param->get_float_value_ptr(), undo_manager);
    // The value may change on another thread, while repaint() belongs on the message thread.
    syncer->_on_float_value_changed.connect_on_message_thread (this, [this] (float) { repaint(); });
    if (param->get_spec().help_text.isNotEmpty())
        set_tooltip (param->get_spec().help_text);
    repaint();
}

int ChoiceWidget::current_index() const
{
    const float plain = param != nullptr ? param->get_float_value().get_value() : 0.0f;
    // Tested before the cast, since converting NaN or infinity to int is undefined.
    if (! std::isfinite (plain))
        return 0;
    // Far outside any list (and outside int's range): no choice.
    if (plain <= -1.0f || plain >= 1.0e9f)
        return -1;
    // Truncates toward zero: 2.9 gives 2, and -0.5 gives 0.
    return static_cast<int> (plain);
}

void ChoiceWidget::set_choice (int index)
{
    if (syncer == nullptr)
        return;
    // The index is not checked here; both callers in this file pass one from the list. The signal
    // follows even if the index is the current one.
    syncer->set_value (static_cast<float> (index));
    _on_choice.emit();
}

juce::PopupMenu ChoiceWidget::make_menu()
{
    juce::PopupMenu menu;
    if (param == nullptr)
        return menu;
    const auto& names = param->get_spec().choices;
    for (int i = 0; i < names.size(); ++i)
    {
        juce::PopupMenu::Item item (names[i]);
        // The menu opens asynchronously and can outlive the widget, hence the weak reference and
        // the index captured by value.
        item.action = [weak = juce::WeakReference<ChoiceWidget> (this), i]
        {
            if (auto* widget = weak.get())
                widget->set_choice (i);
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

void ChoiceWidget::on_mouse_down (const juce::MouseEvent& event)
{
    if (param == nullptr)
        return;
    if (event.mods.isRightButtonDown() || juce::ModifierKeys::currentModifiers.isRightButtonDown())
    {
        // An owner 900 pixels high gives items of 30; 0 leaves the height to JUCE.
        auto options = juce::PopupMenu::Options()
                           .withTargetComponent (this)
                           .withDeletionCheck (*this)
                           .withStandardItemHeight (owner != nullptr ? owner->getHeight() / 30 : 0);
        make_menu().showMenuAsync (options);
        return;
    }
    const int n = param->get_spec().choices.size();
    // Keeps the limit and the modulo below from working with an empty list.
    if (n <= 0)
        return;
    // A stored index outside the list (a damaged preset) steps from 0.
    const int index = juce::jlimit (0, n - 1, current_index());
    // With three choices, 2 wraps to 0, and a stored -1, limited to 0, steps to 1.
    set_choice ((index + 1) % n);
}

void ChoiceWidget::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const int n = param != nullptr ? param->get_spec().choices.size() : 0;
    const bool switch_mode = as_switch > 0.5f && param != nullptr && n == 2;

    // A switch has no dots, so its text gets the full height. Otherwise a height of 40 with
    // dot_area_h 0.2 gives 32 to the text and 8 to the dots.
    const float a = switch_mode ? 0.0f : dot_area_h;
    const float th = std::max (0.0f, h - h * a);
    const float yd = (1.0f - a) * h;
    const float dh = std::max (0.0f, h - yd);

    auto colour = text_clr.get();
    if (switch_mode && param->get_float_value().get_value01() <= 0.5f)
        colour = text_off_clr.get();

    juce::String text ("???");
    const int index = current_index();
    if (param != nullptr)
        text = index >= 0 && index < n ? param->get_spec().choices[index] : juce::String();

    g.setColour (colour);
    g.setFont (juce::Font (std::max (2.0f, th * text_h)));
    g.drawFittedText (text, juce::Rectangle<int> (0, 0, static_cast<int> (w), juce::roundToInt (th)),
                      juce::Justification::centred, 10, 0.0f);

    if (! switch_mode && param != nullptr)
    {
        // Each dot sits in a square cell of side dh, and the row is centred: three cells of 8 in a
        // width of 100 start at 38. An index outside the list lights no dot.
        const float ds = dh * dot_size;
        for (int i = 0; i < n; ++i)
        {
            const float left = static_cast<float> (i) * dh + (w - static_cast<float> (n) * dh) / 2.0f;
            g.setColour (i == index ? dot_on_clr.get() : dot_off_clr.get());
            g.fillEllipse (left + (dh - ds) / 2.0f, yd + (dh - ds) / 2.0f, ds, ds);
        }
    }
}

} // namespace vlmk
