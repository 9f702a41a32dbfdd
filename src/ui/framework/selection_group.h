#pragma once
// Selection groups: at most one selected item among a set of widgets (the
// group "slider" of the labelled sliders, "mod_src" of the modulation-source
// items). A press anywhere inside a member selects it; each member hears when
// it gains or loses the selection.
//
//     auto group = editor.get_selection_group ("slider");
//     group->add_member (&slider);      // slider derives from Selectable
//     slider.select();
//
// Both sides unhook the group's mouse listener when either dies. Message
// thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/property.h"
#include "ui/framework/layout_containers.h"

namespace vlmk {

class Selectable : public virtual Receiver
{
public:
    Selectable();
    ~Selectable() override;

    // Makes this item the selected one of its group (nothing when it is).
    void select();
    virtual void selection_changed (bool /*now_selected*/) {}

    SharedProperty<Selectable*> selection { "SelectionGroup::_the_selected", nullptr };
    bool is_selected = false;
    Signal<> _on_dtor { "Selectable::_on_dtor" };
};

// Sets a shared pointer value: change signal, then (unless it reports its
// signal destroyed) the trigger. Nothing when it holds the value already.
void set_selected_value (SharedProperty<Selectable*>& property, Selectable* value);

class SelectionGroup : public juce::MouseListener,
                       public virtual Receiver
{
public:
    explicit SelectionGroup (const juce::String& group_name);
    ~SelectionGroup() override;

    // Joins a component that is a Selectable: the group hears presses on it
    // and its children, and its selection value becomes the group's.
    void add_member (juce::Component* component);
    void add (juce::Component* component) { add_member (component); }
    void mouseDown (const juce::MouseEvent& event) override;

    Selectable* get_selected() const { return _the_selected.property->value; }

    juce::String name;
    Signal<> _on_dtor { "SelectionGroup::_on_dtor" };
    SharedProperty<Selectable*> _the_selected { "SelectionGroup::_the_selected", nullptr };
};

std::shared_ptr<SelectionGroup> make_selection_group (const juce::String& name);

using SelectionGroupMap = juce::HashMap<juce::String, std::shared_ptr<SelectionGroup>>;

// A layout container that is also selectable and marks its corners while
// it is its group's selected member; its back_clr is never filled.
template <typename LayoutType>
class SelectableLayout : public LayoutType,
                         public Selectable
{
public:
    explicit SelectableLayout (PluginUi* editor, const LayoutGeometry& geometry = {})
        : LayoutType (editor, geometry)
    {
    }

    void selection_changed (bool) override { this->repaint(); }

    void paint (juce::Graphics& g) override
    {
        if (selection.property->value == static_cast<Selectable*> (this))
            draw_corner_marks (g, this->getLocalBounds().toFloat(), sel_indicator.get(), 0.2f);
        paint_widget_background (*this, g, *this);
    }

    NamedColour sel_indicator { "sel_indicator_default" };
};

} // namespace vlmk
