// Creating instances and replacing their state through the built bundle, as a
// host does while it opens a project: on the host's own threads (none of them
// the plug-in's message thread), with no editor open, while another thread
// renders.
//
// Renders of the bundle repeat exactly: the same calls and notes at the same
// positions give the same samples in any instance. A render is judged against
// one made the same way without the call, or with the state loaded at rest.
#include <gtest/gtest.h>

#include "bundle.h"
#include "pump_messages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vlmk::test;

constexpr double rate = 48000.0;
constexpr int block = 256;
// The chord the instance's first sound (the factory's main preset) holds
// when a load comes, and the chord played after it.
constexpr int held_chord[] = { 48, 52, 55, 59, 60, 64, 67, 71 };
constexpr int new_chord[] = { 50, 53, 57, 60, 62, 65, 69, 72 };

// A host's audio thread: renders the prepared instance block after block,
// a few times faster than real time, records the left channel and plays
// note-ons at positions of the recording. A position can be tied to a
// moment: after mark() (any thread), the recording's position at the start
// of the next block is the mark, and notes may be placed after it.
class Renderer
{
public:
    struct Note
    {
        int at;   // in the recording, or after the mark
        int key;
        bool after_mark;
    };

    Renderer (juce::AudioProcessor& p, double seconds) : processor (p), recording ((size_t) (seconds * rate), 0.0f)
    {
        processor.enableAllBuses();
        processor.prepareToPlay (rate, block);
    }

    ~Renderer() { stop(); }

    // Before start.
    void play (const int (&keys)[8], int at, bool after_mark = false)
    {
        for (const int key : keys)
            notes.push_back ({ at, key, after_mark });
    }

