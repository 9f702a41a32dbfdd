/*
 * Asks a question in a modal alert window and passes the answer to a callback. Each prompt method
 * builds an OwnedAlertWindow on the heap, adds buttons whose result codes it will read back,
 * centres it and shows it. From then on the modal state owns the window. The owner's deletion ends
 * the window with its own code, so the callbacks can tell it from a button.
 */
#include "ui/panels/preset_name_editor.h"

#include "core/text_case.h"

#include <memory>

namespace vlmk {

juce::String clean_preset_name (const juce::String& text)
{
    // Characters are dropped, not replaced: "Pad [v1.2]" gives "PAD V12", and "..." gives an empty
    // string.
    return upper_case (text).removeCharacters ("[]',.\"");
}

//==============================================================================
OwnedAlertWindow::OwnedAlertWindow (const juce::String& title, const juce::String& message, juce::Component* owner_,
                                    int result_when_owner_goes)
    // Not the window's associated component: the window would keep a raw
    // pointer to it for its layout after the owner went.
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, nullptr),
      owner (owner_),
      orphan_result (result_when_owner_goes),
      owner_scale (owner_ != nullptr ? juce::Component::getApproximateScaleFactorForComponent (owner_) : 1.0f)
{
    if (owner != nullptr)
        owner->addComponentListener (this);
}

OwnedAlertWindow::~OwnedAlertWindow()
{
    // The pointer is already null when the owner went first. Otherwise the owner would go on
    // notifying a deleted listener.
    if (owner != nullptr)
        owner->removeComponentListener (this);
}

void OwnedAlertWindow::show (std::function<void (int)> ended, const juce::String& focused_field)
{
    auto* field = focused_field.isNotEmpty() ? getTextEditor (focused_field) : nullptr;
    // First in the focus order (the buttons' order is 1 too; the field sits
    // above them), so that the window hands the focus to it whenever it gets
    // the focus itself, also when the display grants it only later.
    if (field != nullptr)
        field->setExplicitFocusOrder (1);
    // The last argument makes the window delete itself after `ended` has run, so it must come from
    // `new`, and the callback can still read its fields.
    enterModalState (true, juce::ModalCallbackFunction::create (std::move (ended)), true);
    if (field != nullptr)
        field->grabKeyboardFocus();
}

float OwnedAlertWindow::getDesktopScaleFactor() const
{
    // Uses the scale taken at construction, since the owner may be gone when this is called.
    return owner_scale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

void OwnedAlertWindow::componentBeingDeleted (juce::Component&)
{
    // Cleared first, so that the destructor does not unregister from a dead component.
    // exitModalState delivers its result later, so the callback does not run inside the owner's
    // destructor.
    owner = nullptr;
    exitModalState (orphan_result);
    // Off the screen at once; it is deleted once its modal state has ended.
    setVisible (false);
}

//==============================================================================
namespace {

constexpr int cancelled = -1;

class DesktopNamePrompt final : public PresetNamePrompt
{
public:
    void ask_preset_name (const juce::String& title, const juce::String& message, const juce::String& proposed_name,
                          juce::Rectangle<int> area, juce::Component* owner,
                          std::function<void (const juce::String&)> named) override
    {
        auto* window = new OwnedAlertWindow (title, message, owner, cancelled);
        window->addTextEditor ("preset_name", proposed_name, {}, false);
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("CANCEL", cancelled, juce::KeyPress (juce::KeyPress::escapeKey));
        centre_on (*window, area);
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        window->show ([safe, named = std::move (named)] (int result)
        {
            if (result == cancelled || safe == nullptr)
                return;
            auto* field = safe->getTextEditor ("preset_name");
            const auto name = clean_preset_name (field != nullptr ? field->getText() : juce::String());
            // A name that is empty after cleaning ends the question without a call.
            if (name.isNotEmpty() && named)
                named (name);
        }, "preset_name");
    }

    void ask_ok_cancel (const juce::String& title, const juce::String& message, juce::Rectangle<int> area,
                        juce::Component* owner, std::function<void (bool)> answered) override
    {
        auto* window = new OwnedAlertWindow (title, message, owner, cancelled);
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        // CANCEL is 0 here, not `cancelled`: 1 answers true, 0 answers false, and -1 (owner gone)
        // answers nothing.
        window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        centre_on (*window, area);
        window->show ([answered = std::move (answered)] (int result)
        {
            if (result != cancelled && answered)
                answered (result == 1);
        });
    }

private:
    static void centre_on (juce::Component& window, juce::Rectangle<int> area)
    {
        // An area at (100, 50) of 400 x 300 puts the centre at (300, 200).
        window.setCentrePosition (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
    }
};

} // namespace

PresetNamePrompt& PresetNamePrompt::standard()
{
    static DesktopNamePrompt instance;
    return instance;
}

} // namespace vlmk
