/*
 * Sizes the editor, lays out its master layout, shares one look and feel between open editors and
 * finds and reveals widgets by parameter. Programmatic sizing clears sizing_done, calls setBounds
 * and sets the flag again, so that resized() can tell it from a resize by the user or host.
 * resized() either lays out the "ogl_master" component at once or scales its last layout, and
 * timerCallback() completes the postponed layout and settings write when the size has been quiet
 * long enough. last_resize_ms and the two pending flags carry that state between the calls. A
 * colour reload runs through the same sizing and layout path.
 */
#include "ui/framework/plugin_ui.h"

#include <cmath>

#include "core/user_message.h"
#include "model/model.h"
#include "params/settings_store.h"
#include "ui/framework/binary_resources.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/ogl_layout.h"
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {

namespace {

// The pointer and the count change together under the lock below. The object is created when the
// count leaves 0 and deleted when it returns to 0.
LookAndFeel* shared_look_and_feel = nullptr;
int shared_look_and_feel_count = 0;
juce::SpinLock shared_look_and_feel_lock;

// Holds the spin lock for one scope. The first 20 failed attempts spin; after that each failed
// attempt yields the thread, so that a holder that was preempted gets time to finish.
struct SharedLookAndFeelLock
{
    SharedLookAndFeelLock()
    {
        for (int tries = 0; ! shared_look_and_feel_lock.tryEnter(); ++tries)
            if (tries >= 20)
                juce::Thread::yield();
    }
    ~SharedLookAndFeelLock() { shared_look_and_feel_lock.exit(); }
};

juce::String rect_text (juce::Rectangle<int> r)
{
    return "Rect( " + juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", " + juce::String (r.getWidth())
         + ", " + juce::String (r.getHeight()) + " )";
}

} // namespace

//==============================================================================
PluginUi::PluginUi (juce::AudioProcessor& processor_, const EditorServices& services_, const juce::String& colour_file_path)
    : juce::AudioProcessorEditor (processor_),
      Layoutable (this, this),
      ShownTimer (static_cast<juce::Component&> (*this), ShownTimer::Runs::always),
      Logging (services_.instance_number),
      colour_updater (colour_file_path),
      processor (processor_),
      services (services_)
{
    load_default_named_colours();
    layout_reader = std::make_unique<LayoutReader> (this);
    main_kit = std::make_unique<UiKit> ("plugin_ui");

    // From here on the code reads the plain pointer, whoever owns the object. The own_ member is
    // filled only when nothing was passed in, and so also tells whether this editor may close or
    // delete it.
    if (services.settings != nullptr)
        settings = services.settings;
    else
    {
        own_settings = std::make_unique<juce::PropertiesFile> (make_settings_file_options());
        settings = own_settings.get();
    }
    if (services.chooser == nullptr)
    {
        own_chooser = FileChooserService::create_desktop();
        services.chooser = own_chooser.get();
    }
    if (services.menus == nullptr)
    {
        own_menus = MenuPresenter::create_desktop();
        services.menus = own_menus.get();
    }
    // Both counters fall back to members of this editor, so later code can dereference the
    // pointers without a null check. The fallback height starts at -1, which set_plugin_dim()
    // reads as a first opening.
    last_editor_height = services.last_editor_height != nullptr ? services.last_editor_height : &own_last_editor_height;
    open_editor_count = services.open_editor_count != nullptr ? services.open_editor_count : &own_open_editor_count;
    open_gl_disabled = get_disable_open_gl (*settings);

    // Must come before the typeface is set below: this call makes the shared object JUCE's default
    // look and feel, and getDefaultLookAndFeel() then returns that object.
    acquire_shared_look_and_feel (*this);
    ++(*open_editor_count);
    id = "plugin_ui";
    colour_updater.on_reload = [this] { on_reload(); };

    auto font = find_embedded_resource ("Exo2Regular_ttf");
    if (font.data != nullptr)
    {
        typeface = juce::Typeface::createSystemTypefaceFor (font.data, static_cast<size_t> (font.size));
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
    }

    startTimer (50);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

// The order matters. The timer stops first, so no tick meets a half-destroyed editor; the pending
// scale is written while the settings and the height are still there; the kit is taken out of the
// layout reader before it is deleted.
PluginUi::~PluginUi()
{
    stopTimer();
    store_pending_size();
    close_own_windows();
    uix_set.reset();
    disconnect_all();
    layout_reader->forget_kit (*main_kit);
    --(*open_editor_count);

    // Every component that draws with the shared look and feel goes before it.
    colour_updater.on_reload = nullptr;
    main_kit.reset();
    selection_groups.clear();
    layout_reader.reset();
    release_shared_look_and_feel();
}

// Also called from the destructor, so it may touch nothing that this editor does not own.
void PluginUi::close_own_windows()
{
    // Only the editor's own: services passed in may be gone already.
    if (own_menus != nullptr)
        own_menus->dismiss();
    if (own_chooser != nullptr)
        own_chooser->close();
}

// Counts the editor in and creates the object for the first one. With two editors the count goes 0
// to 1 (created) and 1 to 2 (reused), and both hold the same pointer. Each call needs one matching
// release.
void PluginUi::acquire_shared_look_and_feel (PluginUi& editor)
{
    const SharedLookAndFeelLock lock;
    if (shared_look_and_feel_count++ == 0)
    {
        if (shared_look_and_feel != nullptr)
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            delete shared_look_and_feel;
        }
        shared_look_and_feel = new LookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (shared_look_and_feel);
    }
    editor.look_and_feel = shared_look_and_feel;
}

// Only the last editor gets past the count check. JUCE's default is reset before the delete, so
// that it does not point at a deleted object.
void PluginUi::release_shared_look_and_feel()
{
    const SharedLookAndFeelLock lock;
    if (--shared_look_and_feel_count > 0)
        return;
    shared_look_and_feel_count = 0;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    delete shared_look_and_feel;
    shared_look_and_feel = nullptr;
}

LookAndFeel* PluginUi::get_shared_look_and_feel() { return shared_look_and_feel; }

int PluginUi::get_shared_look_and_feel_count() { return shared_look_and_feel_count; }

//==============================================================================
juce::Rectangle<int> PluginUi::display_user_area() const
{
    // Tries the display under the editor, then the primary one, then a fixed size, so callers get
    // a non-empty area to divide and scale by.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr || display->userArea.isEmpty())
        return { 0, 0, 1920, 1080 };
    return display->userArea;
}

// Besides returning the display area, this sets the size limits, aspect ratio and on-screen rule
// of the constrainer, so the sizing methods call it before setBounds. On a 1920 x 1080 area the
// largest size is 3840 x 2136 (2 x 1080 - 24). The returned area is not doubled.
juce::Rectangle<int> PluginUi::get_max_area()
{
    auto area = display_user_area();
    log ("primary:  w=" + juce::String (area.getWidth()) + "\t  h=" + juce::String (area.getHeight()));
    area.setSize (std::max (0, area.getWidth()), std::max (0, area.getHeight()));
    log ("max_area: w=" + juce::String (area.getWidth()) + "\t h=" + juce::String (area.getHeight()));

    const int min_w = 150, min_h = 400;
    setResizeLimits (min_w, min_h, std::max (min_w, max_size_factor * area.getWidth()),
                     std::max (min_h, max_size_factor * area.getHeight() - 24));
    if (auto* constrainer = getConstrainer())
    {
        // JUCE takes a ratio of 0 as no fixed ratio, so a negative ratio from the kit is raised to
        // 0.
        constrainer->setFixedAspectRatio (std::max (0.0f, main_kit->aspect_ratio));
        // The order is top, left, bottom, right. An amount larger than the window means that it
        // may not leave the screen on that side, so it is held at top and bottom, while 16 pixels
        // must stay visible at the left and right.
        constrainer->setMinimumOnscreenAmounts (65536, 16, 65536, 16);
    }
    log ("constrained: w=" + juce::String (area.getWidth()) + "\t h=" + juce::String (area.getHeight()));
    return area;
}

float PluginUi::read_ui_scale() const
{
    // With max_size_factor at 2 the upper bound is 8: a stored 0.1 gives 0.25 and a stored 12
    // gives 8. The finite check comes first because comparisons with NaN are false and would let
    // it through.
    const double stored = get_default_ui_scale (*settings);
    // A damaged settings file must not give a window of no size or of any size.
    if (! std::isfinite (stored) || stored <= 0.0)
        return 1.0f;
    const float scale = static_cast<float> (stored);
    return scale < 0.25f ? 0.25f : std::min (scale, static_cast<float> (max_size_factor) * 4.0f);
}

void PluginUi::set_plugin_dim()
{
    // Room a window frame (title bar and borders) takes around the editor.
    constexpr int window_frame = 40;
    const float aspect = main_kit->aspect_ratio;
    // Read before anything below can change the bounds, because resized() overwrites this value
    // with the current height.
    const int old_h = last_editor_height->load();
    log ("set_plugin_dim:old_h=" + juce::String (old_h));
    setResizable (true, true);
    sizing_done = false;

    const auto area = get_max_area();
    log ("set_plugin_dim - max_area: " + rect_text (area));
    log ("set_plugin_dim:ui_scale_fact=" + juce::String (get_default_ui_scale (*settings)) + " (from file)");
    const float scale = read_ui_scale();
    log ("set_plugin_dim:ui_scale_fact=" + juce::String (scale) + " (adjusted)");
    // The height that scale 1.0 stands for: 80 % of the display, at most 800. A 1080 high area
    // gives 800 (864 capped), a 768 high one 614.
    const int normal_h = std::min (static_cast<int> (static_cast<float> (area.getHeight()) * 0.8f), 800);
    log ("set_plugin_dim:def_normal_h=" + juce::String (normal_h));

    int w, h;
    // The stored scale may come from a larger display: the window opens no
    // larger than the display, less its frame, at the same aspect ratio. The
    // stored scale itself is kept for the next larger display.
    const auto from_scale = [&]
    {
        // Example with aspect 1.5, scale 2 and a 1920 x 1080 area: 2400 x 1600 is wanted and 1880
        // x 1040 fits. The height is cut to 1040 and the width follows to 1560, which fits.
        // Reducing both sides by the same factor keeps the aspect ratio.
        const float fit_w = static_cast<float> (std::max (1, area.getWidth() - window_frame));
        const float fit_h = static_cast<float> (std::max (1, area.getHeight() - window_frame));
        float wanted_w = static_cast<float> (normal_h) * aspect * scale;
        float wanted_h = static_cast<float> (normal_h) * scale;
        if (wanted_h > fit_h)
        {
            wanted_w *= fit_h / wanted_h;
            wanted_h = fit_h;
        }
        if (wanted_w > fit_w)
        {
            wanted_h *= fit_w / wanted_w;
            wanted_w = fit_w;
        }
        w = static_cast<int> (wanted_w);
        h = static_cast<int> (wanted_h);
    };
    if (get_ignore_stored_ui_size (*settings))
    {
        log ("set_plugin_dim: IGNORE_STORED_UI_SIZE is set");
        from_scale();
    }
    else if (old_h == -1)
    {
        log ("set_plugin_dim: plugin opened for the first time");
        from_scale();
    }
    else
    {
        // The instance has been open before, or this is a reload: the height is taken over and the
        // width follows from the kit's aspect ratio, without the scale from the settings.
        h = old_h;
        w = static_cast<int> (static_cast<float> (old_h) * aspect);
    }
    log ("set_plugin_dim: setSize w=" + juce::String (w) + " h=" + juce::String (h));
    // A changed size calls resized() from inside setBounds. As sizing_done is still false there,
    // the height is remembered but no settings write is scheduled.
    setBounds (getX(), getY(), w, h);
    sizing_done = true;
}

// Applies a scale without storing it; the base height is a fixed 800. With aspect 1.5, scale 2 and
// a 1920 x 1080 area, 2400 x 1600 is wanted, the factors are 0.8 and 0.675, and the smaller one
// gives about 1620 x 1080. Using one factor for both sides keeps the aspect ratio.
void PluginUi::set_ui_scale (float scale)
{
    setResizable (true, true);
    sizing_done = false;
    const auto area = get_max_area();
    const float aspect = main_kit->aspect_ratio;
    const float s = std::isfinite (scale) ? juce::jlimit (0.25f, 4.0f, scale) : 1.0f;
    const float wanted_w = aspect * 800.0f * s, wanted_h = 800.0f * s;
    const float fw = wanted_w > static_cast<float> (area.getWidth()) ? static_cast<float> (area.getWidth()) / wanted_w : 1.0f;
    const float fh = wanted_h > static_cast<float> (area.getHeight()) ? static_cast<float> (area.getHeight()) / wanted_h : 1.0f;
    const float f = std::min (fw, fh);
    setBounds (getX(), getY(), static_cast<int> (f * wanted_w), static_cast<int> (f * wanted_h));
    sizing_done = true;
}

void PluginUi::store_ui_scale (float scale)
{
    write_setting (*settings, settings_key::DEFAULT_UI_SCALE, static_cast<double> (scale));
}

void PluginUi::store_current_ui_dimensions()
{
    // The height alone decides: 1200 is stored as 1.5. The width is left out because the sizing
    // methods derive it from the aspect ratio.
    const float scale = static_cast<float> (getHeight()) / 800.0f;
    log ("store_crt_ui_dimensions ui_scale_fact=" + juce::String (scale));
    store_ui_scale (scale);
}

void PluginUi::resized()
{
    // A height of 800 gives 20; the limits take hold below 560 and above 1600. The look and feel
    // is shared, so the editor resized last decides for all open ones.
    if (look_and_feel != nullptr)
        look_and_feel->popup_font_height = juce::jlimit (14.0f, 40.0f, static_cast<float> (getHeight()) / 40.0f);

    if (getWidth() > 0 && getHeight() > 0)
    {
        const juce::Rectangle<int> whole (0, 0, getWidth(), getHeight());
        auto* master = main_kit->get<OGL_Layout> ("ogl_master");
        // Scaling needs an earlier layout to scale from, hence the checks for empty bounds, which
        // also prevent a division by zero. A call with an unchanged size is not a step, so
        // on_reload() gets a real layout. The unsigned subtraction stays right when the
        // millisecond counter wraps.
        const bool drag_step = sizing_done && master != nullptr && ! master->getBounds().isEmpty()
                               && ! last_step.isEmpty() && whole != last_step
                               && juce::Time::getMillisecondCounter() - last_resize_ms < static_cast<juce::uint32> (drag_step_ms);
        last_step = whole;
        if (drag_step)
        {
            // The master keeps the bounds of its last real layout during the drag, so the factor
            // is relative to that and does not accumulate: laid out at 1200 x 800 and dragged to
            // 1500 x 1000, it is drawn at 1.25.
            master->setTransform (juce::AffineTransform::scale (static_cast<float> (whole.getWidth()) / static_cast<float> (master->getWidth()),
                                                                static_cast<float> (whole.getHeight()) / static_cast<float> (master->getHeight())));
            drag_layout_pending = true;
        }
        else
        {
            lay_out_master();
        }
        last_editor_height->store (getHeight());
    }

    if (! sizing_done)
        return;
    const bool remember = get_remember_ui_dimensions (*settings);
    log (juce::String ("resized should_store_size=") + (remember ? "true" : "false"));
    size_store_pending = remember;
    // Restarts the quiet time, so the timer acts once size_settle_ms have passed since the latest
    // step.
    last_resize_ms = juce::Time::getMillisecondCounter();
}

void PluginUi::lay_out_master()
{
    drag_layout_pending = false;
    auto* master = main_kit->get<OGL_Layout> ("ogl_master");
    if (master == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    // The drag's scaling must go, or the new layout would be drawn scaled a second time.
    master->setTransform ({});
    // A new size lays everything out through the master's setBounds; the
    // same size (a reload) asks for the layout itself.
    const juce::Rectangle<int> whole (0, 0, getWidth(), getHeight());
    if (master->getBounds() == whole)
        master->relayout();
    else
        master->setBounds (whole);
}

bool PluginUi::finish_drag_layout()
{
    if (! drag_layout_pending)
        return false;
    lay_out_master();
    return true;
}

void PluginUi::timerCallback()
{
    // Runs on each tick, but both steps do nothing unless their flag is set. The layout comes
    // before the settings write; on_timer() is called whether or not the size has settled.
    if (juce::Time::getMillisecondCounter() - last_resize_ms >= static_cast<juce::uint32> (size_settle_ms))
    {
        finish_drag_layout();
        if (size_store_pending)
            store_pending_size();
    }
    on_timer();
}

bool PluginUi::store_pending_size()
{
    if (! size_store_pending)
        return false;
    size_store_pending = false;
    store_current_ui_dimensions();
    return true;
}

void PluginUi::paint (juce::Graphics& g)
{
    static NamedColour background ("panel_back_clr");
    g.fillAll (background.get());
}

void PluginUi::on_reload()
{
    rebind();
    set_plugin_dim();
    // Called directly because JUCE does not call resized() when setBounds leaves the size
    // unchanged, and the reloaded layout must still be applied.
    resized();
    // The colours changed: no kept picture may show the old ones.
    invalidate_cached_images (*this);
    repaint();
}

std::shared_ptr<SelectionGroup> PluginUi::get_selection_group (const juce::String& name)
{
    // The group is created at the first request; later requests for the name share it.
    if (! selection_groups.contains (name))
        selection_groups.set (name, make_selection_group (name));
    return selection_groups[name];
}

void PluginUi::add_to_selection_group (const juce::String& name, juce::Component* component)
{
    get_selection_group (name)->add_member (component);
}

void PluginUi::show_info (const juce::String& text)
{
    log (text);
    if (services.user_message != nullptr)
        services.user_message->show_info (text);
}

void PluginUi::show_error (const juce::String& text)
{
    log_error (text);
    if (services.user_message != nullptr)
        services.user_message->show_error (text);
}

//==============================================================================
void set_layout_tooltips_recursive (juce::Component* root, const juce::String& text, bool include_root)
{
    if (root == nullptr)
        return;
    // Other component types are passed through: they get no tooltip, but their children are still
    // visited. include_root matters for the first call alone, since the recursion passes true.
    if (include_root)
        if (dynamic_cast<H_Layout*> (root) != nullptr || dynamic_cast<V_Layout*> (root) != nullptr)
            as_layoutable (root)->set_tooltip (text);
    for (auto* child : root->getChildren())
        set_layout_tooltips_recursive (child, text, true);
}

void set_string_param_recursive (juce::Component* root, const juce::String& placeholder,
                                 const juce::String& replacement, bool recursive)
{
    auto* part = as_layoutable (root);
    if (part == nullptr)
        return;
    // The map holds pointers to the strings, so the assignment changes the component's own text
    // and leaves the map itself untouched during the iteration.
    for (juce::HashMap<juce::String, juce::String*>::Iterator i (part->get_string_params()); i.next();)
        if (*i.getValue() == placeholder)
            *i.getValue() = replacement;
    if (recursive)
        for (auto* child : root->getChildren())
            set_string_param_recursive (child, placeholder, replacement, true);
}

juce::Component* PluginUi::find_widget_for_param (const std::shared_ptr<PluginParam>& param) const
{
    if (param == nullptr)
        return nullptr;
    if (main_kit != nullptr)
        if (auto* widget = main_kit->find_synced_widget (param))
            return widget;
    // The main kit was searched above and is skipped here.
    if (layout_reader != nullptr)
        for (auto* kit : layout_reader->get_kits())
            if (kit != main_kit.get())
                if (auto* widget = kit->find_synced_widget (param))
                    return widget;
    return nullptr;
}

juce::Component* PluginUi::find_widget_for_param_id (const juce::String& param_id) const
{
    if (services.model == nullptr)
        return nullptr;
    return find_widget_for_param (services.model->get_param (param_id));
}

// Each round finds the nearest tabbed layout above the target, switches it to the page on the way,
// and goes on with that tabbed layout as the target. For a widget in a hidden page of tabs that
// are themselves in a hidden page, the inner tabs switch first, then the outer ones. A component
// that already shows returns true without a switch, and null returns false.
bool PluginUi::make_visible (juce::Component* component)
{
    auto* target = component;
    while (target != nullptr && ! target->isShowing())
    {
        // Up to the first tabbed layout; a page that is not shown has no
        // parent and goes on at the layout that holds it.
        auto* page = target;
        TabbedLayout* tabs = nullptr;
        for (;;)
        {
            auto* up = page->getParentComponent();
            if (up == nullptr)
                if (auto* part = as_layoutable (page); part != nullptr && part->tab_owner != nullptr)
                    up = part->tab_owner->get_component();
            if (up == nullptr)
                break;
            tabs = dynamic_cast<TabbedLayout*> (up);
            if (tabs != nullptr)
                break;
            page = up;
        }
        // Also reached when the tabs are all switched but something else, such as a hidden parent
        // or a closed window, keeps the target from showing. Switches made in earlier rounds stay.
        if (tabs == nullptr)
        {
            log_error ("Cant bring up component");
            return false;
        }
        // page is the last component below the tabbed layout, so its component name must be the
        // name under which show_tab() knows the page.
        tabs->show_tab (page->getName());
        target = tabs;
    }
    return target != nullptr;
}

// An unknown id or a parameter without a widget returns silently; the error line is for a widget
// that exists but cannot be shown. Selection comes after the widget is visible and is left out for
// widgets that are not Selectable.
void PluginUi::bring_up (const juce::String& param_id)
{
    auto* widget = find_widget_for_param_id (param_id);
    if (widget == nullptr)
        return;
    if (widget->isShowing() || make_visible (widget))
    {
        if (auto* item = dynamic_cast<Selectable*> (widget))
            item->select();
        return;
    }
    log_error ("Cant bring up: " + param_id);
}

} // namespace vlmk
