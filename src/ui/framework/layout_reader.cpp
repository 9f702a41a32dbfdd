/*
 * Builds one definition of the parsed script into a kit by walking its lines from top to bottom.
 * The line's second token goes to the layout, named layout, widget and kit component handlers in
 * turn until one accepts it. They share parent_stack, the ids of the layouts still open above the
 * current line: cut_stack trims it to the line's depth before place looks up the parent. The
 * current line's number and text must be set before a handler runs, because error reports and
 * generated ids are made from them.
 */
#include "ui/framework/layout_reader.h"

#include <cmath>
#include <limits>
#include <vector>

#include "ui/framework/binary_resources.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/plugin_ui.h"
#include "ui/framework/selection_group.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {

namespace {

juce::HashMap<juce::String, WidgetMaker>& widget_makers()
{
    // A local static is created on first use, so a maker can be installed during static
    // initialisation in any order.
    static juce::HashMap<juce::String, WidgetMaker> makers;
    return makers;
}

bool is_identifier (const juce::String& text)
{
    return text.isNotEmpty()
        && text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
}

// The first token is one underscore per level plus one, so depth 0 gives 1 and depth 2 gives 3.
int depth_entries (const LayoutLine& line) { return line.tokens[0].length(); }

// A number token as the script reads it (leading number, "0.5f" is 0.5,
// text without one is 0); false when it is not finite as a float.
bool parse_finite_number (const juce::String& text, float& result)
{
    const auto lower = text.toLowerCase();
    // This is a substring test, so a word such as "info" is refused too. On failure result keeps
    // its old value.
    if (lower.contains ("nan") || lower.contains ("inf"))
        return false;
    const double value = text.getDoubleValue();
    // A finite double can still be too large for a float: 1e39 passes isfinite but lies above the
    // float limit of about 3.4e38, and casting it would be undefined.
    if (! std::isfinite (value) || std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
        return false;
    result = static_cast<float> (value);
    return true;
}

} // namespace

const juce::StringArray& builtin_widget_kinds()
{
    static const juce::StringArray kinds { "Label", "Slider", "NonSelectableSlider", "TextButton", "ATVSlider",
                                           "ModSrcValue", "TextActionBtn", "Choice", "TextEditor", "TextEdit", "LED" };
    return kinds;
}

const juce::StringArray& layout_kinds()
{
    static const juce::StringArray kinds { "VL", "HL", "TL", "SVL", "SHL", "LL", "FPL", "ArcLayout", "VFDL", "HFDL" };
    return kinds;
}

void set_builtin_widget_maker (const juce::String& kind, WidgetMaker maker)
{
    // The assertion acts in debug builds only. In other builds an unknown kind is stored but has
    // no effect, because make_widget consults this table for built-in kinds alone.
    jassert (builtin_widget_kinds().contains (kind));
    widget_makers().set (kind, std::move (maker));
}

//==============================================================================
struct LayoutReader::ParsedScript
{
    struct Error
    {
        int number;
        juce::String text, message;
    };

    explicit ParsedScript (const juce::String& script)
    {
        // Parsing runs in the constructor body because the callback appends to errors, which is
        // declared after lines and would not exist yet in an initialiser of lines.
        lines = parse_layout_script (script, [this] (int number, const juce::String& text, const juce::String& message)
                                     { errors.push_back ({ number, text, message }); });
    }

