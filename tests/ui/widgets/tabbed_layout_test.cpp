/*
 * Checks that the pages of a tabbed layout become named tabs, that the current page alone is
 * attached and painted, and that a widget hidden on another page can be brought into view. TabsRig
 * reads a script into a kit and lays out the root, after which tests look up parts by name; other
 * tests assemble their pages by hand. Switching is driven through show_tab, with TabLog recording
 * the signals, or from above through the editor's make_visible and bring_up. Tests that rely on
 * isShowing need a real desktop window and are skipped without a display.
 */
#include "ui/widgets/tabbed_layout.h"

#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/selection_group.h"
#include "ui/framework/ui_rig.h"
#include "ui/widgets/syncers.h"
#include "ui/widgets/value_widget_rig.h"

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// Pages built by the layout reader from a "TL" line, as the editor builds
// "main_tabs".
struct TabsRig
{
    // The root goes into the kit before reading, because the script's first line names it.
    // Clearing the logs first leaves just the reader's messages to count. Tabs stays null if the
    // script gave no tabbed layout of that name, so tests assert it before use.
    explicit TabsRig (const juce::String& script) : editor (rig), reader (&editor, script)
    {
        kit.add ("root", root, true);
        rig.logs.clear();
        reader.read (kit);
        tabs = dynamic_cast<TabbedLayout*> (kit.find ("tabs"));
        root->setBounds (0, 0, 120, 60);
        root->relayout();
    }

    Layoutable* part (const juce::String& id) { return as_layoutable (kit.find (id)); }

    // The order of these members matters: the editor is built from the rig, and the reader and the
    // root take the editor's address. Members are initialised in this order, whatever the
    // constructor's list says.
    test::EditorRig rig;
    test::TestEditor editor;
    LayoutReader reader;
    UiKit kit { "root" };
    V_Layout* root = new V_Layout (&editor);
    TabbedLayout* tabs = nullptr;
};

// Indentation sets the parent, four spaces a level: the pages lie under tabs, and inner lies one
// level deeper, under page_b, so it must not become a tab.
const char* const three_pages = "NL=root\r\n"
                                "    TL=tabs\r\n"
                                "        VL=page_a\r\n"
                                "        VL=page_b\r\n"
                                "            VL=inner\r\n"
                                "        VL=page_c\r\n";

// What the listeners of a tabbed layout heard.
struct TabLog : Receiver
{
    // Switches are kept as "index:name", such as "2:page_c", and name changes as the bare name.
    // Both slots capture this, so the log must stay at one address while connected.
    explicit TabLog (TabbedLayout& tabs)
    {
        tabs._on_tab_change.connect (this, [this] (int index, juce::String name)
                                     { changes.add (juce::String (index) + ":" + name); });
        tabs._tab_name._on_change.connect (this, [this] (juce::String name) { names.add (name); });
    }
    juce::StringArray changes, names;
};

TEST (TabbedLayout, ReaderMakesPagesOfTheChildLines)
{
    TabsRig r (three_pages);
    ASSERT_NE (r.tabs, nullptr);
    EXPECT_EQ (r.rig.logs.count ("ERROR"), 0) << r.rig.logs.lines().joinIntoString ("\n");
    EXPECT_EQ (r.tabs->get_tab_names(), juce::StringArray ({ "page_a", "page_b", "page_c" }));
    for (const auto* id : { "page_a", "page_b", "page_c" })
    {
        EXPECT_EQ (r.part (id)->tab_owner, r.tabs) << id;
        EXPECT_EQ (r.part (id)->parent_id, "tabs") << id;
    }
    EXPECT_EQ (r.kit.find ("inner")->getParentComponent(), r.kit.find ("page_b")) << "a page keeps its own children";
    // A bar of depth 0 takes no room, which is why the page's bounds can equal the whole local
    // area below.
    EXPECT_EQ (r.tabs->getTabBarDepth(), 0);
    EXPECT_EQ (r.tabs->_tab_name.property->value, "page_a") << "the first page became current";

    // Only the current page is a child, and it has the whole area.
    EXPECT_EQ (r.kit.find ("page_a")->getParentComponent(), r.tabs);
    EXPECT_EQ (r.kit.find ("page_a")->getBounds(), r.tabs->getLocalBounds());
    EXPECT_EQ (r.kit.find ("page_b")->getParentComponent(), nullptr);
    EXPECT_EQ (r.kit.find ("page_c")->getParentComponent(), nullptr);
}

