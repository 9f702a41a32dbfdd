/*
 * Builds the product editor around the layout script and then keeps it current. The constructor
 * goes in stages that rely on each other: widget makers, named components and factories come
 * first, then the script is read, then widgets are bound to parameters and the panel controllers
 * set up. After that on_timer() ticks the controllers and follows the focus and the high-contrast
 * setting, while rebind() repeats the binding and tells the dialogs and controllers. The model may
 * be null throughout: the displays then get no source, and no block strips or controllers are
 * made.
 */
#include "ui/the_ui.h"

#include "core/product.h"
#include "params/settings_store.h"
#include "ui/widgets/attenuverter.h"
#include "ui/widgets/choice_widget.h"
#include "ui/widgets/strip_widget.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/widgets/text_widgets.h"
#include "ui/widgets/action_buttons.h"
#include "ui/widgets/text_toggle_button.h"
#include "model/model.h"
#include "params/param_registry.h"
#include "presets/preset_collection.h"
#include "ui/widgets/labeled_slider.h"
#include "model/the_model.h"
#include "ui/widgets/preset_list.h"
#include "ui/widgets/tag_list.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/block_widget.h"
#include "engine/the_synth.h"
#include "engine/the_voice.h"
#include "ui/widgets/mod_matrix.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/widgets/mod_src_value.h"
#include "engine/output_stage.h"
#include "ui/widgets/iris_displays.h"
#include "ui/widgets/meters.h"
#include "ui/widgets/mpe_view.h"
#include "ui/panels/author_uix.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/panels/file_exists_dialog.h"
#include "ui/panels/freeze_uix.h"
#include "ui/panels/main_tab_uix.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/panels/osc_uix.h"
#include "ui/panels/other_uix.h"
#include "ui/panels/setup_uix.h"
#include "ui/panels/preset_uix.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/panels/undo_uix.h"

