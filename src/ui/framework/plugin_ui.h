#pragma once
// PluginUi: the base of the plug-in editor.
//
// It owns what every editor needs before any panel exists: the main kit
// "plugin_ui", the layout reader, the selection groups, the colour-registry
// updater, the look and feel shared by all open editors of the process, the
// sizing rules (scale from the settings, the instance's remembered height,
// fit to the display) and the 50 ms editor timer. The timer runs on the
// shared editor tick (shown_timer.h).
//
// The processor hands over what it has through EditorServices; anything it
// does not have yet is left empty and the editor does without (it opens the
// user settings file itself, remembers the height only while it lives).
//
// Message thread only, except the open-editor count (atomic) and the shared
// look and feel (under a spin lock).

#include <atomic>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/logging.h"
#include "platform/input_state.h"
#include "platform/ui_services.h"
#include "ui/framework/layout_reader.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/look_and_feel.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/selection_group.h"
#include "ui/framework/shown_timer.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class Model;
class PluginParam;
class PresetNamePrompt;
class UserMessage;
class UixSet;

struct EditorServices
{
    Model* model = nullptr;                       // not owned; may be null
    juce::PropertiesFile* settings = nullptr;     // null: the user settings file
    UserMessage* user_message = nullptr;
    int instance_number = 0;
    std::atomic<int>* last_editor_height = nullptr;   // per instance, -1 at first
    std::atomic<int>* open_editor_count = nullptr;
    ShellServices* shell = nullptr;               // null: ShellServices::standard()
    FileChooserService* chooser = nullptr;        // null: FileChooserService::standard()
    MenuPresenter* menus = nullptr;               // null: MenuPresenter::standard()
    InputState* input = nullptr;                  // null: InputState::standard()
    std::shared_ptr<juce::MPEInstrument> mpe_instrument;   // the processor's; may be null
    PresetNamePrompt* name_prompt = nullptr;      // null: PresetNamePrompt::standard()

    MenuPresenter& get_menus() const { return menus != nullptr ? *menus : MenuPresenter::standard(); }
    InputState& get_input() const { return input != nullptr ? *input : InputState::standard(); }
    ShellServices& get_shell() const { return shell != nullptr ? *shell : ShellServices::standard(); }
    FileChooserService& get_chooser() const { return chooser != nullptr ? *chooser : FileChooserService::standard(); }
};

