#include "ui/framework/file_drop_layout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/logging.h"
#include "core/printable_text.h"
#include "ui/framework/plugin_ui.h"

namespace vlmk {

DragHost current_drag_host()
{
    const juce::PluginHostType host;
    return { host.isCubase() || host.isNuendo() || host.isCubaseBridged(), host.getHostDescription() };
}

juce::StringArray host_text_to_files (const juce::String& text, const DragHost& host)
{
    juce::StringArray files;
    if (! host.is_steinberg)
        return files;

    juce::String name;
    if (auto xml = juce::XmlDocument::parse (text); xml != nullptr && xml->hasTagName ("vst-xml"))
        if (auto* region = xml->getChildByName ("region"))
            if (auto* filename = region->getChildByName ("filename"))
                name = filename->getAllSubText();
    files.add (name);
    return files;
}

//==============================================================================
FileDropBehaviour::FileDropBehaviour (Layoutable& layout_) : layout (layout_)
{
    layout.add_string_param ("drop_zone_clr", &drop_zone_clr.name);
    layout.add_string_param ("text_clr", &text_clr.name);
    layout.add_string_param ("text", &text);
    layout.add_float_param ("text_h", &text_h);
    layout.add_float_param ("n_lines", &n_lines);
    layout.add_float_param ("sides", &sides);
}

FileDropBehaviour::Files FileDropBehaviour::text_to_files (const juce::String& dragged_text)
{
    const auto host = drag_host ? drag_host() : DragHost {};
    // The framework asks about a text drag on every mouse move: one line a
    // drag, not a flood of the host's text.
    if (! host.is_steinberg && ! text_drag_logged)
    {
        text_drag_logged = true;
        log_static ("Unknown DnD: " + make_loggable (dragged_text, 200) + " " + make_loggable (host.name, 100));
    }
    return host_text_to_files (dragged_text, host);
}

bool FileDropBehaviour::files_interesting (const Files& files) const
{
    return is_interested_in_files ? is_interested_in_files (files) : false;
}

void FileDropBehaviour::start_hover (const juce::String& new_hover_text, bool external)
{
    if (external)
        if (auto* editor = layout.get_owner())
            editor->drag_over = true;

    if (! drop_hover)
    {
        hidden_by_hover.clear();
        for (auto* child : layout.get_component()->getChildren())
            if (child->isVisible())
            {
                hidden_by_hover.add (child);
                child->setVisible (false);
            }
    }
    drop_hover = true;
    layout.get_component()->repaint();
    hover_text = new_hover_text;
}

void FileDropBehaviour::end_hover (bool external)
{
    for (auto& child : hidden_by_hover)
        if (auto* c = child.getComponent())
            c->setVisible (true);
    hidden_by_hover.clear();
    drop_hover = false;
    if (external)
    {
        if (auto* editor = layout.get_owner())
            editor->drag_over = false;
        text_drag_logged = false;
    }
    hover_text = {};
    layout.get_component()->repaint();
}

void FileDropBehaviour::files_enter (const Files& files)
{
    if (files_interesting (files))
        start_hover (hover_text_for_files ? hover_text_for_files (files) : juce::String(), true);
}

void FileDropBehaviour::files_exit (const Files& files)
{
    if (files_interesting (files))
        end_hover (true);
    else
        text_drag_logged = false;
}

void FileDropBehaviour::files_drop (const Files& files)
{
    if (! files_interesting (files))
    {
        text_drag_logged = false;
        return;
    }
    if (on_files_dropped)
        on_files_dropped (files);
    end_hover (true);
}

bool FileDropBehaviour::source_interesting (const Details& details) const
{
    return is_interested_in_source ? is_interested_in_source (details) : false;
}

void FileDropBehaviour::source_enter (const Details& details)
{
    if (source_interesting (details))
        start_hover (hover_text_for_source ? hover_text_for_source (details) : juce::String(), false);
}

void FileDropBehaviour::source_exit (const Details& details)
{
    if (source_interesting (details))
        end_hover (false);
}

void FileDropBehaviour::source_drop (const Details& details)
{
    if (! source_interesting (details) || ! on_source_dropped)
        return;
    on_source_dropped (details);
    end_hover (false);
}

bool FileDropBehaviour::paint_drop_zone (juce::Graphics& g)
{
    if (! drop_hover)
        return false;

    const bool high_contrast = layout.is_high_contrast();
    const auto lookup = [high_contrast] (NamedColour& c)
    { return high_contrast ? get_named_colour_high_contrast (c.name) : c.get(); };

    auto* c = layout.get_component();
    g.fillAll (lookup (drop_zone_clr));
    g.setColour (lookup (text_clr));
    if (custom_painter)
    {
        custom_painter (g, layout);
        return true;
    }

    const int width = static_cast<int> ((1.0f - 0.4f * sides) * static_cast<float> (c->getWidth()));
    const juce::Rectangle<int> area ((c->getWidth() - width) / 2, 0, width, c->getHeight());
    font.setHeight (std::max (static_cast<float> (c->getHeight()) * text_h, 2.0f));
    g.setFont (font);
    g.drawFittedText (hover_text.isNotEmpty() ? hover_text : text, area, juce::Justification::centred,
                      static_cast<int> (n_lines), 0.0f);
    return true;
}

} // namespace vlmk
