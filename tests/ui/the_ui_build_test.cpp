// How the product editor is built on a real instance: the code-made
// components under their ids with their arguments, the script kinds the
// factories make, the panel controllers in their fixed order and set up one
// after the other, and no timer work before the editor is ready.
#include <gtest/gtest.h>

#include <functional>

#include "engine/output_stage.h"
#include "panels/panel_rig.h"
#include "presets/preset_collection.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/ogl_layout.h"
#include "ui/panels/author_uix.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/panels/freeze_uix.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/panels/osc_uix.h"
#include "ui/panels/other_uix.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/preset_uix.h"
#include "ui/panels/setup_uix.h"
#include "ui/panels/undo_uix.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/iris_displays.h"
#include "ui/widgets/meters.h"
#include "ui/widgets/mod_matrix.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/mpe_view.h"
#include "ui/widgets/preset_list.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/tag_list.h"
#include "ui/widgets/text_toggle_button.h"
#include "ui/widgets/text_widgets.h"

namespace vlmk {
namespace {

template <typename Type>
bool is_a (juce::Component* c)
{
    // A null component gives false, as a dynamic_cast of null is null. Each instance of the
    // template is a plain function, which lets the tables below store it as a function pointer.
    return dynamic_cast<Type*> (c) != nullptr;
}

// The SVG resource drawn into a square, for comparing symbols.
juce::Image draw_symbol (const std::shared_ptr<juce::Drawable>& symbol)
{
    // Starts out fully transparent, so a missing symbol gives an empty image and not a crash. Two
    // missing symbols would therefore look the same.
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    if (symbol != nullptr)
    {
        juce::Graphics g (image);
        symbol->drawWithin (g, { 0.0f, 0.0f, 32.0f, 32.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    return image;
}

using test::same_pixels;

TEST (TheUiBuild, CodeMadeComponentsUnderTheirIdsWithTheirArguments)
{
    test::PanelRig rig;
    // The processor's own way, so that the editor gets its MPE instrument.
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditor());
    // The cast is to a reference, so an editor of another type ends the test with an exception
    // before anything is looked up.
    auto& ui = dynamic_cast<TheUi&> (*editor);
    auto& kit = *ui.main_kit;

    // Pairs an id with the type expected under it. The check is a function pointer because the
    // types differ from row to row.
    struct Row
    {
        const char* id;
        bool (*check) (juce::Component*);
    };
    const Row rows[] = {
        { "plugin_ui", is_a<TheUi> },
        { "ogl_master", is_a<OGL_Layout> },
        { "main_rows", is_a<FileDropLayout<V_Layout>> },
        { "vlmk_logo", is_a<ImageActionButton> },
        { "tolvar_logo", is_a<ImageActionButton> },
        { "patch_layout", is_a<FileDropLayout<H_Layout>> },
        { "patch_prev", is_a<ImageActionButton> },
        { "patch_next", is_a<ImageActionButton> },
        { "mpe_display", is_a<MPEWidget> },
        { "level_meter_L", is_a<LevelDisplay> },
        { "level_meter_R", is_a<LevelDisplay> },
        { "user_message", is_a<UserMessageWidget> },
        { "tooltips", is_a<ToolTipWidget> },
        { "midi_strip", is_a<BlockStripWidget> },
        { "osc1_strip", is_a<BlockStripWidget> },
        { "fil_strip", is_a<BlockStripWidget> },
        { "fx1_strip", is_a<BlockStripWidget> },
        { "osc1_iris", is_a<IrisDisplay> },
        { "osc1_iris_pos", is_a<IrisPosDisplay> },
        { "osc1_layout", is_a<File2DropLayout> },
        { "osc_mid_layout", is_a<FileDropLayout<V_Layout>> },
        { "preset_notes", is_a<TextEdit> },
        { "exp1", is_a<ModSrcExpItemWidget> },
        { "exp2", is_a<ModSrcExpItemWidget> },
        { "exp3", is_a<ModSrcExpItemWidget> },
        { "preset_list", is_a<PresetListWidget> },
        { "browse_col_0", is_a<TagListWidget> },
        { "browse_col_1", is_a<TagListWidget> },
        { "browse_col_2", is_a<TagListWidget> },
        { "browse_col_3", is_a<TagListWidget> },
        { "browse_col_4", is_a<TagListWidget> },
        { "fav_icon", is_a<SvgToggleButton> },
        { "fav_only", is_a<SvgToggleButton> },
        { "voice_indicator", is_a<VoiceActivity> },
        { "copy_to_r", is_a<SvgActionButton> },
        { "copy_to_l", is_a<SvgActionButton> },
        { "wave_drag", is_a<SvgActionButton> },
        { "clip_ind", is_a<ClipIndicator> },
        { "mod_matrix", is_a<ModMatrixWidget> },
        { "dice", is_a<ImageActionButton> },
        { "random", is_a<ImageActionButton> },
        { "freeze_prev", is_a<ImageActionButton> },
        { "freeze_next", is_a<ImageActionButton> },
        { "fork1", is_a<ImageActionButton> },
    };
    // Has to be changed together with the table, so that a row cannot be dropped unnoticed.
    ASSERT_EQ (std::size (rows), 44u);
    for (const auto& row : rows)
    {
        auto* component = kit.find (row.id);
        ASSERT_NE (component, nullptr) << row.id;
        // The id is also the component's name, so the kit and the component itself agree on it.
        EXPECT_EQ (component->getName(), row.id);
        EXPECT_TRUE (row.check (component)) << row.id;
    }
    // The editor is registered in its own main kit as the root of the layout, under the same id
    // the script uses for its main definition.
    EXPECT_EQ (kit.find ("plugin_ui"), &ui);

    // The arguments that connect them to the instance.
    auto& model = rig.model();
    EXPECT_EQ (dynamic_cast<MPEWidget*> (kit.find ("mpe_display"))->instrument, rig.processor.get_mpe_instrument());
    // Needed beside the comparison above: two null pointers would be equal as well, and an editor
    // without an instrument would pass.
    EXPECT_NE (rig.processor.get_mpe_instrument(), nullptr);
    EXPECT_EQ (dynamic_cast<LevelDisplay*> (kit.find ("level_meter_L"))->meter, model.get_left_meter());
    EXPECT_EQ (dynamic_cast<LevelDisplay*> (kit.find ("level_meter_R"))->meter, model.get_right_meter());
    // If both sides used the same meter, the two checks above could not tell a swapped left and
    // right.
    EXPECT_NE (model.get_left_meter(), model.get_right_meter());
    EXPECT_EQ (dynamic_cast<IrisPosDisplay*> (kit.find ("osc1_iris_pos"))->position_param, model.get_param ("osc1_pos"));
    EXPECT_EQ (dynamic_cast<PresetListWidget*> (kit.find ("preset_list"))->favourites,
               model.collection_group->get_collection ("FAVED"));
    // The list keeps a null pointer when the collection does not exist, so the comparison above
    // proves something only if the collection is really there.
    EXPECT_NE (model.collection_group->get_collection ("FAVED"), nullptr);
    for (const char* n : { "1", "2", "3" })
    {
        // Each expression item keeps its label in a kit of its own, where the id is "label" for
        // all three. Only the text tells them apart: "exp1" shows "E1".
        auto* label = dynamic_cast<ModSrcExpItemWidget*> (kit.find (juce::String ("exp") + n))->kit.get_text_label ("label");
        ASSERT_NE (label, nullptr) << n;
        EXPECT_EQ (label->getText(), juce::String ("E") + n);
    }

    // The copy buttons point the other way than their names suggest.
    const auto symbol_of = [&] (const char* id) { return draw_symbol (dynamic_cast<SvgActionButton*> (kit.find (id))->symbol); };
    EXPECT_TRUE (same_pixels (symbol_of ("copy_to_r"), draw_symbol (load_binary_svg ("back_svg"))));
    EXPECT_TRUE (same_pixels (symbol_of ("copy_to_l"), draw_symbol (load_binary_svg ("next_svg"))));
    // Guards the two comparisons above: if both resources drew the same picture, or nothing at
    // all, they would hold even with the buttons exchanged.
    EXPECT_FALSE (same_pixels (symbol_of ("copy_to_r"), symbol_of ("copy_to_l")));

    // The clip lamp reads the output stage.
    EXPECT_EQ (dynamic_cast<ClipIndicator*> (kit.find ("clip_ind"))->state_function(), model.out->get_indicator_state());
    editor.reset();
}

// Without the collection "FAVED" the preset list is still made, with no
// favourites to show.
TEST (TheUiBuild, PresetListWithoutFavouritesHasANullCollection)
{
    test::PanelRig rig;
    auto& group = *rig.model().collection_group;
    const int favourites = group.find_collection ("FAVED");
    ASSERT_GE (favourites, 0);
    // Removed before the editor is opened, because the list gets its collection while the editor
    // is being built. The index is checked first, so the test cannot pass without having removed
    // anything.
    group.collections.remove (favourites);
    auto& ui = rig.open();
    auto* list = dynamic_cast<PresetListWidget*> (ui.main_kit->find ("preset_list"));
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->favourites, nullptr);
}

// The first script line of the kind: the definition it is in and its id.
struct KindLine
{
    juce::String definition, id;
};

// Walks through the script's tokens and remembers the definition it is in. A line starting with
// "_" and "NL" opens a definition named by its fourth token; a line with the kind and "=" as
// second and third token has its id in the fourth. Shorter lines are passed over.
KindLine find_line_of_kind (const LayoutReader& reader, const juce::String& kind)
{
    juce::String definition;
    for (const auto& line : reader.get_lines())
    {
        if (line.tokens.size() > 3 && line.tokens[0] == "_" && line.tokens[1] == "NL")
            definition = line.tokens[3];
        else if (line.tokens.size() > 3 && line.tokens[1] == kind && line.tokens[2] == "=")
            return { definition, line.tokens[3] };
    }
    // Both fields are empty when the script does not use the kind; the caller recognises this by
    // the empty id.
    return {};
}

// Script lines of a factory's kind get that factory's component, in
// whichever definition the script uses the kind first.
TEST (TheUiBuild, FactoryKindsOfTheScript)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    struct Case
    {
        const char* kind;
        bool (*check) (juce::Component*);
    };
    // Where another widget type has to be told apart from the one expected, the check excludes it:
    // the circle and rectangle buttons must not be power buttons, and the modulation strip must
    // not be a block strip. The strip also has to carry its factory's limit of 7 items and its
    // tooltip.
    const Case cases[] = {
        { "Burger", is_a<BurgerMenuButton> },
        { "CircleBtn", [] (juce::Component* c) { return is_a<SvgToggleButton> (c) && ! is_a<PowerButton> (c); } },
        { "RectBtn", [] (juce::Component* c) { return is_a<SvgToggleButton> (c) && ! is_a<PowerButton> (c); } },
        { "Power", is_a<PowerButton> },
        { "RoundedBtn", is_a<RoundedTextButton> },
        { "ModStrip", [] (juce::Component* c) {
              auto* strip = dynamic_cast<StripWidget*> (c);
              return strip != nullptr && ! is_a<BlockStripWidget> (c) && strip->get_max_items() == 7
                  && strip->plus_button.getTooltip() == "Click to add a modulation source.";
          } },
        { "RemoveBtn", is_a<RemoveActionButton> },
        { "Freeze", is_a<ImageActionButton> },
        { "Gear", is_a<ImageActionButton> },
    };
    // Counts the kinds really tested. Kinds the script does not use are skipped, so without the
    // minimum at the end the loop could pass without checking anything.
    int checked = 0;
    for (const auto& c : cases)
    {
        const auto line = find_line_of_kind (*ui.layout_reader, c.kind);
        if (line.id.isEmpty())
            continue;
        SCOPED_TRACE (juce::String (c.kind) + "=" + line.id + " in " + line.definition);
        // A kind used in the main definition was already built with the editor and is taken from
        // its kit. For another definition the component has to be made first, by reading that
        // definition into a kit of its own.
        juce::Component* made = nullptr;
        if (line.definition == "plugin_ui")
            made = ui.main_kit->find (line.id);
        else
        {
            UiKit kit (line.definition);
            H_Layout root (&ui);
            // The root is entered under the definition's name before the script is read, so the
            // reader finds the container that the definition's lines belong to.
            kit.add (line.definition, &root, false);
            ui.layout_reader->read (kit);
            made = kit.find (line.id);
            // Checked inside this block, because the component was made for the local kit and
            // root, which are gone at the end of it. The loop then goes on without reaching the
            // checks below.
            EXPECT_TRUE (made != nullptr && c.check (made));
            ++checked;
            continue;
        }
        ASSERT_NE (made, nullptr);
        EXPECT_TRUE (c.check (made));
        ++checked;
    }
    EXPECT_GE (checked, 5) << "most factory kinds are used by the script";
}

// Records the set-up steps of the controller it wraps, then lets it run them.
struct SetUpProbe : TheUixBase
{
    // The wrapped controller is owned by the probe and never added to the set itself. The set
    // therefore calls only the probe, and each step reaches the inner controller exactly once.
    SetUpProbe (TheUi* ui, std::unique_ptr<TheUixBase> inner_, juce::String name_, juce::StringArray& steps_)
        : TheUixBase (ui), inner (std::move (inner_)), name (std::move (name_)), steps (steps_) {}

