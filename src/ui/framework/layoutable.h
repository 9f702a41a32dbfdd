#pragma once
// Layoutable: the mix-in that every widget and layout of the editor carries
// beside its juce::Component.
//
// It holds what the layout script can say about any component (geometry
// shares and margins, frame look, tooltip and accessibility texts, grey-out)
// and two tables from layout keys to member variables, through which the
// layout reader sets any registered member by name. A widget derives from
// its framework component and from Layoutable and passes itself:
//
//     class Led : public juce::Component, public Layoutable
//     {
//     public:
//         explicit Led (PluginUi* editor) : Layoutable (editor, this)
//         { add_string_param ("on_clr", &on_clr.name); }
//         NamedColour on_clr { "led_on_clr" };
//     };
//
// Message thread only. A Layoutable never owns its component.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/linkable.h"
#include "core/signal.h"
#include "ui/framework/component_observer.h"
#include "ui/framework/named_colours.h"

namespace vlmk {

class PluginUi;

// The eleven layout numbers, in this order.
struct LayoutGeometry
{
    float W = 1.0f, H = 1.0f;
    float L = 0.0f, R = 0.0f, S = 0.0f, V = 0.0f, A = 0.0f, T = 0.0f, B = 0.0f;
    float X = 0.0f, Y = 0.0f;
};

// Draws its image desaturated (greyed-out components).
class DesaturateEffect : public juce::ImageEffectFilter
{
public:
    void applyEffect (juce::Image& image, juce::Graphics& g, float scale, float alpha) override;
};

class Layoutable : public virtual Receiver
{
public:
    Layoutable (PluginUi* owner, juce::Component* component, const LayoutGeometry& geometry = {});
    ~Layoutable() override;

    Layoutable (const Layoutable&) = delete;
    Layoutable& operator= (const Layoutable&) = delete;

    // The last registration of a key wins.
    void add_float_param (const juce::String& key, float* address);
    void add_string_param (const juce::String& key, juce::String* address);
    float* find_float_param (const juce::String& key) const;
    juce::String* find_string_param (const juce::String& key) const;
    const juce::HashMap<juce::String, juce::String*>& get_string_params() const { return string_params; }
    const juce::HashMap<juce::String, float*>& get_float_params() const { return float_params; }
    // Forgets the key in both tables.
    void remove_param (const juce::String& key);

    // Back to W = H = 1 and every margin and position 0.
    void reset_geometry();
    LayoutGeometry get_geometry() const;

    // Called by the layout reader once the line's keys are applied.
    virtual void params_updated() {}
    virtual void update_accessibility();
    virtual juce::String get_debug_name() const;
    // Places another Layoutable's component in this one (see the .cpp).
    // Refuses (false) this component itself and any of its ancestors.
    virtual bool add_child (juce::Component* child, bool add_as_child);
    // resized() here, then relayout() of every Layoutable child.
    virtual void relayout();
    // Sliders and some buttons answer false: a drag on them operates them.
    virtual bool allows_strip_drag() const { return true; }
    virtual void set_tooltip (const juce::String& text);
    virtual juce::String get_tooltip() const { return tooltip; }

    void set_gray_out (bool gray);
    // This component or an ancestor reached through Layoutable parents only.
    bool is_grayed_out() const;
    void update_alpha (bool recursive);

    juce::Component* get_component() const noexcept { return component; }
    PluginUi* get_owner() const noexcept { return owner; }
    bool is_high_contrast() const;

    juce::String parent_id;
    juce::String id;
    float W, H, L, R, S, V, A, T, B, X, Y;

    ComponentObserver observer;
    bool placed = false;
    Signal<> _on_dtor { "Layoutable::_on_dtor" };
    juce::String tooltip;
    juce::String frame_type;
    NamedColour frame_clr { "shade4" };
    NamedColour frame_clr2 { "shade4" };
    float header_h = 0.0f;
    float header_alpha = 0.5f;
    float with_header = 0.0f;
    NamedColour frame_back_clr { "invisible" };
    NamedColour block_disabled_frame_clr { "block_disabled_frame_clr" };
    float frame_thick = 1.0f;
    float round_corners = 1.0f;
    float sharp_left = 0.0f;
    float sharp_right = 0.0f;
    std::shared_ptr<DesaturateEffect> desaturate_effect;
    bool grayed_out = false;
    float gray_out_alpha = 0.6f;
    Layoutable* tab_owner = nullptr;
    bool draggable = true;
    juce::String desc;
    juce::String help;

protected:
    PluginUi* owner;
    juce::Component* component;

private:
    juce::HashMap<juce::String, float*> float_params;
    juce::HashMap<juce::String, juce::String*> string_params;
};

// The Layoutable part of a component, or null.
inline Layoutable* as_layoutable (juce::Component* c) { return dynamic_cast<Layoutable*> (c); }

// Places a component into a cell minus its margins; a component without a
// Layoutable part gets the cell as it is. Sizes never go below 0.
void set_bounds_with_margins (juce::Component* component, juce::Rectangle<int> cell);

// The largest square in the rectangle, justified: -1 left/top, 1 right/bottom,
// 0 centred; any other value leaves that axis as it is.
juce::Rectangle<int> get_justified_square (juce::Rectangle<int> area, float h_just, float v_just);

} // namespace vlmk
