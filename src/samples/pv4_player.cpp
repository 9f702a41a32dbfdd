/*
 * Turns stored spectra back into a continuous signal. Pv4Player::render moves a read position
 * through a ring buffer and calls add_frame whenever that position catches up with the finished
 * samples; add_frame rotates the running phases of the slots, has Pv4Stft mix them into one frame
 * and adds it to the ring. Pv4Player::start has to come before render, because it binds the
 * source, picks the octave and resets the ring counters. Buffers get their full size in the
 * constructors, and a higher octave merely uses less of them.
 */
#include "samples/pv4_player.h"

#include "dsp/shared_fft.h"

#include <algorithm>
#include <cmath>

namespace vlmk {

//==============================================================================
Pv4LayerSrc::Pv4LayerSrc (const float* signal, int count)
{
    analyse (signal, signal != nullptr ? juce::jmax (0, count) : 0);
}

void Pv4LayerSrc::analyse (const float* signal, int count)
{
    // Rounds up, so 1000 samples make 4 frames. An empty signal still gets one silent frame, which
    // lets frame_of and the slots index a column without a check.
    frames = juce::jmax (1, (count + hop - 1) / hop);
    const auto cells = (size_t) bins * (size_t) frames;
    advance.assign (cells, { 1.0f, 0.0f });
    magnitude.assign (cells, 0.0f);
    phase.assign (cells, { 1.0f, 0.0f });

    juce::dsp::FFT fft (fft_order);
    // Twice the frame size, because the real-only transform works in place and writes interleaved
    // complex values.
    std::vector<float> work ((size_t) frame_size * 2);
    std::vector<float> window ((size_t) frame_size);
    for (int k = 0; k < frame_size; ++k)
        window[(size_t) k] = (float) std::sin (juce::MathConstants<double>::pi * k / frame_size);
    std::vector<float> angles (cells, 0.0f);

    for (int f = 0; f < frames; ++f)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        const juce::int64 start = (juce::int64) hop * f;
        for (int k = 0; k < frame_size; ++k)
            if (start + k < count)
                work[(size_t) k] = signal[start + k] * window[(size_t) k];
        fft.performRealOnlyForwardTransform (work.data(), true);

        for (int b = 0; b < bins; ++b)
        {
            const float re = work[(size_t) (2 * b)];
            const float im = work[(size_t) (2 * b + 1)];
            const auto cell = (size_t) b + (size_t) f * (size_t) bins;
            const float phi = std::atan2 (im, re);
            magnitude[cell] = std::hypot (re, im);
            angles[cell] = phi;
            phase[cell] = { std::cos (phi), std::sin (phi) };
        }
    }

    // Needs a second pass, since each cell looks at the angle of the following frame. The
    // difference is not wrapped to ±pi because cosine and sine are periodic: from 3.0 to -3.0
    // gives -6.0, the same rotation as about 0.28. With a single frame the difference is 0 and the
    // rotation leaves the phase as it is.
    for (int f = 0; f < frames; ++f)
    {
        const int next = f + 1 < frames ? f + 1 : 0;
        for (int b = 0; b < bins; ++b)
        {
            const auto cell = (size_t) b + (size_t) f * (size_t) bins;
            const float delta = angles[(size_t) b + (size_t) next * (size_t) bins] - angles[cell];
            advance[cell] = { std::cos (delta), std::sin (delta) };
        }
    }
}

int Pv4LayerSrc::frame_of (float position) const noexcept
{
    // NaN would pass through the clamp and make the cast to int undefined, so positions that are
    // not finite go to the first frame.
    const float p = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
    // Truncates: with 5 frames, 0.5 gives frame 2, 0.99 gives frame 3 and only 1.0 reaches frame
    // 4.
    return juce::jlimit (0, frames - 1, (int) ((float) (frames - 1) * p));
}

