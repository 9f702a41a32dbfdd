#pragma once
// The question for a preset's new name when the user renames it in the
// browser: "CHANGE PATCH NAME" / "ENTER NEW NAME:", a field "PATCH_NAME" that
// takes at most 36 of the patch-name characters (dots kept), upper-cased,
// "OK" (Return) and "CANCEL". Escape cancels.
//
// Asynchronous: `renamed` gets the typed text later on the message thread,
// or is never called when the user cancels. The window closes with the
// component it belongs to. Tests pass a fake.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlmk {

class PatchRenamePrompt
{
public:
    virtual ~PatchRenamePrompt() = default;

    virtual void ask_new_name (const juce::String& current_name, juce::Component* owner,
                               std::function<void (const juce::String&)> renamed) = 0;

    static PatchRenamePrompt& standard();
};

// What the name field accepts.
inline constexpr const char* patch_name_chars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";
inline constexpr int patch_name_max_length = 36;

} // namespace vlmk
