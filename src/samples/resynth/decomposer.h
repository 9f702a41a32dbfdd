#pragma once
// Decomposer: the job that turns one audio file into an NMFSet.
//
// It holds the settings of a decomposition, two hooks through which it
// reports progress and learns of a cancel, and the dispatch between its two
// modes: 1, classic re-synthesis (four partial spectra and four envelopes
// from spectra of frames spaced over the sample), and 2, grain analysis (the
// same plus the four separated layer signals with pitch marks). Both split
// a magnitude spectrogram into four layers by non-negative matrix
// factorisation.
//
//     Decomposer job (&log_instance);
//     job.progress_hook = [&] (double p) { ... };   // 0 .. just under 1
//     job.aborted_hook = [&] { return stop_requested; };
//     std::shared_ptr<NMFSet> set = job.run (path, 1, osc_index);
//
// run() always returns a set; one that was cancelled or could not be read
// fails NMFSet::is_valid. The job runs on one worker thread, draws no number
// from a process-wide generator, takes no lock, and gives the same result
// for the same input every time.

#include "samples/nmf_set.h"
#include "samples/resynth/analysis_sample.h"

#include <Eigen/Dense>

#include <functional>
#include <memory>

namespace vlmk {

// Dense single-precision matrices, column-major.
using NmfMatrix = Eigen::MatrixXf;

struct Decomposer
{
    // Number of layers of every decomposition.
    static constexpr int components = 4;
    // The pitch taken when the spectral estimate finds none.
    static constexpr double fallback_pitch = 260.81;

    // log_instance: the log instance number of the editor that started the
    // job; may be null (lines then carry no instance).
    explicit Decomposer (const int* log_instance);

    // False when the hook is empty, else its answer.
    bool is_aborted() const;
    // Calls the hook when it is set.
    void set_progress (double value) const;
    // One instance-tagged log line.
    void log (const juce::String& text) const;
    // Every count, step and divisor of the settings in its range.
    bool has_usable_settings() const;

    // Mode 1: classic, mode 2: grains; any other mode logs and returns an
    // empty set. osc_index (1 or 2) only chooses the channel of a stereo file.
    std::shared_ptr<NMFSet> run (const juce::String& path, int mode, int osc_index);

    // The modes, from a file and from a sample already loaded; source names
    // the sample in the log lines.
    std::shared_ptr<NMFSet> resynthesize_classic (const juce::String& path, int osc_index);
    std::shared_ptr<NMFSet> resynthesize_classic (AnalysisSample sample, const juce::String& source);
    std::shared_ptr<NMFSet> analyse_grains (const juce::String& path, int osc_index);
    std::shared_ptr<NMFSet> analyse_grains (AnalysisSample sample, const juce::String& source);

    // V ≈ W · H with W (rows × 4) and H (4 × columns) sized by the caller.
    // True when it ended by the stop rule or the iteration limit, false when
    // cancelled (W and H then hold the last finished iteration).
    bool factorise (NmfMatrix& W, NmfMatrix& H, const NmfMatrix& V) const;

    // Classic-mode stages.
    void fill_spectra (NmfMatrix& V, const AnalysisSample& sample, const juce::Array<int>& positions) const;
    void nullify_spectra (NmfMatrix& V) const;
    void sharpen_spectra (NmfMatrix& W) const;
    void estimate_pitch_from_spectra (NMFSet& set, const NmfMatrix& W) const;
    void make_layer_envelopes (NMFSet& set, const AnalysisSample& sample, const NmfMatrix& H,
                               const juce::Array<int>& positions) const;
    // Grain-mode stage: one envelope per layer signal from its block peaks.
    void make_signal_envelopes (NMFSet& set) const;

    const int* log_instance;

    // Classic mode: padded to at least / cut to at most this many samples
    // (after resampling to the pitch grid).
    int min_samples = 4096;
    int max_samples = 5760000;
    int frame_count = 512;           // about this many analysis frames
    int frame_size = 2048;           // FFT size; the spectra have half as many bins
    int envelope_points = 512;       // values of every layer envelope (both modes)
    float frame_warp = 1.0f;         // power-law spacing of the frames; 1: even
    int min_frame_step = 2;          // least distance of two frames, in samples
    int fade_samples = 128;          // fade-out in front of the trailing silence
    float silence_level = 1e-4f;     // louder than this counts as sound
    // The factorisation: iteration limit (also the scale of the progress) and
    // the relative change of its error below which it stops.
    int max_iterations = 2000;
    float tolerance = 1e-8f;
    float nullify_level = 0.0f;      // share of the maximum below which values become 0
    bool nullify_spectra_first = false;   // classic: apply it to the spectra too
    // Grain mode: short-time spectra of 2^order samples, hop 2^order / overlap.
    int grain_fft_order = 11;
    int grain_overlap = 2;

    // Polled by the stages: true means stop. Receives 0 .. just under 1.
    std::function<bool()> aborted_hook;
    std::function<void (double)> progress_hook;
    // Grain mode: the share of the pitch-mark search done (0 .. 1). The
    // search runs first, before the stages that report through progress_hook.
    std::function<void (double)> search_progress_hook;
};

// Scales W's columns to sum 1 (those summing above 1e-5) and H's rows
// inversely, then H to a largest value of 1 and W inversely: W · H is kept.
void normalise_factors (NmfMatrix& W, NmfMatrix& H);
// Orders the layers by the row of their strongest W element (ties: layer
// order; a column without a positive element sorts first).
void sort_components (NmfMatrix& W, NmfMatrix& H);

// Doubled while below 182 Hz, halved while above 364 Hz.
double fold_into_octave (double hz);

// Four WtSpec from the columns of M (with their colours) into set.spectra.
void make_layer_spectra (NMFSet& set, const NmfMatrix& M, double sample_rate);

} // namespace vlmk