//==============================================================================
Pv4Src::Pv4Src (const juce::Array<juce::Array<float>>& layer_signals, const std::function<bool()>& should_stop)
{
    std::vector<double> strength ((size_t) Pv4LayerSrc::num_bins, 0.0);
    for (int k = 0; k < num_layers; ++k)
    {
        // Leaving here keeps the remaining layers null and bin_order empty.
        if (should_stop && should_stop())
            return;
        const auto* signal = k < layer_signals.size() ? layer_signals.getReference (k).begin() : nullptr;
        const int count = k < layer_signals.size() ? layer_signals.getReference (k).size() : 0;
        auto layer = std::make_unique<const Pv4LayerSrc> (signal, count);
        for (int b = 0; b < layer->bins; ++b)
        {
            float peak = 0.0f;
            for (int f = 0; f < layer->frames; ++f)
                peak = std::max (peak, std::abs (layer->magnitude[(size_t) b + (size_t) f * (size_t) layer->bins]));
            strength[(size_t) b] += peak;
        }
        layers[(size_t) k] = std::move (layer);
    }
    bin_order.resize (strength.size());
    for (size_t b = 0; b < bin_order.size(); ++b)
        bin_order[b] = (int) b;
    // The stable sort keeps equally strong bins in ascending order, so the order is the same on
    // every run, even for a silent source.
    std::stable_sort (bin_order.begin(), bin_order.end(), [&] (int a, int b) { return strength[(size_t) a] < strength[(size_t) b]; });
}

//==============================================================================
Pv4LayerSlot::Pv4LayerSlot (int capacity_)
    : running ((size_t) capacity_), output ((size_t) capacity_), capacity (capacity_)
{
}

// Seeds the running phase from the analysed phase at `position`; from then on advance only rotates
// it. With a null layer the output is cleared here and stays 0, because advance returns early.
void Pv4LayerSlot::start (const Pv4LayerSrc* layer, float position, int bins) noexcept
{
    source = layer;
    bins_in_use = juce::jlimit (0, capacity, bins);
    std::fill (running.begin(), running.end(), Complex32());
    std::fill (output.begin(), output.end(), Complex32());
    if (source == nullptr)
        return;
    bins_in_use = juce::jmin (bins_in_use, source->bins);
    const auto column = (size_t) source->frame_of (position) * (size_t) source->bins;
    // Stops one short, so the top bin in use keeps a running value of 0. As advance only
    // multiplies, that bin stays silent until the next start.
    for (int b = 0; b < bins_in_use - 1; ++b)
    {
        running[(size_t) b] = source->phase[column + (size_t) b];
        output[(size_t) b] = source->magnitude[column + (size_t) b] * running[(size_t) b];
    }
}

void Pv4LayerSlot::advance (float position) noexcept
{
    if (source == nullptr)
        return;
    // Rotation and magnitude both come from the column of the current position. Holding the
    // position still therefore keeps the sound going: the phase turns by the same amount each hop
    // while the magnitudes stay put.
    const auto column = (size_t) source->frame_of (position) * (size_t) source->bins;
    const auto* step = source->advance.data() + column;
    const auto* mag = source->magnitude.data() + column;
    // Written out: the library's complex product checks for NaN and infinity
    // per element and does not vectorise.
    auto* run = reinterpret_cast<float*> (running.data());
    // The standard allows an array of std::complex<float> to be accessed as pairs of floats, real
    // part first.
    auto* out = reinterpret_cast<float*> (output.data());
    const auto* rot = reinterpret_cast<const float*> (step);
    for (int b = 0; b < bins_in_use; ++b)
    {
        // Both parts are computed before either is stored, since each needs the old real and
        // imaginary values.
        const float re = run[2 * b] * rot[2 * b] - run[2 * b + 1] * rot[2 * b + 1];
        const float im = run[2 * b] * rot[2 * b + 1] + run[2 * b + 1] * rot[2 * b];
        run[2 * b] = re;
        run[2 * b + 1] = im;
        out[2 * b] = mag[b] * re;
        out[2 * b + 1] = mag[b] * im;
    }
}

namespace {

// The half-sine synthesis window of each octave's frame size, built once.
const std::array<std::vector<float>, Pv4Stft::num_octaves>& synthesis_windows()
{
    // Built on the first call, which the Pv4Stft constructor makes, so no table is built during
    // playback. The tables live until the process ends, and the pointers kept in `windows` rely on
    // that.
    static const auto tables = []
    {
        std::array<std::vector<float>, Pv4Stft::num_octaves> t;
        for (int o = 0; o < Pv4Stft::num_octaves; ++o)
        {
            const int n = 1 << (Pv4LayerSrc::fft_order - o);
            t[(size_t) o].resize ((size_t) n);
            // Together with the half-sine of the analysis this makes 0.5 * sin², which adds up to
            // exactly 1 over four frames a quarter apart. Changing the 0.5, either window or the
            // overlap changes the output level.
            for (int i = 0; i < n; ++i)
                t[(size_t) o][(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::pi * i / n));
        }
        return t;
    }();
    return tables;
}

} // namespace

