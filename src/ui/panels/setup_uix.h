#pragma once
// TheSetupUix: the SETUP panel. Shows the user's synth setup (its name, "*"
// while modified, master tuning, glide and pitch-bend ranges, CPU mode and
// the MIDI source of each expression input), offers a menu of fixed values
// for each, renames the setup in place, saves and loads named setup files
// and keeps "MOST RECENT.synsetup" equal to the current setup.
//
// Setup changes are not undoable. The most-recent file is written once per
// gesture: the changes of one call (a value and the modified flag) end in a
// single write on the next message loop turn. A setup without changes is
// never written, so a write by another instance stays until this one
// changes something.
//
// Message thread only.

#include <juce_events/juce_events.h>

#include "ui/panels/uix_base.h"

namespace vlmk {

class Setup;
class TheSetup;

class TheSetupUix : public TheUixBase,
                    private juce::AsyncUpdater
{
public:
    explicit TheSetupUix (TheUi* ui);
    ~TheSetupUix() override;

    void connect_component_signals() override;
    void connect_user_actions() override;
    void update_view() override;

    void refresh();
    void rename_setup (const juce::String& text);
    void show_master_tune_menu();
    void show_glide_range_menu();
    void show_pb_range_menu();
    void show_cpu_menu();
    void show_setup_file_menu();
    void show_exp_source_menu (int n);
    juce::String get_exp_source_text (int n) const;
    void update_cpu_colour();

    // The file "SAVE"/"OVERWRITE" writes: the legal form of the setup name
    // in the user setups folder.
    juce::File get_setup_target_file() const;

    // What "setup_name" accepts.
    static constexpr const char* setup_name_chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";

    const juce::StringArray cpu_mode_names { "ECO", "SMART", "HIGH", "ULTRA" };
    // Writes of the most-recent file so far.
    int most_recent_writes = 0;

private:
    void handleAsyncUpdate() override;
    void show_value_menu (const juce::Array<int>& values, const juce::String& log_text, const juce::String& key,
                          const juce::String& widget_id, int min_columns);
    void add_load_items (MenuBuilder& menu, const juce::Array<juce::File>& files);
    juce::String cpu_mode_name() const;
    int cpu_mode_index() const;

    std::shared_ptr<TheSetup> synth_setup;
    std::shared_ptr<Setup> setup;
};

} // namespace vlmk