namespace vlmk {

namespace {

// The layout goes unused here; the parameter is there so that both painters fit the same
// custom_painter slot.
void paint_high_contrast_background (juce::Graphics& g, OGL_Layout&) { g.fillAll (juce::Colour (0xFF000000)); }

// Both colours as they are now: their "hcm_" variants while high contrast is on.
void paint_gradient_background (juce::Graphics& g, OGL_Layout& master)
{
    // The colours are looked up at each paint, so a switch of the named colours shows at the next
    // repaint without anything being stored here.
    NamedColour top ("gradient_top");
    const auto inner = top.get();
    const auto outer = master.panel_back_clr.get();
    const float w = static_cast<float> (master.getWidth()), h = static_cast<float> (master.getHeight());
    // The last argument makes the gradient radial: its centre is the middle of the top edge and
    // its radius is the height. At 800 by 600 it starts at (400, 0) and reaches the outer colour
    // 600 pixels away, so the bottom corners, about 721 away, show the plain outer colour.
    g.setGradientFill (juce::ColourGradient (inner, w / 2, 0.0f, outer, w / 2, h, true));
    g.fillAll();
}

} // namespace

TheUi::TheUi (juce::AudioProcessor& processor_, const EditorServices& services_)
    : PluginUi (processor_, services_, {}), model (dynamic_cast<TheModel*> (services_.model))
{
    log ("TheUi ctor");
    register_widget_kinds();
    create_named_components();
    register_component_factories();
    // Reading the script needs the makers, the named components and the factories, so the three
    // calls above have to come first.
    layout_reader->read (*main_kit);
    // The label comes from the script; if it is absent or is not a TextLabel, no version is shown.
    if (auto* version = dynamic_cast<TextLabel*> (main_kit->find ("version")))
        version->set_text (juce::String ("V ") + product_version);
    set_plugin_dim();
    bind_widgets_to_params();
    build_uix_set();
    uix_set->set_up_all();
    // A model-less editor has no controllers, and so no modulation tab to update.
    if (uix_set->size() > 0)
        if (auto* mod_sys = uix_set->find_mod_sys_uix())
            mod_sys->update_crt_slider_label();
    apply_look_and_feel_colours (juce::LookAndFeel::getDefaultLookAndFeel());
    install_background_painter();
    // Set last, because on_timer() uses uix_set without a null check and must do nothing until the
    // set has been built.
    ready = true;
}

TheUi::~TheUi()
{
    log ("TheUi dtor ...");
    // Set before anything is taken down, so that a tick or a rebind() arriving during the teardown
    // returns at once.
    closing = true;
    close_own_windows();
    // The editor lets go of the dialogs here, while it is still whole, instead of leaving them to
    // member destruction after this body.
    save_preset_dialog.reset();
    file_exists_dialog.reset();
    disconnect_all();
}

void TheUi::register_widget_kinds()
{
    register_basic_widget_kinds();
    register_text_widget_kinds();
    register_meter_kinds();
    register_button_kinds();
    register_mod_src_value_kind();
    // The two slider kinds are the same class and differ only in the flag given to the
    // constructor.
    set_builtin_widget_maker ("Slider", [] (PluginUi* editor) { return new LabeledSlider (editor, true); });
    set_builtin_widget_maker ("NonSelectableSlider", [] (PluginUi* editor) { return new LabeledSlider (editor, false); });
    set_builtin_widget_maker ("ATVSlider", [] (PluginUi* editor) { return new ATVSlider (editor); });
    set_builtin_widget_maker ("Choice", [] (PluginUi* editor) { return new ChoiceWidget (editor); });
}

void TheUi::add_to_main_kit (const juce::String& kit_id, juce::Component* component, bool owned)
{
    main_kit->add (kit_id, component, owned);
}

void TheUi::create_named_components()
{
    const LayoutGeometry whole;
    const auto image_button = [this] (const char* image)
    { return new ImageActionButton (this, load_binary_image (image), 0.8f, 0.9f, 1.0f); };
    // The picture is loaded once and handed over twice, for the constructor that takes two images;
    // image_button uses the one that takes a single image.
    const auto image_pair_button = [this] (const char* image)
    {
        const auto picture = load_binary_image (image);
        return new ImageActionButton (this, picture, picture, 0.8f, 0.9f, 1.0f);
    };

    // The editor is entered as not owned, because the kit must not delete it; the components
    // created below with new are entered as owned.
    add_to_main_kit ("plugin_ui", this, false);
    add_to_main_kit ("ogl_master", new OGL_Layout (this, whole), true);
    add_to_main_kit ("main_rows", new FileDropLayout<V_Layout> (this, whole), true);
    add_to_main_kit ("vlmk_logo", image_button ("vlmk_logo_png"), true);
    add_to_main_kit ("tolvar_logo", image_button ("tolvar_logo_png"), true);
    add_to_main_kit ("patch_layout", new FileDropLayout<H_Layout> (this, whole), true);
    add_to_main_kit ("patch_prev", image_pair_button ("prev_png"), true);
    add_to_main_kit ("patch_next", image_pair_button ("next_png"), true);

    // Without a model the displays stay empty (the layout still places them).
    add_to_main_kit ("mpe_display", new MPEWidget (this, services.mpe_instrument), true);
    add_to_main_kit ("level_meter_L", new LevelDisplay (this, model != nullptr ? model->get_left_meter() : nullptr), true);
    add_to_main_kit ("level_meter_R", new LevelDisplay (this, model != nullptr ? model->get_right_meter() : nullptr), true);
    add_to_main_kit ("user_message", new UserMessageWidget (this), true);
    add_to_main_kit ("tooltips", new ToolTipWidget (this, &get_settings()), true);
    create_block_strips();

    const auto registry = model != nullptr ? model->get_param_registry() : nullptr;
    add_to_main_kit ("osc1_iris", new IrisDisplay (this, registry), true);
    // The lambda below holds the synth weakly, so an open editor does not keep it alive. Once the
    // synth is gone, lock() gives null and no positions are added.
    const std::weak_ptr<TheSynth> synth = model != nullptr ? model->synth : nullptr;
    add_to_main_kit ("osc1_iris_pos", new IrisPosDisplay (this, [synth] (juce::Array<float>& positions) {
        // The voices are read from index 0 up to the first null, so get_the_voice() has to return
        // null past the last voice.
        if (const auto s = synth.lock())
            for (int i = 0; auto* voice = s->get_the_voice (i); ++i)
                positions.add (voice->get_play_position());
    }, registry != nullptr ? registry->get_param ("osc1_pos") : nullptr, model != nullptr ? model->get_undo_manager() : nullptr), true);
    // The oscillator's drop zone: a preset or a WAV to re-synthesise.
    add_to_main_kit ("osc1_layout", new File2DropLayout (this, whole), true);
    add_to_main_kit ("osc_mid_layout", new FileDropLayout<V_Layout> (this, whole), true);
    add_to_main_kit ("preset_notes", new TextEdit (this), true);
    // Makes "exp1" labelled "E1" up to "exp3" labelled "E3".
    for (int n = 1; n <= 3; ++n)
        add_to_main_kit ("exp" + juce::String (n), new ModSrcExpItemWidget (this, "E" + juce::String (n)), true);

    // Without a model, or without that collection, no favourites.
    std::shared_ptr<PresetCollection> favourites;
    // The result of find_collection() is passed on unchecked, so a missing collection relies on
    // get_collection_at() giving null for that index.
    if (model != nullptr && model->collection_group != nullptr)
        favourites = model->collection_group->get_collection_at (model->collection_group->find_collection ("FAVED"));
    add_to_main_kit ("preset_list", new PresetListWidget (this, favourites), true);
    // The fifth column is made like the others but not placed by the layout.
    for (int column = 0; column < 5; ++column)
        add_to_main_kit ("browse_col_" + juce::String (column), new TagListWidget (this), true);

    // One pair of drawings serves both buttons below. Each button colours its own copies, so the
    // shared originals keep their colours.
    const auto fav_on = load_binary_svg ("fav_on_svg");
    const auto fav_off = load_binary_svg ("fav_off_svg");
    add_to_main_kit ("fav_icon", new SvgToggleButton (this, fav_on, fav_off), true);
    add_to_main_kit ("fav_only", new SvgToggleButton (this, fav_on, fav_off), true);
    add_to_main_kit ("voice_indicator", new VoiceActivity (this, model != nullptr ? model->synth : nullptr), true);
    // The right-hand copy shows the back arrow and the left-hand one the next arrow.
    add_to_main_kit ("copy_to_r", new SvgActionButton (this, load_binary_svg ("back_svg")), true);
    add_to_main_kit ("copy_to_l", new SvgActionButton (this, load_binary_svg ("next_svg")), true);
    add_to_main_kit ("wave_drag", new SvgActionButton (this, load_binary_svg ("wave_drag_svg")), true);
    // Held weakly like the synth above; when the output stage is gone the indicator reads state 0.
    const std::weak_ptr<TheOut> out = model != nullptr ? model->out : nullptr;
    add_to_main_kit ("clip_ind", new ClipIndicator (this, [out] {
        const auto stage = out.lock();
        return stage != nullptr ? stage->get_indicator_state() : 0;
    }), true);
    add_to_main_kit ("mod_matrix", new ModMatrixWidget (this), true);
    add_to_main_kit ("dice", image_pair_button ("dice_png"), true);
    add_to_main_kit ("random", image_pair_button ("random_png"), true);
    add_to_main_kit ("freeze_prev", image_pair_button ("prev_png"), true);
    add_to_main_kit ("freeze_next", image_pair_button ("next_png"), true);
    add_to_main_kit ("fork1", image_pair_button ("fork_png"), true);
}

void TheUi::create_block_strips()
{
    if (model == nullptr)
        return;
    struct Strip
    {
        const char* id;
        int max_blocks;
        const char* plus_tooltip;
        std::shared_ptr<BlockChain> chain;
    };
    const auto synth = model->synth;
    // The oscillator and filter strips show the chains of the first voice. Without a synth these
    // two are null, while the MIDI and FX chains come from the model itself.
    const Strip strips[] = {
        { "midi_strip", 4, "Click to add a MODULE for midi processing.", model->midi_chain },
        { "osc1_strip", 3, "Click to add a MODULE for OSC Chain.", synth != nullptr ? synth->first_voice_osc_chain() : nullptr },
        { "fil_strip", 3, "Click to add a MODULE for the Filter.", synth != nullptr ? synth->first_voice_fil_chain() : nullptr },
        { "fx1_strip", 3, "Click to add a MODULE for FX.", model->fx1_chain },
    };
    for (const auto& strip : strips)
    {
        // A strip without a chain gets neither a widget nor a factory, so
        // get_block_widget_factory() gives null for its id.
        if (strip.chain == nullptr)
            continue;
        add_to_main_kit (strip.id, new BlockStripWidget (this, strip.max_blocks, strip.plus_tooltip, strip.chain), true);
        // Filed under the same id and built on the same chain as the strip widget, so that blocks
        // made through the factory belong to the chain the strip shows.
        block_widget_factories[strip.id] = std::make_shared<BlockWidgetFactory> (strip.chain, model->get_undo_manager());
    }
}

std::shared_ptr<BlockWidgetFactory> TheUi::get_block_widget_factory (const juce::String& strip_id) const
{
    // Uses find() because operator[] would insert an empty entry for an unknown id, and cannot be
    // called on a const map.
    const auto it = block_widget_factories.find (strip_id);
    return it != block_widget_factories.end() ? it->second : nullptr;
}

void TheUi::register_component_factories()
{
    // The named components are made once, up front; a factory makes a new object at each call, so
    // the script can use one of these kinds in several places.
    layout_reader->add_factory ("Burger", [this] { return new BurgerMenuButton (this); });
    // With a single drawing the toggle shows its state by colour alone, as no separate off symbol
    // is given.
    layout_reader->add_factory ("CircleBtn", [this] { return new SvgToggleButton (this, load_binary_svg ("circle_svg")); });
    layout_reader->add_factory ("RectBtn", [this] { return new SvgToggleButton (this, load_binary_svg ("rect_svg")); });
    layout_reader->add_factory ("Power", [this] { return new PowerButton (this); });
    layout_reader->add_factory ("RoundedBtn", [this] { return new RoundedTextButton (this); });
    add_strip_factories (*layout_reader, this);
    layout_reader->add_factory ("RemoveBtn", [this] { return new RemoveActionButton (this); });
    layout_reader->add_factory ("Freeze", [this] {
        return new ImageActionButton (this, load_binary_image ("freeze_png"), 0.8f, 0.9f, 1.0f);
    });
    layout_reader->add_factory ("Gear", [this] {
        return new ImageActionButton (this, load_binary_image ("gear_png"), 0.8f, 0.9f, 1.0f);
    });
}

void TheUi::build_uix_set()
{
    // Without a model the set stays empty but not null, which lets the constructor and on_timer()
    // use it without a check.
    uix_set = std::make_shared<UixSet>();
    if (model == nullptr)
        return;
    // The three lists belong together by position: "osc1" goes with "osc1_btn" and "osc1_tab". A
    // new tab needs an entry at the same place in each.
    uix_set->add (new MainTabUix (this, { "browse", "midi", "osc1", "fil", "fx1", "mod" },
                                  { "browse_btn", "midi_btn", "osc1_btn", "fil_btn", "fx1_btn", "mod_btn" },
                                  { "browse_tab", "midi_tab", "osc1_tab", "fil_tab", "fx1_tab", "mod_tab" }));
    uix_set->add (new SaveUix (this));
    uix_set->add (new UndoUix (this));
    uix_set->add (new OtherUix (this));
    uix_set->add (new AuthorUix (this));
    uix_set->add (new ModSysUix (this));
    uix_set->add (new OscUix (this));
    // One controller for each of the model's four strips, all of the same class.
    for (const auto& strip : { model->midi_strip, model->osc1_strip, model->fil_strip, model->fx1_strip })
        uix_set->add (new BlockStripUix (this, strip));
    uix_set->add (new TheSetupUix (this));
    uix_set->add (new PresetUix (this));
    uix_set->add (new FreezeUix (this, { "ARP", "OSC1", "FIL", "FX1", "IRIS1", "MOD" }));
}

void TheUi::apply_look_and_feel_colours (juce::LookAndFeel& look)
{
    struct Entry
    {
        int colour_id;
        const char* name;
    };
    // The table holds colour names and not colour values. It can therefore be static, while each
    // call still picks up the values of the moment.
    static const Entry entries[] = {
        { juce::TextButton::buttonColourId, "panel_back_clr" },
        { juce::ComboBox::outlineColourId, "shade3" },
        { juce::TextEditor::outlineColourId, "shade9" },
        { juce::TextEditor::backgroundColourId, "shade1" },
        { juce::TextEditor::textColourId, "shade8" },
        { juce::TextEditor::highlightColourId, "shade4" },
    };
    for (const auto& entry : entries)
    {
        NamedColour colour (entry.name);
        look.setColour (entry.colour_id, colour.get());
    }
}

OGL_Layout* TheUi::find_ogl_layout (UiKit& kit) const
{
    for (auto* component : kit.get_components())
        if (auto* master = dynamic_cast<OGL_Layout*> (component))
            return master;
    return nullptr;
}

void TheUi::install_background_painter()
{
    // Only the painter is exchanged here. Nothing is redrawn, so a caller that changes the mode on
    // a visible editor has to repaint, as on_timer() does.
    if (auto* master = find_ogl_layout (*main_kit))
        master->custom_painter = high_contrast ? paint_high_contrast_background : paint_gradient_background;
}

bool TheUi::read_bool_setting (const juce::String& key) const { return get_settings().getBoolValue (key, false); }

void TheUi::bind_widgets_to_params()
{
    // Takes the model from the services and not the cast member, so the widgets are bound even for
    // a model that is not a TheModel.
    auto* bound_model = services.model;
    if (bound_model == nullptr)
        return;
    if (const auto registry = bound_model->get_param_registry())
        main_kit->sync_widgets_to_params ({}, *registry, bound_model->get_undo_manager());
}

void TheUi::rebind()
{
    if (closing)
        return;
    // The widgets are bound before the controllers hear of the rebuild, in the same order as in
    // the constructor.
    bind_widgets_to_params();
    // Either dialog may be null here, since the constructor makes neither of them.
    if (save_preset_dialog != nullptr)
        save_preset_dialog->relayout();
    if (file_exists_dialog != nullptr)
        file_exists_dialog->relayout();
    // The set is null until build_uix_set() has run, so a rebind() during construction stops here.
    if (uix_set != nullptr)
        uix_set->rebuilt_all();
}

bool TheUi::apply_focus_rule()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Acts once for each change of focus; while the owner stays the same the tick simply goes on.
    if (focused == last_focused)
        return true;
    // Remembered before the checks below. A focus outside the Layoutables therefore ends only this
    // one tick, and the next sees no change and carries on.
    last_focused = focused;
    auto* part = as_layoutable (focused);
    if (part == nullptr)
        return false;
    // A widget never registered in a kit (no id; its component name is still
    // the Layoutable default) hands the focus back, so that keys reach the
    // editor and the host instead of pressing it again; a text field keeps
    // it, id or not.
    if (part->id.isEmpty() && dynamic_cast<juce::TextEditor*> (focused) == nullptr && focused != this)
        grabKeyboardFocus();
    // After a hand-back last_focused still names the widget, so the next tick treats the editor as
    // a new owner, which the comparison with this leaves alone.
    return true;
}

