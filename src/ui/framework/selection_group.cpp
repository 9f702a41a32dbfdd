/*
 * Turns mouse presses and select() calls into changes of one pointer shared by a group and its
 * members. Both paths end in set_selected_value, whose change signal reaches the handler
 * add_member connects for each member. Destructors emit _on_dtor before disconnecting, because the
 * mouse listener clean-up hangs on that signal.
 */
#include "ui/framework/selection_group.h"

namespace vlmk {

void set_selected_value (SharedProperty<Selectable*>& property, Selectable* value)
{
    auto shared = property.property;
    if (shared->value == value)
        return;
    shared->value = value;
    if (shared->_on_change.emit (value))
        return;
    shared->_on_change_trigger.emit();
}

//==============================================================================
Selectable::Selectable() = default;

Selectable::~Selectable()
{
    // The group would otherwise keep a pointer to a dead item. A selection_changed call made from
    // here reaches only the empty base version, as the derived part is already gone.
    if (selection.property->value == this)
        set_selected_value (selection, nullptr);
    _on_dtor.emit();
    disconnect_all();
}

void Selectable::select() { set_selected_value (selection, this); }

//==============================================================================
SelectionGroup::SelectionGroup (const juce::String& group_name) : name (group_name) {}

SelectionGroup::~SelectionGroup()
{
    _on_dtor.emit();
    disconnect_all();
}

std::shared_ptr<SelectionGroup> make_selection_group (const juce::String& name)
{
    return std::make_shared<SelectionGroup> (name);
}

void SelectionGroup::add_member (juce::Component* component)
{
    auto* item = dynamic_cast<Selectable*> (component);
    if (component == nullptr || item == nullptr)
        return;

    component->addMouseListener (this, true);

    // Depending on base class order, the Component part may already be gone when _on_dtor fires;
    // the safe pointer is null then.
    juce::Component::SafePointer<juce::Component> safe (component);
    item->_on_dtor.connect (this, [this, safe]
                            {
                                if (auto* c = safe.getComponent())
                                    c->removeMouseListener (this);
                            });
    _on_dtor.connect (item, [this, safe]
                      {
                          if (auto* c = safe.getComponent())
                              c->removeMouseListener (this);
                      });

    item->selection = _the_selected;
    item->selection._on_change.connect (item, [item] (Selectable* value)
                                        {
                                            // When the selection moves from A to B, A sees false
                                            // against true and B true against false, so both are
                                            // told; a third member sees false twice and returns.
                                            const bool now_selected = value == item;
                                            if (now_selected == item->is_selected)
                                                return;
                                            item->is_selected = now_selected;
                                            item->selection_changed (now_selected);
                                        });
}

void SelectionGroup::mouseDown (const juce::MouseEvent& event)
{
    Selectable* hit = nullptr;
    for (auto* c = event.originalComponent; c != nullptr && hit == nullptr; c = c->getParentComponent())
        hit = dynamic_cast<Selectable*> (c);
    // Null when no Selectable lies on the way up, which clears the selection.
    set_selected_value (_the_selected, hit);
}

} // namespace vlmk
