#pragma once
// OGL_Layout: the root container of the editor's component tree, and
// OGLConfigurator, the owner of its OpenGL context.
//
// The master layout fills the editor (or lets the product editor paint the
// background through custom_painter), draws the resize grab, is the
// drag-and-drop container of drags between widgets, and repaints everything
// every two seconds while it is on screen. Unless the settings disable it
// (the default), it renders through OpenGL; the configurator judges the
// driver on the render thread and posts the removal of the context to the
// message thread when the card is not good enough, after which the software
// renderer takes over.
//
// The render thread never reads the colour registry: the background colour it
// clears with is copied into an atomic on the message thread.

#include <atomic>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include "core/logging.h"
#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

// What the driver reports, as far as the judgement needs it.
struct OpenGLDriverInfo
{
    int major = 0, minor = 0;
    bool has_bind_vertex_array = false;
    juce::String vendor, renderer, version, shading_language;
};

// The driver of the context current on the calling thread.
OpenGLDriverInfo query_current_driver();

class OGLConfigurator
{
public:
    OGLConfigurator() = default;
    virtual ~OGLConfigurator();

    // Creates a context (OpenGL 3.2, component painting on) on the component.
    virtual void attach (juce::Component& component);
    // Render thread: judges the current context's driver.
    void check_context();
    // Judges a driver: unsupported (major below 3 or no glBindVertexArray)
    // posts the context's removal; the first supported judgement logs once.
    void judge (const OpenGLDriverInfo& driver);
    // At most once per process: the four "OpenGL/GPU:" lines.
    static void log_gpu_info (const OpenGLDriverInfo& driver);
    static void reset_gpu_info_for_tests();

    // Message thread: detaches and deletes the context.
    void remove_context();

    std::atomic<int> state { 0 };   // 0 not judged, 1 supported, 2 unsupported
    std::unique_ptr<juce::OpenGLContext> context;
    std::atomic<bool> removed { false };
    bool reported_supported = false;

private:
    struct DetachContextMessage;
    JUCE_DECLARE_WEAK_REFERENCEABLE (OGLConfigurator)
};

class OGL_Layout : public juce::Component,
                   public Layoutable,
                   public juce::OpenGLRenderer,
                   public juce::DragAndDropContainer,
                   public ShownTimer,
                   public Logging
{
public:
    OGL_Layout (PluginUi* editor, const LayoutGeometry& geometry = {});
    ~OGL_Layout() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Every panel keeps its picture (juce's buffered-to-image): the periodic
    // full repaint then draws the panels from their pictures, and a widget
    // that repaints itself draws again only its own area of them.
    void childrenChanged() override;
    void timerCallback() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override {}

    bool show_resize_grab = true;
    std::function<void (juce::Graphics&, OGL_Layout&)> custom_painter;
    bool opengl_disabled = true;
    std::atomic<bool> card_supported { false };
    bool use_opengl = true;
    bool was_foreground = false;
    int repaint_countdown = -1;
    int timer_interval_ms = 100;
    int full_repaint_ms = 2000;
    NamedColour panel_back_clr { "panel_back_clr" };
    NamedColour resize_grab_light { "resize_grab_light" };
    NamedColour resize_grab_dark { "resize_grab_dark" };
    float corner_size = 0.02f;
    OGLConfigurator configurator;

    // The background colour for the render thread (copied when painting).
    std::atomic<juce::uint32> render_back_argb { 0xFF000000 };

    // The background (custom_painter's picture or the fill, and the grab)
    // is drawn once into an image and drawn again only when the size, the
    // display scale, a colour, the high-contrast mode or the painter
    // changed. A painter replaced by another of the same kind (a lambda of
    // the same type) is noticed only through this call.
    void invalidate_background() { background = {}; }
    int get_background_draws() const noexcept { return background_draws; }

    // Whether the colour registry or the high-contrast mode changed since the
    // last paint; the cached pictures of every component below are then
    // dropped, so that no panel shows its old colours.
    bool colours_changed_since_last_paint();

private:
    juce::Colour colour_of (NamedColour& colour);
    void draw_background (juce::Graphics& g);

    struct BackgroundKey
    {
        int w = 0, h = 0;
        float scale = 0.0f;
        juce::uint32 back = 0, light = 0, dark = 0, generation = 0;
        bool high_contrast = false, grab = false;
        const void* painter_type = nullptr;
        const void* painter_function = nullptr;
        float corner = 0.0f;
        bool operator== (const BackgroundKey& o) const;
    };
    BackgroundKey background_key() const;

    juce::Image background;
    BackgroundKey drawn_key;
    int background_draws = 0;
    juce::uint32 painted_generation = 0;
    bool painted_high_contrast = false;
    bool painted_once = false;
};

// Drops the cached picture of the component and of every component below
// it (juce::Component::setBufferedToImage), so that the next paint draws them
// anew.
void invalidate_cached_images (juce::Component& root);

} // namespace vlmk
