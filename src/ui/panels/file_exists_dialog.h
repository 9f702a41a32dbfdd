#pragma once
// FileExistsDialog: the question what to do with a preset file that exists
// already: CLOSE, OVERWRITE (the callback gets the file) or VERSIONIZE (the
// callback gets the next free numbered name). The editor makes it once and
// reopens it for each question:
//
//     dialog->open (file, [this] (const juce::File& chosen) { save_to (chosen); });
//
// Shown, it is the top child of the editor's "ogl_master" and covers it.
// Message thread only.

#include <functional>

#include "ui/framework/layout_containers.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class TheUi;

class FileExistsDialog : public V_Layout
{
public:
    using Callback = std::function<void (const juce::File&)>;

    explicit FileExistsDialog (TheUi* editor);
    ~FileExistsDialog() override;

    void paint (juce::Graphics& g) override;

    // Only for an existing file and a callback; else nothing is shown.
    void open (const juce::File& existing, Callback callback);
    void on_overwrite();
    void on_versionize();
    void on_cancel();

    void show();
    void close();
    bool is_shown() const;

    UiKit kit { "FileExistsDialog" };
    NamedColour overlay_clr { "trans_dark" };
    NamedColour panel_clr { "panel_back_clr" };
    float center_h = 0.6f;
    float center_w = 0.5f;
    juce::File file;
    Callback on_choice_callback;
    bool reopen_after_rebuild = false;

private:
    TheUi* const ui;

    JUCE_DECLARE_NON_COPYABLE (FileExistsDialog)
};

// Placement of an overlay dialog: the top child of the editor's
// "ogl_master", covering it; removal when it is a child there.
void show_in_ogl_master (TheUi& editor, juce::Component& dialog);
void remove_from_ogl_master (TheUi& editor, juce::Component& dialog);
bool is_in_ogl_master (TheUi& editor, const juce::Component& dialog);

} // namespace vlmk
