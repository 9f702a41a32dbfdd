// SaveUix: the main patch menu behind patch_burger and its pack actions.
#include "ui/panels/patch_bar_uix.h"

#include "core/file_utils.h"
#include "core/logging.h"
#include "core/printable_text.h"
#include "core/product.h"
#include "core/text_case.h"
#include "core/user_folders.h"
#include "model/the_model.h"
#include "params/settings_store.h"
#include "platform/system_info.h"
#include "presets/preset_browser.h"
#include "presets/preset_pack.h"
#include "presets/preset_roots.h"
#include "ui/framework/menu_text.h"
#include "ui/framework/ogl_layout.h"
#include "ui/the_ui.h"
#include "ui/widgets/block_widget.h"

namespace vlmk {

namespace {

// The action runs only while the controller lives.
std::function<void()> guarded (Receiver* receiver, std::function<void()> action)
{
    // The actions capture a raw this, which is why the test happens when the item is chosen and
    // not when the menu is built.
    return [weak = juce::WeakReference<Receiver> (receiver), action = std::move (action)]
    {
        if (weak.get() != nullptr)
            action();
    };
}

// Tells whether OpenGL is in use at this moment, whatever the setting says; the USE OPENGL item
// compares the two. Without a context the later conditions are not reached.
bool is_opengl_active (const OGL_Layout& master)
{
    const auto* context = master.configurator.context.get();
    return context != nullptr && context->isAttached() && master.card_supported.load() && ! master.opengl_disabled;
}

} // namespace

void SaveUix::show_patch_menu()
{
    MenuBuilder menu;
    // Plain items: enabled, unticked and guarded. The two items that carry a tick call add_item
    // themselves and wrap their actions in guarded on their own.
    const auto add = [&] (const juce::String& text, std::function<void()> action)
    { menu.add_item (text, true, false, guarded (this, std::move (action))); };

    menu.add_section_header ("PRESETS & PACKS");
    const auto roots = list_preset_root_dirs (false);
    for (int i = 0; i < roots.size(); ++i)
    {
        // Sets the first two roots apart from the rest; with two roots or fewer no separator
        // appears here.
        if (i == 2)
            menu.add_separator();
        // Every root has its sub-menu, empty while the folder holds nothing.
        menu.begin_sub_menu (menu_look_alike_text (upper_case (roots[i].getFileName())), true, true);
        // Fills whichever sub-menu is open, so the call has to stay between begin_sub_menu and
        // end_sub_menu.
        make_root_menu (menu, roots[i]);
        menu.end_sub_menu();
    }
    menu.add_separator();
    add ("LOAD PRESET ...", [this] { open_load_preset_chooser ({}); });
    // Unlike INIT, the unsaved-changes flag stays as the load left it.
    add ("LOAD INIT PRESET", [this] { model->load_init_patch ({}); });
    add ("MAKE CURRENT PATCH THE INIT PRESET", [this] { model->save_as_init_patch(); });
    menu.add_separator();
    add ("SAVE", [this] { save_preset(); });
    add ("SAVE PRESET AS ...", [this] { export_patch(); });
    menu.add_separator();
    add ("INSTALL PACK ...", [this] { choose_and_install_pack(); });
    add ("CREATE PACK ...", [this] { choose_and_create_pack(); });

    menu.add_section_header ("LOCATIONS");
    add ("OPEN USER GUIDE", [this] { open_user_guide(); });
    menu.add_separator();
    menu.begin_sub_menu ("REVEAL...", true);
    // Takes a function instead of a file, so the path is looked up when the item is chosen. The
    // target is copied into the action because the action outlives this call.
    const auto reveal = [&] (const juce::String& text, std::function<juce::File()> target)
    { add (text, [this, target] { ui->services.get_shell().reveal (target()); }); };
    reveal ("LOGFILE", [] { return PluginLogger::instance().get_log_file(); });
    menu.add_separator();
    reveal ("USER PRESET DIR", [] { return get_user_presets_folder(); });
    reveal ("FACTORY DIR", [] { return get_factory_folder(); });
    reveal ("PACKS DIR", [] { return get_packs_folder(); });
    reveal ("RENDERS DIR", [] { return get_rendered_wavs_folder(); });
    reveal ("CHANGELOG", [] { return get_shared_product_folder().getChildFile ("_CHANGELOG.txt"); });
    menu.end_sub_menu();

    menu.add_section_header ("USER INTERFACE");
    add ("SCALE UI SMALL", [this] { ui->set_ui_scale (0.7f); });
    add ("SCALE UI NORMAL", [this] { ui->set_ui_scale (1.0f); });
    add ("SCALE UI BIG", [this] { ui->set_ui_scale (1.3f); });
    menu.add_separator();

    auto& settings = ui->get_settings();
    // Read once and captured by value: the click inverts the setting as the menu showed it.
    const bool remember = get_remember_ui_dimensions (settings);
    menu.add_item (make_tick_item_text ("REMEMBER UI DIMENSIONS", true), true, remember, guarded (this, [this, remember]
    {
        // Turning the option off resets the stored scale to 1.0; turning it on stores the present
        // dimensions at once, without waiting for the next resize.
        if (remember)
            ui->store_ui_scale (1.0f);
        else
            ui->store_current_ui_dimensions();
        write_setting (ui->get_settings(), settings_key::REMEMBER_UI_DIMENSIONS, ! remember);
    }));

    const bool gl_disabled = get_disable_open_gl (settings);
    const auto* master = get<OGL_Layout> ("ogl_master");
    // A layout without ogl_master counts as OpenGL not being in use.
    const bool gl_in_use = master != nullptr && is_opengl_active (*master);
    // The tick shows the setting, while the flag for the text tells whether the setting agrees
    // with what runs now. With OpenGL enabled but its context not attached, gl_in_use is false and
    // ! gl_disabled is true, so the flag is false though the item stays ticked.
    menu.add_item (make_tick_item_text ("USE OPENGL", gl_in_use == ! gl_disabled), true, ! gl_disabled,
                   guarded (this, [this, gl_disabled]
    {
        // Takes effect when the editor opens next.
        write_setting (ui->get_settings(), settings_key::DISABLE_OPEN_GL, ! gl_disabled);
    }));

    menu.add_section_header ("WWW");
    add ("COMMUNITY", [this] { open_web_link (community_link); });
    add ("WEBSITE", [this] { open_web_link (maker_link); });
    add ("PRODUCT PAGE", [this] { open_web_link (product_link); });

    show_menu_at (menu, "patch_burger", 1);
}

void SaveUix::make_root_menu (MenuBuilder& menu, const juce::File& root)
{
    // A root that does not exist adds nothing, which leaves its sub-menu empty.
    if (! root.isDirectory())
        return;
    juce::Array<juce::File> subfolders;
    find_subfolders (root, subfolders);
    // Sorts by the real folder names, ignoring case. The order prefix is stripped only from the
    // shown text, so it still decides the position.
    std::sort (subfolders.begin(), subfolders.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareIgnoreCase (b.getFileName()) < 0; });
    for (const auto& sub : subfolders)
    {
        menu.begin_sub_menu (menu_look_alike_text (strip_order_prefix (upper_case (sub.getFileName()))), true, true);
        make_folder_menu (menu, sub);
        menu.end_sub_menu();
    }
    // Not recursive: presets in the sub-folders already have their place in the sub-menus above.
    add_preset_items (menu, root, false);
}

