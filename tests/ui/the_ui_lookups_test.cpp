// Every widget the panel controllers look up exists in the built editor with
// the class they take it as, and a run through the whole editor (its ticks,
// every tab, every menu the panels open) logs no lookup or layout failure.
#include <gtest/gtest.h>

#include "panels/panel_rig.h"
#include "pump_messages.h"
#include "x_errors.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/ogl_layout.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/choice_widget.h"
#include "ui/widgets/iris_displays.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/mpe_view.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/text_toggle_button.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {
namespace {

// True for Type itself and for anything derived from it, so a row may name a base class. Null
// gives false, because dynamic_cast of a null pointer yields null. Each instantiation has the
// plain signature that Lookup::check stores.
template <typename Type>
bool is_a (juce::Component* c)
{
    return dynamic_cast<Type*> (c) != nullptr;
}

// Stricter than is_a<TextLabel>: the label must also start editing on a single click. The ids a
// user can type into go through this check, while read-only captions only need the class.
bool is_editable_label (juce::Component* c)
{
    auto* label = dynamic_cast<TextLabel*> (c);
    return label != nullptr && label->isEditableOnSingleClick();
}

// One row of the table: a set of ids that must all pass the same check. Only check decides the
// result; kind is just text for the failure message, so the two have to be kept in step by hand.
struct Lookup
{
    const char* kind;
    // A plain function pointer, so a row can hold an is_a instantiation or a free function such as
    // is_editable_label, but no lambda that captures.
    bool (*check) (juce::Component*);
    std::vector<const char*> ids;
};

const std::vector<Lookup>& lookups()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The ids are string literals, which makes storing bare pointers sound.
    static const std::vector<Lookup> table {
        { "TabbedLayout", is_a<TabbedLayout>, { "main_tabs", "mod_tab" } },
        { "Layoutable", is_a<Layoutable>,
          { "browse_top", "osc1_mix_lo", "fx1_send_lo", "legato_layout", "porta_layout", "browse_btn_indicator",
            "midi_btn_indicator", "osc1_btn_indicator", "fil_btn_indicator", "fx1_btn_indicator", "mod_btn_indicator",
            "browse_btn_con", "midi_btn_con", "osc1_btn_con", "fil_btn_con", "fx1_btn_con", "mod_btn_con",
            "browse_btn_back", "midi_btn_back", "osc1_btn_back", "fil_btn_back", "fx1_btn_back", "mod_btn_back" } },
        { "TextToggleButton", is_a<TextToggleButton>,
          { "browse_btn", "midi_btn", "osc1_btn", "fil_btn", "fx1_btn", "mod_btn", "tooltips_on" } },
        { "PowerButton", is_a<PowerButton>, { "midi_on", "osc1_on", "fil_on", "fx1_on" } },
        { "BurgerMenuButton", is_a<BurgerMenuButton>,
          { "osc1_burger", "fil_burger", "fx1_burger", "patch_burger", "presets_burger" } },
        { "editable TextLabel", is_editable_label, { "patch_name", "author", "setup_name" } },
        { "TextActionButton", is_a<TextActionButton>, { "save_patch", "init", "undo", "redo", "panic" } },
        { "TextLabel", is_a<TextLabel>,
          { "version", "setup_label", "master_label", "master_pitch", "glide_label", "glide_range", "pb_label",
            "pb_range", "cpu_label", "cpu_value" } },
        { "ImageActionButton", is_a<ImageActionButton>,
          { "setup_burger", "vlmk_logo", "tolvar_logo", "patch_prev", "patch_next", "fork1", "dice", "random" } },
        { "LabeledSlider", is_a<LabeledSlider>, { "osc1_pos", "osc1_p5", "osc1_oct", "leg_time" } },
        { "ChoiceWidget", is_a<ChoiceWidget>, { "osc1_i2_mode" } },
        { "OGL_Layout", is_a<OGL_Layout>, { "ogl_master" } },
        { "FileDropLayout<V_Layout>", is_a<FileDropLayout<V_Layout>>, { "main_rows" } },
        { "FileDropLayout<H_Layout>", is_a<FileDropLayout<H_Layout>>, { "patch_layout" } },
        { "File2DropLayout", is_a<File2DropLayout>, { "osc1_layout" } },
        { "BlockStripWidget", is_a<BlockStripWidget>, { "midi_strip", "osc1_strip", "fil_strip", "fx1_strip" } },
        { "IrisDisplay", is_a<IrisDisplay>, { "osc1_iris" } },
        { "IrisPosDisplay", is_a<IrisPosDisplay>, { "osc1_iris_pos" } },
        { "SvgActionButton", is_a<SvgActionButton>, { "wave_drag" } },
        { "UserMessageWidget", is_a<UserMessageWidget>, { "user_message" } },
        { "ToolTipWidget", is_a<ToolTipWidget>, { "tooltips" } },
        { "TextEdit", is_a<TextEdit>, { "preset_notes" } },
        { "MPEWidget", is_a<MPEWidget>, { "mpe_display" } },
        { "ModSrcExpItemWidget", is_a<ModSrcExpItemWidget>, { "exp1", "exp2", "exp3" } },
    };
    return table;
}

