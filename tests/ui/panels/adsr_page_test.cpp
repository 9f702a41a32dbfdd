// The envelope pages on a real instance and our layout: the dials and the
// display on the envelope's own parameters, drags as named undo steps, the
// time labels, the destination list and its menu, and the scroll-bar colour
// that only an open editor's look takes.
#include "ui/panels/adsr_page.h"

#include <gtest/gtest.h>

#include "panel_rig.h"
#include "core/ids.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "params/plugin_param.h"
#include "state/undo.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/named_colours.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/drawing_rig.h"
#include "ui/widgets/envelope_display.h"
#include "ui/widgets/list_boxes.h"

namespace vlmk {
namespace {

// The cases sit around the changes of format: 5 ms keeps one decimal, 10 ms to 100 ms are whole
// milliseconds, and 0.203 s is already written in seconds with two decimals.
TEST (AdsrPage, EnvelopeTimeTexts)
{
    struct Case { float seconds; const char* text; };
    const Case cases[] = {
        { 0.005f, "5.0ms" }, { 0.0f, "0.0ms" },  { 0.01f, "10ms" },  { 0.05f, "50ms" },
        { 0.1f, "100ms" },   { 0.203f, "0.20s" }, { 1.2f, "1.20s" }, { 20.0f, "20.00s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (format_envelope_time (c.seconds), c.text) << c.seconds;
}

// Opens a real editor for each test and records the name of every undo transaction begun from then
// on. Pages are made by make_page outside the editor's own layout, but on the same model, so edits
// reach the instance's real parameters and routings.
struct AdsrPageFixture : ::testing::Test, Receiver
{
    AdsrPageFixture()
    {
        rig.open();
        rig.model().get_undo_manager()->_on_new_transaction.connect (
            this, [this] (const juce::String& name) { transactions.add (name); });
    }
    // The list of names is declared after the rig and so is destroyed before it. Disconnecting
    // here keeps a transaction begun while the rig shuts down from writing to a list that is gone.
    ~AdsrPageFixture() override { disconnect_all(); }

    // Gives an invalid tree when the strip has no main envelope, so a test can assert on it
    // instead of failing inside getFirst.
    juce::ValueTree main_tree() const
    {
        const auto found = rig.model().get_mod_strip()->children_of_type ("MAIN_ADSR");
        return found.isEmpty() ? juce::ValueTree() : found.getFirst();
    }
    juce::ValueTree added_adsr() { return rig.model().get_mod_strip()->add_mod_src ("ADSR"); }

    // Builds a page in the order its callers rely on: construct, read the tooltips if a list is
    // given, bind the dials to the parameters of the tree, then give it a size, since a new
    // component is 0 by 0. The tooltips are appended in the order of dial_ids.
    std::unique_ptr<ModSrcMainAdsrWidget> make_page (const juce::ValueTree& tree, bool is_main,
                                                     juce::StringArray* tooltips = nullptr)
    {
        auto& model = rig.model();
        auto page = std::make_unique<ModSrcMainAdsrWidget> (&rig.ui(), tree, model.get_modulation_registry(),
                                                            model.get_param_registry(), is_main);
        // The layout's tooltips, before the binding gives the dials their parameters' help.
        if (tooltips != nullptr)
            for (const auto& id : dial_ids)
                tooltips->add (page->kit.get_layoutable (id)->get_tooltip());
        page->kit.sync_widgets_to_params (tree, *model.get_param_registry(), model.get_undo_manager());
        page->setSize (900, 300);
        return page;
    }

    // The order matters: make_page collects tooltips in it, and the test finds a dial's tooltip by
    // the position of its id. A dial added here also needs a row in the test's own table.
    static inline const juce::StringArray dial_ids { "slider_A", "slider_D", "slider_S", "slider_R",
                                                     "slider_ratio_A", "slider_ratio_DR", "slider_adsr_amt" };
    std::shared_ptr<PluginParam> param (const juce::String& id) const
    {
        return rig.model().get_param_registry()->get_param (id);
    }
    VlmkUndoManager& undo() const { return *rig.model().get_undo_manager(); }

    test::PanelRig rig;
    // Names in the order the transactions began. Tests clear it just before the action they
    // measure, because their setup may begin transactions too.
    juce::StringArray transactions;
};

TEST_F (AdsrPageFixture, BothPagesOnTheirEnvelope)
{
    ASSERT_TRUE (main_tree().isValid());
    const auto adsr = added_adsr();
    ASSERT_TRUE (adsr.isValid());
    struct Case { bool is_main; juce::ValueTree tree; const char* layout; const char* prefix; };
    const Case cases[] = {
        { true, main_tree(), "main_adsr_page", "z00_main_adsr_" },
        { false, adsr, "adsr_page", "z01_ADSR_01_" },
    };
    struct Dial { const char* id; const char* suffix; const char* tooltip; };
    const Dial dials[] = {
        { "slider_A", "A", "The attack time." },
        { "slider_D", "D", "The decay time." },
        { "slider_S", "S", "The sustain level." },
        { "slider_R", "R", "The release time." },
        { "slider_ratio_A", "ratio_a", "The shape of the attack." },
        { "slider_ratio_DR", "ratio_dr", "The shape of the decay and release." },
        { "slider_adsr_amt", "amt", "The shape of the decay and release." },
    };
    ASSERT_EQ (AdsrPageFixture::dial_ids.size(), (int) std::size (dials));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layout);
        // Emptied for each page, so that the check for "uikit " lines at the end of the loop sees
        // what this page logged and not the one before it.
        rig.logs.clear();
        juce::StringArray tooltips;
        auto page = make_page (c.tree, c.is_main, &tooltips);
        EXPECT_EQ (page->layout_name, c.layout);
        EXPECT_EQ (page->kit.get_name(), c.layout);
        for (const auto& dial : dials)
        {
            // One suffix differs between the envelopes: the amount is "z00_main_adsr_amt" on the
            // main one and "z01_ADSR_01_adsr_amt" on the added one. The others, such as "A", are
            // the same on both.
            const juce::String suffix = ! c.is_main && juce::String (dial.suffix) == "amt" ? "adsr_amt" : dial.suffix;
            auto p = param (c.prefix + suffix);
            ASSERT_NE (p, nullptr) << dial.id;
            // The widget found through the parameter must be the very one found through the id,
            // which catches a dial bound to a neighbour's parameter.
            EXPECT_EQ (page->kit.find_synced_widget (p), page->kit.find (dial.id)) << dial.id;
            EXPECT_TRUE (page->isParentOf (page->kit.find (dial.id))) << dial.id;
            EXPECT_EQ (tooltips[AdsrPageFixture::dial_ids.indexOf (dial.id)], dial.tooltip) << dial.id;
        }

        auto* display = page->get_display();
        ASSERT_NE (display, nullptr);
        EXPECT_TRUE (page->isParentOf (display));
        const char* display_suffixes[] = { "A", "D", "S", "R", "ratio_a", "ratio_dr" };
        // The display reads its parameters by position, so the order of the suffixes is part of
        // the check. Pointers are compared: the display must hold the registry's own parameter,
        // not one of equal value.
        for (int i = 0; i < AnalogADSRWidget::num_params; ++i)
            EXPECT_EQ (display->params[(size_t) i], param (c.prefix + juce::String (display_suffixes[i]))) << i;
        EXPECT_EQ (display->skew, 0.5f);
        EXPECT_EQ (display->line_clr.name, "mod_block_acc");
        EXPECT_EQ (display->dot_clr.name, "acc_2");
        EXPECT_EQ (display->get_tooltip(), "Displays the ADSR envelope. Edit by click and drag.");

        EXPECT_NE (dynamic_cast<SvgActionButton*> (page->kit.find ("burger")), nullptr);
        EXPECT_TRUE (page->isParentOf (page->kit.find ("burger")));
        EXPECT_EQ (page->kit.get_text_label ("sp_label")->getText(), "ADSR");
        juce::Array<juce::Component*> menu_targets;
        page->on_sub_preset_menu = [&] (juce::Component* target) { menu_targets.add (target); };
        // The presses are emitted on the observers directly, without a mouse or a window. Each
        // must hand over the component that was pressed, as the place for the menu.
        for (const char* id : { "burger", "sp_label" })
            page->kit.get_layoutable (id)->observer._on_mouse_down.emit();
        EXPECT_EQ (menu_targets, juce::Array<juce::Component*> ({ page->kit.find ("burger"), page->kit.find ("sp_label") }));
        struct Time { const char* id; const char* tooltip; };
        for (const auto& t : { Time { "a_time", "The attack time." }, Time { "d_time", "The decay time." },
                               Time { "r_time", "The release time." } })
            EXPECT_EQ (page->kit.get_text_label (t.id)->get_tooltip(), t.tooltip) << t.id;
        EXPECT_FALSE (rig.logs.lines().joinIntoString ("\n").contains ("uikit ")) << rig.logs.lines().joinIntoString ("\n");
    }
}

TEST_F (AdsrPageFixture, TimeLabelsFollowTheEnvelope)
{
    const auto adsr = added_adsr();
    auto page = make_page (adsr, false);
    param ("z01_ADSR_01_A")->set_value (0.005f);
    param ("z01_ADSR_01_D")->set_value (1.2f);
    param ("z01_ADSR_01_R")->set_value (0.07f);
    auto text = [&] (const char* id) { return page->kit.get_text_label (id)->getText(); };
    EXPECT_TRUE (test::pump_messages ([&] { return text ("a_time") == "5.0ms"; }, 3000)) << text ("a_time");
    EXPECT_EQ (text ("d_time"), "1.20s");
    // The expected text comes from the value the parameter returns, not from 0.07, so a small
    // rounding in the parameter does not matter. The next check then fixes the form: whole
    // milliseconds without a decimal point.
    EXPECT_EQ (text ("r_time"), format_envelope_time (param ("z01_ADSR_01_R")->get_value()));
    EXPECT_TRUE (text ("r_time").endsWith ("ms") && ! text ("r_time").contains (".")) << text ("r_time");
    // The main envelope's changes are not this page's.
    param ("z00_main_adsr_A")->set_value (2.0f);
    // The condition is never true, so messages run for the full time and a wrong update would have
    // the chance to arrive before the label is read again.
    test::pump_messages ([] { return false; }, 100);
    EXPECT_EQ (text ("a_time"), "5.0ms");
}

// A drag between the decay and release handles sets the sustain of the
// page's own envelope, as one undo step.
TEST_F (AdsrPageFixture, SustainDragIsOneNamedStepOnThePagesEnvelope)
{
    const auto adsr = added_adsr();
    struct Case { bool is_main; const char* edited; const char* untouched; };
    const Case cases[] = { { true, "z00_main_adsr_S", "z01_ADSR_01_S" }, { false, "z01_ADSR_01_S", "z00_main_adsr_S" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edited);
        auto page = make_page (c.is_main ? main_tree() : adsr, c.is_main);
        auto* display = page->get_display();
        // The handles are placed from the display's size, so it is set before any position is
        // asked for.
        display->setSize (520, 100);
        // Both envelopes start at the same middle value: a drag that lands on the wrong one shows
        // up in the untouched parameter, and undo has a known value to return to.
        param (c.edited)->set_value01 (0.5f);
        param (c.untouched)->set_value01 (0.5f);
        transactions.clear();

        const auto area = display->drawing_area();
        const float x = 0.5f * (display->get_handle_rect (area, 2).getCentreX() + display->get_handle_rect (area, 3).getCentreX());
        const juce::Point<float> press (x, area.getCentreY());
        test::Mouse mouse (*display);
        mouse.down (press);
        // Y grows downwards, so a quarter of the height down takes the sustain from 0.5 to 0.25.
        // The release at the same point adds no further change.
        mouse.drag (press + juce::Point<float> (0.0f, area.getHeight() * 0.25f));
        mouse.up (press + juce::Point<float> (0.0f, area.getHeight() * 0.25f));

        EXPECT_EQ (transactions, juce::StringArray ("Change ADSR sustain level"));
        EXPECT_NEAR (param (c.edited)->get_value01(), 0.25f, 0.01f);
        EXPECT_EQ (param (c.untouched)->get_value01(), 0.5f);
        // A depth of 0 means the transaction begun by the drag was closed on release; left open,
        // it would swallow later edits into the same step.
        EXPECT_EQ (undo().transaction_depth, 0);
        undo().undo();
        EXPECT_EQ (param (c.edited)->get_value01(), 0.5f);
    }
}

TEST_F (AdsrPageFixture, DestinationsFollowTheRoutings)
{
    auto& routes = *rig.model().get_modulation_registry();
    const auto adsr = added_adsr();
    const auto main = main_tree();
    auto main_page = make_page (main, true);
    auto adsr_page = make_page (adsr, false);
    // The main page lists "VOICE GAIN" without any routing, which is why its row count is compared
    // with the number of its targets plus one further down.
    EXPECT_EQ (main_page->get_destinations()->get_rows(), juce::StringArray ("VOICE GAIN"));
    EXPECT_TRUE (adsr_page->get_destinations()->get_rows().isEmpty());

    const auto adsr_id = get_object_id (adsr);
    routes.add_modulation (adsr_id, "master_gain", 0.5f, true);
    routes.add_modulation (get_object_id (main), "legato_time", 0.5f, true);
    const auto targets = routes.get_targets_of_src (adsr_id);
    ASSERT_EQ (targets.size(), 1);
    // The list shows target names in capitals. The expected name is taken from the registry, so
    // the test does not depend on how the parameter is titled.
    const auto name = targets.getFirst().name.toUpperCase();
    EXPECT_EQ (adsr_page->get_destinations()->get_rows(), juce::StringArray (name));
    EXPECT_EQ (main_page->get_destinations()->get_rows().size(), routes.get_targets_of_src (get_object_id (main)).size() + 1);

    // "VOICE GAIN" offers nothing; a routing's row offers its two actions.
    rig.menus.shown.clear();
    main_page->on_destination_clicked (0);
    EXPECT_TRUE (rig.menus.shown.empty());
    adsr_page->on_destination_clicked (0);
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    // This refers into the rig's record of menus, so it is used up to the pick below and not after
    // the next menu has been added.
    const auto& items = rig.menus.shown.back();
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "REMOVE");
    EXPECT_EQ (items[1].text, "SELECT: " + name);
    // Integer division: an editor 615 pixels high gives items of 20.
    EXPECT_EQ (rig.menus.placements.back().item_height, rig.ui().getHeight() / 30);
    EXPECT_TRUE (test::pump_messages ([&] { return adsr_page->get_destinations()->highlighted_row == 0; }, 3000));

