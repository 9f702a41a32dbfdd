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
// Typed notes also reach the state about a second after the last keystroke,
// before the state is written (host or preset file) and when the editor
// closes, while the field still has the focus; the field takes at most what
// the state keeps of the notes.
//
// Message thread only; the delayed resets go with the panel.

#include "core/delayed_calls.h"
#include "ui/panels/uix_base.h"
#include "ui/widgets/text_widgets.h"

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
    // store_notes when the field's text differs from the state's notes;
    // true when it did. Safe in the destructor: it reaches the field without
    // the editor.
    bool store_changed_notes();

    // How long after the last keystroke typed notes are stored.
    double notes_store_delay_ms = 1000.0;

    int refresh_countdown = -1;
    bool recording_shown = false;
    bool wave_look_stale = true;

private:
    void update_wave_look();
    void update_mpe_margins();
    void store_notes_of (TextEdit& notes);

    DelayedCalls later;
    // The destructor runs when the editor around the field is half gone and
    // must not look the field up through it.
    juce::Component::SafePointer<TextEdit> notes_field;
    bool notes_typed = false;
    double notes_typed_ms = 0.0;
};

// Fifteen generated preset names, each an item that hands its name to
// on_chosen, then "NO, THX, I KEEP THE NAME"; the caller shows the menu.
void make_name_suggestion_menu (MenuBuilder& menu, std::function<void (const juce::String&)> on_chosen,
                                juce::Random& random = juce::Random::getSystemRandom());

} // namespace vlmk