TEST (EditorLookups, EveryLookedUpIdHasTheClassItIsTakenAs)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    for (const auto& lookup : lookups())
        for (const auto* id : lookup.ids)
        {
            auto* widget = ui.main_kit->find (id);
            // Expectations rather than assertions, so one run reports every bad id instead of
            // stopping at the first. A missing id fails both this line and the next one.
            EXPECT_NE (widget, nullptr) << id;
            EXPECT_TRUE (widget != nullptr && lookup.check (widget)) << id << " is no " << lookup.kind;
        }

    // The expression items carry their own "source" label.
    for (const char* id : { "exp1", "exp2", "exp3" })
    {
        // An item that is missing or of another class is passed over here, since the table above
        // already reports it. The search goes through the item's own kit, so all three items can
        // use the same id "source".
        if (auto* item = dynamic_cast<ModSrcExpItemWidget*> (ui.main_kit->find (id)))
        {
            EXPECT_TRUE (is_a<TextLabel> (item->kit.find ("source"))) << id;
        }
    }

    // Tooltips are cut at "#" and "//" by the script reader: none may hold either.
    auto* dice = as_layoutable (ui.main_kit->find ("dice"));
    ASSERT_NE (dice, nullptr);
    EXPECT_EQ (dice->get_tooltip(), "Randomizes parameters. Hold longer for more change.");
    EXPECT_EQ (as_layoutable (ui.main_kit->find ("author"))->get_tooltip(),
               "The author of the current preset. Click to edit. Right-click to edit.");
}

// A second of ticks, every tab shown, every panel menu opened through the
// presenter: no controller misses a widget and the script builds cleanly.
TEST (EditorLookups, ARunThroughTheWholeEditorLogsNoFailure)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    test::PanelRig rig;
    auto& ui = rig.open();
    ASSERT_TRUE (rig.show());
    // The counts at the end cover only what is logged from here on.
    rig.logs.clear();
    // The ticks are called directly, back to back, so their number does not depend on timing.
    for (int tick = 0; tick < 20; ++tick)
        ui.on_timer();

    auto* tabs = ui.uix_set->find_first<MainTabUix>();
    ASSERT_NE (tabs, nullptr);
    // The ids come from the controller itself, so a tab added there is visited without a change
    // here. Each tab gets a tick after its click has been processed.
    for (const auto& button : tabs->button_ids)
    {
        rig.click (button);
        test::pump_for (20);
        ui.on_timer();
    }
    // The loop ends on whichever button is last in the list; this click selects the osc1 button
    // again before the menus are tried.
    rig.click ("osc1_btn");

    // Every burger, gear and value label that opens a menu, each answered by a dismissal.
    int opened = 0;
    for (const char* id : { "patch_burger", "presets_burger", "setup_burger", "osc1_burger", "fil_burger", "fx1_burger",
                            "master_label", "glide_label", "pb_label", "cpu_label", "setup_label" })
    {
        const auto before = rig.menus.shown.size();
        rig.press (id);
        test::pump_for (20);
        // Counts ids, not menus: if shown grows from 3 to 4 or to 5 during one press, opened still
        // rises by one.
        opened += rig.menus.shown.size() > before ? 1 : 0;
        // Zero is the result JUCE gives for a menu dismissed without a choice. It is sent even
        // when the press opened nothing.
        rig.menus.pick (0);
    }
    // Eleven ids are pressed, so up to three may open no menu before this fails.
    EXPECT_GE (opened, 8) << "most of the panel menus opened";
    for (const char* right : { "wave_drag", "midi_btn", "osc1_btn", "fil_btn", "fx1_btn" })
    {
        // Emits the signal directly, without a mouse event. Whether a menu appears is not counted
        // here; these calls matter for what they log.
        as_layoutable (ui.main_kit->find (right))->observer._on_right_mouse_down.emit();
        test::pump_for (20);
        rig.menus.pick (0);
    }
    // Rebinds an editor that has already been used, then ticks it again, so failures logged during
    // or after the rebind reach the check below.
    ui.rebind();
    for (int tick = 0; tick < 20; ++tick)
        ui.on_timer();

    // These must match the wording of the logged messages, odd spelling included; otherwise the
    // count stays 0 and the check passes without testing anything. Two of them stop at the opening
    // quote, before the name that varies. On a failure the whole log is printed.
    for (const char* failure : { "uikit ", "is taken", "UixSet failed", "ERROR: while parsing", "Did not found definition of '",
                                 "invalid parameter: '" })
        EXPECT_EQ (rig.logs.count (failure), 0) << failure << "\n" << rig.logs.lines().joinIntoString ("\n");
    EXPECT_GT (ui.getWidth(), 0);
    EXPECT_GT (ui.getHeight(), 0);
}

} // namespace
} // namespace vlmk