//==============================================================================
Pv4Stft::Pv4Stft (int max_bins_)
    : max_bins (juce::jmax (2, max_bins_)),
      bins_in_use (max_bins),
      frame_size (2 * (max_bins - 1)),
      work ((size_t) (4 * max_bins - 4), 0.0f),
      hermitian ((size_t) frame_size),
      frame_out ((size_t) frame_size)
{
    // The slots allocate here for the largest spectrum, so start can switch octaves without
    // touching the heap.
    for (int k = 0; k < Pv4Src::num_layers; ++k)
        slots.emplace_back (max_bins);
    const auto& tables = synthesis_windows();
    for (int o = 0; o < num_octaves; ++o)
    {
        ffts[(size_t) o] = &shared_fft (Pv4LayerSrc::fft_order - o);
        windows[(size_t) o] = tables[(size_t) o].data();
    }
}

int Pv4Stft::kept_bins (float t) noexcept
{
    // t = 0 gives 512 and so 513 bins, none removed; t = 0.25 gives about 24.5, so 25 bins; from
    // just below 0.5 up to 1 only 4 or 5 are left.
    const float value = t < 0.5f ? std::exp (-12.32f * t) * 511.0f + 1.0f : 7.0f - 6.0f * t;
    // Clamped as a float first, because converting an out-of-range float to int is undefined. NaN
    // falls back to the minimum.
    const int keep = std::isfinite (value) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, value) : 3;
    return juce::jlimit (3, 512, keep) + 1;
}

Pv4Stft::Frame Pv4Stft::start (const Pv4Src* source_, float position, float thinning_, int octave_) noexcept
{
    source = source_;
    thinning = thinning_;
    octave = juce::jlimit (0, num_octaves - 1, octave_);
    // Each octave halves the spectrum and keeps its lower part: octave 2 uses (512 >> 2) + 1 = 129
    // bins and a frame of 256 samples.
    bins_in_use = juce::jmin (max_bins, ((Pv4LayerSrc::num_bins - 1) >> octave) + 1);
    frame_size = 2 * (bins_in_use - 1);
    fft = ffts[(size_t) octave];
    window = windows[(size_t) octave];
    for (size_t k = 0; k < slots.size(); ++k)
        slots[k].start (source != nullptr ? source->layers[k].get() : nullptr, position, bins_in_use);
    return render_frame();
}

void Pv4Stft::set_gains (float g0, float g1, float g2, float g3) noexcept
{
    gains = { g0, g1, g2, g3 };
}

void Pv4Stft::advance (float position) noexcept
{
    for (auto& slot : slots)
        slot.advance (position);
}

void Pv4Stft::add_layer (const Pv4LayerSlot& slot, float gain) noexcept
{
    auto* spectrum = reinterpret_cast<Complex32*> (work.data());
    const int n = juce::jmin (slot.bins_in_use, bins_in_use);
    for (int b = 0; b < n; ++b)
        spectrum[b] += slot.output[(size_t) b] * gain;
}

Pv4Stft::Frame Pv4Stft::render_frame() noexcept
{
    // `work` still holds the samples of the previous frame, and add_layer accumulates, so it must
    // start from 0. The returned Frame points into this buffer and is valid only until the next
    // render_frame.
    std::fill (work.begin(), work.end(), 0.0f);
    if (fft == nullptr)
        return { work.data(), frame_size };

    // The inverse transform divides by its own size, so a smaller one comes out louder. At octave
    // 2 it divides by 256 instead of 1024, and the gain of 1/4 evens that out.
    const float g = 1.0f / (float) (1 << octave);
    for (size_t k = 0; k < slots.size(); ++k)
        add_layer (slots[k], g * gains[k]);

    auto* spectrum = reinterpret_cast<Complex32*> (work.data());
    // A thinning of 0.25 keeps 25 bins, so the 488 weakest of 513 go. The order covers the full
    // spectrum, hence the range check below: at higher octaves some of the removed bins are not in
    // use anyway.
    const int removed = 512 - (kept_bins (thinning) - 1);
    const int order_size = source != nullptr ? (int) source->bin_order.size() : 0;
    for (int j = 0; j < removed; ++j)
    {
        const int b = j < order_size ? source->bin_order[(size_t) j] : 0;
        if (b >= 0 && b < bins_in_use)
            spectrum[b] = {};
    }

    // Mirrors the bins as conjugates into the upper half so that the inverse comes out real. Bins
    // 0 and `half` have no mirror partner.
    const int half = frame_size / 2;
    for (int b = 0; b <= half; ++b)
        hermitian[(size_t) b] = spectrum[b];
    for (int b = 1; b < half; ++b)
        hermitian[(size_t) (frame_size - b)] = std::conj (spectrum[b]);
    fft->perform (hermitian.data(), frame_out.data(), true);
    for (int i = 0; i < frame_size; ++i)
        work[(size_t) i] = frame_out[(size_t) i].real() * window[i];
    return { work.data(), frame_size };
}

