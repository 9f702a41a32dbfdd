#pragma once
// UiKit: the named components of one layout tree.
//
// The layout reader registers what it builds for one layout definition; code
// registers components under fixed ids first ("plugin_ui", "ogl_master").
// Ids registered from code always win over the layout, components built with
// the keep flag live as long as the kit, and every other layout-made
// component is dropped before the next build.
//
//     UiKit kit ("plugin_ui");
//     kit.add ("ogl_master", master, true);       // kit shares ownership
//     reader.read (kit);
//     auto* label = kit.get<TextLabel> ("version");  // logs when missing
//
// Every registered component is a Layoutable. Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/linkable.h"
#include "core/logging.h"
#include "core/signal.h"
#include "ui/framework/layoutable.h"

namespace vlmk {

class Selectable;
class TextLabel;
class ParamRegistry;
class PluginParam;
class VlmkUndoManager;

class UiKit : public virtual Receiver
{
public:
    explicit UiKit (const juce::String& kit_name);
    ~UiKit() override;

    UiKit (const UiKit&) = delete;
    UiKit& operator= (const UiKit&) = delete;

    // From code: the id wins over the layout. With keep the kit shares
    // ownership for its whole life; without, the caller keeps it. A taken
    // id keeps its first component; the new one is then neither registered
    // nor renamed (but kept when asked).
    void add (const juce::String& id, juce::Component* component, bool keep);
    void add (const juce::String& id, std::shared_ptr<juce::Component> component);
    // From the layout reader: the kit owns the component in every case.
    // Returns the component now registered under the id (the earlier one
    // when the id was taken; the new one is then destroyed or, for a
    // duplicate within one build, kept until the next build).
    juce::Component* add_from_layout (const juce::String& id, juce::Component* component, bool keep);
    void clear_layout_components();

    // Null for an unknown id (or a component that was destroyed), silently.
    juce::Component* find (const juce::String& id) const;
    juce::Component* find_if_present (const juce::String& id) const { return find (id); }
    // Null plus "uikit <id> failed" when unknown.
    juce::Component* get_component (const juce::String& id) const;
    Layoutable* get_layoutable (const juce::String& id) const { return get<Layoutable> (id); }
    TextLabel* get_text_label (const juce::String& id) const;
    Selectable* get_selectable (const juce::String& id) const;

    // Null plus "uikit <id> failed" when unknown or of another type.
    template <typename Type>
    Type* get (const juce::String& id) const
    {
        auto* typed = dynamic_cast<Type*> (find (id));
        if (typed == nullptr)
            log_failure (id);
        return typed;
    }

    // The ids and components in the map (for walks over the kit).
    juce::Array<juce::Component*> get_components() const;
    juce::StringArray get_ids() const;

    // Binding to parameters. The first component of the kit whose Syncable
    // part is bound to this very parameter; null for none or a null one.
    juce::Component* find_synced_widget (const std::shared_ptr<PluginParam>& param) const;
    // Binds every Syncable with a sync_to to the registry's parameter of that
    // id; a "$" stands for the node's MOD_SRC_INDEX, first with two digits,
    // then as it is. Ids without a parameter stay unbound, silently.
    void sync_widgets_to_params (const juce::ValueTree& node, const ParamRegistry& registry,
                                 VlmkUndoManager* undo_manager);

    const juce::String& get_name() const noexcept { return name; }
    float aspect_ratio = 1.0f;

    Signal<> _on_dtor { "UiKit_on_dtor" };
    Signal<> _on_before_build;
    Signal<> _on_after_build;

private:
    // False (logged) when another live component holds the id.
    bool register_component (const juce::String& id, juce::Component* component);
    void keep_shared (std::shared_ptr<juce::Component> component);
    bool is_owned (juce::Component* component) const;
    static void log_failure (const juce::String& id);

    juce::HashMap<juce::String, juce::Component::SafePointer<juce::Component>> components;
    juce::Array<std::shared_ptr<juce::Component>> kept_components;
    juce::Array<std::shared_ptr<juce::Component>> layout_components;
    juce::StringArray code_ids;
    juce::StringArray kept_ids;
    juce::String name;
};

// Runs the action on every mouse press of the kit's widget id while the
// receiver lives; a kit without that Layoutable logs the miss.
void connect_press (UiKit& kit, const juce::String& id, Receiver* receiver, std::function<void()> action);

} // namespace vlmk
