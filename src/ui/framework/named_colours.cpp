/*
 * Keeps a process-wide map from colour name to ARGB value and answers lookups from it. Text from
 * the embedded resource or from a file goes line by line through apply_line, which stores through
 * set_named_colour, so both sources obey the same rules and each stored colour raises the
 * generation. Lookups take an empty registry to mean that nothing is loaded yet and give
 * transparent, whereas a name missing from a filled one is recorded as unknown. NamedColour caches
 * a looked-up value, and ColourRegistryUpdater reads the file again when its modification time
 * differs.
 */
#include "ui/framework/named_colours.h"

#include "ui/framework/binary_resources.h"

namespace vlmk {

namespace {

struct Registry
{
    juce::HashMap<juce::String, juce::uint32> colours { 101 };
    juce::uint32 generation = 0;
    bool high_contrast = false;
    int unknown_lookups = 0;
    juce::StringArray unknown_names;
};

Registry& registry()
{
    // Built on first use, so a static object in another source file can ask for a colour during
    // start-up.
    static Registry r;
    return r;
}

void changed() { ++registry().generation; }

juce::Colour unknown (const juce::String& name)
{
    auto& r = registry();
    ++r.unknown_lookups;
    r.unknown_names.addIfNotAlreadyThere (name);
    return juce::Colour (default_named_colour_argb);
}

bool is_hex_digits (const juce::String& text)
{
    // Exactly eight digits, so the alpha byte must be written out: "FFFF0000" passes, "FF0000"
    // does not.
    return text.length() == 8 && text.containsOnly ("0123456789abcdefABCDEF");
}

void apply_line (juce::String line)
{
    // Comments go first, so an "=" inside a comment cannot make a definition.
    line = strip_line_comments (line);
    const int equals = line.indexOfChar ('=');
    if (equals < 0)
        return;

    const auto name = line.substring (0, equals).trim();
    const auto value = line.substring (equals + 1).trim();
    if (! is_colour_name (name))
        return;

    // The hex forms are tried before the name, because "DEADBEEF" would pass as a name too and is
    // meant here as a number. A copy checks has_named_colour itself, so an unknown source gives
    // the default red without being counted as an unknown lookup.
    if (value.startsWith ("0x") && is_hex_digits (value.substring (2)))
        set_named_colour (name, juce::Colour (static_cast<juce::uint32> (value.substring (2).getHexValue64())));
    else if (is_hex_digits (value))
        set_named_colour (name, juce::Colour (static_cast<juce::uint32> (value.getHexValue64())));
    else if (is_colour_name (value))
        set_named_colour (name, juce::Colour (has_named_colour (value) ? find_named_colour (value)
                                                                       : default_named_colour_argb));
}

} // namespace

int unknown_named_colour_lookups() { return registry().unknown_lookups; }

juce::StringArray unknown_named_colour_names() { return registry().unknown_names; }

void reset_unknown_named_colour_lookups()
{
    registry().unknown_lookups = 0;
    registry().unknown_names.clear();
}

bool named_colours_high_contrast() { return registry().high_contrast; }

void set_named_colours_high_contrast (bool on) { registry().high_contrast = on; }

juce::Colour get_named_colour (const juce::String& name)
{
    auto& colours = registry().colours;
    if (colours.size() == 0)
        return juce::Colour (0x00000000u);
    if (colours.contains (name))
        return juce::Colour (colours[name]);
    return unknown (name);
}

juce::Colour get_named_colour_high_contrast (const juce::String& name)
{
    auto& colours = registry().colours;
    if (colours.size() == 0)
        return juce::Colour (0x00000000u);
    // The plain name must be held even when its variant is: with "hcm_shade4" alone in the
    // registry, "shade4" is still unknown.
    if (! colours.contains (name))
        return unknown (name);
    const auto variant = "hcm_" + name;
    return juce::Colour (colours.contains (variant) ? colours[variant] : colours[name]);
}

juce::Colour get_named_colour_for_mode (const juce::String& name)
{
    return named_colours_high_contrast() ? get_named_colour_high_contrast (name) : get_named_colour (name);
}

void set_named_colour (const juce::String& name, juce::Colour colour)
{
    registry().colours.set (name, colour.getARGB());
    changed();
}

bool has_named_colour (const juce::String& name) { return registry().colours.contains (name); }

juce::uint32 find_named_colour (const juce::String& name)
{
    auto& colours = registry().colours;
    // An absent name and a stored fully transparent black both give 0; has_named_colour tells them
    // apart.
    return colours.contains (name) ? colours[name] : 0u;
}

void clear_named_colours()
{
    registry().colours.clear();
    changed();
}

int num_named_colours() { return registry().colours.size(); }

juce::uint32 named_colours_generation() { return registry().generation; }

juce::String strip_line_comments (juce::String text)
{
    // Cutting at "#" and then at "//" leaves the text before whichever comes first: "a // b # c"
    // becomes "a // b " and then "a ".
    const int hash = text.indexOfChar ('#');
    if (hash >= 0)
        text = text.substring (0, hash);
    const int slashes = text.indexOf ("//");
    if (slashes >= 0)
        text = text.substring (0, slashes);
    return text;
}

bool is_colour_name (const juce::String& text)
{
    return text.isNotEmpty()
        && text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
}

void read_named_colours (juce::InputStream& in)
{
    while (! in.isExhausted())
        apply_line (in.readNextLine());
}

void read_named_colours_text (const juce::String& text)
{
    // The stream reads the string's own bytes without copying them (false), so the text has to
    // outlive it.
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    read_named_colours (in);
}

void load_default_named_colours()
{
    const auto resource = find_embedded_resource ("Colours_cpp");
    if (resource.data == nullptr)
    {
        log_static_error ("Can't access the embedded named colours");
        return;
    }
    juce::MemoryInputStream in (resource.data, static_cast<size_t> (resource.size), false);
    read_named_colours (in);
}

void load_named_colours_from_file (const juce::String& path)
{
    if (path.isEmpty())
        return;
    const juce::File file (path);
    if (! file.existsAsFile())
        return;
    // Cleared after the checks, so an empty path or a missing file leaves the current colours in
    // place.
    clear_named_colours();
    if (auto in = file.createInputStream())
        read_named_colours (*in);
}

//==============================================================================
NamedColour::NamedColour (const juce::String& colour_name) : name (colour_name)
{
    resolve();
}

void NamedColour::resolve()
{
    // The value found here stays cached when the registry changes later, until resolve runs again;
    // the flag marks a value that came from an empty registry.
    resolved_from_empty_registry = num_named_colours() == 0;
    value = get_named_colour (name);
    resolved_name = name;
}

juce::Colour NamedColour::get()
{
    // A reference made before the first colours text was read would stay
    // transparent for ever; it resolves again once the registry is filled.
    if (name != resolved_name || (resolved_from_empty_registry && num_named_colours() > 0))
        resolve();
    if (named_colours_high_contrast())
        return get_named_colour_high_contrast (name);
    return value;
}

//==============================================================================
ColourRegistryUpdater::ColourRegistryUpdater (const juce::String& watched_path) : file_path (watched_path) {}

ColourRegistryUpdater::~ColourRegistryUpdater()
{
    on_reload = nullptr;
    stopTimer();
}

// Gives 0 for an empty path or a missing file, so a file that appears or vanishes also counts as a
// change.
juce::int64 ColourRegistryUpdater::read_modification_time() const
{
    if (file_path.isEmpty())
        return 0;
    const juce::File file (file_path);
    if (! file.exists())
        return 0;
    return file.getLastModificationTime().toMilliseconds();
}

void ColourRegistryUpdater::reload()
{
    // The time is read before the contents, so a write that lands during loading shows a newer
    // time at the next tick and is loaded then.
    last_modification_time = read_modification_time();
    load_named_colours_from_file (file_path);
    if (on_reload)
        on_reload();
}

void ColourRegistryUpdater::timerCallback()
{
    if (read_modification_time() != last_modification_time)
        reload();
}

} // namespace vlmk