// Deeper levels are flattened into one list, so no further sub-menus arise below a root's
// sub-folders.
void SaveUix::make_folder_menu (MenuBuilder& menu, const juce::File& folder) { add_preset_items (menu, folder, true); }

void SaveUix::add_preset_items (MenuBuilder& menu, const juce::File& folder, bool recursive)
{
    // Each extension becomes a wildcard, for example .abc becomes *.abc, and a file is listed when
    // it matches one of them.
    juce::StringArray patterns;
    for (const auto& extension : preset_extensions())
        patterns.add ("*" + extension);
    // The shown name is upper-cased and loses its extension; the captured file keeps the real path
    // for the load. Unlike in the chooser menu, the current preset is not ticked.
    for (const auto& file : filter_files_by_wildcards (find_files_sorted (folder, recursive), patterns))
        menu.add_item (menu_look_alike_text (upper_case (file.getFileNameWithoutExtension())), true, false, guarded (this, [this, file]
        {
            load_preset_file (file.getFullPathName(), {});
            if (model->browser != nullptr)
                model->browser->reveal_file (file, true, true);
        }));
}

void SaveUix::choose_and_install_pack()
{
    const juce::String extension (pack_extension);
    // The answer comes through a callback, by which time the controller may be gone; the weak
    // reference is tested before this is touched.
    ui->services.get_chooser().choose ({ "Select a " + extension + " file.", get_downloads_folder(), "*" + extension, false },
                                       [weak = juce::WeakReference<Receiver> (this), this] (const juce::File& file)
    {
        if (weak.get() != nullptr)
            install_pack_file (file);
    });
}