TEST (TabbedLayout, ShowTabSwitchesByNameAndEmitsChangeTwiceNameOnce)
{
    TabsRig r (three_pages);
    ASSERT_NE (r.tabs, nullptr);
    TabLog heard (*r.tabs);

    struct Case
    {
        const char* show;
        juce::StringArray changes, names;
        int current;
    };
    // The rows build on each other: the first leaves page_c current, so the second is a repeat,
    // and the unknown and empty names must leave index 2 in place. A real switch emits the change
    // signal twice and the name signal once; listeners have to bear the repeat.
    const Case cases[] = {
        { "page_c", { "2:page_c", "2:page_c" }, { "page_c" }, 2 },
        { "page_c", {}, {}, 2 },   // already current
        { "nowhere", {}, {}, 2 },
        { "", {}, {}, 2 },
        { "page_b", { "1:page_b", "1:page_b" }, { "page_b" }, 1 },
    };
    for (const auto& c : cases)
    {
        // The log is emptied for each row, as otherwise the two entries from the first switch
        // would also show up in the silent rows.
        heard.changes.clear();
        heard.names.clear();
        r.tabs->show_tab (c.show);
        EXPECT_EQ (heard.changes, c.changes) << c.show;
        EXPECT_EQ (heard.names, c.names) << c.show;
        EXPECT_EQ (r.tabs->getCurrentTabIndex(), c.current) << c.show;
        EXPECT_EQ (r.tabs->_tab_name.property->value, r.tabs->get_tab_names()[c.current]) << c.show;
    }
}

TEST (TabbedLayout, OnlyTheCurrentPageIsPainted)
{
    TabsRig r (three_pages);
    ASSERT_NE (r.tabs, nullptr);
    for (auto [id, colour] : { std::pair { "page_a", "red" }, { "page_b", "blue" }, { "page_c", "green" } })
        dynamic_cast<V_Layout*> (r.kit.find (id))->back_clr.name = colour;
    // Renders the whole layout afresh on each call, so a reading after show_tab reflects the new
    // page. Each page has its own fill, so one pixel tells which page was painted.
    const auto colour_at = [&r] (int x, int y) { return test::render (*r.tabs).getPixelAt (x, y).getARGB(); };
    const auto red = get_named_colour ("red").getARGB();
    const auto green = get_named_colour ("green").getARGB();

    EXPECT_EQ (colour_at (0, 0), red) << "no tab bar or outline around the page";
    // The last pixel of the 120 by 60 area; together with (0, 0) it shows that the page reaches
    // both opposite corners.
    EXPECT_EQ (colour_at (119, 59), red);
    r.tabs->show_tab ("page_c");
    EXPECT_EQ (colour_at (0, 0), green);
    EXPECT_EQ (colour_at (60, 30), green) << "the other pages do not show through";
    EXPECT_EQ (r.kit.find ("page_a")->getParentComponent(), nullptr) << "the page left is no child";
}

TEST (TabbedLayout, FirstPageOfADuplicateNameWinsAndNameIsEmptyBeforeAnyPage)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    TabbedLayout tabs (&editor);
    EXPECT_TRUE (tabs._tab_name.property->value.isEmpty());
    EXPECT_EQ (tabs.find_tab ("x"), -1);

    V_Layout first (&editor), other (&editor), second (&editor);
    // Names are set before the pages are added, since add_child takes the tab's name from the page
    // and refuses one without a name.
    first.setName ("same");
    other.setName ("other");
    second.setName ("same");
    for (auto* page : { &first, &other, &second })
        EXPECT_TRUE (tabs.add_child (page, true));
    V_Layout nameless (&editor);
    nameless.setName ({});
    EXPECT_FALSE (tabs.add_child (&nameless, true)) << "a page needs a name";

    EXPECT_EQ (tabs.get_tab_names(), juce::StringArray ({ "same", "other", "same" }));
    EXPECT_EQ (tabs.find_tab ("same"), 0);
    // Going to "other" first makes the next call a real switch, which then has to choose between
    // the tabs at 0 and 2, both called "same".
    tabs.show_tab ("other");
    tabs.show_tab ("same");
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getCurrentContentComponent(), &first);
}

