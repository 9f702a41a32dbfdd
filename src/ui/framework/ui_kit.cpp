/*
 * Maps string ids to components through safe pointers and keeps ownership apart from that map, in
 * one list that lasts as long as the kit and one that clear_layout_components empties. Lookups go
 * through find, which gives null for an unknown id and for a component that has died. Ids added
 * from code are remembered, so that a later layout component of the same id is turned away. The
 * parameter functions walk the registered components and act on those that are syncable.
 */
#include "ui/framework/ui_kit.h"

#include "ui/framework/basic_widgets.h"
#include "ui/framework/selection_group.h"
#include "core/converters.h"
#include "core/ids.h"
#include "params/param_registry.h"
#include "ui/widgets/syncers.h"

namespace vlmk {

UiKit::UiKit (const juce::String& kit_name) : name (kit_name) {}

UiKit::~UiKit()
{
    // Emitted while the map and both lists are still intact, so a handler can still look
    // components up.
    _on_dtor.emit();
    disconnect_all();
    // Layout components may hold pointers to kept ones: they go first.
    layout_components.clear();
    kept_components.clear();
}

void UiKit::log_failure (const juce::String& id) { log_static_error ("uikit " + id + " failed"); }

bool UiKit::is_owned (juce::Component* component) const
{
    for (const auto& owned : kept_components)
        if (owned.get() == component)
            return true;
    for (const auto& owned : layout_components)
        if (owned.get() == component)
            return true;
    return false;
}

void UiKit::keep_shared (std::shared_ptr<juce::Component> component)
{
    // A component the kit owns already must not get a second owner: two
    // shared pointers of their own would delete it twice.
    if (component != nullptr && ! is_owned (component.get()))
        kept_components.add (std::move (component));
}

bool UiKit::register_component (const juce::String& id, juce::Component* component)
{
    // An entry whose component has died counts as free, and registering the same component again
    // under its id passes.
    if (components.contains (id) && components[id] != nullptr && components[id].getComponent() != component)
    {
        log_static ("UiKit " + name + ": id '" + id + "' is taken; the first component stays");
        return false;
    }
    components.set (id, component);
    if (auto* part = as_layoutable (component))
        part->id = id;
    if (component != nullptr)
        component->setName (id);
    return true;
}

// With keep, the kit makes a new shared pointer from the raw one, so the caller must neither
// delete the component nor hold it in a shared pointer; the other overload is for that.
void UiKit::add (const juce::String& id, juce::Component* component, bool keep)
{
    jassert (as_layoutable (component) != nullptr);
    // Recorded even if registration is refused, and not removed when the component dies: the id
    // stays closed to the layout.
    code_ids.addIfNotAlreadyThere (id);
    register_component (id, component);
    // Kept even when the id was taken: the caller handed it over.
    if (keep && component != nullptr && ! is_owned (component))
        kept_components.add (std::shared_ptr<juce::Component> (component));
}

void UiKit::add (const juce::String& id, std::shared_ptr<juce::Component> component)
{
    jassert (as_layoutable (component.get()) != nullptr);
    code_ids.addIfNotAlreadyThere (id);
    register_component (id, component.get());
    keep_shared (std::move (component));
}

// Callers must go on with the returned pointer, since the one passed in may be deleted here. The
// result is null if the id belongs to code whose component has died.
juce::Component* UiKit::add_from_layout (const juce::String& id, juce::Component* component, bool keep)
{
    std::unique_ptr<juce::Component> owned (component);

    // A keep component built as "x" passes the first time, as its id joins kept_ids only further
    // down. On the next build the new "x" is destroyed and the first one returned.
    if (code_ids.contains (id) || kept_ids.contains (id))
    {
        owned.reset();
    }
    else
    {
        register_component (id, component);
        if (keep)
            kept_components.add (std::shared_ptr<juce::Component> (owned.release()));
        else
            layout_components.add (std::shared_ptr<juce::Component> (owned.release()));
    }

    if (keep)
        kept_ids.addIfNotAlreadyThere (id);
    return find (id);
}

void UiKit::clear_layout_components()
{
    for (const auto& component : layout_components)
    {
        // By value, not by name: a renamed component leaves no entry behind.
        juce::StringArray stale;
        // Keys are gathered first because removing entries would upset the running iterator. Left
        // in the map, they would still show up in get_ids().
        for (juce::HashMap<juce::String, juce::Component::SafePointer<juce::Component>>::Iterator i (components); i.next();)
            if (i.getValue().getComponent() == component.get())
                stale.add (i.getKey());
        for (const auto& key : stale)
            components.remove (key);

        // Children may be kept components that outlive this parent. Counting down keeps the
        // remaining indices valid: three children go as 2, 1, 0.
        for (int c = component->getNumChildComponents(); --c >= 0;)
            component->removeChildComponent (c);
    }
    layout_components.clear();
}

juce::Component* UiKit::find (const juce::String& id) const
{
    return components.contains (id) ? components[id].getComponent() : nullptr;
}

TextLabel* UiKit::get_text_label (const juce::String& id) const { return get<TextLabel> (id); }

Selectable* UiKit::get_selectable (const juce::String& id) const { return get<Selectable> (id); }

juce::Component* UiKit::get_component (const juce::String& id) const
{
    auto* component = find (id);
    if (component == nullptr)
        log_failure (id);
    return component;
}

// The result is a snapshot of raw pointers: later changes to the map do not disturb a walk over
// it, but it must not be held while components may be deleted. A component registered under two
// ids appears twice.
juce::Array<juce::Component*> UiKit::get_components() const
{
    juce::Array<juce::Component*> result;
    for (juce::HashMap<juce::String, juce::Component::SafePointer<juce::Component>>::Iterator i (components); i.next();)
        if (auto* c = i.getValue().getComponent())
            result.add (c);
    return result;
}

// Includes ids whose component has died, so positions need not match those of get_components().
juce::StringArray UiKit::get_ids() const
{
    juce::StringArray result;
    for (juce::HashMap<juce::String, juce::Component::SafePointer<juce::Component>>::Iterator i (components); i.next();)
        result.add (i.getKey());
    return result;
}

// Which widget comes first follows the hash map's order, not the order of registration.
juce::Component* UiKit::find_synced_widget (const std::shared_ptr<PluginParam>& param) const
{
    if (param == nullptr)
        return nullptr;
    for (auto* component : get_components())
        if (auto* syncable = as_syncable (component))
            if (syncable->get_synced_param() == param)
                return component;
    return nullptr;
}

void UiKit::sync_widgets_to_params (const juce::ValueTree& node, const ParamRegistry& registry,
                                    VlmkUndoManager* undo_manager)
{
    const int index = node.isValid() ? checked_int (node[MOD_SRC_INDEX], 0) : 0;
    for (auto* component : get_components())
    {
        auto* syncable = as_syncable (component);
        if (syncable == nullptr || syncable->sync_to.isEmpty())
            continue;
        const auto& id = syncable->sync_to;
        std::shared_ptr<PluginParam> param;
        if (! id.contains ("$"))
        {
            param = registry.get_or_create_param (node, id);
        }
        else
        {
            // With index 3, "src_$" asks for "src_03" and then "src_3"; from 10 to 99 both forms
            // are the same. An invalid node counts as index 0.
            param = registry.get_or_create_param (node, id.replace ("$", juce::String (index).paddedLeft ('0', 2)));
            if (param == nullptr)
                param = registry.get_or_create_param (node, id.replace ("$", juce::String (index)));
        }
        // Without a parameter bind is not called, so a binding from an earlier call stays.
        if (param != nullptr)
            syncable->bind (param, undo_manager);
    }
}

// Connects to the widget registered now; one that a later build puts under the same id needs a new
// call.
void connect_press (UiKit& kit, const juce::String& id, Receiver* receiver, std::function<void()> action)
{
    if (auto* widget = kit.get<Layoutable> (id))
        widget->observer._on_mouse_down.connect (receiver, std::move (action));
}

} // namespace vlmk