class PluginUi : public juce::AudioProcessorEditor,
                 public Layoutable,
                 public ShownTimer,
                 public Logging
{
public:
    PluginUi (juce::AudioProcessor& processor, const EditorServices& services, const juce::String& colour_file_path);
    ~PluginUi() override;

    // Sizing.
    void set_plugin_dim();
    void set_ui_scale (float scale);
    juce::Rectangle<int> get_max_area();
    void store_ui_scale (float scale);
    void store_current_ui_dimensions();
    // The scale read from the settings: 1.0 when absent, not finite or not
    // positive; else clamped to 0.25 .. max_size_factor x 4.
    float read_ui_scale() const;

    // Lays the master layout out once (its setBounds does it when the size
    // changed, else a relayout) and, when the dimensions are remembered,
    // writes the scale once the resizing has settled: a drag of many steps
    // writes the settings file once. The steps of a drag after its first
    // show the last layout scaled to the new size and lay out once the drag
    // has settled: a layout moves every widget shown, and each move asks the
    // window system whether the window is minimised (a round trip to it).
    void resized() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override { return handle_key (key); }
    void timerCallback() override;

    // Quiet time after the last resize step before the scale is written
    // (and a drag's last size laid out).
    static constexpr int size_settle_ms = 300;
    // A resize step this soon after the previous one belongs to a drag.
    static constexpr int drag_step_ms = 150;
    // Writes a scale still waiting for its resize to settle (the destructor
    // does too); true when there was one.
    bool store_pending_size();
    // Lays out the size a drag left scaled; true when there was one.
    bool finish_drag_layout();

    virtual bool handle_key (const juce::KeyPress&) { return false; }
    virtual void idle_hook() {}
    virtual void rebind() {}
    virtual void on_timer() {}
    // Rebind, size, lay out and repaint: the colour updater's callback.
    void on_reload();

    // The usable area of the display the editor is on; 1920 x 1080 when
    // there is no display (headless).
    virtual juce::Rectangle<int> display_user_area() const;

    // The widget bound to the parameter: the main kit first, then every kit
    // the layout reader built; null for a null parameter or none bound.
    juce::Component* find_widget_for_param (const std::shared_ptr<PluginParam>& param) const;
    // The same for the model's parameter of that id (null without a model).
    juce::Component* find_widget_for_param_id (const juce::String& param_id) const;
    // Switches the tabbed layouts above the component, innermost first, until
    // it shows. False (and an error line) when no tabbed layout is left.
    bool make_visible (juce::Component* component);
    // Shows the widget bound to the parameter and selects it in its group.
    void bring_up (const juce::String& param_id);
    // Every press on a labeled slider; the product does nothing here.
    virtual void on_widget_mouse_down (juce::Component*, const juce::MouseEvent&) {}

    std::shared_ptr<SelectionGroup> get_selection_group (const juce::String& name);
    void add_to_selection_group (const juce::String& name, juce::Component* component);

    void show_info (const juce::String& text);
    void show_error (const juce::String& text);
    // Dismisses the menus of this editor's own presenter and closes its own
    // file chooser unanswered; other editors' stay open.
    void close_own_windows();

    juce::PropertiesFile& get_settings() const { return *settings; }
    int get_last_editor_height() const { return last_editor_height->load(); }

    static LookAndFeel* get_shared_look_and_feel();
    static int get_shared_look_and_feel_count();

    ColourRegistryUpdater colour_updater;
    std::unique_ptr<LayoutReader> layout_reader;
    SelectionGroupMap selection_groups;
    std::unique_ptr<UiKit> main_kit;
    // The panel controllers; released before the kit, so that no controller
    // outlives the widgets it found there.
    std::shared_ptr<UixSet> uix_set;
    juce::AudioProcessor& processor;
    EditorServices services;
    bool open_gl_disabled = true;
    bool sizing_done = false;
    bool high_contrast = false;
    bool drag_over = false;
    juce::Component* last_focused = nullptr;
    const int max_size_factor = 2;
    LookAndFeel* look_and_feel = nullptr;

private:
    static void acquire_shared_look_and_feel (PluginUi& editor);
    static void release_shared_look_and_feel();

    std::unique_ptr<juce::PropertiesFile> own_settings;
    // The desktop's, one of each per editor, when the processor passed none.
    std::unique_ptr<FileChooserService> own_chooser;
    std::unique_ptr<MenuPresenter> own_menus;
    juce::PropertiesFile* settings = nullptr;
    std::atomic<int> own_last_editor_height { -1 };
    std::atomic<int> own_open_editor_count { 0 };
    std::atomic<int>* last_editor_height = nullptr;
    std::atomic<int>* open_editor_count = nullptr;
    juce::Typeface::Ptr typeface;
    void lay_out_master();

    bool size_store_pending = false;
    bool drag_layout_pending = false;
    juce::uint32 last_resize_ms = 0;
    juce::Rectangle<int> last_step;
};

// Sets the tooltip of every H_Layout and V_Layout below the root (and of the
// root when asked).
void set_layout_tooltips_recursive (juce::Component* root, const juce::String& text, bool include_root);
// Replaces, in every text parameter that holds exactly the placeholder, the
// text (a subtree below a non-Layoutable is skipped).
void set_string_param_recursive (juce::Component* root, const juce::String& placeholder,
                                 const juce::String& replacement, bool recursive);

} // namespace vlmk
