#pragma once
// Small value holders built on signals.
//
// Property<T>: a named value that announces each change through _on_change
// (with the new value) and then _on_change_trigger (no arguments). Created
// only with make_shared_property and owned by SharedProperty handles.
//
// SharedProperty<T>: a handle onto one Property shared by several owners.
// Each handle re-emits the property's signals through its own, so a widget
// listens to its own handle while others change the common value:
//
//     SharedProperty<bool> enabled { "ATVSlider::_is_enabled", true };
//     enabled._on_change.connect (this, [this] (bool on) { repaint(); });
//     enabled.property->set (false);
//
// UixState<T>: a remembered editor choice (a juce::File or a juce::String)
// with one change signal.
//
// Message thread only.

#include <memory>

#include <juce_core/juce_core.h>

#include "core/linkable.h"
#include "core/signal.h"

namespace vlmk {

template <typename T>
class SharedProperty;

template <typename T>
class Property;

template <typename T>
std::shared_ptr<Property<T>> make_shared_property (const juce::String& name, T initial_value);

template <typename T>
class Property : public virtual Receiver
{
    struct CreationKey
    {
    };

public:
    // Use make_shared_property.
    Property (CreationKey, const juce::String& property_name, T initial_value);
    ~Property() override;

    // Stores v and emits _on_change, then _on_change_trigger. Nothing happens
    // when v equals the value (by ==; a float NaN equals nothing) unless
    // force is set. Returns true when a callback destroyed the property: the
    // caller must not touch it any more.
    bool set (T v, bool force = false);

    // Debug names of both signals from the name: "Property <name>: _on_change"
    // and "Property <name>: _on_change_trigger"; empty for an empty name.
    void set_debug_name();

    Signal<T> _on_change { "Property::_on_change" };
    Signal<> _on_change_trigger { "Property::_on_change_trigger" };
    juce::String name;
    T value;

private:
    friend std::shared_ptr<Property> make_shared_property<T> (const juce::String&, T);
};

template <typename T>
std::shared_ptr<Property<T>> make_shared_property (const juce::String& name, T initial_value)
{
    auto property = std::make_shared<Property<T>> (typename Property<T>::CreationKey {}, name, std::move (initial_value));
    property->set_debug_name();
    return property;
}

//==============================================================================
template <typename T>
class SharedProperty : public Receiver
{
public:
    SharedProperty (const juce::String& handle_name, T initial_value);

    // A new handle onto the same Property, with no listeners of its own.
    SharedProperty (const SharedProperty& other);

    // Follows other's Property from now on. Every listener of this handle is
    // disconnected and has to connect again.
    SharedProperty& operator= (const SharedProperty& other);

    ~SharedProperty() override;

    // Debug name of _on_change: "SharedProperty <name>::_on_change"; empty
    // for an empty name.
    void set_debug_name();

    Signal<T> _on_change { "SharedProperty::_on_change" };
    Signal<> _on_change_trigger { "Property::_on_change_trigger" };
    juce::String name;
    std::shared_ptr<Property<T>> property;

private:
    void follow_property();
};

//==============================================================================
// A remembered file or text of the editor.
template <typename T>
class UixState
{
public:
    UixState() = default;
    explicit UixState (T initial_value) : value (std::move (initial_value)) {}

    // Stores v and emits _on_change when it differs from the value.
    void set (T v)
    {
        if (v == value)
            return;
        value = std::move (v);
        _on_change.emit (value);
    }

    T value {};
    Signal<T> _on_change { "UixState::_on_change" };
};

//==============================================================================
template <typename T>
Property<T>::Property (CreationKey, const juce::String& property_name, T initial_value)
    : name (property_name), value (std::move (initial_value))
{
}

template <typename T>
Property<T>::~Property()
{
    disconnect_all();
}

template <typename T>
bool Property<T>::set (T v, bool force)
{
    if (v == value && ! force)
        return false;

    value = std::move (v);
    if (_on_change.emit (value))
        return true;
    return _on_change_trigger.emit();
}

template <typename T>
void Property<T>::set_debug_name()
{
    if (name.isEmpty())
    {
        _on_change.debug_name = {};
        _on_change_trigger.debug_name = {};
        return;
    }
    _on_change.debug_name = "Property " + name + ": _on_change";
    _on_change_trigger.debug_name = "Property " + name + ": _on_change_trigger";
}

//==============================================================================
template <typename T>
SharedProperty<T>::SharedProperty (const juce::String& handle_name, T initial_value)
    : name (handle_name), property (make_shared_property<T> (handle_name, std::move (initial_value)))
{
    follow_property();
    set_debug_name();
}

template <typename T>
SharedProperty<T>::SharedProperty (const SharedProperty& other)
    : Receiver(), name (other.name), property (other.property)
{
    follow_property();
    set_debug_name();
}

template <typename T>
SharedProperty<T>& SharedProperty<T>::operator= (const SharedProperty& other)
{
    if (this == &other)
        return *this;

    // Keep the other handle's property alive even if releasing ours destroys
    // the other handle.
    auto new_property = other.property;
    auto new_debug_name = other.name;

    property = std::move (new_property);
    _on_change.unlink_all();
    _on_change_trigger.unlink_all();
    disconnect_all();
    follow_property();
    _on_change.debug_name = new_debug_name;
    return *this;
}

template <typename T>
SharedProperty<T>::~SharedProperty()
{
    disconnect_all();
    property.reset();
}

template <typename T>
void SharedProperty<T>::set_debug_name()
{
    _on_change.debug_name = name.isEmpty() ? juce::String() : "SharedProperty " + name + "::_on_change";
}

template <typename T>
void SharedProperty<T>::follow_property()
{
    property->_on_change.connect (this, [this] (T v) { _on_change.emit (v); });
    property->_on_change_trigger.connect (this, [this] { _on_change_trigger.emit(); });
}

} // namespace vlmk
