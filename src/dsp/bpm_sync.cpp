/*
 * Computes a cycle rate from a division and a tempo, then offers it per second, per sample, as a
 * period or as text. The queries without a tempo argument go through get_rate_hz, which reads both
 * inputs afresh. The two that take a tempo meet in get_rate_per_sample_of, which stores its last
 * result in the object without a lock, so they belong to one thread. Both ways end in rate_for.
 */
#include "dsp/bpm_sync.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "params/playhead.h"
#include "params/plugin_param.h"

namespace vlmk {

BpmSync::BpmSync (std::shared_ptr<PluginParam> bpm, std::shared_ptr<PluginParam> division,
                  std::shared_ptr<PluginParam> sync, std::shared_ptr<Playhead> head)
    : bpm_param (std::move (bpm)),
      division_param (std::move (division)),
      sync_param (std::move (sync)),
      playhead (std::move (head))
{
}

double BpmSync::get_bpm() const
{
    // With sync on but no play head the tempo is the default, not the free parameter.
    if (sync_param != nullptr && sync_param->get_value01() > 0.5f)
        return playhead != nullptr ? playhead->bpm.load (std::memory_order_relaxed) : default_bpm;

    return bpm_param != nullptr ? (double) bpm_param->get_value() : default_bpm;
}

double BpmSync::read_division (const Voice* voice) const
{
    // Dereferences division_param unchecked: callers test it for null first.
    return voice != nullptr ? division_param->get_modulated_value_for (voice) : division_param->get_modulated_value();
}

double BpmSync::rate_for (double division, double bpm) noexcept
{
    // 240 is four beats times 60 seconds: division 4 at 120 BPM gives 4 * 120 / 240 = 2 Hz.
    const double rate = division * bpm / 240.0;
    return std::isfinite (rate) ? rate : 0.0;
}

double BpmSync::get_rate_hz (const Voice* voice) const
{
    if (division_param == nullptr)
        return 0.0;
    return rate_for (read_division (voice), get_bpm());
}

double BpmSync::get_rate_per_sample (const Voice* voice) const
{
    // Written as a negated comparison so that NaN is turned away along with zero and the initial
    // -1.
    if (! (sample_rate > 0.0) || ! std::isfinite (sample_rate))
        return 0.0;
    return get_rate_hz (voice) / sample_rate;
}

double BpmSync::get_rate_per_sample_at (const Voice* voice, double bpm) noexcept
{
    if (division_param == nullptr)
        return 0.0;
    return get_rate_per_sample_of (read_division (voice), bpm);
}

bool BpmSync::is_division_routed() const noexcept
{
    return division_param != nullptr && division_param->get_modulation().is_routed();
}

double BpmSync::get_rate_per_sample_of (double division, double bpm) noexcept
{
    // The parameter's value is not needed here, but without a division parameter the rate is 0 as
    // in the other queries.
    if (! (sample_rate > 0.0) || ! std::isfinite (sample_rate) || division_param == nullptr)
        return 0.0;
    // Compared as bits: a NaN repeats as well, and -0 stays apart from 0.
    if (std::bit_cast<std::uint64_t> (division) != std::bit_cast<std::uint64_t> (last.division)
        || std::bit_cast<std::uint64_t> (bpm) != std::bit_cast<std::uint64_t> (last.bpm)
        || sample_rate != last.sample_rate)
        last = { division, bpm, sample_rate, rate_for (division, bpm) / sample_rate };
    // A new object cannot return its initial entry: that holds sample rate 0, and only rates above
    // 0 get this far.
    return last.per_sample;
}

double BpmSync::get_period_ms (const Voice* voice) const
{
    const double rate = get_rate_hz (voice);
    return rate > 0.0 ? 1000.0 / rate : no_rate_period_ms;
}

juce::String BpmSync::get_rate_text() const
{
    const double rate = get_rate_hz (nullptr);
    const double ms = rate > 0.0 ? 1000.0 / rate : no_rate_period_ms;
    // A tiny rate gives a huge period; keep it within what a 64-bit int holds.
    const auto whole_ms = (juce::int64) std::llround (juce::jmin (ms, 1.0e15));
    return juce::String (whole_ms) + " ms" + " = " + juce::String (rate, 1) + " hz";
}

} // namespace vlmk