//==============================================================================
Pv4Player::Pv4Player()
    : stft (Pv4LayerSrc::num_bins), ring ((size_t) ring_size, 0.0f)
{
}

// Source samples to move per output sample: 440 Hz from a 220 Hz source at 44100 Hz, played at
// 48000 Hz, gives 1.8375. Unusable values give 0, which holds the read position still.
double Pv4Player::increment_for (float frequency) const noexcept
{
    const double value = (double) frequency * source_rate / (source_pitch * output_rate);
    return std::isfinite (value) && value > 0.0 ? value : 0.0;
}

void Pv4Player::start (const Pv4Src* source, double source_rate_, double source_pitch_,
                       float thinning, float frequency, float position,
                       float g0, float g1, float g2, float g3) noexcept
{
    stft.set_gains (g0, g1, g2, g3);
    source_rate = source_rate_;
    source_pitch = source_pitch_;
    playing = source != nullptr && source_rate > 0.0 && source_pitch > 0.0 && output_rate > 0.0
              && std::isfinite (source_rate) && std::isfinite (source_pitch);
    increment = playing ? increment_for (frequency) : 0.0;

    int o = 0;
    // 1.8375 becomes 0.91875 at octave 1. source_rate is halved along with it so that
    // increment_for, called again by each render, arrives at the same scaled value. The octave
    // then stays fixed until the next start, however far the frequency moves.
    while (increment > 1.2 && o < Pv4Stft::num_octaves - 1)
    {
        increment *= 0.5;
        source_rate *= 0.5;
        ++o;
    }

    std::fill (ring.begin(), ring.end(), 0.0f);
    frames_written = 0;
    next_frame_threshold = 0;
    read_position = 0.0;
    order = juce::jmax (0, base_order - o);
    frame_size = 1 << order;
    hop = frame_size / overlap;
    // The frame rendered by this call is not used. add_frame advances before it renders, so the
    // first frame in the ring is already one rotation past the starting phase.
    stft.start (playing ? source : nullptr, position < 0.0f ? position + 1.0f : position, thinning, o);
}

void Pv4Player::add_frame (float position) noexcept
{
    stft.advance (position < 0.0f ? position + 1.0f : position);
    const auto frame = stft.render_frame();
    const juce::int64 base = (juce::int64) hop * frames_written;
    // Only the last hop of the frame's span is new; the rest holds the overlapping tails of
    // earlier frames. These cells may still carry sound from one lap of the ring ago, so they are
    // cleared before the frame is added.
    for (int j = 0; j < hop; ++j)
        ring[(size_t) ((base + frame_size - hop + j) & ring_mask)] = 0.0f;
    for (int j = 0; j < frame.size && j < frame_size; ++j)
        ring[(size_t) ((base + j) & ring_mask)] += frame.data[j];
    ++frames_written;
    next_frame_threshold += hop;
}

void Pv4Player::render (float* out, int n, float thinning, float frequency, float position,
                        float g0, float g1, float g2, float g3) noexcept
{
    if (! playing)
    {
        juce::FloatVectorOperations::clear (out, n);
        return;
    }
    increment = increment_for (frequency);
    stft.set_gains (g0, g1, g2, g3);

    // A transposition beyond the smallest FFT asks for more than one frame
    // per sample; the catch-up is bounded so a sample's cost stays bounded.
    constexpr int max_frames_per_sample = 2 * overlap;

    for (int i = 0; i < n; ++i)
    {
        read_position += increment;
        const auto d = (juce::int64) read_position;
        const auto frac = (float) (read_position - (double) d);
        // Samples below next_frame_threshold are final, as later frames start at or after it. The
        // one at the threshold can be read too, because the synthesis window begins with 0 and the
        // next frame adds nothing there. At the smallest frame, 16 samples with a hop of 4, eight
        // frames per output sample keep up with increments up to 32.
        for (int k = 0; d + 1 > next_frame_threshold && k < max_frames_per_sample; ++k)
        {
            stft.set_thinning (thinning);
            add_frame (position);
        }
        out[i] = (1.0f - frac) * ring[(size_t) (d & ring_mask)] + frac * ring[(size_t) ((d + 1) & ring_mask)];
    }
}

} // namespace vlmk
