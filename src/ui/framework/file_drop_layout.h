#pragma once
// File-drop layouts: H_Layout or V_Layout containers that accept files from
// the system, host text naming a file, and drags inside the editor. While an
// accepted drag hovers, the layout hides its children and shows a drop zone
// (a fill and a short text). What is accepted and what a drop does is up to
// the callbacks its controller assigns.
//
//     drop.is_interested_in_files = [] (const juce::StringArray& f) { return f.size() == 1; };
//     drop.on_files_dropped = [this] (const juce::StringArray& f) { load (f[0]); };
//
// Children hidden before the drag stay hidden when the hover ends. Host text
// from an unknown host is logged once per drag, escaped and capped.
// Message thread only.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layout_containers.h"

namespace vlmk {

// The host a text drag came from, as far as text drags are concerned.
struct DragHost
{
    bool is_steinberg = false;   // Cubase or Nuendo, bridged or not
    juce::String name;
};
DragHost current_drag_host();

// Steinberg hosts: the "filename" of <vst-xml><region>, else one empty name.
// Other hosts: no names.
juce::StringArray host_text_to_files (const juce::String& text, const DragHost& host);

// The shared state and behaviour of both file-drop layouts.
class FileDropBehaviour
{
public:
    using Files = juce::StringArray;
    using Details = juce::DragAndDropTarget::SourceDetails;

    std::function<bool (const Files&)> is_interested_in_files;
    std::function<void (const Files&)> on_files_dropped;
    std::function<juce::String (const Files&)> hover_text_for_files;
    std::function<bool (const Details&)> is_interested_in_source;
    std::function<void (const Details&)> on_source_dropped;
    std::function<juce::String (const Details&)> hover_text_for_source;
    std::function<void (juce::Graphics&, Layoutable&)> custom_painter;

    bool drop_hover = false;
    NamedColour drop_zone_clr { "green" };
    NamedColour text_clr { "shade9" };
    float text_h = 0.8f;
    juce::String text;
    juce::String hover_text;
    juce::Font font;
    float n_lines = 1.0f;
    float sides = 0.0f;

    // Host lookups go through this; tests set their own.
    std::function<DragHost()> drag_host = current_drag_host;

protected:
    explicit FileDropBehaviour (Layoutable& layout);

    bool files_interesting (const Files& files) const;
    void files_enter (const Files& files);
    void files_exit (const Files& files);
    void files_drop (const Files& files);
    Files text_to_files (const juce::String& dragged_text);

    bool source_interesting (const Details& details) const;
    void source_enter (const Details& details);
    void source_exit (const Details& details);
    void source_drop (const Details& details);

    // True when it painted the drop zone.
    bool paint_drop_zone (juce::Graphics& g);

private:
    void start_hover (const juce::String& new_hover_text, bool external);
    void end_hover (bool external);

    Layoutable& layout;
    // Children that were visible when the hover began.
    juce::Array<juce::Component::SafePointer<juce::Component>> hidden_by_hover;
    bool text_drag_logged = false;
};

template <typename LayoutType>
class FileDropLayout : public LayoutType,
                       public FileDropBehaviour,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropTarget,
                       public juce::TextDragAndDropTarget
{
public:
    explicit FileDropLayout (PluginUi* editor, const LayoutGeometry& geometry = {})
        : LayoutType (editor, geometry), FileDropBehaviour (static_cast<Layoutable&> (*this))
    {
    }

    void paint (juce::Graphics& g) override
    {
        if (! paint_drop_zone (g))
            LayoutType::paint (g);
    }

    bool isInterestedInFileDrag (const juce::StringArray& files) override { return files_interesting (files); }
    void fileDragEnter (const juce::StringArray& files, int, int) override { files_enter (files); }
    void fileDragExit (const juce::StringArray& files) override { files_exit (files); }
    void filesDropped (const juce::StringArray& files, int, int) override { files_drop (files); }

    bool isInterestedInTextDrag (const juce::String& t) override { return files_interesting (text_to_files (t)); }
    void textDragEnter (const juce::String& t, int, int) override { files_enter (text_to_files (t)); }
    void textDragExit (const juce::String& t) override { files_exit (text_to_files (t)); }
    void textDropped (const juce::String& t, int, int) override { files_drop (text_to_files (t)); }

    bool isInterestedInDragSource (const Details& d) override { return source_interesting (d); }
    void itemDragEnter (const Details& d) override { source_enter (d); }
    void itemDragExit (const Details& d) override { source_exit (d); }
    void itemDropped (const Details& d) override { source_drop (d); }
};

} // namespace vlmk
