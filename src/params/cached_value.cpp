/*
 * Mirrors one property of a tree node in an atomic float. A setter stores a new value in the
 * atomic first and then in the node, whose callback reads it back; changes from elsewhere arrive
 * through that callback alone. The setters drop a value equal to the cached one.
 */
#include "params/cached_value.h"

namespace vlmk {

CachedValue::CachedValue (const juce::ValueTree& t, juce::UndoManager* um)
    : tree (t), property ("value"), undo_manager (um)
{
    cached.store (read());
    tree.addListener (this);
}

CachedValue::~CachedValue()
{
    tree.removeListener (this);
}

float CachedValue::read() const
{
    if (! tree.isValid())
        return 0.0f;
    if (const auto* v = tree.getPropertyPointer (property))
        return static_cast<float> (static_cast<double> (*v));
    return 0.0f;
}

bool CachedValue::differs_from_cache (float x) const noexcept
{
    // Written so that a NaN on either side counts as a difference.
    return ! (x == cached.load());
}

void CachedValue::set (float x)
{
    if (! differs_from_cache (x))
        return;
    cached.exchange (x);
    // With an invalid node only the cache changes: get() then gives x while read() gives 0.
    if (tree.isValid())
        tree.setProperty (property, static_cast<double> (x), nullptr);
}

void CachedValue::set_undoable (float x)
{
    if (! differs_from_cache (x))
        return;
    cached.exchange (x);
    if (tree.isValid())
        tree.setProperty (property, static_cast<double> (x), undo_manager);
}

void CachedValue::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // Nodes below this one report here too, so the node is tested as well as the property name.
    if (id == property && changed == tree)
        cached.exchange (read());
}

} // namespace vlmk
