#pragma once
// SaveUix: the patch bar at the top of the editor: the preset name field,
// SAVE (its text colour shows unsaved changes), INIT, previous / next and
// the drop zone over the main rows (presets load, packs install).
//
// It keeps no state: what it shows comes from the state tree. Message thread only.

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

    static constexpr const char* allowed_name_chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";
    static constexpr int max_name_length = 36;

private:
    // Seams for the shared preset actions (save dialog, browser stepping,
    // preset and patch menus), which are not wired here yet.
    void save_preset() {}
    void load_previous_preset() {}
    void load_next_preset() {}
    void show_presets_menu() {}
    void show_patch_menu() {}
};

} // namespace vlmk
