#include "ui/widgets/block_widget.h"

#include "blocks/block_chain.h"
#include "blocks/voice_block.h"
#include "core/logging.h"
#include "params/plugin_param.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/plugin_ui.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

BlockWidget::BlockWidget (PluginUi* editor, const juce::String& name, const juce::String& label_text, bool movable_flag,
                          std::shared_ptr<VoiceBlock> shown_block, BlockWidgetFactory* made_by)
    : H_Layout (editor), kit (name), layout_name (name), block (shown_block), factory (made_by),
      movable (movable_flag)
{
    normal_colour.resolve();
    clip_colour.resolve();
    kit.add (layout_name, this, false);
    if (editor != nullptr && editor->layout_reader != nullptr)
        editor->layout_reader->read (kit);
    if (auto* label = kit.get_text_label ("block_name"))
        label->set_text (label_text.replace (" 2", "").replace (" 3", ""));
    startTimer (tick_ms);
    line = kit.get_layoutable ("line");
    if (line != nullptr)
        normal_colour = line->frame_clr;
}

BlockWidget::~BlockWidget()
{
    stopTimer();
    disconnect_all();
    on_tick = nullptr;
}

void BlockWidget::bind_controls()
{
    auto shown = block.lock();
    auto* power = as_syncable (kit.find ("is_on"));
    if (power == nullptr)
        log_static_error ("uikit ", "is_on", " failed");
    if (shown == nullptr)
        return;
    if (kit.find ("burger") == nullptr)
        log_static_error ("Found a block widget w/o burger", shown->display_label());
}

void BlockWidget::set_tooltip (const juce::String& text)
{
    if (auto* label = kit.get_text_label ("block_name"))
        label->set_tooltip (text);
    for (auto* child : getChildren())
        set_layout_tooltips_recursive (child, text, true);
}

bool BlockWidget::is_clipping() const
{
    const auto shown = block.lock();
    return shown != nullptr && shown->recently_overloaded();
}

void BlockWidget::timerCallback()
{
    if (on_tick)
        on_tick();
    if (const auto shown = block.lock(); shown != nullptr && shown->on_param != nullptr)
        if (const bool off = shown->on_param->get_value01() <= 0.5f; off != is_grayed_out())
            set_gray_out (off);
    if (line == nullptr)
        return;
    const bool clip = is_clipping();
    if (clip == clip_shown)
        return;
    line->frame_clr = clip ? clip_colour : normal_colour;
    if (auto* c = kit.find ("line"))
        c->repaint();
    clip_shown = clip;
}

//==============================================================================
BlockWidgetFactory::BlockWidgetFactory (std::shared_ptr<BlockChain> strip_chain, VlmkUndoManager* undo)
    : chain (strip_chain), undo_manager (undo)
{
}

juce::String BlockWidgetFactory::get_widget_name (const VoiceBlock& b) const
{
    if (const auto it = widget_overrides.find (b.type_id); it != widget_overrides.end())
        return it->second;
    if (const auto own = b.get_widget_type(); own.isNotEmpty())
        return own;
    return "GenericBlockWidget_" + juce::String (b.get_generic_count());
}

BlockWidget* BlockWidgetFactory::make_block_widget (PluginUi* editor, const juce::ValueTree& module)
{
    const auto strip_chain = chain.lock();
    if (strip_chain == nullptr)
        return nullptr;
    auto b = strip_chain->block_for_module (module);
    if (b == nullptr)
        return nullptr;

    const bool movable = (unsigned int) b->sort_position <= 999u;
    auto* widget = new BlockWidget (editor, get_widget_name (*b), b->short_label(), movable, b, this);
    widget->set_tooltip (b->description);
    auto& kit = widget->kit;

    if (b->on_param != nullptr)
    {
        if (auto* power = dynamic_cast<SyncableButton*> (kit.find ("is_on")))
            power->bind (b->on_param, undo_manager);
        else
            log_static_error ("uikit ", "is_on", " failed");
    }
    else if (auto* power = kit.find ("is_on"))
    {
        power->setVisible (false);
    }

    const int generic = b->get_generic_count();
    const int specific = b->get_specific_count();
    const int total = generic + specific;
    auto param_at = [&] (int i) { return i < total ? b->get_param_ptr (i) : nullptr; };
    for (int i = 0; i < generic; ++i)
        if (auto* control = as_syncable (kit.find ("p_" + juce::String (i))))
            control->bind (param_at (i), undo_manager);
    for (int k = 0; k < specific; ++k)
        if (auto* control = as_syncable (kit.find ("s_" + juce::String (k))))
            control->bind (param_at (generic + k), undo_manager);
    for (int k = specific; k < generic; ++k)
        if (auto* control = kit.find ("s_" + juce::String (k)))
            control->setVisible (false);

    widget->bind_controls();

    if (b->sort_position < 0)
        set_string_param_recursive (widget, "block_acc", "block_left_acc", true);
    else if (b->sort_position >= 1000)
        set_string_param_recursive (widget, "block_acc", "block_right_acc", true);
    return widget;
}

} // namespace vlmk