    juce::Array<LayoutLine> lines;
    std::vector<Error> errors;
};

// The embedded script is fixed at build time: parsed once per process, by
// the first reader of any thread (the initialisation of a local static is
// thread-safe), and only read afterwards; each reader copies the lines
// (their strings share their text).
const LayoutReader::ParsedScript& LayoutReader::embedded_script()
{
    static const ParsedScript parsed (embedded_text ("Layout_cpp"));
    return parsed;
}

LayoutReader::LayoutReader (PluginUi* editor_) : Logging (editor_ != nullptr ? editor_->instance_number : 0), editor (editor_)
{
    adopt (embedded_script());
}

LayoutReader::LayoutReader (PluginUi* editor_, const juce::String& script)
    : Logging (editor_ != nullptr ? editor_->instance_number : 0), editor (editor_)
{
    adopt (ParsedScript (script));
}

void LayoutReader::adopt (const ParsedScript& parsed)
{
    lines = parsed.lines;
    // Parse errors are replayed here because the shared parse has no reader to log through. report
    // takes its position from the current line fields, so they are set for each error and cleared
    // afterwards.
    for (const auto& error : parsed.errors)
    {
        current_line_number = error.number;
        current_line_text = error.text;
        report (error.message);
    }
    current_line_number = 0;
    current_line_text = {};
    log ("Read dynamic layout from binary description.");
}

// The connections made in read capture this, so they have to go before the reader does.
LayoutReader::~LayoutReader() { disconnect_all(); }

void LayoutReader::add_factory (const juce::String& name, ComponentFactory factory)
{
    // Both arrays grow together: make_widget uses the index of the name to find the factory.
    factory_names.add (name);
    factories.add (std::move (factory));
}

void LayoutReader::read (UiKit& kit)
{
    kits.add (&kit);
    kit._on_dtor.connect (this, [this, k = &kit] { forget_kit (*k); });
    build (kit);
}

// Removes every entry because read adds one each time, so a kit that was read twice is listed
// twice.
void LayoutReader::forget_kit (UiKit& kit) { kits.removeAllInstancesOf (&kit); }

juce::StringArray LayoutReader::get_definition_names() const
{
    juce::StringArray names;
    // Several depth-0 NL lines can carry the same name; adjacent ones are built as one definition,
    // so the name is listed once.
    for (const auto& line : lines)
        if (line.tokens.size() > 3 && line.tokens[0] == "_" && line.tokens[1] == "NL")
            names.addIfNotAlreadyThere (line.tokens[3]);
    return names;
}

void LayoutReader::report (const juce::String& message)
{
    log ("ERROR: while parsing dynamic layout <line " + juce::String (current_line_number) + " > " + message);
    log ("   '" + current_line_text + "'");
}

void LayoutReader::build (UiKit& kit)
{
    // A true result cancels the build: the kit keeps its present components and _on_after_build is
    // not emitted.
    if (kit._on_before_build.emit())
        return;
    // Runs before the definition is looked up, so a kit without one is cleared as well.
    kit.clear_layout_components();

    const auto& name = kit.get_name();
    // The outline flags are shared by the whole process, so only a build of the editor's own kit
    // resets them; flag lines of other definitions can still switch them on.
    if (editor != nullptr && name == editor->id)
        DebugOutlines::outer = DebugOutlines::inner = false;

    const auto is_definition_of = [] (const LayoutLine& line, const juce::String& n)
    { return line.tokens.size() > 3 && line.tokens[0] == "_" && line.tokens[1] == "NL" && line.tokens[3] == n; };

    int start = -1;
    for (int i = 0; i < lines.size() && start < 0; ++i)
        if (is_definition_of (lines.getReference (i), name))
            start = i;

    if (start < 0)
    {
        report ("Did not found definition of '" + name + "'");
        kit._on_after_build.emit();
        return;
    }

    parent_stack.clear();
    built_ids.clear();
    for (int i = start; i < lines.size(); ++i)
    {
        const auto& line = lines.getReference (i);
        // A definition ends at the next depth-0 NL line with another name. Other depth-0 lines
        // stay part of it.
        if (i > start && line.tokens.size() > 1 && line.tokens[0] == "_" && line.tokens[1] == "NL"
            && ! is_definition_of (line, name))
            break;

        current_line_number = line.line_number;
        current_line_text = line.text;
        if (line.tokens.size() < 2)
            continue;

        // The upper-case copy lets the flag and ASPECT_RATIO lines match in any case, though only
        // at depth 0. Layout and widget kinds are compared as written.
        const auto header = line.tokens[1].toUpperCase();
        if (line.tokens[0] == "_" && header == "FLAG_OUTER_RECT")
            DebugOutlines::outer = true;
        else if (line.tokens[0] == "_" && header == "FLAG_INNER_RECT")
            DebugOutlines::inner = true;
        else if (line.tokens[0] == "_" && header == "ASPECT_RATIO")
            read_aspect_ratio (kit, line);
        else if (! handle_layout (kit, line) && ! handle_named_layout (kit, line) && ! handle_widget (kit, line))
            handle_kit_component (kit, line);
    }
    kit._on_after_build.emit();
}

// Leaves at most as many entries as the line's depth, so that the last one is its parent. With
// root and a row open, a line at depth 1 has two underscores: row is removed and the line goes
// into root. A line indented deeper than the stack goes into the innermost open layout.
void LayoutReader::cut_stack (const LayoutLine& line)
{
    while (parent_stack.size() >= depth_entries (line) && ! parent_stack.isEmpty())
        parent_stack.remove (parent_stack.size() - 1);
}

void LayoutReader::place (UiKit& kit, const juce::String& id)
{
    // Normal for a depth-0 line: the root of a definition is not placed in anything here.
    if (parent_stack.isEmpty())
        return;
    auto* parent = kit.get_layoutable (parent_stack[parent_stack.size() - 1]);
    auto* child = kit.find (id);
    if (parent != nullptr && child != nullptr && ! parent->add_child (child, true))
        report ("can't place '" + id + "' inside itself");
}

void LayoutReader::read_aspect_ratio (UiKit& kit, const LayoutLine& line)
{
    float ratio = 0.0f;
    // Expects three tokens, as in "ASPECT_RATIO 1.5"; writing an equals sign makes four and is
    // reported. Text without a number reads as 0 and fails the lower bound.
    if (line.tokens.size() != 3 || ! parse_finite_number (line.tokens[2], ratio) || ratio < 0.1f || ratio > 10.0f)
        report ("ASPECT_RATIO needs a number from 0.1 to 10");
    else
        kit.aspect_ratio = ratio;
}

// Called for lines that create a component. NL and id lines skip it, since they refer to
// components the kit already holds.
bool LayoutReader::claim_id (const juce::String& id)
{
    if (built_ids.contains (id))
    {
        report ("id '" + id + "' is taken");
        return false;
    }
    built_ids.add (id);
    return true;
}

// Keep the kinds in step with layout_kinds: one listed only there would pass a null pointer to
// add_from_layout, and one added only here is never reached.
juce::Component* LayoutReader::make_layout (const juce::String& kind)
{
    if (kind == "VL") return new V_Layout (editor);
    if (kind == "HL") return new H_Layout (editor);
    if (kind == "SVL") return new SelectableLayout<V_Layout> (editor);
    if (kind == "SHL") return new SelectableLayout<H_Layout> (editor);
    if (kind == "VFDL") return new FileDropLayout<V_Layout> (editor);
    if (kind == "HFDL") return new FileDropLayout<H_Layout> (editor);
    if (kind == "LL") return new Layered_Layout (editor);
    if (kind == "FPL") return new FixedPosLayout (editor);
    if (kind == "ArcLayout") return new ArcLayout (editor);
    if (kind == "TL") return new TabbedLayout (editor);
    return nullptr;
}

juce::Component* LayoutReader::make_widget (const juce::String& kind)
{
    // Built-in names are settled first, so a factory registered under one of them is not used. A
    // null result passes the line on to handle_kit_component.
    if (builtin_widget_kinds().contains (kind))
    {
        auto& makers = widget_makers();
        return makers.contains (kind) ? makers[kind] (editor) : nullptr;
    }
    const int index = factory_names.indexOf (kind);
    return index >= 0 ? factories.getReference (index)() : nullptr;
}

bool LayoutReader::handle_layout (UiKit& kit, const LayoutLine& line)
{
    const auto& kind = line.tokens[1];
    if (! layout_kinds().contains (kind))
        return false;

    const bool named = line.tokens.size() > 3 && line.tokens[2] == "=";
    const auto id = named ? line.tokens[3] : kind + "_" + juce::String (current_line_number) + "_";
    cut_stack (line);
    // Returns true although nothing was made, so that the later handlers do not try the line as a
    // widget or id.
    if (! claim_id (id))
        return true;

    kit.add_from_layout (id, make_layout (kind), false);
    auto* target = kit.get_layoutable (id);
    if (target == nullptr)
        return true;
    place (kit, id);
    parent_stack.add (id);
    apply_params (*target, line.tokens, named ? 4 : 2);
    return true;
}

bool LayoutReader::handle_named_layout (UiKit& kit, const LayoutLine& line)
{
    if (line.tokens[1] != "NL")
        return false;
    const auto id = line.tokens[3];
    cut_stack (line);
    // The layout is looked up, not created. If the kit lacks it, nothing is pushed and the lines
    // below go to the layout that is still open.
    auto* target = kit.get_layoutable (id);
    if (target == nullptr)
        return true;
    place (kit, id);
    parent_stack.add (id);
    apply_params (*target, line.tokens, 4);
    return true;
}

bool LayoutReader::handle_widget (UiKit& kit, const LayoutLine& line)
{
    const auto& kind = line.tokens[1];
    auto* widget = make_widget (kind);
    if (widget == nullptr)
        return false;

    const bool named = line.tokens.size() > 3 && line.tokens[2] == "=";
    const auto id = named ? line.tokens[3] : kind + "_" + juce::String (current_line_number) + "_";
    cut_stack (line);
    // The widget was made before its id was checked and the kit has not received it yet, so it
    // must be deleted here.
    if (! claim_id (id))
    {
        delete widget;
        return true;
    }
    kit.add_from_layout (id, widget, named);
    auto* target = kit.get_layoutable (id);
    if (target == nullptr)
        return true;
    apply_params (*target, line.tokens, named ? 4 : 2);
    place (kit, id);
    return true;
}

bool LayoutReader::handle_kit_component (UiKit& kit, const LayoutLine& line)
{
    const auto& id = line.tokens[1];
    if (! is_identifier (id))
        return false;
    cut_stack (line);
    auto* target = kit.get_layoutable (id);
    // An id the kit does not know is skipped without a report.
    if (target == nullptr)
        return true;
    apply_params (*target, line.tokens, 2);
    place (kit, id);
    return true;
}

void LayoutReader::apply_params (Layoutable& target, const juce::StringArray& tokens, int from)
{
    // Comes before the loop so that it cannot undo values set by this line.
    target.reset_geometry();
    // Parameters are triples of key, "=" and value. For "VL = Root W = 2" the caller passes 4, the
    // index of W; for "VL W = 2" it passes 2.
    for (int i = from; i < tokens.size(); i += 3)
    {
        const auto& key = tokens[i];
        // A key without a value gets empty text, which a float parameter reads as 0.
        const auto value = i + 2 < tokens.size() ? tokens[i + 2] : juce::String();
        // The opening quote decides which table is searched, so a quoted number for a float
        // parameter is reported as an invalid parameter.
        if (value.startsWithChar ('"'))
        {
            if (auto* text = target.find_string_param (key))
            {
                *text = value.removeCharacters ("\"");
                target.params_updated();
            }
            else
                report ("invalid parameter: '" + key + "'");
        }
        else if (auto* number = target.find_float_param (key))
        {
            float parsed = 0.0f;
            if (parse_finite_number (value, parsed))
                *number = parsed;
            else
                report ("invalid number for '" + key + "'");
        }
        else
            report ("invalid parameter: '" + key + "'");
    }
    target.update_accessibility();
    target.params_updated();
}

} // namespace vlmk