void TheUi::on_timer()
{
    if (! ready || closing)
        return;
    uix_set->tick_all();
    // When the focus rule ends the tick, a changed contrast setting waits for the next one.
    if (! apply_focus_rule())
        return;

    // The setting is polled, with no signal to wait for. Comparing it with the current mode keeps
    // the costly refresh below to the ticks where it really changed.
    const bool wanted = read_bool_setting (settings_key::HighContrastMode);
    if (wanted == high_contrast)
        return;
    // The order matters: install_background_painter() reads this flag, so it is set first.
    high_contrast = wanted;
    install_background_painter();
    update_alpha (true);
    // The named colours must switch before the look and feel is refilled, because that call copies
    // their current values. The repaint comes last, when everything has its new colours.
    set_named_colours_high_contrast (wanted);
    apply_look_and_feel_colours (juce::LookAndFeel::getDefaultLookAndFeel());
    colour_updater.reload();
    repaint();
}

juce::AudioProcessorEditor* create_plugin_editor (juce::AudioProcessor& processor, const EditorServices& services)
{
    // The caller takes over the new editor, as JUCE does with the result of createEditor().
    return new TheUi (processor, services);
}

juce::AudioProcessorEditor* create_plugin_editor (juce::AudioProcessor& processor, Model* model,
                                                  juce::PropertiesFile* settings, UserMessage* user_message,
                                                  int instance_number, std::atomic<int>& last_editor_height,
                                                  std::atomic<int>& open_editor_count,
                                                  MenuPresenter* menus, InputState* input,
                                                  std::shared_ptr<juce::MPEInstrument> mpe_instrument)
{
    // Gathers the separate arguments into the services struct and hands over to the overload
    // above, so there is one place where the editor is made.
    EditorServices services;
    services.model = model;
    services.settings = settings;
    services.user_message = user_message;
    services.instance_number = instance_number;
    // The two atomics are passed on by address, so they must outlive the editor that uses them.
    services.last_editor_height = &last_editor_height;
    services.open_editor_count = &open_editor_count;
    services.menus = menus;
    services.input = input;
    services.mpe_instrument = std::move (mpe_instrument);
    return create_plugin_editor (processor, services);
}

} // namespace vlmk
