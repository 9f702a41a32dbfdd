#include "ui/framework/layoutable.h"

#include <cmath>
#include <typeinfo>

#include "ui/framework/plugin_ui.h"

namespace vlmk {

void DesaturateEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha)
{
    if (image.getFormat() == juce::Image::RGB || image.getFormat() == juce::Image::ARGB)
        image.desaturate();
    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);
}

//==============================================================================
Layoutable::Layoutable (PluginUi* owner_, juce::Component* component_, const LayoutGeometry& g)
    : W (g.W), H (g.H), L (g.L), R (g.R), S (g.S), V (g.V), A (g.A), T (g.T), B (g.B), X (g.X), Y (g.Y),
      observer (component_),
      desaturate_effect (std::make_shared<DesaturateEffect>()),
      owner (owner_),
      component (component_)
{
    const std::pair<const char*, float*> geometry_keys[] = {
        { "W", &W }, { "H", &H }, { "L", &L }, { "R", &R }, { "S", &S }, { "V", &V },
        { "A", &A }, { "T", &T }, { "B", &B }, { "X", &X }, { "Y", &Y },
    };
    for (const auto& [key, address] : geometry_keys)
        add_float_param (key, address);

    add_string_param ("tooltip", &tooltip);
    add_string_param ("frame_type", &frame_type);
    add_string_param ("frame_clr", &frame_clr.name);
    add_string_param ("frame_clr2", &frame_clr2.name);
    add_float_param ("header_h", &header_h);
    add_float_param ("header_alpha", &header_alpha);
    add_string_param ("frame_back_clr", &frame_back_clr.name);
    add_float_param ("frame_thick", &frame_thick);
    add_float_param ("gray_out_alpha", &gray_out_alpha);
    add_float_param ("round_corners", &round_corners);
    add_float_param ("with_header", &with_header);
    add_float_param ("sharp_left", &sharp_left);
    add_float_param ("sharp_right", &sharp_right);
    add_string_param ("desc", &desc);
    add_string_param ("help", &help);

    if (component != nullptr)
        component->setName ("layoutable");
    // A greyed part moved under another one takes that one's grey into account.
    observer._on_parent_changed.connect (this, [this] (juce::Component*)
    {
        if (grayed_out)
            update_alpha (false);
    });
}

Layoutable::~Layoutable()
{
    _on_dtor.emit();
    // Nothing this component listened to may call it from here on.
    disconnect_all();
    if (component != nullptr && component->getComponentEffect() != nullptr)
        component->setComponentEffect (nullptr);
}

void Layoutable::add_float_param (const juce::String& key, float* address) { float_params.set (key, address); }

void Layoutable::add_string_param (const juce::String& key, juce::String* address) { string_params.set (key, address); }

void Layoutable::remove_param (const juce::String& key)
{
    float_params.remove (key);
    string_params.remove (key);
}

float* Layoutable::find_float_param (const juce::String& key) const
{
    return float_params.contains (key) ? float_params[key] : nullptr;
}

juce::String* Layoutable::find_string_param (const juce::String& key) const
{
    return string_params.contains (key) ? string_params[key] : nullptr;
}

void Layoutable::reset_geometry()
{
    W = H = 1.0f;
    L = R = S = V = A = T = B = X = Y = 0.0f;
}

LayoutGeometry Layoutable::get_geometry() const { return { W, H, L, R, S, V, A, T, B, X, Y }; }

void Layoutable::update_accessibility()
{
    if (component == nullptr)
        return;
    if (component->getTitle().isEmpty())
        component->setTitle (desc);
    component->setDescription (desc);
    component->setHelpText (help.isNotEmpty() ? help : get_tooltip());
}

juce::String Layoutable::get_debug_name() const
{
    return juce::String (typeid (Layoutable*).name()) + " $" + id;
}

bool Layoutable::add_child (juce::Component* child, bool add_as_child)
{
    auto* child_part = as_layoutable (child);
    if (child == nullptr || child_part == nullptr || component == nullptr)
        return false;
    // A component inside itself would make every walk of the tree endless.
    if (child == component || child->isParentOf (component))
        return false;

    const bool was_visible = child->isVisible();
    if (auto* old_parent = child->getParentComponent())
        old_parent->removeChildComponent (child);

    if (add_as_child)
    {
        child->setVisible (true);
        component->addChildComponent (child);
        if (child_part->placed)
            child->setVisible (was_visible);
    }
    child_part->parent_id = id;
    child_part->placed = true;
    return true;
}