TEST (TabbedLayout, MakeVisibleSwitchesEveryTabOnTheWayUp)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    TabsRig r ("NL=root\r\n"
               "    TL=tabs\r\n"
               "        VL=outer_a\r\n"
               "        VL=outer_b\r\n"
               "            TL=inner_tabs\r\n"
               "                VL=inner_a\r\n"
               "                VL=inner_b\r\n"
               "                    VL=deep\r\n"
               "    VL=beside\r\n");
    ASSERT_NE (r.tabs, nullptr);
    test::DesktopWindow window (120, 60);
    window.addAndMakeVisible (r.root);
    auto* deep = r.kit.find ("deep");
    ASSERT_FALSE (deep->isShowing());

    // Both tabbed layouts start on their first page, so outer_b and inner_b must each be made
    // current. A page that is not current has no parent component, so following parents alone from
    // deep would stop at inner_b.
    EXPECT_TRUE (r.editor.make_visible (deep));
    EXPECT_TRUE (deep->isShowing());
    EXPECT_EQ (r.tabs->_tab_name.property->value, "outer_b");
    EXPECT_EQ (dynamic_cast<TabbedLayout*> (r.kit.find ("inner_tabs"))->_tab_name.property->value, "inner_b");
    EXPECT_TRUE (r.editor.make_visible (deep)) << "already showing";

    // Hidden, with no tabbed layout above it.
    auto* beside = r.kit.find ("beside");
    // Beside sits directly under the root, so no switch of tabs can reveal it, and the call has to
    // report failure and log it once.
    beside->setVisible (false);
    r.rig.logs.clear();
    EXPECT_FALSE (r.editor.make_visible (beside));
    EXPECT_EQ (r.rig.logs.count ("Cant bring up component"), 1);
    window.removeChildComponent (r.root);
}

// A selectable widget bound through the kit, without a parameter of its own.
struct BoundItem : juce::Component, Layoutable, Syncable, Selectable
{
    // The cast names the Layoutable base explicitly, and that base is already built because it
    // comes before Syncable in the list.
    BoundItem() : Layoutable (nullptr, this), Syncable (static_cast<Layoutable&> (*this)) {}
    void sync (std::shared_ptr<PluginParam>, VlmkUndoManager*) override {}
};

TEST (TabbedLayout, BringUpShowsAndSelectsTheBoundWidget)
{
    if (! test::DesktopWindow::available())
        GTEST_SKIP() << "no display";
    test::ValueWidgetRig rig;
    auto& editor = *rig.editor;
    const auto& logs = rig.logs;
    auto* tabs = new TabbedLayout (&editor);
    auto* page_a = new V_Layout (&editor);
    auto* page_b = new V_Layout (&editor);
    auto* hidden = new V_Layout (&editor);
    auto* item = new BoundItem();
    editor.main_kit->add ("tabs", tabs, true);
    editor.main_kit->add ("page_a", page_a, true);
    editor.main_kit->add ("page_b", page_b, true);
    editor.main_kit->add ("hidden", hidden, true);
    editor.main_kit->add ("item", item, true);
    // Set by hand because this item's own sync is empty and would not fill it in; bring_up looks
    // the widget up by this parameter id.
    item->sync_to = "osc1_pan";
    tabs->add_child (page_a, true);
    tabs->add_child (page_b, true);
    page_b->addAndMakeVisible (item);
    editor.main_kit->sync_widgets_to_params ({}, *rig.model().get_param_registry(), &rig.undo());

    test::DesktopWindow window (200, 100);
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 200, 100);
    editor.addAndMakeVisible (tabs);
    tabs->setBounds (editor.getLocalBounds());
    // The item starts out of view: it is on page_b, while page_a, added first, is current.
    ASSERT_FALSE (item->isShowing());

    logs.clear();
    editor.bring_up ("osc1_pan");
    EXPECT_TRUE (item->isShowing());
    EXPECT_EQ (tabs->_tab_name.property->value, "page_b");
    EXPECT_EQ (item->selection.property->value, item);
    // This text is the common beginning of both failure messages counted further down, so zero
    // here rules out either.
    EXPECT_EQ (logs.count ("Cant bring up"), 0);

    // Hidden where no tab can show it.
    editor.addChildComponent (hidden);
    // Adding the item here moves it off page_b. It is visible itself, but its new parent was added
    // without being made visible, so it cannot show.
    hidden->addAndMakeVisible (item);
    // The first call left the item selected; without this reset, the null check at the end could
    // not tell whether the failed call selects anything.
    item->selection.property->set (nullptr);
    editor.bring_up ("osc1_pan");
    EXPECT_FALSE (item->isShowing());
    EXPECT_EQ (logs.count ("Cant bring up component"), 1) << logs.lines().joinIntoString ("\n");
    EXPECT_EQ (logs.count ("Cant bring up: osc1_pan"), 1);
    EXPECT_EQ (item->selection.property->value, nullptr);
    // The editor belongs to the rig, which outlives the window, so it is detached before the
    // window is destroyed.
    window.removeChildComponent (&editor);
}

TEST (TabbedLayout, BringUpWithoutABoundWidgetDoesNothing)
{
    test::EditorRig rig;
    test::TestEditor editor (rig);
    rig.logs.clear();
    // No widget is bound to this id, which is a silent no-op, unlike a bound widget that cannot be
    // shown, which is logged.
    editor.bring_up ("osc1_level");
    EXPECT_EQ (rig.logs.count ("Cant bring up"), 0);
}

} // namespace
} // namespace vlmk
