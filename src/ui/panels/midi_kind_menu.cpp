#include "ui/panels/midi_kind_menu.h"

#include "modulation/midi_cc_names.h"
#include "modulation/mod_src_midi.h"

namespace vlmk {

juce::PopupMenu make_midi_kind_menu (std::function<void (int, int)> on_pick)
{
    juce::PopupMenu menu;
    auto add = [&] (juce::PopupMenu& m, const juce::String& text, int kind, int cc)
    {
        m.addItem (text, true, false, [on_pick, kind, cc] { if (on_pick) on_pick (kind, cc); });
    };

    namespace K = MidiSrcKind;
    add (menu, "VELOCITY", K::VELOCITY, -1);
    add (menu, "PRESSURE", K::PRESSURE, -1);
    add (menu, "MODWHEEL", K::CC, 1);
    add (menu, "SLIDE", K::SLIDE, -1);
    add (menu, "PRESSLIDE", K::PRESSLIDE, -1);
    menu.addSeparator();

    juce::PopupMenu cc_menu;
    const auto names = get_cc_menu_names();
    for (int n = 1; n <= 127; ++n)
        add (cc_menu, names[n - 1], K::CC, n);
    menu.addSubMenu ("CC", cc_menu);

    menu.addSeparator();
    add (menu, "GLIDE", K::GLIDE, -1);
    add (menu, "PITCHBEND", K::PITCHBEND, -1);
    add (menu, "LIFT", K::LIFT, -1);
    return menu;
}

} // namespace vlmk