    transactions.clear();
    ASSERT_TRUE (rig.menus.pick (items[0].id));
    EXPECT_EQ (transactions.size(), 1);
    EXPECT_FALSE (routes.has_modulation (adsr_id, "master_gain"));
    EXPECT_TRUE (adsr_page->get_destinations()->get_rows().isEmpty());
    EXPECT_EQ (adsr_page->get_destinations()->highlighted_row, -1);

    // A page gone before its menu closes: the pick still acts, nothing else.
    routes.add_modulation (adsr_id, "master_gain", 0.5f, true);
    // The menu is opened first and the page destroyed while it is still up, so the pick's callback
    // has to work without the page. The short run of messages afterwards lets anything it posted
    // run as well.
    adsr_page->on_destination_clicked (0);
    adsr_page.reset();
    ASSERT_TRUE (rig.menus.pick (rig.menus.shown.back()[0].id));
    test::pump_messages ([] { return false; }, 50);
    EXPECT_FALSE (routes.has_modulation (adsr_id, "master_gain"));
}

// The thumb colour goes on the look that open editors share, never on the
// fallback look that outlives them.
TEST (AdsrPageLook, ScrollBarColourOnlyWhileAnEditorIsOpen)
{
    const auto fallback_thumb = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ScrollBar::thumbColourId);
    test::PanelRig rig;
    juce::ValueTree tree ("ADSR");
    tree.setProperty ("MOD_SRC_INDEX", 1, nullptr);
    ASSERT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
    {
        // With no editor and no registries the page must still construct, with an empty
        // destination list, and must leave the fallback look as it was.
        ModSrcMainAdsrWidget page (nullptr, tree, nullptr, nullptr, false);
        EXPECT_EQ (page.get_destinations()->get_rows().size(), 0);
    }
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ScrollBar::thumbColourId), fallback_thumb);

    rig.open();
    auto* shared = PluginUi::get_shared_look_and_feel();
    ASSERT_NE (shared, nullptr);
    // Red is put in first so that finding "shade4" afterwards proves the page's constructor set
    // it, rather than the editor having done so on opening.
    shared->setColour (juce::ScrollBar::thumbColourId, juce::Colours::red);
    {
        ModSrcMainAdsrWidget page (&rig.ui(), tree, rig.model().get_modulation_registry(),
                                   rig.model().get_param_registry(), false);
        EXPECT_EQ (shared->findColour (juce::ScrollBar::thumbColourId), get_named_colour ("shade4"));
    }
    // The page above is already gone at this point, since it was given a pointer to the editor
    // that closes here.
    rig.close();
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ScrollBar::thumbColourId), fallback_thumb);
}

} // namespace
} // namespace vlmk
