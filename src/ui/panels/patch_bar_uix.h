#pragma once
// SaveUix: the patch bar at the top of the editor: the preset name field,
// SAVE (its text colour shows unsaved changes), INIT, previous / next, the
// preset chooser menu behind the small burger, the drop zone over the main
// rows (presets load, packs install) and the main patch menu behind the
// large burger (patch_menu.cpp).
//
// It keeps no state: what it shows comes from the state tree and the preset
// folders, read anew each time a menu opens. Message thread only.

#include <functional>

#include "ui/panels/uix_base.h"

namespace vlmk {

class SaveUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;
    ~SaveUix() override;

    void tick() override;
    void connect_model_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    // The init patch; `dirty` is cleared afterwards only when the load worked.
    void load_init();
    // Installs the pack, logs and shows the outcome.
    void install_pack_file (const juce::File& file);
    // Every preset folder as a section, its presets as items; the current
    // preset ticked. The callback gets the chosen file.
    void show_presets_menu (std::function<void (const juce::File&)> chosen);

    // The main patch menu at patch_burger.
    void show_patch_menu();
    // A root's sub-folders as sub-menus, then its own presets.
    void make_root_menu (MenuBuilder& menu, const juce::File& root);
    // Every preset below the folder.
    void make_folder_menu (MenuBuilder& menu, const juce::File& folder);
    void add_preset_items (MenuBuilder& menu, const juce::File& folder, bool recursive);
    void choose_and_install_pack();
    // The folder to pack, then where to keep the pack; the built pack in
    // "RENDERED WAVS" goes only once it was copied.
    void choose_and_create_pack();
    void open_user_guide();
    // Opens an https address through the shell; anything else does nothing.
    void open_web_link (const juce::String& address);

    static constexpr const char* allowed_name_chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";
    static constexpr int max_name_length = 36;

    // The web pages of the patch menu, set at build time; empty: no page.
    static constexpr const char* community_link = "";
    static constexpr const char* maker_link = "";
    static constexpr const char* product_link = "";
};

} // namespace vlmk