    void connect_model_signals() override { run ("model", [this] { inner->connect_model_signals(); }); }
    void connect_component_signals() override { run ("component", [this] { inner->connect_component_signals(); }); }
    void connect_user_actions() override { run ("actions", [this] { inner->connect_user_actions(); }); }
    void update_view() override { run ("view", [this] { inner->update_view(); }); }

    // Writes one line before and one after the action. If a step of another controller ran in
    // between, its lines would appear between these two.
    void run (const char* step, const std::function<void()>& action)
    {
        steps.add (name + " " + step + " begins");
        action();
        steps.add (name + " " + step + " ends");
    }

    std::unique_ptr<TheUixBase> inner;
    juce::String name;
    juce::StringArray& steps;
};

// The editor's controllers in their fixed order; the set runs all four
// set-up steps of one before the next one begins.
TEST (TheUiBuild, PanelControllersInTheirOrderSetUpOneAfterTheOther)
{
    test::PanelRig rig;
    auto& ui = rig.open();
    auto& set = *ui.uix_set;
    // One check for each position. Four positions hold the same controller type, BlockStripUix,
    // and can be told apart only by the widget they serve, so a comparison of types would not be
    // enough.
    const std::vector<std::function<bool (Uix*)>> order {
        [] (Uix* u) { return dynamic_cast<MainTabUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<SaveUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<UndoUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<OtherUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<AuthorUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<ModSysUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<OscUix*> (u) != nullptr; },
        [] (Uix* u) { auto* b = dynamic_cast<BlockStripUix*> (u); return b != nullptr && b->get_widget_id() == "midi_strip"; },
        [] (Uix* u) { auto* b = dynamic_cast<BlockStripUix*> (u); return b != nullptr && b->get_widget_id() == "osc1_strip"; },
        [] (Uix* u) { auto* b = dynamic_cast<BlockStripUix*> (u); return b != nullptr && b->get_widget_id() == "fil_strip"; },
        [] (Uix* u) { auto* b = dynamic_cast<BlockStripUix*> (u); return b != nullptr && b->get_widget_id() == "fx1_strip"; },
        [] (Uix* u) { return dynamic_cast<TheSetupUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<PresetUix*> (u) != nullptr; },
        [] (Uix* u) { return dynamic_cast<FreezeUix*> (u) != nullptr; },
    };
    // Has to hold before the loop, which takes a controller from the set for each entry of the
    // list.
    ASSERT_EQ (set.size(), static_cast<int> (order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE (order[i] (set.get (static_cast<int> (i)))) << "controller " << i + 1;
    auto* tabs = dynamic_cast<MainTabUix*> (set.get (0));
    EXPECT_EQ (tabs->button_ids, juce::StringArray ({ "browse_btn", "midi_btn", "osc1_btn", "fil_btn", "fx1_btn", "mod_btn" }));

    // The same two controllers, probed through a set of their own.
    juce::StringArray steps;
    // Declared after the array its probes write to, so the array is still there when the set
    // releases them. The first probe wraps a new controller made from the tab lists of the
    // editor's own one.
    UixSet probed;
    probed.add (new SetUpProbe (&ui, std::make_unique<MainTabUix> (&ui, tabs->tab_names, tabs->button_ids, tabs->tab_ids),
                                "MainTabUix", steps));
    probed.add (new SetUpProbe (&ui, std::make_unique<SaveUix> (&ui), "SaveUix", steps));
    probed.set_up_all();
    // Two controllers with four steps of two lines each make 16. The first fills entries 0 to 7
    // and the second 8 to 15, so the change from one to the other lies between 7 and 8.
    ASSERT_EQ (steps.size(), 16);
    EXPECT_EQ (steps[7], "MainTabUix view ends");
    EXPECT_EQ (steps[8], "SaveUix model begins");
    EXPECT_EQ (steps.indexOf ("SaveUix model begins"), steps.indexOf ("MainTabUix view ends") + 1);
}

// Ticks do nothing until the constructor has finished: no controller
// ticks, no high-contrast switch.
TEST (TheUiBuild, TickBeforeTheEditorIsReadyDoesNothing)
{
    test::PanelRig rig;
    // Set before the editor opens, so the wish for high contrast is there from the start. Any
    // delay in following it then comes from the ready flag and not from the setting.
    rig.settings->setValue (settings_key::HighContrastMode, true);
    auto& ui = rig.open();
    EXPECT_TRUE (ui.ready);

    // Counts into a variable of the test, so the number can be read without keeping a pointer to
    // the controller, which the set owns.
    struct TickCounter : TheUixBase
    {
        TickCounter (TheUi* ui_, int& n_) : TheUixBase (ui_), n (n_) {}
        void tick() override { ++n; }
        int& n;
    };
    int ticks = 0;
    ui.uix_set->add (new TickCounter (&ui, ticks));
    // The flag is already true once the editor is open, so the state during construction is
    // imitated by taking it back and calling the timer by hand.
    ui.ready = false;
    ui.on_timer();
    EXPECT_EQ (ticks, 0);
    EXPECT_FALSE (ui.high_contrast);
    // Checked beside the editor's own flag because the colours are read through a free function
    // and not through the editor; both have to stay untouched.
    EXPECT_FALSE (named_colours_high_contrast());

    ui.ready = true;
    ui.on_timer();
    EXPECT_EQ (ticks, 1);
    EXPECT_TRUE (ui.high_contrast);
    // Shows that a ready tick also follows the setting back. It also leaves the named colours,
    // which do not belong to this one editor, in normal contrast for whatever runs next.
    rig.settings->setValue (settings_key::HighContrastMode, false);
    ui.on_timer();
    EXPECT_FALSE (named_colours_high_contrast());
}

} // namespace
} // namespace vlmk
