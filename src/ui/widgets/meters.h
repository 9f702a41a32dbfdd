#pragma once
// The small displays of what the engine does. All but SimpleLed poll their
// source on a timer of their own and repaint only when the reading changed:
//
// LevelDisplay ("level_meter_L"/"_R"): a row of n_leds LEDs for one output
// channel's PeakMeter; the LEDs from 0 dB up form the hot zone, and while
// the meter reports clipping the lit LEDs turn clipped_clr/hot_clipped_clr.
//
// ClipIndicator ("clip_ind"): one lamp, clr0/clr1/clr2 for the state its
// function returns (0 idle, 1 the limiter worked, 2 the output clipped).
//
// SimpleLed (layout kind "LED"): one lamp without state; a controller
// switches it off by greying it out.
//
// VoiceActivity ("voice_indicator"): a grid of lamps, one per voice: filled
// while the voice plays, a ring while it releases.
//
//     auto meter = std::make_unique<LevelDisplay> (editor, model->get_left_meter());
//     auto lamp = std::make_unique<ClipIndicator> (editor, [out] { return out->get_indicator_state(); });
//
// Message thread only. What they read is written by the audio thread as
// atomics; a reading one tick old is fine. A non-finite reading counts as 0.

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class PeakMeter;
class Synth;

class LevelDisplay : public juce::Component,
                     public Layoutable,
                     public ShownTimer
{
public:
    LevelDisplay (PluginUi* editor, std::shared_ptr<PeakMeter> meter);
    ~LevelDisplay() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The meter's display level, 0 without a meter or for a non-finite one.
    float read_level() const;

    std::shared_ptr<PeakMeter> meter;
    NamedColour active_clr { "shade7" };
    NamedColour inactive_clr { "shade3" };
    NamedColour hot_clr { "shade4" };
    NamedColour clipped_clr { "red" };
    NamedColour hot_clipped_clr { "alarm_red" };
    float n_leds = 50.0f;
    float last_level = -1.0f;
};

class ClipIndicator : public juce::Component,
                      public Layoutable,
                      public ShownTimer
{
public:
    ClipIndicator (PluginUi* editor, std::function<int()> state_function);
    ~ClipIndicator() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    int last_state = -1;
    NamedColour clr0 { "clip_0_clr" };
    NamedColour clr1 { "clip_1_clr" };
    NamedColour clr2 { "clip_2_clr" };
    std::function<int()> state_function;
};

class SimpleLed : public juce::Component,
                  public Layoutable
{
public:
    explicit SimpleLed (PluginUi* editor);

    void paint (juce::Graphics& g) override;

    float pseudo_3D = 1.0f;
    NamedColour on_clr { "led_on_clr" };
    NamedColour shine_clr { "led_shine_clr" };
};

class VoiceActivity : public juce::Component,
                      public Layoutable,
                      public ShownTimer
{
public:
    VoiceActivity (PluginUi* editor, std::shared_ptr<Synth> synth);
    ~VoiceActivity() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // 0 idle, 1 playing, 2 releasing, for as many voices as the grid has
    // cells (and the synth has voices); the second form refills the vector
    // in its own storage.
    std::vector<int> collect_voice_states() const;
    void collect_voice_states (std::vector<int>& into) const;

    NamedColour active_clr { "active_voice_clr" };
    NamedColour inactive_clr { "inactive_voice_clr" };
    NamedColour semiactive_clr { "semiactive_voice_clr" };
    NamedColour disabled_clr { "disabled_voice_clr" };
    float n_rows = 2.0f;
    float n_cols = 12.0f;
    float space = 0.5f;
    std::shared_ptr<Synth> synth;
    std::vector<int> states;
    std::vector<int> read_states;   // the tick's reading, swapped in when it differs
};

// The kind "LED" for the layout reader.
void register_meter_kinds();

} // namespace vlmk
