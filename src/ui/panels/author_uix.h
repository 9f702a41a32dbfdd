#pragma once
// AuthorUix: the "author" label of the patch bar. It shows the author of the
// current preset, stores a typed name in the preset (one undo step) and in
// the per-user author settings, and a right press offers the remembered
// name in a one-item menu. AuthorDialogUix does the same on the save
// dialog's kit.
//
// Message thread only; the connections end with the controller.

#include "ui/panels/uix_base.h"

namespace vlmk {

class AuthorUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;
    ~AuthorUix() override;

    void connect_model_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    void update_author_label();
    // The text committed in "author": into the preset, undoable, and into
    // the author settings.
    void on_author_entered (const juce::String& name);
    // "CHANGE TO: " and the remembered name, unless "author" shows it already.
    void show_author_menu();
    // Into the preset only, undoable; the settings are left as they are.
    void on_author_chosen (const juce::String& name);
};

class AuthorDialogUix : public AuthorUix
{
public:
    AuthorDialogUix (TheUi* ui, UiKit& dialog_kit) : AuthorUix (ui), kit (dialog_kit) {}

    UiKit& get_kit() override { return kit; }

private:
    UiKit& kit;
};

} // namespace vlmk
