#pragma once
// LayoutReader: builds the definitions of the layout script into UI kits.
//
// The editor owns one reader; it takes the embedded script "Layout_cpp" when
// it is created (the script is parsed once per process, the first time). Any part of the editor then asks it to build the
// definition named like a kit into that kit:
//
//     UiKit kit ("FileExistsDialog");
//     kit.add ("FileExistsDialog", this, false);   // the definition's root
//     editor.layout_reader.read (kit);
//
// Lines create layouts (VL, HL, TL, SVL, SHL, LL, FPL, ArcLayout, VFDL,
// HFDL), widgets (the built-in kinds and the registered factories), or place
// components the kit already holds (NL lines and id lines); their key=value
// parameters go through the components' Layoutable tables. Errors are two
// log lines: "ERROR: while parsing dynamic layout <line N > message" and
// the line's text.
//
// Message thread only.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/linkable.h"
#include "core/logging.h"
#include "ui/framework/layout_script.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class PluginUi;

using ComponentFactory = std::function<juce::Component*()>;
using WidgetMaker = std::function<juce::Component* (PluginUi*)>;

// The built-in widget kinds, in the order they are tested. A kind whose
// widget class is not in the build yet has no maker: its lines make nothing.
const juce::StringArray& builtin_widget_kinds();
// Installs the maker of a built-in kind (the widget library does this once).
void set_builtin_widget_maker (const juce::String& kind, WidgetMaker maker);
const juce::StringArray& layout_kinds();

class LayoutReader : public virtual Receiver,
                     private juce::Timer,
                     public Logging
{
public:
    // Reads the embedded script.
    explicit LayoutReader (PluginUi* editor);
    // Reads the given script (tools and tests).
    LayoutReader (PluginUi* editor, const juce::String& script);
    ~LayoutReader() override;

    // The first factory of a name wins.
    void add_factory (const juce::String& name, ComponentFactory factory);
    // Builds the definition named like the kit into it.
    void read (UiKit& kit);
    void forget_kit (UiKit& kit);

    const juce::Array<UiKit*>& get_kits() const noexcept { return kits; }
    const juce::Array<LayoutLine>& get_lines() const noexcept { return lines; }
    // The names of the depth-0 NL lines, in script order.
    juce::StringArray get_definition_names() const;

private:
    struct ParsedScript;
    static const ParsedScript& embedded_script();
    void adopt (const ParsedScript& parsed);
    void timerCallback() override {}
    void build (UiKit& kit);
    void report (const juce::String& message);
    void cut_stack (const LayoutLine& line);
    void place (UiKit& kit, const juce::String& id);
    void read_aspect_ratio (UiKit& kit, const LayoutLine& line);
    // False, with a parse error, for an id that a line of this build made
    // a component for already.
    bool claim_id (const juce::String& id);
    void apply_params (Layoutable& target, const juce::StringArray& tokens, int from);

    bool handle_layout (UiKit& kit, const LayoutLine& line);
    bool handle_named_layout (UiKit& kit, const LayoutLine& line);
    bool handle_widget (UiKit& kit, const LayoutLine& line);
    bool handle_kit_component (UiKit& kit, const LayoutLine& line);

    juce::Component* make_layout (const juce::String& kind);
    juce::Component* make_widget (const juce::String& kind);

    PluginUi* editor;
    juce::Array<UiKit*> kits;
    juce::Array<ComponentFactory> factories;
    juce::StringArray factory_names;
    juce::Array<LayoutLine> lines;
    juce::StringArray parent_stack;
    juce::StringArray built_ids;
    int current_line_number = 0;
    juce::String current_line_text;
};

} // namespace vlmk