    void start() { thread = std::thread ([this] { run(); }); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void mark() { mark_requested = true; }
    int get_mark() const { return marked.load(); }
    int get_recorded() const { return recorded.load(); }
    int capacity() const { return (int) recording.size(); }
    const std::vector<float>& get_recording() const { return recording; }

    // Pumps the test's message loop (the host side needs it) until the
    // recording holds `samples`; false when it cannot.
    bool wait_until (int samples)
    {
        return samples <= capacity()
               && pump_messages ([&] { return recorded.load() >= samples; }, 60000);
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        while (running.load() && recorded.load() + block <= capacity())
        {
            const int at = recorded.load();
            if (mark_requested.load() && marked.load() < 0)
                marked = at;
            midi.clear();
            for (const auto& n : notes)
            {
                if (n.after_mark && marked.load() < 0)
                    continue;
                const int position = n.at + (n.after_mark ? marked.load() : 0);
                if (position >= at && position < at + block)
                    midi.addEvent (juce::MidiMessage::noteOn (1, n.key, 0.8f), position - at);
            }
            buffer.clear();
            processor.processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + block, recording.begin() + at);
            recorded = at + block;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioProcessor& processor;
    std::vector<float> recording;
    std::vector<Note> notes;
    std::atomic<int> recorded { 0 };
    std::atomic<int> marked { -1 };
    std::atomic<bool> mark_requested { false };
    std::atomic<bool> running { true };
    std::thread thread;
};

double rms (const std::vector<float>& x, int from, int n)
{
    double sum = 0.0;
    for (int i = from; i < from + n; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

// The first window of 1024 samples, from `from` on for `length` samples,
// whose level is not within a third of the reference's at the same distance
// from `ref_from`; -1 when every window matches.
int first_window_off_the_reference (const std::vector<float>& x, int from, int length,
                                    const std::vector<float>& reference, int ref_from)
{
    constexpr int window = 1024;
    for (int w = 0; w + window <= length; w += window)
    {
        const double level = rms (x, from + w, window);
        const double expected = rms (reference, ref_from + w, window);
        if (! (level > 0.75 * expected && level < 1.33 * expected))
            return w;
    }
    return -1;
}

// Runs the call on a thread of its own while the test's thread pumps its
// message loop, as a host's UI thread goes on; false when it hangs.
bool call_from_host_thread (const std::function<void()>& call)
{
    std::atomic<bool> done { false };
    std::thread host ([&] { call(); done = true; });
    const bool returned = pump_messages ([&] { return done.load(); }, 20000);
    host.join();
    return returned;
}

void set_state (juce::AudioPluginInstance& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

// A render of the state loaded into a fresh instance at rest (everything
// the load and the creation started is over), with the new chord at `at`.
std::vector<float> render_at_rest (const juce::PluginDescription& description, const juce::MemoryBlock& state,
                                   int at, double seconds)
{
    auto instance = create_instance (description, rate, block);
    if (instance == nullptr)
        return {};
    if (! state.isEmpty())
        set_state (*instance, state);
    pump_for (800);
    Renderer audio (*instance, seconds);
    audio.play (new_chord, at);
    audio.start();
    audio.wait_until (audio.capacity() - block);
    audio.stop();
    return audio.get_recording();
}

} // namespace

// A host opening a project with four instances: each is created and
// prepared on the host's thread in a fraction of a second (0.06 to 0.15 s on
// a quiet machine; the limit leaves room for a loaded one). A load that
// waits for the message thread while the constructor runs takes over a
// second each.
TEST (VST3HostLoad, FourInstancesAreEachCreatedAndPreparedQuickly)
{
    const auto description = describe_bundle();
    ASSERT_TRUE (description.name.isNotEmpty());
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> project;
    for (int i = 0; i < 4; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        auto instance = create_instance (description, rate, 512);
        ASSERT_NE (instance, nullptr);
        instance->enableAllBuses();
        instance->prepareToPlay (rate, 512);
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        std::printf ("instance %d: created and prepared in %.1f ms\n", i + 1, ms);
        EXPECT_LT (ms, 600.0) << "instance " << i + 1;
        project.push_back (std::move (instance));
    }
}

// A project being reopened: the host sets the saved state right after it
// creates the instance, from its own thread or from one that is neither the
// plug-in's message thread nor its audio thread, and plays at once. The
// saved sound plays, and nothing the creation started lands on it later.
TEST (VST3HostLoad, AStateSetRightAfterCreationIsTheOnePlayed)
{
    const auto description = describe_bundle();
    ASSERT_TRUE (description.name.isNotEmpty());
    juce::MemoryBlock saved;
    {
        auto designer = create_instance (description, rate, block);
        ASSERT_NE (designer, nullptr);
        set_state (*designer, host_blob_of_factory_preset ("INIT"));
        pump_for (500);
        designer->getStateInformation (saved);
    }
    constexpr int chord_at = 4096;
    constexpr double seconds = 3.0;
    const auto reference = render_at_rest (description, saved, chord_at, seconds);
    const auto first_sound = render_at_rest (description, {}, chord_at, seconds);
    ASSERT_FALSE (reference.empty());
    ASSERT_GT (rms (reference, chord_at, 24000), 1.0e-3);
    ASSERT_GE (first_window_off_the_reference (first_sound, chord_at, 24000, reference, chord_at), 0)
        << "the saved state sounds like the first sound: nothing to tell them apart";

    for (const bool own_thread : { false, true })
    {
        SCOPED_TRACE (own_thread ? "from a thread that is neither" : "from the host's thread");
        auto instance = create_instance (description, rate, block);
        ASSERT_NE (instance, nullptr);
        if (own_thread)
            ASSERT_TRUE (call_from_host_thread ([&] { set_state (*instance, saved); }));
        else
            set_state (*instance, saved);
        Renderer audio (*instance, seconds);
        audio.play (new_chord, chord_at);
        audio.start();
        ASSERT_TRUE (audio.wait_until (audio.capacity() - block));
        audio.stop();
        const int length = audio.get_recorded() - chord_at;
        EXPECT_EQ (first_window_off_the_reference (audio.get_recording(), chord_at, length, reference, chord_at), -1);
    }
}

// A DAW replaces the state of an instance that plays (the factory INIT over
// the first sound) on its own thread while its audio thread renders: at rest
// or while a chord sounds, with notes 0, 100 and 20,000 samples after the
// call returns. A sounding chord falls over at least 900 samples, never by a
// larger step than the chord itself makes; every note played after the call
// sounds in the new state and goes on while the keys are held (a second and
// more): nothing of the load lands after the call.
TEST (VST3HostLoad, NotesAfterAHostLoadSoundInTheNewStateAndStay)
{
    const auto description = describe_bundle();
    ASSERT_TRUE (description.name.isNotEmpty());
    const auto init = host_blob_of_factory_preset ("INIT");
    ASSERT_FALSE (init.isEmpty());

    constexpr double seconds = 6.0;
    constexpr int load_after = 24000;   // the held chord is steady by then
    constexpr int ref_at = 4096;
    const auto reference = render_at_rest (description, init, ref_at, seconds);
    ASSERT_FALSE (reference.empty());
    ASSERT_GT (rms (reference, ref_at, 24000), 1.0e-3);
    // The held chord, without the load.
    std::vector<float> held;
    {
        auto instance = create_instance (description, rate, block);
        ASSERT_NE (instance, nullptr);
        Renderer audio (*instance, 3.0);
        audio.play (held_chord, 0);
        audio.start();
        ASSERT_TRUE (audio.wait_until (audio.capacity() - block));
        audio.stop();
        held = audio.get_recording();
    }

    struct Case
    {
        bool chord_sounds;
        int notes_after;
    };
    for (const auto& c : { Case { false, 0 }, Case { false, 100 }, Case { false, 20000 },
                           Case { true, 0 }, Case { true, 100 }, Case { true, 20000 } })
    {
        SCOPED_TRACE (juce::String (c.chord_sounds ? "while the chord sounds" : "at rest") + ", notes "
                      + juce::String (c.notes_after) + " samples after the call");
        auto instance = create_instance (description, rate, block);
        ASSERT_NE (instance, nullptr);
        Renderer audio (*instance, seconds);
        if (c.chord_sounds)
            audio.play (held_chord, 0);
        audio.play (new_chord, c.notes_after, true);
        audio.start();
        ASSERT_TRUE (audio.wait_until (load_after));
        const int load_at = audio.get_recorded();
        ASSERT_TRUE (call_from_host_thread ([&] { set_state (*instance, init); audio.mark(); }));
        // Played on for a second after the call, in time and in samples.
        const auto returned = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (pump_messages ([&] { return juce::Time::getMillisecondCounter() - returned >= 1000; }, 5000));
        ASSERT_TRUE (audio.wait_until (audio.get_mark() + c.notes_after + (int) rate));
        audio.stop();

        const auto& x = audio.get_recording();
        const int notes_at = audio.get_mark() + c.notes_after;
        const int length = std::min (audio.get_recorded() - notes_at, audio.capacity() - ref_at - block);
        EXPECT_EQ (first_window_off_the_reference (x, notes_at, length, reference, ref_at), -1)
            << "window after the notes, of " << length << " samples";

        if (! c.chord_sounds)
            continue;
        // The fall: from the first sample that differs from the chord without
        // the load to the silence (64 zeros) that the load leaves.
        int fall = load_at;
        while (fall < notes_at && x[(size_t) fall] == held[(size_t) fall])
            ++fall;
        int silence = -1;
        for (int i = fall, zeros = 0; i < notes_at && silence < 0; ++i)
        {
            zeros = x[(size_t) i] == 0.0f ? zeros + 1 : 0;
            if (zeros == 64)
                silence = i - 63;
        }
        ASSERT_GE (silence, 0) << "the chord stops before the notes";
        EXPECT_GE (silence - fall, 900) << "the chord falls over samples " << fall << " to " << silence;
        float steady_step = 0.0f, fall_step = 0.0f;
        for (int i = fall - 8192; i < fall; ++i)
            steady_step = std::max (steady_step, std::abs (held[(size_t) i] - held[(size_t) i - 1]));
        for (int i = fall; i <= silence; ++i)
            fall_step = std::max (fall_step, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
        ASSERT_GT (steady_step, 0.0f);
        EXPECT_LE (fall_step, steady_step * 1.02f);
    }
}
