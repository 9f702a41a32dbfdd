/*
 * Attaches an OpenGL context to the editor's master layout, drops it again when the driver is too
 * old, and paints the layout's background from a cached image. The verdict on the driver is
 * reached on the render thread once the context exists, and the detach is posted to the message
 * thread. The two threads share atomics: paint stores the back colour that renderOpenGL clears
 * with, and card_supported lets the clearing start. Child components are buffered to images, so
 * paint invalidates those images when the colour registry or the contrast mode has changed.
 */
#include "ui/framework/ogl_layout.h"

#include "ui/framework/plugin_ui.h"

namespace vlmk {

namespace {
// One flag for the whole process, atomic because the render threads of several editors can reach
// it.
std::atomic<bool> gpu_info_logged { false };
}

// Needs a current OpenGL context on the calling thread.
OpenGLDriverInfo query_current_driver()
{
    using namespace juce::gl;
    OpenGLDriverInfo info;
    const auto text = [] (GLenum name)
    {
        const auto* s = reinterpret_cast<const char*> (glGetString (name));
        return s != nullptr ? juce::String (s) : juce::String();
    };
    GLint major = 0, minor = 0;
    glGetIntegerv (GL_MAJOR_VERSION, &major);
    glGetIntegerv (GL_MINOR_VERSION, &minor);
    // Contexts before OpenGL 3.0 do not know the two version queries and raise an error; the
    // version then counts as 0.0, which judge turns down.
    if (glGetError() != GL_NO_ERROR)
        major = minor = 0;
    info.major = major;
    info.minor = minor;
    info.has_bind_vertex_array = glBindVertexArray != nullptr;
    info.vendor = text (GL_VENDOR);
    info.renderer = text (GL_RENDERER);
    info.version = text (GL_VERSION);
    info.shading_language = text (GL_SHADING_LANGUAGE_VERSION);
    return info;
}

//==============================================================================
struct OGLConfigurator::DetachContextMessage : public juce::MessageManager::MessageBase
{
    explicit DetachContextMessage (OGLConfigurator* c) : configurator (c) {}
    void messageCallback() override
    {
        if (auto* c = configurator.get())
            c->remove_context();
    }
    // Becomes null when the configurator is destroyed, so a message still queued at that time does
    // nothing.
    juce::WeakReference<OGLConfigurator> configurator;
};

OGLConfigurator::~OGLConfigurator()
{
    // Weak references are cut first, so a pending detach message cannot reach a half-destroyed
    // configurator.
    masterReference.clear();
    if (context != nullptr)
        context->detach();
}

void OGLConfigurator::attach (juce::Component& component)
{
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        log_static_error ("There is already an active OpenGLContext in this thread!");

    // The settings shape the native context when it is created, so they are all made before
    // attachTo.
    auto fresh = std::make_unique<juce::OpenGLContext>();
    juce::OpenGLPixelFormat format (8, 8, 16, 0);
    fresh->setPixelFormat (format);
    fresh->setImageCacheSize (8 * 1024 * 1024);
    fresh->setComponentPaintingEnabled (true);
    fresh->setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    fresh->setTextureMagnificationFilter (juce::OpenGLContext::linear);
    fresh->setContinuousRepainting (false);

    if (context != nullptr)
        context->detach();
    context = std::move (fresh);
    context->attachTo (component);
}

void OGLConfigurator::check_context()
{
    // The current context is a per-thread matter: the driver is judged only on a thread where this
    // configurator's own context is active.
    if (removed.load() || context == nullptr || juce::OpenGLContext::getCurrentContext() != context.get())
        return;
    judge (query_current_driver());
}

void OGLConfigurator::judge (const OpenGLDriverInfo& driver)
{
    if (removed.load())
        return;
    if (driver.major < 3 || ! driver.has_bind_vertex_array)
    {
        log_static ("OpenGL - forcibly removed context because card/version is not supported:");
        log_gpu_info (driver);
        (new DetachContextMessage (this))->post();
        removed.store (true);
        state.store (2);
        return;
    }
    if (! reported_supported)
    {
        log_static ("OpenGL - detected supported card and driver:");
        log_gpu_info (driver);
        reported_supported = true;
        state.store (1);
    }
}

void OGLConfigurator::log_gpu_info (const OpenGLDriverInfo& d)
{
    if (gpu_info_logged.exchange (true))
        return;
    log_static ("OpenGL/GPU: Vendor:  " + d.vendor);
    log_static ("OpenGL/GPU: Render:  " + d.renderer);
    log_static ("OpenGL/GPU: Version: " + d.version + " (" + juce::String (d.major) + "." + juce::String (d.minor) + ")");
    log_static ("OpenGL/GPU: Shader:  " + d.shading_language);
}

void OGLConfigurator::reset_gpu_info_for_tests() { gpu_info_logged.store (false); }

void OGLConfigurator::remove_context()
{
    if (context == nullptr)
        return;
    // The member is already null while the old context detaches, so nothing called meanwhile finds
    // it there.
    auto old = std::move (context);
    old->detach();
}

//==============================================================================
OGL_Layout::OGL_Layout (PluginUi* editor, const LayoutGeometry& geometry)
    : Layoutable (editor, this, geometry),
      ShownTimer (static_cast<juce::Component&> (*this)),
      Logging (editor != nullptr ? editor->instance_number : 0),
      opengl_disabled (editor == nullptr || editor->open_gl_disabled)
{
    if (opengl_disabled)
        log ("open_gl disabled in plugin settings - no try to activate opengl.");
    startTimer (timer_interval_ms);
    // A null editor sets opengl_disabled as well, so a layout without an editor gets no context.
    if (use_opengl && ! opengl_disabled)
    {
        configurator.attach (*this);
        if (configurator.context != nullptr)
        {
            log ("OpenGL - trying to activate ... ");
            configurator.context->setRenderer (this);
            log ("OpenGL - masterlayout has been set as renderer.");
        }
    }
    // Promises that paint covers the whole area, so nothing behind the layout is drawn first.
    setOpaque (true);
    add_float_param ("corner_size", &corner_size);
}

OGL_Layout::~OGL_Layout()
{
    stopTimer();
    // The context calls this object as its renderer, so it is detached while the members still
    // exist.
    if (configurator.context != nullptr)
        configurator.context->detach();
    disconnect_all();
}

juce::Colour OGL_Layout::colour_of (NamedColour& colour)
{
    // High contrast can come from this layout or from the process-wide mode; colour.get() takes
    // care of the latter.
    return is_high_contrast() ? get_named_colour_high_contrast (colour.name) : colour.get();
}

void invalidate_cached_images (juce::Component& root)
{
    if (auto* cached = root.getCachedComponentImage())
        cached->invalidateAll();
    for (auto* child : root.getChildren())
        invalidate_cached_images (*child);
}

bool OGL_Layout::BackgroundKey::operator== (const BackgroundKey& o) const
{
    return w == o.w && h == o.h && scale == o.scale && back == o.back && light == o.light && dark == o.dark
           && generation == o.generation && high_contrast == o.high_contrast && grab == o.grab
           && painter_type == o.painter_type && painter_function == o.painter_function && corner == o.corner;
}

OGL_Layout::BackgroundKey OGL_Layout::background_key() const
{
    // Looking a colour up may refresh the cache inside its NamedColour, which a const method could
    // not do otherwise. The scale is left for paint to fill in, as it depends on the graphics
    // context.
    auto& self = const_cast<OGL_Layout&> (*this);
    BackgroundKey key;
    key.w = getWidth();
    key.h = getHeight();
    key.back = self.colour_of (self.panel_back_clr).getARGB();
    key.light = self.colour_of (self.resize_grab_light).getARGB();
    key.dark = self.colour_of (self.resize_grab_dark).getARGB();
    key.generation = named_colours_generation();
    key.high_contrast = is_high_contrast() || named_colours_high_contrast();
    key.grab = show_resize_grab;
    key.corner = corner_size;
    if (custom_painter)
    {
        // A std::function cannot be compared, so the painter is known by its type and, if it is a
        // plain function, by its address. A lambda counts by type alone: new captured values do
        // not cause a redraw by themselves.
        key.painter_type = &custom_painter.target_type();
        using Plain = void (*) (juce::Graphics&, OGL_Layout&);
        if (const auto* plain = custom_painter.target<Plain>())
            key.painter_function = reinterpret_cast<const void*> (*plain);
    }
    return key;
}

// Records the current state as painted while it compares, so call it once per paint; a second call
// would answer false. The first call answers true.
bool OGL_Layout::colours_changed_since_last_paint()
{
    const auto generation = named_colours_generation();
    const bool high_contrast = named_colours_high_contrast();
    const bool changed = ! painted_once || generation != painted_generation || high_contrast != painted_high_contrast;
    painted_once = true;
    painted_generation = generation;
    painted_high_contrast = high_contrast;
    return changed;
}

void OGL_Layout::paint (juce::Graphics& g)
{
    render_back_argb.store (colour_of (panel_back_clr).getARGB());
    if (colours_changed_since_last_paint())
        for (auto* child : getChildren())
            invalidate_cached_images (*child);

    auto key = background_key();
    key.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The image is in physical pixels: 800 by 600 at scale 1.5 gives 1200 by 900, drawn back at
    // 1/1.5 so that image and screen pixels coincide.
    const int image_w = juce::roundToInt (static_cast<float> (key.w) * key.scale);
    const int image_h = juce::roundToInt (static_cast<float> (key.h) * key.scale);
    if (image_w <= 0 || image_h <= 0)
        return;
    if (background.isNull() || ! (key == drawn_key))
    {
        // Opaque: the master layout covers all it owns.
        background = juce::Image (juce::Image::RGB, image_w, image_h, false);
        juce::Graphics image_g (background);
        image_g.addTransform (juce::AffineTransform::scale (key.scale));
        draw_background (image_g);
        drawn_key = key;
        ++background_draws;
    }
    if (key.scale == 1.0f)
        g.drawImageAt (background, 0, 0);
    else
        g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / key.scale));
}

