/*
 * Describes the menu once, as a series of calls on a sink, and plays it into either a
 * juce::PopupMenu or a MenuBuilder. An entry added to list_midi_kinds therefore appears in both
 * menus.
 */
#include "ui/panels/midi_kind_menu.h"

#include "modulation/midi_cc_names.h"
#include "modulation/mod_src_midi.h"
#include "ui/framework/menu_builder.h"

namespace vlmk {

namespace {

// The menu's entries, handed to a sink with item (text, kind, cc),
// separator(), begin_sub (text) and end_sub().
template <typename Sink>
void list_midi_kinds (Sink& sink)
{
    namespace K = MidiSrcKind;
    sink.item ("VELOCITY", K::VELOCITY, -1);
    sink.item ("PRESSURE", K::PRESSURE, -1);
    // The same pick as the first entry of the CC sub-menu: kind CC with controller 1.
    sink.item ("MODWHEEL", K::CC, 1);
    sink.item ("SLIDE", K::SLIDE, -1);
    sink.item ("PRESSLIDE", K::PRESSLIDE, -1);
    sink.separator();

    sink.begin_sub ("CC");
    const auto names = get_cc_menu_names();
    // Controller 0 is not offered, so names start at controller 1: names[0] belongs to CC 1 and
    // names[126] to CC 127.
    for (int n = 1; n <= 127; ++n)
        sink.item (names[n - 1], K::CC, n);
    sink.end_sub();

    sink.separator();
    sink.item ("GLIDE", K::GLIDE, -1);
    sink.item ("PITCHBEND", K::PITCHBEND, -1);
    sink.item ("LIFT", K::LIFT, -1);
}

using PickFn = std::function<void (int, int)>;

std::function<void()> pick_action (const PickFn& on_pick, int kind, int cc)
{
    // Copies the callback into each item, since items are picked after the building function has
    // returned; an empty callback makes the pick do nothing.
    return [on_pick, kind, cc] { if (on_pick) on_pick (kind, cc); };
}

struct PopupSink
{
    void item (const juce::String& text, int kind, int cc) { current().addItem (text, true, false, pick_action (on_pick, kind, cc)); }
    void separator() { current().addSeparator(); }
    void begin_sub (const juce::String& text) { sub_name = text; in_sub = true; }
    void end_sub()
    {
        in_sub = false;
        // Attached only once filled, because addSubMenu takes the menu by value and later
        // additions to sub would not show.
        menu.addSubMenu (sub_name, sub);
    }
    juce::PopupMenu& current() { return in_sub ? sub : menu; }

    PickFn on_pick;
    juce::PopupMenu menu, sub;
    juce::String sub_name;
    bool in_sub = false;
};

// Writes straight into the caller's builder, held by reference for the length of the call.
struct BuilderSink
{
    void item (const juce::String& text, int kind, int cc) { menu.add_item (text, true, false, pick_action (on_pick, kind, cc)); }
    void separator() { menu.add_separator(); }
    void begin_sub (const juce::String& text) { menu.begin_sub_menu (text, true); }
    void end_sub() { menu.end_sub_menu(); }

    MenuBuilder& menu;
    PickFn on_pick;
};

} // namespace

juce::PopupMenu make_midi_kind_menu (std::function<void (int, int)> on_pick)
{
    PopupSink sink;
    sink.on_pick = std::move (on_pick);
    list_midi_kinds (sink);
    return sink.menu;
}

void add_midi_kind_items (MenuBuilder& menu, std::function<void (int, int)> on_pick)
{
    BuilderSink sink { menu, std::move (on_pick) };
    list_midi_kinds (sink);
}

} // namespace vlmk
