#pragma once
// BpmSync: turns a division value and a tempo into a rate in Hz.
//
// A division counts cycles per bar of four beats: 1 is one cycle per bar, 4
// one per quarter note, 0.25 one every four bars. The tempo is the host's
// (from the play head) while the sync switch is on, otherwise the owner's
// free tempo parameter. Used by the delay, the arpeggiator and the LFOs.
//
//     auto sync = std::make_shared<BpmSync> (bpm, rate, sync_switch, playhead);
//     sync->set_sample_rate (sr);                          // owner's prepare
//     double inc = sync->get_rate_per_sample (voice);      // audio thread
//     juce::String tip = sync->get_rate_text();            // "500 ms = 2.0 hz"
//
// Queries read the parameters and the play head afresh; they take no lock
// and allocate nothing (except the text). An owner that reads the tempo once
// per block passes it to get_rate_per_sample_at, which also keeps its last
// result while division, tempo and sample rate repeat.

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

namespace vlmk {

class PluginParam;
class Playhead;
class Voice;

struct BpmSync
{
    BpmSync (std::shared_ptr<PluginParam> bpm, std::shared_ptr<PluginParam> division,
             std::shared_ptr<PluginParam> sync, std::shared_ptr<Playhead> playhead);

    void set_sample_rate (double rate) noexcept { sample_rate = rate; }

    // The tempo in BPM; the free tempo is read without modulation.
    double get_bpm() const;
    // division x BPM / 240; the division is modulated for the voice (voice-less
    // modulation without one). 0 when the result is not a finite number.
    double get_rate_hz (const Voice* voice) const;
    // The rate divided by the sample rate; 0 while no sample rate is known.
    double get_rate_per_sample (const Voice* voice) const;
    // The same with the tempo given (read by the caller, usually once per
    // block). Audio thread, one caller: a repeat of the last division, tempo
    // and sample rate returns the last result.
    double get_rate_per_sample_at (const Voice* voice, double bpm) noexcept;
    // The same for a division the caller read (its division parameter's
    // value for every voice while it has no routes).
    double get_rate_per_sample_of (double division, double bpm) noexcept;
    // Whether the division is modulated: without routes every voice reads
    // the same division.
    bool is_division_routed() const noexcept;
    // 1000 / rate, or 3600000 when the rate is not above 0.
    double get_period_ms (const Voice* voice) const;
    // "<ms> ms = <Hz with one decimal> hz" from the voice-less rate.
    juce::String get_rate_text() const;

    // The free tempo when the owner defines none, or the host reports none.
    static constexpr double default_bpm = 120.0;
    static constexpr double no_rate_period_ms = 3600000.0;

    const std::shared_ptr<PluginParam> bpm_param;
    const std::shared_ptr<PluginParam> division_param;
    const std::shared_ptr<PluginParam> sync_param;
    const std::shared_ptr<Playhead> playhead;
    double sample_rate = -1.0;

private:
    // The division read for the voice (voice-less without one).
    double read_division (const Voice* voice) const;
    static double rate_for (double division, double bpm) noexcept;

    struct LastRate
    {
        double division = std::numeric_limits<double>::quiet_NaN();   // matches nothing
        double bpm = 0.0, sample_rate = 0.0, per_sample = 0.0;
    };
    LastRate last;
};

} // namespace vlmk
