#pragma once
// Colours by name: the process-wide colour registry, the references that
// components hold, and the watcher that reloads a colours file.
//
// No colour of the editor is a number in code or in the layout script; a
// component holds a NamedColour ("shade4", "acc_2") and asks it for the value
// when painting. The registry is filled from the embedded colours text
// ("Colours_cpp"); names prefixed "hcm_" are the high-contrast variants.
//
//     NamedColour frame_clr { "shade4" };
//     g.setColour (frame_clr.get());
//
// Message thread only: the registry is written while editors are built and
// read while they paint. Render-thread code reads a colour copied out on the
// message thread (see OGL_Layout), never the registry.
//
// Colours text, one definition per line: name = 0xAARRGGBB | AARRGGBB | name.
// "#" and "//" start comments anywhere; a copy takes the named colour as the
// registry holds it when the line is read (the default red when unknown); a
// later definition of a name wins; malformed lines are skipped.

#include <functional>

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

namespace vlmk {

// The colour of a name the registry does not hold: opaque red, so that a
// misspelt name shows at once.
inline constexpr juce::uint32 default_named_colour_argb = 0xFFFF0000;

// Whether the editor shows the high-contrast variants (false at load).
bool named_colours_high_contrast();
void set_named_colours_high_contrast (bool on);

// Transparent while the registry is empty, else the name's value or the
// default red.
juce::Colour get_named_colour (const juce::String& name);
// Transparent while the registry is empty; the default red for an unknown
// name; else "hcm_" + name when held, otherwise the name's own value.
juce::Colour get_named_colour_high_contrast (const juce::String& name);
// The value for the current mode: one of the two lookups above.
juce::Colour get_named_colour_for_mode (const juce::String& name);

// Lookups of a name the filled registry does not hold (each gave the
// default red), and the distinct names, since the last reset.
int unknown_named_colour_lookups();
juce::StringArray unknown_named_colour_names();
void reset_unknown_named_colour_lookups();

void set_named_colour (const juce::String& name, juce::Colour colour);
bool has_named_colour (const juce::String& name);
// The value, 0 when absent.
juce::uint32 find_named_colour (const juce::String& name);
void clear_named_colours();
int num_named_colours();
// Grows with every change of the registry.
juce::uint32 named_colours_generation();

// Applies every line of the text in order; names it does not mention stay.
void read_named_colours (juce::InputStream& in);
void read_named_colours_text (const juce::String& text);
// The embedded text, over what the registry holds.
void load_default_named_colours();
// An existing file (not a folder): clears the registry, then reads it.
void load_named_colours_from_file (const juce::String& path);

// The text before the first "#", then before the first "//": the comment
// rule of the colours text and of the layout script.
juce::String strip_line_comments (juce::String text);

// A name that may stand in the registry: A-Z, a-z, 0-9, "_", not empty.
bool is_colour_name (const juce::String& text);

//==============================================================================
class NamedColour
{
public:
    NamedColour() : NamedColour (juce::String()) {}
    explicit NamedColour (const juce::String& colour_name);

    // Looks the name up and caches the value.
    void resolve();
    // The cached value (resolved again when the name changed, or when it was
    // resolved while the registry was still empty); in high-contrast mode the
    // high-contrast lookup, every time.
    juce::Colour get();

    // The layout script writes this field through the text tables.
    juce::String name;

private:
    juce::String resolved_name;
    juce::Colour value;
    bool resolved_from_empty_registry = false;
};

//==============================================================================
// Reloads the registry from a colours file when its modification time
// changes (the owner starts the timer when it wants polling).
class ColourRegistryUpdater : public juce::Timer
{
public:
    explicit ColourRegistryUpdater (const juce::String& watched_path);
    ~ColourRegistryUpdater() override;

    // Remembers the file time; an existing file replaces the registry; then
    // the callback runs.
    void reload();
    void timerCallback() override;

    juce::int64 last_modification_time = 0;
    juce::String file_path;
    std::function<void()> on_reload;

private:
    juce::int64 read_modification_time() const;
};

} // namespace vlmk