// Runs in two chooser steps: the first callback builds the pack from the folder, the second copies
// it to the chosen place. Each step tests the weak reference anew, because the editor can close
// while a chooser is open.
void SaveUix::choose_and_create_pack()
{
    FileChooserService::Request request { "Select a directory containing the presets.", get_user_presets_folder(), "*", false };
    // The braces above fill only the first four fields; this one asks for a directory instead of a
    // file.
    request.folder = true;
    ui->services.get_chooser().choose (request, [weak = juce::WeakReference<Receiver> (this), this] (const juce::File& folder)
    {
        if (weak.get() == nullptr)
            return;
        const auto [pack, error] = create_pack (folder);
        if (error.isNotEmpty())
        {
            log_and_show_error (error);
            return;
        }
        const auto proposed = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile (pack.getFileName());
        // pack = pack copies the structured binding into the lambda, which runs after the outer
        // callback has returned.
        ui->services.get_chooser().choose ({ "Select a location to store the pack.", proposed, "*", true },
                                           [weak, this, pack = pack] (const juce::File& target)
        {
            if (weak.get() == nullptr)
                return;
            const auto done = "Successfully created pack " + pack.getFileName();
            // The user chose the built pack itself. Copying would read from the file being
            // replaced, and the deletion further down would then remove the only pack.
            if (same_path (target.getFullPathName(), pack.getFullPathName()))
            {
                log_and_show_message (done);
                return;
            }
            juce::String reason;
            // The lambda's result decides whether the copy counts. The -1 means to the end of the
            // input, and the number of bytes written must equal the pack's size: 4096 written of
            // 5000 gives false.
            const bool copied = replace_file_with (target, [&pack] (juce::OutputStream& out)
            {
                juce::FileInputStream in (pack);
                return in.openedOk() && out.writeFromInputStream (in, -1) == pack.getSize();
            }, &reason);
            if (! copied)
            {
                // The built pack stays where it is, so the user still has it.
                log_and_show_error ("Can't copy the pack " + make_loggable (pack.getFullPathName()) + " to "
                                    + make_loggable (target.getFullPathName()) + ": " + reason);
                return;
            }
            // Has to follow the check of the copy, since until then this may be the only complete
            // pack. A pack that lies in another folder is kept.
            if (pack.getParentDirectory() == get_rendered_wavs_folder() && is_regular_file (pack))
                pack.deleteFile();
            log_and_show_message (done);
        });
    });
}

void SaveUix::open_user_guide()
{
    const auto manual = get_manual_file();
    if (! manual.existsAsFile())
        return;
    auto& shell = ui->services.get_shell();
    // When the document can't be opened, the user is at least shown where it lies.
    if (! shell.open_document (manual))
        shell.reveal (manual);
}

void SaveUix::open_web_link (const juce::String& address)
{
    // The test is case-sensitive, so an address with HTTPS in capitals is dropped just like one
    // with plain http, without a message.
    if (address.startsWith ("https://"))
        ui->services.get_shell().open_link (juce::URL (address));
}

} // namespace vlmk
