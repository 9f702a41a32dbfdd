#include "ui/panels/file_exists_dialog.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "ui/framework/basic_widgets.h"
#include "ui/the_ui.h"

namespace vlmk {

void show_in_ogl_master (TheUi& editor, juce::Component& dialog)
{
    auto* master = editor.main_kit->find ("ogl_master");
    if (master == nullptr)
    {
        log_static_error ("uikit ogl_master failed");
        return;
    }
    dialog.setVisible (true);
    master->addChildComponent (dialog);
    dialog.toFront (false);
    dialog.setBounds (master->getLocalBounds());
}

void remove_from_ogl_master (TheUi& editor, juce::Component& dialog)
{
    auto* master = editor.main_kit->find ("ogl_master");
    if (master != nullptr && dialog.getParentComponent() == master)
        master->removeChildComponent (&dialog);
}

bool is_in_ogl_master (TheUi& editor, const juce::Component& dialog)
{
    auto* master = editor.main_kit->find ("ogl_master");
    return master != nullptr && dialog.getParentComponent() == master;
}

//==============================================================================
FileExistsDialog::FileExistsDialog (TheUi* editor) : V_Layout (editor), ui (editor)
{
    add_float_param ("center_h", &center_h);
    add_float_param ("center_w", &center_w);
    kit.add ("FileExistsDialog", this, false);
    editor->layout_reader->read (kit);

    connect_press (kit, "cancel", this, [this] { on_cancel(); });
    connect_press (kit, "overwrite", this, [this] { on_overwrite(); });
    connect_press (kit, "versionize", this, [this] { on_versionize(); });
    relayout();

    kit._on_before_build.connect (this, [this]
    {
        reopen_after_rebuild = is_shown();
        close();
    });
    kit._on_after_build.connect (this, [this]
    {
        relayout();
        if (reopen_after_rebuild)
            open (file, on_choice_callback);
    });
}

FileExistsDialog::~FileExistsDialog()
{
    on_choice_callback = nullptr;
    disconnect_all();
}

void FileExistsDialog::paint (juce::Graphics& g)
{
    g.fillAll (overlay_clr.get());
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (panel_clr.get());
    g.fillRect ((w - w * center_w) / 2.0f, (h - h * center_h) / 2.0f, w * center_w, h * center_h);
}

void FileExistsDialog::open (const juce::File& existing, Callback callback)
{
    if (! callback || ! existing.existsAsFile())
        return;
    if (auto* dir = kit.get_text_label ("dir"))
        dir->set_text ("...\\" + existing.getParentDirectory().getFileName() + "\\");
    if (auto* name = kit.get_text_label ("filename"))
        name->set_text (existing.getFileName());
    on_choice_callback = std::move (callback);
    file = existing;
    show();
}

void FileExistsDialog::on_overwrite()
{
    if (on_choice_callback)
    {
        const auto callback = on_choice_callback;
        callback (file);
    }
    close();
}

void FileExistsDialog::on_versionize()
{
    if (on_choice_callback)
    {
        const auto numbered = make_unique_name (file);
        if (numbered == juce::File())
        {
            ui->show_error ("No free numbered name for " + make_loggable (file.getFileName()) + ".");
        }
        else
        {
            const auto callback = on_choice_callback;
            callback (numbered);
        }
    }
    close();
}

void FileExistsDialog::on_cancel() { close(); }

void FileExistsDialog::show() { show_in_ogl_master (*ui, *this); }
void FileExistsDialog::close() { remove_from_ogl_master (*ui, *this); }
bool FileExistsDialog::is_shown() const { return is_in_ogl_master (*ui, *this); }

} // namespace vlmk
