#pragma once
// File-drop layouts: H_Layout or V_Layout containers that accept files from
// the system, host text naming a file, and drags inside the editor. While an
// accepted drag hovers, the layout hides its children and shows a drop zone
// (a fill and a short text, broken into lines between words only). What is
// accepted and what a drop does is up to the callbacks its controller
// assigns.
//
//     drop.is_interested_in_files = [] (const juce::StringArray& f) { return f.size() == 1; };
//     drop.on_files_dropped = [this] (const juce::StringArray& f) { load (f[0]); };
//
// FileDropLayout has one action; File2DropLayout splits the zone into a left
// and a right half and tells its action which half took the drop.
//
// A hover ends when the drag leaves or after any drop, whatever the callbacks
// answer by then. Children hidden before the drag stay hidden when the hover
// ends. Host text is read only up to a size cap and names a file only as an
// absolute path; what is logged of it is logged once per drag, escaped and
// capped. Message thread only.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layout_containers.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

// The host a text drag came from, as far as text drags are concerned.
struct DragHost
{
    bool is_steinberg = false;   // Cubase or Nuendo, bridged or not
    juce::String name;
};
DragHost current_drag_host();

// Host drag texts longer than this (in UTF-8 bytes) are not read.
constexpr int max_host_drag_text_bytes = 64 * 1024;

// The inner text of <vst-xml><region><filename>, or empty. With a log, the
// parsed XML and the file name found go to it.
juce::String parse_host_drag_xml (const juce::String& text,
                                  const std::function<void (const juce::String&)>& log = {});

// Steinberg hosts: the "filename" of <vst-xml><region> when it is a
// non-empty absolute path. Anything else: no names.
juce::StringArray host_text_to_files (const juce::String& text, const DragHost& host);

// Hides a zone's visible children for a hover and shows them again after it,
// and keeps the editor's flag of a file or text hover.
class DropHover
{
public:
    explicit DropHover (Layoutable& zone);
    // Destroyed mid-hover: the editor's flag is cleared.
    ~DropHover();

    void begin (bool external);
    void end();
    bool active() const noexcept { return hovering; }

private:
    Layoutable& zone;
    juce::Array<juce::Component::SafePointer<juce::Component>> hidden;
    juce::Component::SafePointer<juce::Component> editor;
    bool hovering = false;
    bool external_hover = false;
};

// Writes a host text's log lines once per drag: forget() at the drag's end.
class DragTextLog
{
public:
    void write (const juce::String& line);
    void forget() { written.clear(); }

private:
    juce::StringArray written;
};

// A zone told when an internal drag enters or leaves another zone.
struct FileDropPartner
{
    virtual void partner_drag_enter (const juce::DragAndDropTarget::SourceDetails& details) = 0;
    virtual void partner_drag_exit (const juce::DragAndDropTarget::SourceDetails& details) = 0;
    virtual ~FileDropPartner() = default;
};

// The state and behaviour of FileDropLayout, whichever layout it is.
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
    void end_hover();

    Layoutable& layout;
    DropHover hover;
    DragTextLog text_log;
};

template <typename LayoutType>
class FileDropLayout : public LayoutType,
                       public FileDropBehaviour,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropTarget,
                       public juce::TextDragAndDropTarget,
                       public FileDropPartner
{
public:
    // Told when an internal drag enters or leaves this zone; not owned.
    FileDropPartner* partner = nullptr;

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
    void itemDragEnter (const Details& d) override
    {
        source_enter (d);
        if (partner != nullptr)
            partner->partner_drag_enter (d);
    }
    void itemDragExit (const Details& d) override
    {
        source_exit (d);
        if (partner != nullptr)
            partner->partner_drag_exit (d);
    }
    void itemDropped (const Details& d) override
    {
        juce::Component::SafePointer<juce::Component> alive (this);
        source_drop (d);
        if (alive != nullptr)
            itemDragExit (d);
    }

    void partner_drag_enter (const Details& d) override { source_enter (d); }
    void partner_drag_exit (const Details& d) override { source_exit (d); }
};

// A horizontal drop zone of two halves; the action hears whether the drop
// was on the right half. The picture follows the mouse while hovering (it is
// repainted every 200 ms).
class File2DropLayout : public H_Layout,
                        public juce::FileDragAndDropTarget,
                        public juce::TextDragAndDropTarget,
                        public ShownTimer
{
public:
    using Files = juce::StringArray;

    explicit File2DropLayout (PluginUi* editor, const LayoutGeometry& geometry = {});
    ~File2DropLayout() override;

    std::function<bool (const Files&)> is_interested_in_files;
    std::function<void (const Files&, bool right_half)> on_files_dropped;
    std::function<juce::String (const Files&)> hover_text_for_files;

    bool drop_hover = false;
    NamedColour drop_zone_clr { "green" };
    NamedColour text_clr_1 { "shade9" };
    NamedColour text_clr_2 { "shade9" };
    NamedColour text_clr { "shade6" };
    float text_h = 0.8f;
    juce::String text_1;
    juce::String text_2;
    juce::String hover_text;
    juce::Font font;
    float n_lines = 1.0f;
    float sides = 0.0f;

    // Host and mouse lookups go through these; tests set their own. The mouse
    // position is relative to the zone.
    std::function<DragHost()> drag_host = current_drag_host;
    std::function<juce::Point<int>()> mouse_position;

    // x from 0 to below width / 2; the right half starts after width / 2.
    bool mouse_over_left_half() const;
    bool mouse_over_right_half() const;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    bool isInterestedInFileDrag (const Files& files) override;
    void fileDragEnter (const Files& files, int x, int y) override;
    void fileDragExit (const Files& files) override;
    void filesDropped (const Files& files, int x, int y) override;

    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

private:
    Files text_to_files (const juce::String& dragged_text);
    void end_drop_hover();

    DropHover hover;
    DragTextLog text_log;
};

} // namespace vlmk