void Layoutable::relayout()
{
    if (component == nullptr)
        return;
    component->resized();
    for (auto* child : component->getChildren())
        if (auto* part = as_layoutable (child))
            part->relayout();
}

void Layoutable::set_tooltip (const juce::String& text)
{
    tooltip = text;
    update_accessibility();
}

bool Layoutable::is_high_contrast() const { return owner != nullptr && owner->high_contrast; }

void Layoutable::set_gray_out (bool gray)
{
    if (gray == grayed_out)
        return;
    if (component != nullptr)
    {
        auto* effect = gray ? desaturate_effect.get() : nullptr;
        if (component->getComponentEffect() != effect)
        {
            component->setComponentEffect (effect);
            component->repaint();
        }
    }
    grayed_out = gray;
    // The parts inside take the new state of their parent into account.
    update_alpha (true);
}

bool Layoutable::is_grayed_out() const
{
    if (grayed_out)
        return true;
    for (auto* parent = component != nullptr ? component->getParentComponent() : nullptr; parent != nullptr;
         parent = parent->getParentComponent())
    {
        auto* part = as_layoutable (parent);
        if (part == nullptr)
            return false;
        if (part->grayed_out)
            return true;
    }
    return false;
}

void Layoutable::update_alpha (bool recursive)
{
    if (component == nullptr)
        return;
    // Inside a part that is greyed out already, the parent's alpha makes
    // this one as faint as a greyed part should look: a second alpha would
    // multiply the two until the text no longer reads.
    bool inside_grey = false;
    for (auto* parent = component->getParentComponent(); parent != nullptr && ! inside_grey;
         parent = parent->getParentComponent())
    {
        auto* part = as_layoutable (parent);
        if (part == nullptr)
            break;
        inside_grey = part->grayed_out;
    }
    const float alpha = ! grayed_out || inside_grey ? 1.0f : (is_high_contrast() ? 0.9f : gray_out_alpha);
    component->setAlpha (alpha);
    if (! recursive)
        return;
    for (auto* child : component->getChildren())
        if (auto* part = as_layoutable (child))
            part->update_alpha (true);
}

//==============================================================================
void set_bounds_with_margins (juce::Component* component, juce::Rectangle<int> cell)
{
    if (component == nullptr)
        return;
    auto* part = as_layoutable (component);
    if (part == nullptr)
    {
        component->setBounds (cell);
        return;
    }
    const float w = static_cast<float> (cell.getWidth());
    const float h = static_cast<float> (cell.getHeight());
    // Margins from untrusted keys: non-finite counts as 0, and the pixel
    // value is clamped before it becomes an int.
    const auto margin = [] (float a, float b, float c, float extent)
    {
        const float v = (a + b + c) * extent;
        constexpr float limit = 1 << 24;
        return std::isfinite (v) ? static_cast<int> (juce::jlimit (-limit, limit, v)) : 0;
    };
    const int left = margin (part->S, part->L, part->A, w);
    const int right = margin (part->S, part->R, part->A, w);
    const int top = margin (part->V, part->T, part->A, h);
    const int bottom = margin (part->V, part->B, part->A, h);
    const int width = std::max (0, std::max (0, cell.getWidth() - left) - right);
    const int height = std::max (0, std::max (0, cell.getHeight() - top) - bottom);
    component->setBounds (cell.getX() + left, cell.getY() + top, width, height);
}

juce::Rectangle<int> get_justified_square (juce::Rectangle<int> area, float h_just, float v_just)
{
    const int side = std::max (0, std::min (area.getWidth(), area.getHeight()));
    int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const auto justify = [side] (float just, int& pos, int& size)
    {
        if (just <= -1.0f)
            size = side;
        else if (just >= 1.0f)
        {
            pos += size - side;
            size = side;
        }
        else if (just == 0.0f)
        {
            pos += (size - side) / 2;
            size = side;
        }
    };
    justify (h_just, x, w);
    justify (v_just, y, h);
    return { x, y, w, h };
}

} // namespace vlmk