void OGL_Layout::draw_background (juce::Graphics& g)
{
    const auto back = colour_of (panel_back_clr);
    if (custom_painter)
        custom_painter (g, *this);
    else
        g.fillAll (back);

    if (! show_resize_grab)
        return;
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // Both sides of the grab come from the width, so it stays square. With a width of 1000 and
    // corner_size 0.02, c is 20 and t is 1.5; e takes four values (0, 0.3, 0.6, 0.9), so light
    // lines start at x 980, 986, 992 and 998, each with a dark one 1.5 further on.
    const float c = w * corner_size;
    const float x0 = w - c, y0 = h - c, t = 0.075f * c;
    for (float e = 0.0f; e < 1.0f; e += 0.3f)
    {
        g.setColour (colour_of (resize_grab_light));
        g.drawLine (x0 + e * c, h + 1.0f, w + 1.0f, y0 + e * c, t);
        g.setColour (colour_of (resize_grab_dark));
        g.drawLine (x0 + e * c + t, h + 1.0f, w + 1.0f, y0 + e * c + t, t);
    }
}

void OGL_Layout::resized()
{
    // A copy of the list, so the loop holds even if setting bounds changes the children.
    const auto children = getChildren();
    for (auto* child : children)
        set_bounds_with_margins (child, getLocalBounds());
}

