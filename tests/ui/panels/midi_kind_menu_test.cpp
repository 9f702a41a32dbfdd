/*
 * Builds the MIDI kind menu with a callback that records each pick, then walks the items in order
 * against a table of texts and expected picks. Items are triggered by calling their action
 * directly, so no menu is shown. The CC entry is followed into its submenu, where each controller
 * is picked in turn.
 */
#include <gtest/gtest.h>

#include "modulation/midi_cc_names.h"
#include "modulation/mod_src_midi.h"
#include "ui/panels/midi_kind_menu.h"

#include <utility>
#include <vector>

namespace vlmk {
namespace {

TEST (MidiKindMenuTest, ItemsInOrderEachPickingItsKindAndController)
{
    std::vector<std::pair<int, int>> picks;
    auto menu = make_midi_kind_menu ([&] (int kind, int cc) { picks.emplace_back (kind, cc); });

    struct Item { const char* text; int kind; int cc; };
    // Kind -2 marks a separator and -3 the CC submenu; neither is ever picked. MODWHEEL gives the
    // pair 6 and 1, the same as the first item of the submenu.
    const Item expected[] = {
        { "VELOCITY", 1, -1 }, { "PRESSURE", 0, -1 }, { "MODWHEEL", 6, 1 }, { "SLIDE", 2, -1 },
        { "PRESSLIDE", 7, -1 }, { "", -2, -2 }, { "CC", -3, -3 }, { "", -2, -2 },
        { "GLIDE", 3, -1 }, { "PITCHBEND", 4, -1 }, { "LIFT", 5, -1 },
    };

    juce::PopupMenu::MenuItemIterator it (menu);
    size_t i = 0;
    while (it.next())
    {
        // Stops before an extra menu item could read past the table.
        ASSERT_LT (i, std::size (expected));
        auto& item = it.getItem();
        const auto& e = expected[i++];
        if (e.kind == -2)
        {
            EXPECT_TRUE (item.isSeparator);
            continue;
        }
        EXPECT_EQ (item.text, juce::String (e.text));
        if (e.kind == -3)
        {
            ASSERT_NE (item.subMenu, nullptr);
            const auto names = get_cc_menu_names();
            juce::PopupMenu::MenuItemIterator sub (*item.subMenu);
            int n = 0;
            while (sub.next())
            {
                ++n;
                auto& cc_item = sub.getItem();
                // Names count from 0 and controllers from 1: the first item has names[0] and picks
                // controller 1, the last names[126] and 127.
                EXPECT_EQ (cc_item.text, names[n - 1]);
                EXPECT_TRUE (cc_item.isEnabled);
                EXPECT_FALSE (cc_item.isTicked);
                picks.clear();
                cc_item.action();
                ASSERT_EQ (picks.size(), 1u);
                EXPECT_EQ (picks[0], std::make_pair (6, n));
            }
            EXPECT_EQ (n, 127);
            continue;
        }
        picks.clear();
        item.action();
        ASSERT_EQ (picks.size(), 1u);
        EXPECT_EQ (picks[0], std::make_pair (e.kind, e.cc)) << e.text;
    }
    // Catches a menu that ends too early.
    EXPECT_EQ (i, std::size (expected));
}

} // namespace
} // namespace vlmk
