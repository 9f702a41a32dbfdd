/*
 * Checks a job's path, mode and settings before handing it to one of the two analysis modes, and
 * wraps the hooks and the log for the stages. A refused job logs its reason and gets a fresh set
 * from make_nmf_set, so callers need no null check for it. The hooks may be left empty: progress
 * is then dropped and the job counts as not aborted.
 */
#include "samples/resynth/decomposer.h"

#include "core/logging.h"

namespace vlmk {

namespace {

// Clearing the lowest set bit leaves 0 only for a single bit: 2048 & 2047 is 0, while 6 & 5 is 4.
bool is_power_of_two (int n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

// Only the pointer is kept and it is read at each log line, so the number must outlive the job.
Decomposer::Decomposer (const int* log_instance_) : log_instance (log_instance_) {}

bool Decomposer::is_aborted() const { return aborted_hook ? aborted_hook() : false; }

void Decomposer::set_progress (double value) const
{
    if (progress_hook)
        progress_hook (value);
}

void Decomposer::log (const juce::String& text) const
{
    // Written only while the process has its logger, as every instance line.
    Logging (log_instance != nullptr ? *log_instance : -1).log (text);
}

bool Decomposer::has_usable_settings() const
{
    // Every divisor and step the stages use must be positive, and every size
    // small enough for its arrays.
    return frame_count >= 1 && is_power_of_two (frame_size) && frame_size >= 4 && frame_size <= (1 << 16)
           && envelope_points >= 2 && min_frame_step >= 1 && fade_samples >= 0 && max_iterations >= 0
           && min_samples >= 0 && max_samples >= min_samples && grain_fft_order >= 3 && grain_fft_order <= 16
           && grain_overlap >= 1 && grain_overlap <= (1 << grain_fft_order) && std::isfinite (frame_warp)
           && frame_warp > 0.0f && std::isfinite (tolerance) && std::isfinite (nullify_level);
}

std::shared_ptr<NMFSet> Decomposer::run (const juce::String& path, int mode, int osc_index)
{
    // The path is tested as text first, because juce::File expects an absolute one.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        log ("Resynthesizer: " + path + " is not a file.");
        return make_nmf_set();
    }
    if (mode != 1 && mode != 2)
    {
        log ("Resynthesizer: invalid mode " + juce::String (mode));
        return make_nmf_set();
    }
    if (! has_usable_settings())
    {
        log ("Resynthesizer: settings out of range, nothing analysed.");
        return make_nmf_set();
    }
    return mode == 1 ? resynthesize_classic (path, osc_index) : analyse_grains (path, osc_index);
}

} // namespace vlmk