void OGL_Layout::childrenChanged()
{
    // A buffered child is repainted from its own image, which is why paint has to invalidate those
    // images after a colour change.
    for (auto* child : getChildren())
        child->setBufferedToImage (true);
}

void OGL_Layout::timerCallback()
{
    const bool foreground = juce::Process::isForegroundProcess();
    if (! was_foreground && foreground)
        repaint();
    was_foreground = foreground;
    // A countdown of n lets n ticks pass and repaints on the one after, because it has to fall
    // below zero.
    if (--repaint_countdown < 0)
    {
        repaint();
        repaint_countdown = full_repaint_ms / timer_interval_ms;
    }
}

void OGL_Layout::newOpenGLContextCreated()
{
    using namespace juce::gl;
    const auto* shading = reinterpret_cast<const char*> (glGetString (GL_SHADING_LANGUAGE_VERSION));
    log ("OpenGL - created context with supported shader language version: " + juce::String (shading != nullptr ? shading : ""));
    if (use_opengl)
    {
        // check_context sets the state that the next line reads, so the order matters.
        configurator.check_context();
        card_supported.store (configurator.state.load() == 1);
    }
}

void OGL_Layout::renderOpenGL()
{
    if (! card_supported.load() || ! use_opengl || opengl_disabled)
        return;
    // Uses the colour that paint stored, because the registry belongs to the message thread.
    juce::OpenGLHelpers::clear (juce::Colour (render_back_argb.load()));
}

} // namespace vlmk
