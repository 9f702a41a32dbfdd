#pragma once
// OtherUix: the editor's remaining controls. The tooltips switch "?"
// (stored under SHOW_TOOLTIPS and re-synced every eleventh tick), the maker's
// logo, PANIC (the audio reset at once and again after 100 and 200 ms), the
// wave-drag handle (its look, the drag of the last recording as a WAV file
// and its menu), the mono and glide controls greyed while their modes are
// off, the version, the message bar and the preset notes (stored when the
// editor loses focus). The tick also keeps the note display's margins after
// the modulation tab's source and greys the FX1 send while its chain is empty.
//
// Message thread only; the delayed resets go with the panel.

#include "core/delayed_calls.h"
#include "ui/panels/uix_base.h"

namespace vlmk {

class OtherUix : public TheUixBase
{
public:
    // The maker's web site; empty: the logo opens nothing.
    static constexpr const char* maker_site = "";

    using TheUixBase::TheUixBase;
    ~OtherUix() override;

    void tick() override;
    void connect_model_signals() override;
    void connect_component_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    void toggle_tooltips (bool on);
    void open_maker_site();
    void panic();
    // Drags the last recording out as a WAV file; nothing without one.
    void drag_wave();
    // "REVEAL RENDERS DIR": the rendered-audio folder in the file manager.
    void show_wave_menu();
    void update_notes_view();
    void store_notes();

    int refresh_countdown = -1;
    bool recording_shown = false;
    bool wave_look_stale = true;

private:
    void update_wave_look();
    void update_mpe_margins();

    DelayedCalls later;
};

// Fifteen generated preset names, each an item that hands its name to
// on_chosen, then "NO, THX, I KEEP THE NAME"; the caller shows the menu.
void make_name_suggestion_menu (MenuBuilder& menu, std::function<void (const juce::String&)> on_chosen,
                                juce::Random& random = juce::Random::getSystemRandom());

} // namespace vlmk
