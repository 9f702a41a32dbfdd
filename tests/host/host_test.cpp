// Loads the built Tolvar.vst3 the way a host does and checks what a host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "audio_thread.h"
#include "bundle.h"
#include "display_lock.h"
#include "play_blocks.h"
#include "pump_messages.h"
#include "resident_memory.h"
#include "x_errors.h"

#include <atomic>
#include <map>
#include <set>
#include <cmath>
#include <thread>
#include <memory>
#include <vector>

using vlmk::test::bundle;
using vlmk::test::load_plugin;
using vlmk::test::host_blob_with_component_state;

TEST (VST3Host, BundleExists)
{
    // A VST3 bundle is a folder, so a plain file of that name fails here as well. The path is
    // printed on failure because the other tests depend on the same bundle.
    EXPECT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
}

TEST (VST3Host, DescriptionShowsProductFacts)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    // Fatal on purpose: the next line takes the first entry, which does not exist when the scan
    // finds nothing.
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Tolvar");
    EXPECT_EQ (d.manufacturerName, "Velmarok");
    EXPECT_EQ (d.version, "1.03");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument")) << d.category;
    EXPECT_TRUE (d.category.contains ("Synth")) << d.category;
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (VST3Host, BusesAndMidi)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& p = *loaded.instance;
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getNumberOfChannels(), 2);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

TEST (VST3Host, PreparesAndProcessesAtHostRatesAndBlockSizes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 32, 33, 480, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            // A fresh instance for each of the fifteen pairs of rate and block size, so nothing
            // prepared or still sounding from one pair can hide a failure in the next.
            auto loaded = load_plugin (rate, block);
            ASSERT_NE (loaded.instance, nullptr);
            auto& p = *loaded.instance;
            p.enableAllBuses();
            p.prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            // Position 0 is the one offset that fits every block size in the list, since a block
            // of 1 has no other sample.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            for (int i = 0; i < 8; ++i)
            {
                buffer.clear();
                p.processBlock (buffer, midi);
                // The note-on goes out with the first block alone and the key then stays down.
                // Without this clear the same note would be struck again in each of the eight
                // blocks.
                midi.clear();
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < block; ++s)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, s)));
            }
            p.releaseResources();
        }
}

// The state a host stores, without what is each instance's own: the id of
// its state tree and the preset file it loaded last (a host state is no file).
juce::String canonical_state (const juce::MemoryBlock& host_blob)
{
    // The host's blob wraps the plug-in's own state, base64 in "IComponent".
    const auto head = juce::AudioProcessor::getXmlFromBinary (host_blob.getData(), (int) host_blob.getSize());
    // A blob that JUCE cannot read as XML, or one without the component part, gives an empty
    // string. Two unreadable blobs would therefore compare as equal, which is why StateRoundTrips
    // first checks that the text contains the PARTS element.
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock block;
    block.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
    auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    if (! tree.isValid())
        return {};
    // A ValueTree is a handle to shared data, so removing properties through this child changes
    // the tree that is turned into text below. With no PARTS child the handle is invalid and both
    // removals do nothing.
    auto parts = tree.getChildWithName ("PARTS");
    parts.removeProperty ("object_id", nullptr);
    parts.removeProperty ("PATCH_FILENAME", nullptr);
    return tree.toXmlString();
}

TEST (VST3Host, StateRoundTrips)
{
    auto first = load_plugin();
    ASSERT_NE (first.instance, nullptr);
    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    auto second = load_plugin();
    ASSERT_NE (second.instance, nullptr);
    // The state is read back straight after this call, with no message pumping between, so the
    // load has to be visible in the saved state by the time the call returns.
    second.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock again;
    second.instance->getStateInformation (again);
    ASSERT_TRUE (canonical_state (state).contains ("<PARTS")) << canonical_state (state);
    EXPECT_EQ (canonical_state (state), canonical_state (again));
}

TEST (VST3Host, GarbageStateIsIgnored)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    juce::MemoryBlock before;
    loaded.instance->getStateInformation (before);
    const char garbage[] = "not a state at all";
    // The size counts the terminating zero: 18 characters and the zero make 19 bytes.
    loaded.instance->setStateInformation (garbage, static_cast<int> (sizeof (garbage)));
    juce::MemoryBlock after;
    loaded.instance->getStateInformation (after);
    // The raw bytes are compared here, not the canonical form, because both blobs come from the
    // same instance. Its own id and file name must stay as they were too.
    EXPECT_EQ (before, after);
}


// Component states a host could hand over from a damaged or crafted project:
// the plug-in survives each and keeps the state it had.
TEST (VST3Host, AdversarialComponentStateIsRefused)
{
    struct Case { const char* name; juce::MemoryBlock data; };
    std::vector<Case> cases;

    {
        // About 1.5 MB of nodes nested inside one another.
        juce::MemoryOutputStream out;
        // These streams follow the layout in which JUCE stores a ValueTree: the type name with its
        // terminating zero, the number of properties, the number of children, then the children.
        // The name has 11 characters, hence 12 bytes.
        out.write ("Sarn_Plugin", 12);
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
        // Each level takes five bytes: two for the name, one for the zero property count and two
        // for the child count of 1. 300,000 levels make 1,500,000 bytes. The innermost node still
        // announces a child, and the data ends there.
        for (int i = 0; i < 300000; ++i)
        {
            out.write ("a", 2);
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
        cases.push_back ({ "deep nesting", out.getMemoryBlock() });
    }
    {
        juce::MemoryOutputStream out;
        out.write ("Sarn_Plugin", 12);
        out.writeCompressedInt (0);
        // The largest positive 32-bit int as the child count, with no child bytes behind it. A
        // reader that trusts the number would prepare for over two billion children.
        out.writeCompressedInt (0x7fffffff);
        cases.push_back ({ "huge child count", out.getMemoryBlock() });
    }
    {
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        juce::Random random (11);
        juce::MemoryOutputStream out;
        out.write ("Sarn_Plugin", 12);
        juce::MemoryBlock noise (4096);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        // Streaming a MemoryBlock writes its bytes with no length in front, so the noise sits
        // exactly where the property count is expected.
        out << noise;
        cases.push_back ({ "random bytes", out.getMemoryBlock() });
    }

    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    juce::MemoryBlock before;
    // Read once, before the first case. One instance then takes the cases in turn, so damage left
    // by one of them also shows up in the comparisons after it.
    loaded.instance->getStateInformation (before);

    for (const auto& c : cases)
    {
        const auto blob = host_blob_with_component_state (c.data);
        loaded.instance->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        juce::MemoryBlock after;
        loaded.instance->getStateInformation (after);
        EXPECT_EQ (before, after) << c.name;
    }
}

namespace {

// Looks a parameter up by its display name, cut to at most 64 characters, and returns the first
// match or nullptr. The instance keeps ownership, so the pointer must not be used after the
// instance is gone.
juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (64) == name)
            return param;
    return nullptr;
}

} // namespace

// The wrapper exports the host parameters in the processor's order, which is
// id order, then the bypass parameter, then the controllers it emulates.
TEST (VST3Host, ParametersComeInIdOrderWithBypassAfterThem)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& p = *loaded.instance;
    const auto params = p.getParameters();
    ASSERT_GT (params.size(), 100);
    int bypass = -1;
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (64) == "Bypass")
            bypass = i;
    // This covers two things at once: the bypass parameter was found (the index would still be -1
    // otherwise), and at least 101 parameters come before it.
    ASSERT_GT (bypass, 100);
    for (int i = bypass + 1; i < params.size(); ++i)
        EXPECT_TRUE (params[i]->getName (64).startsWith ("MIDI CC")) << params[i]->getName (64);

    // Names of parameters whose ids sort in this order:
    // limiter_on < master_gain < minus_6db < mono_mode < z00_main_adsr_A.
    int previous = -1;
    // Each name has to sit at a higher index than the one before it; other parameters may lie
    // between them. A name that is not found keeps index -1 and fails even in first place, because
    // -1 is not greater than the starting -1.
    for (const char* name : { "Limiter On", "Out Gain", "Minus 6dB", "Mono Mode", "Main Adsr Attack" })
    {
        int index = -1;
        for (int i = 0; i < params.size(); ++i)
            if (params[i]->getName (64) == name)
                index = i;
        EXPECT_GT (index, previous) << name;
        previous = index;
    }
}

TEST (VST3Host, StateRoundTripsFromAHostThread)
{
    auto first = load_plugin();
    ASSERT_NE (first.instance, nullptr);
    auto* gain = find_parameter (*first.instance, "Out Gain");
    ASSERT_NE (gain, nullptr);
    // A value to recognise after the round trip. The second instance is never given it directly,
    // so it can get there only through the state.
    gain->setValueNotifyingHost (0.25f);

    juce::MemoryBlock state;
    std::atomic<bool> got { false };
    // The call runs off the test's thread while that thread keeps pumping messages, so a call that
    // needs the message loop can finish. The flag is set after the call returns, so the state is
    // complete once the pump sees it.
    std::thread getter ([&] { first.instance->getStateInformation (state); got = true; });
    ASSERT_TRUE (vlmk::test::pump_messages ([&] { return got.load(); }, 5000));
    getter.join();
    ASSERT_GT (state.getSize(), 0u);

    auto second = load_plugin();
    ASSERT_NE (second.instance, nullptr);
    std::atomic<bool> set { false };
    std::thread setter ([&] { second.instance->setStateInformation (state.getData(), (int) state.getSize()); set = true; });
    ASSERT_TRUE (vlmk::test::pump_messages ([&] { return set.load(); }, 5000));
    setter.join();
    // The condition is never true, so this simply pumps for 300 ms and the result is ignored. It
    // gives messages that the load posted time to arrive before the parameter is read.
    vlmk::test::pump_messages ([] { return false; }, 300);
    EXPECT_NEAR (find_parameter (*second.instance, "Out Gain")->getValue(), 0.25f, 1e-4f);
}

// A project saved with the instrument bypassed comes back bypassed: the
// wrapper's controller sees the switch the state brought.
TEST (VST3Host, BypassPersistsWithTheState)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto* bypass = find_parameter (*loaded.instance, "Bypass");
    ASSERT_NE (bypass, nullptr);
    for (const bool saved : { true, false })
    {
        SCOPED_TRACE (saved ? "saved bypassed" : "saved active");
        bypass->setValueNotifyingHost (saved ? 1.0f : 0.0f);
        juce::MemoryBlock state;
        loaded.instance->getStateInformation (state);

        // The switch is moved the other way after saving, so the load below has something to undo.
        // If the instance were left as saved, the last check would pass even for a load that does
        // nothing.
        bypass->setValueNotifyingHost (saved ? 0.0f : 1.0f);
        juce::MemoryBlock flipped;
        loaded.instance->getStateInformation (flipped);
        // If both blobs were equal, the switch would not be part of the state and the restore
        // below would prove nothing.
        ASSERT_NE (state, flipped);

        loaded.instance->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (bypass->getValue() >= 0.5f, saved);
    }
}

TEST (VST3Host, LatencyFollowsTheLimiterSwitch)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& p = *loaded.instance;
    p.enableAllBuses();
    p.prepareToPlay (48000.0, 512);
    auto* limiter = find_parameter (p, "Limiter On");
    ASSERT_NE (limiter, nullptr);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // On, off and on again: the last step shows that the latency returns after having been
    // dropped. 239 samples are about 5 ms at 48 kHz.
    for (const auto& [value, expected] : { std::pair { 1.0f, 239 }, { 0.0f, 0 }, { 1.0f, 239 } })
    {
        limiter->setValueNotifyingHost (value);
        // Rendering happens inside the condition, so blocks and messages alternate until the
        // latency matches or 3 s have passed. The change may need both a processed block and a
        // delivered message before the host side sees it.
        EXPECT_TRUE (vlmk::test::pump_messages ([&]
        {
            p.processBlock (buffer, midi);
            return p.getLatencySamples() == expected;
        }, 3000)) << value << " gave " << p.getLatencySamples();
    }
    p.releaseResources();
}

// MIDI into the bundle gives sound: a chord sounds while held and dies away
// after its release; the output stays finite.
TEST (VST3Host, PlaysAChordFromMidi)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& p = *loaded.instance;
    p.enableAllBuses();
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Renders the blocks and returns the RMS level of the second half over both channels. The
    // events go into the first block at sample 17. Of 100 blocks, the last 50 count, which is 50 x
    // 512 x 2 = 51,200 values, so the attack or the start of a release stays out of the figure.
    auto render = [&] (int blocks, std::initializer_list<juce::MidiMessage> events)
    {
        double sum = 0.0;
        int counted = 0;
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            if (b == 0)
                for (const auto& e : events)
                    midi.addEvent (e, 17);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < 512; ++s)
                {
                    const float v = buffer.getSample (ch, s);
                    finite = finite && std::isfinite (v);
                    if (b >= blocks / 2)
                    {
                        sum += (double) v * v;
                        ++counted;
                    }
                }
        }
        EXPECT_TRUE (finite);
        return std::sqrt (sum / juce::jmax (1, counted));
    };

    // The three renders follow one another on the same instance, so their order matters: the first
    // must come before any note, and the last releases the keys that the second one holds.
    const double silent = render (20, {});
    const double held = render (100, { juce::MidiMessage::noteOn (1, 60, 0.8f), juce::MidiMessage::noteOn (1, 64, 0.8f),
                                       juce::MidiMessage::noteOn (1, 67, 0.8f) });
    const double released = render (400, { juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64),
                                           juce::MidiMessage::noteOff (1, 67) });
    // Exactly zero, not just quiet: before its first note the instrument must add nothing to the
    // cleared buffer.
    EXPECT_EQ (silent, 0.0);
    EXPECT_GT (held, 1.0e-3);
    // A thousandth of the held level is 60 dB down. The figure covers the last 200 of the 400
    // blocks, so the release has about 2.1 s to die away before it is measured.
    EXPECT_LT (released, held * 1.0e-3);
    p.releaseResources();
}

TEST (VST3Host, EditorOpensAndClosesRepeatedly)
{
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    ASSERT_TRUE (loaded.instance->hasEditor());
    for (int i = 0; i < 50; ++i)
    {
        // createEditorIfNeeded hands back the active editor if there is one. The unique_ptr
        // destroys the editor at the end of each pass, so the next pass really builds a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (loaded.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "opening " << i;
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
    }
}

namespace {

// Where the editor places a widget, as fractions of its size, and named
// colours: both from the geometry tool, which builds the same editor.
struct EditorGeometry
{
    std::map<juce::String, juce::Rectangle<float>> widgets;
    std::map<juce::String, juce::Colour> colours;
};

// Runs the geometry tool with the widget ids, a "--" and the colour names, and parses its output.
// If the tool cannot be started, or does not print a name, the entries are simply absent, so
// callers check the map sizes before they use at().
EditorGeometry read_editor_geometry (const juce::StringArray& ids, const juce::StringArray& colour_names)
{
    juce::StringArray command { TOLVAR_EDITOR_GEOMETRY };
    command.addArray (ids);
    command.add ("--");
    command.addArray (colour_names);
    juce::ChildProcess tool;
    EditorGeometry result;
    if (! tool.start (command))
        return result;
    const auto out = tool.readAllProcessOutput();
    for (const auto& line : juce::StringArray::fromLines (out))
    {
        auto tokens = juce::StringArray::fromTokens (line, " ", "");
        // A widget line has six tokens (the word, the id, then x, y, width and height) and a
        // colour line three (the word, the name, an ARGB value in hex). Lines of another shape are
        // skipped.
        if (tokens.size() == 6 && tokens[0] == "widget")
            result.widgets[tokens[1]] = { tokens[2].getFloatValue(), tokens[3].getFloatValue(),
                                          tokens[4].getFloatValue(), tokens[5].getFloatValue() };
        else if (tokens.size() == 3 && tokens[0] == "colour")
            result.colours[tokens[1]] = juce::Colour (static_cast<juce::uint32> (tokens[2].getHexValue64()));
    }
    return result;
}

// The screen's pixels of an area, read from the display server, as a host's
// window shows them (the plug-in's editor is a window of its own inside it).
juce::Image capture_screen (juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;
    // The crop is written as width x height + x + y, so an 800 by 600 area at the origin becomes
    // 800x600+0+0. The repage option drops the offset, which makes pixel 0,0 of the picture the
    // area's top left corner.
    const juce::StringArray command { "import", "-window", "root", "-crop",
                                      juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                                          + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                      "+repage", "PNG24:" + file.getFullPathName() };
    juce::Image image;
    // A tool that is missing, too slow or failing leaves the image invalid, and callers test for
    // that. The temporary file is deleted in either case.
    if (import.start (command) && import.waitForProcessToFinish (20000) && import.getExitCode() == 0)
        image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

bool near_colour (juce::Colour a, juce::Colour b)
{
    // The differences of the three channels are added up and alpha is ignored. Differences of 8, 8
    // and 8 make 24 and still match; 10, 10 and 5 make 25 and do not.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= 24;
}

// Separate spots (4-connected, at least min_size pixels) of pixels that pass the test.
template <typename Test>
int count_spots (const juce::Image& image, juce::Rectangle<int> area, int min_size, Test&& test)
{
    // Clipping to the picture keeps the test from being asked about pixels outside it. An area
    // wholly outside becomes empty and gives zero spots.
    area = area.getIntersection (image.getBounds());
    std::vector<char> seen (static_cast<size_t> (area.getWidth() * area.getHeight()), 0);
    // One flag per pixel, row by row, relative to the area's corner. For an area at 10,20 that is
    // 30 wide, pixel 12,21 has index 1 x 30 + 2 = 32.
    const auto index = [&] (int x, int y) { return static_cast<size_t> ((y - area.getY()) * area.getWidth() + x - area.getX()); };
    int spots = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (seen[index (x, y)] || ! test (x, y))
                continue;
            int size = 0;
            // The spot is filled from its first pixel with an explicit stack, so a large spot
            // cannot exhaust the call stack as recursion could.
            std::vector<juce::Point<int>> stack { { x, y } };
            seen[index (x, y)] = 1;
            while (! stack.empty())
            {
                const auto p = stack.back();
                stack.pop_back();
                ++size;
                for (const auto d : { juce::Point<int> (1, 0), { -1, 0 }, { 0, 1 }, { 0, -1 } })
                {
                    const auto q = p + d;
                    // The bounds check has to come first, because the index is meaningful only for
                    // points inside the area. Pixels are flagged when pushed, not when popped, so
                    // one reached from two neighbours is counted once.
                    if (area.contains (q) && ! seen[index (q.x, q.y)] && test (q.x, q.y))
                    {
                        seen[index (q.x, q.y)] = 1;
                        stack.push_back (q);
                    }
                }
            }
            spots += size >= min_size ? 1 : 0;
        }
    return spots;
}

// Runs of at least min_width columns of the area that hold a pixel passing
// the test, gaps of up to two columns (a line drawn across) bridged: things
// side by side.
template <typename Test>
int count_column_runs (const juce::Image& image, juce::Rectangle<int> area, int min_width, Test&& test)
{
    area = area.getIntersection (image.getBounds());
    int runs = 0, width = 0, gap = 0;
    // Three columns beyond the right edge are visited as empty ones. They bring the gap to 3,
    // which closes and counts a run that touches the edge.
    for (int x = area.getX(); x < area.getRight() + 3; ++x)
    {
        bool hit = false;
        for (int y = area.getY(); x < area.getRight() && y < area.getBottom() && ! hit; ++y)
            hit = test (x, y);
        if (hit)
        {
            // Bridged columns count towards the width. Four columns hit, two empty and one hit
            // give 4, then 4 + 2 + 1 = 7.
            width += gap + 1;
            gap = 0;
        }
        else if (width > 0 && ++gap > 2)
        {
            runs += width >= min_width ? 1 : 0;
            width = gap = 0;
        }
    }
    return runs;
}

} // namespace

// The editor a host opens shows what plays: a three-note chord lights the
// meter LEDs, three voice cells and three note discs; a gain far beyond full
// scale turns the clip lamp red. The pixels are read from the screen, as the
// musician sees them; a picture is kept beside the test binary.
TEST (VST3Host, EditorShowsAChordAndClipping)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    auto loaded = load_plugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& p = *loaded.instance;
    p.enableAllBuses();
    p.prepareToPlay (48000.0, 512);

    const auto geometry = read_editor_geometry ({ "level_meter_L", "voice_indicator", "mpe_display", "clip_ind" },
                                                { "shade8", "acc_1", "clip_2_clr" });
    // Fatal, because at() on a missing widget or colour further down would throw.
    ASSERT_EQ (geometry.widgets.size(), 4u);
    ASSERT_EQ (geometry.colours.size(), 3u);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    vlmk::test::hold_display();
    vlmk::test::forgive_x_errors();
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (vlmk::test::pump_messages ([&] { return editor->isShowing(); }, 5000));

    juce::AudioBuffer<float> buffer (2, 512);
    const auto play = [&] (int blocks, std::initializer_list<juce::MidiMessage> events)
    { vlmk::test::play_blocks (p, buffer, blocks, events); };
    // Plays while the editor's timers run, as a host's audio thread does.
    const auto play_while_showing = [&] (int ms)
    {
        // Each pass renders one block of 512 samples, about 10.7 ms of sound, and then pumps for
        // 10 ms. The sound thus advances at roughly real time while the editor repaints.
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (ms);
        while (juce::Time::getMillisecondCounter() < end)
        {
            play (1, {});
            vlmk::test::pump_for (10);
        }
    };
    const auto screen = editor->getScreenBounds();
    const auto area_of = [&] (const char* id)
    {
        // The fractions are scaled to the editor's size and rounded outwards to whole pixels. The
        // result is relative to the editor's corner, which fits the captures because they are
        // cropped to the same screen area.
        const auto f = geometry.widgets.at (id);
        return juce::Rectangle<float> (f.getX() * screen.getWidth(), f.getY() * screen.getHeight(),
                                       f.getWidth() * screen.getWidth(), f.getHeight() * screen.getHeight())
            .getSmallestIntegerContainer();
    };
    const auto spots_of_colour = [&] (const juce::Image& image, const char* id, const char* colour)
    {
        const auto wanted = geometry.colours.at (colour);
        // With a minimum size of 1 even a single matching pixel is a spot, so a count of three
        // voice cells also means that no stray pixel of that colour lies in the area.
        return count_spots (image, area_of (id), 1, [&] (int x, int y) { return near_colour (image.getPixelAt (x, y), wanted); });
    };

    // Our layout lights LEDs in shade8 and voice cells in acc_1.
    play_while_showing (1500);
    // Taken after the editor has had time to settle. It shows that nothing is lit without notes,
    // and it is also the background against which the note discs are found.
    const auto silent = capture_screen (screen);
    ASSERT_TRUE (silent.isValid()) << "import (imagemagick) could not read the screen";
    EXPECT_EQ (spots_of_colour (silent, "voice_indicator", "acc_1"), 0);
    EXPECT_EQ (spots_of_colour (silent, "level_meter_L", "shade8"), 0);

    // Two octaves apart, so that the note discs stand apart also while the
    // display keeps its margins for a modulation page.
    play (1, { juce::MidiMessage::noteOn (2, 36, 0.9f), juce::MidiMessage::noteOn (3, 60, 0.9f),
               juce::MidiMessage::noteOn (4, 84, 0.9f) });
    play_while_showing (1500);
    const auto chord = capture_screen (screen);
    ASSERT_TRUE (chord.isValid());
    EXPECT_EQ (spots_of_colour (chord, "voice_indicator", "acc_1"), 3);
    EXPECT_GT (spots_of_colour (chord, "level_meter_L", "shade8"), 0) << "meter LEDs lit";
    // Pixels that differ from the silent picture count, whatever their colour, so the drawing
    // behind the discs drops out. Runs narrower than four columns are ignored.
    EXPECT_EQ (count_column_runs (chord, area_of ("mpe_display"), 4,
                            [&] (int x, int y) { return ! near_colour (chord.getPixelAt (x, y), silent.getPixelAt (x, y)); }),
               3)
        << "three note discs";
    // The lamp has to be dark while the chord plays at the normal gain; otherwise finding it red
    // after the gain change would say nothing.
    EXPECT_EQ (spots_of_colour (chord, "clip_ind", "clip_2_clr"), 0);

    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("screenshots");
    folder.createDirectory();
    const auto picture = folder.getChildFile ("vst3_editor_chord.png");
    // A FileOutputStream continues at the end of an existing file, so a picture from an earlier
    // run has to go first.
    picture.deleteFile();
    {
        juce::FileOutputStream out (picture);
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (chord, out));
    }

    auto* gain = find_parameter (p, "Out Gain");
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (1.0f);
    play_while_showing (1000);
    const auto clipping = capture_screen (screen);
    ASSERT_TRUE (clipping.isValid());
    EXPECT_GT (spots_of_colour (clipping, "clip_ind", "clip_2_clr"), 0) << "the clip lamp is red";

    editor->removeFromDesktop();
    // The editor is destroyed before the instance it belongs to, which leaves scope later. An
    // editor refers to its processor and must not outlive it.
    editor.reset();
    p.releaseResources();
}

namespace {

// The plug-in's log, in the data root this test process points it at.
int plugin_log_lines_with (const juce::String& text)
{
    // Finds every log of that name below the data folder and adds up the matching lines. The logs
    // may already hold lines from before, so callers compare a count from before with one from
    // after.
    const juce::File data (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    int n = 0;
    for (const auto& file : data.findChildFiles (juce::File::findFiles, true, "Tolvar_logfile.txt"))
        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            n += line.contains (text) ? 1 : 0;
    return n;
}

// The display server's pointer, moved and pressed as a musician's mouse.
bool xdotool (const juce::StringArray& args)
{
    juce::StringArray command { "xdotool" };
    command.addArray (args);
    juce::ChildProcess tool;
    // True only if the tool started, ended within 5 s and reported success.
    return tool.start (command) && tool.waitForProcessToFinish (5000) && tool.getExitCode() == 0;
}

// Counts the pixels of the common part of two pictures that differ by more than near_colour
// allows. An invalid picture has no size, so a failed capture counts as no change and cannot pass
// for one.
int changed_pixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
            n += near_colour (a.getPixelAt (x, y), b.getPixelAt (x, y)) ? 0 : 1;
    return n;
}

} // namespace

// A host opens and closes the editor a hundred times, each time in a window,
// while its audio thread plays chords; now and then it replaces the state
// while the editor is open (from its own thread too, closing the editor
// while that call waits), resizes it, or closes it while the musician holds
// a dial, has the patch menu open or the save dialog shown. Every editor the
// plug-in made is destroyed again, no window stays behind, the sound goes on
// and the resident memory after the tenth opening stays flat.
TEST (VST3Host, EditorOpensAHundredTimesInAWindowWhilePlaying)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    auto loaded = load_plugin (48000.0, vlmk::test::AudioThread::block);
    ASSERT_NE (loaded.instance, nullptr);
    auto& p = *loaded.instance;
    auto* gain = find_parameter (p, "Out Gain");
    ASSERT_NE (gain, nullptr);
    std::vector<juce::MemoryBlock> states;
    // Two states that differ in the gain. The openings that load a state alternate between them:
    // opening 1 takes the first, 11 the second, 21 the first again, so successive loads bring
    // different values.
    for (const float value : { 0.3f, 0.6f })
    {
        gain->setValueNotifyingHost (value);
        states.emplace_back();
        p.getStateInformation (states.back());
    }
    const auto geometry = read_editor_geometry ({ "master_gain", "patch_burger", "save_patch" }, {});
    ASSERT_EQ (geometry.widgets.size(), 3u);

    vlmk::test::hold_display();
    vlmk::test::forgive_x_errors();
    const int made_before = plugin_log_lines_with ("TheUi ctor");
    const int destroyed_before = plugin_log_lines_with ("TheUi dtor");
    // Taken before the first editor exists. After each closing the number of desktop components
    // has to be back at this value.
    const int windows_before = juce::Desktop::getInstance().getNumComponents();
    vlmk::test::AudioThread audio (p);
    std::vector<double> rss;
    constexpr int openings = 100;
    for (int i = 0; i < openings; ++i)
    {
        SCOPED_TRACE ("opening " + juce::String (i));
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (vlmk::test::pump_messages ([&] { return editor->isShowing(); }, 5000));
        vlmk::test::pump_for (40);

        const auto screen = editor->getScreenBounds();
        const auto centre = [&] (const char* id)
        {
            const auto f = geometry.widgets.at (id).getCentre();
            return juce::StringArray { juce::String (screen.getX() + juce::roundToInt (f.x * (float) screen.getWidth())),
                                       juce::String (screen.getY() + juce::roundToInt (f.y * (float) screen.getHeight())) };
        };
        // The first of each kind also proves from the screen that the gesture took.
        const bool look = i < 10;
        // The whole screen is captured, not just the editor, since a menu or dialog can be a
        // window of its own and reach beyond it.
        const auto before = look ? capture_screen (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea)
                                 : juce::Image();
        // The pixels changed since before, once more than at_least did or
        // after 3 s: a loaded display server paints late.
        const auto screen_changed = [&] (int at_least)
        {
            // Up to ten rounds of 300 ms, ending early once more pixels changed than asked for.
            // Every round compares with the picture from before the gesture, so the result is the
            // total change and not the change since the last round.
            int changed = 0;
            for (int waited = 0; waited < 3000 && changed <= at_least; waited += 300)
            {
                vlmk::test::pump_for (300);
                changed = changed_pixels (before, capture_screen (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea));
            }
            return changed;
        };
        bool button_held = false;
        switch (i % 10)
        {
            case 1:
            {
                const auto& state = states[(size_t) (i / 10) % 2];
                p.setStateInformation (state.getData(), (int) state.getSize());
                vlmk::test::pump_for (60);
                break;
            }
            case 2:
                // Down to three quarters and back, for example 1000 by 600 to 750 by 450 and again
                // 1000 by 600, with time after each step for the layout and a repaint.
                editor->setSize (screen.getWidth() * 3 / 4, screen.getHeight() * 3 / 4);
                vlmk::test::pump_for (100);
                editor->setSize (screen.getWidth(), screen.getHeight());
                vlmk::test::pump_for (100);
                break;
            case 3:
            {
                std::atomic<bool> done { false };
                const auto& state = states[(size_t) (i / 10) % 2];
                std::thread host ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); done = true; });
                // The editor goes away while the other thread is inside its call. The pumping
                // afterwards lets a call that waits for the message loop return, so the join comes
                // after it. The pointer is empty from here on, which the closing code below checks
                // for.
                editor.reset();
                EXPECT_TRUE (vlmk::test::pump_messages ([&] { return done.load(); }, 10000));
                host.join();
                break;
            }
            case 4:
            {
                // Held down and moved, never released while the editor lives.
                auto at = centre ("master_gain");
                const float gain_before = gain->getValue();
                ASSERT_TRUE (xdotool ({ "mousemove", at[0], at[1], "mousedown", "1" }));
                button_held = true;
                // The pointer moves up by 6, 12, 18 and 24 pixels from where it was pressed. The
                // pump between the steps lets the editor receive them as separate drag movements.
                for (int step = 1; step <= 4; ++step)
                {
                    xdotool ({ "mousemove", at[0], juce::String (at[1].getIntValue() - 6 * step) });
                    vlmk::test::pump_for (30);
                }
                vlmk::test::pump_for (100);
                EXPECT_NE (gain->getValue(), gain_before) << "the dial moved";
                break;
            }
            case 5:
            {
                auto at = centre ("patch_burger");
                ASSERT_TRUE (xdotool ({ "mousemove", at[0], at[1], "click", "1" }));
                if (look)
                    EXPECT_GT (screen_changed (3000), 3000) << "the patch menu opened";
                else
                    vlmk::test::pump_for (200);
                break;
            }
            case 6:
            {
                auto at = centre ("save_patch");
                ASSERT_TRUE (xdotool ({ "mousemove", at[0], at[1], "click", "1" }));
                if (look)
                {
                    // A quarter of the editor's pixels, for example 150,000 for 1000 by 600. A
                    // change that large cannot come from a pressed button or a moving meter.
                    const int covered = screen.getWidth() * screen.getHeight() / 4;
                    EXPECT_GT (screen_changed (covered), covered) << "the save dialog covers the editor";
                }
                else
                    vlmk::test::pump_for (200);
                break;
            }
            default:
                break;
        }
        // Hosts close either way: the window first, or the editor with it.
        if (editor != nullptr && i % 2 == 0)
            editor->removeFromDesktop();
        // Parity follows the kind of gesture: even openings, which include the resize, the held
        // dial and the save dialog, have left the desktop already, while odd ones are destroyed
        // with their window still up.
        editor.reset();
        vlmk::test::pump_for (30);
        // Released only after the editor is gone, so its destruction happens in the middle of the
        // drag. The button has to come up before the next opening, which would otherwise start
        // with it pressed.
        if (button_held)
            xdotool ({ "mouseup", "1" });
        vlmk::test::pump_for (30);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows_before) << "no window left behind";
        rss.push_back (vlmk::test::resident_mb());
    }
    // The audio thread is stopped before its results are read, so they cover the whole run and no
    // longer change.
    audio.stop();
    EXPECT_TRUE (audio.finite.load());
    EXPECT_GT (audio.peak.load(), 1.0e-3f) << "it played while the editors came and went";
    // Exactly one editor built for each opening, and the next line asks for as many destroyed. An
    // editor that is reused or left alive would make one of the two counts fall short.
    EXPECT_EQ (plugin_log_lines_with ("TheUi ctor") - made_before, openings);
    EXPECT_EQ (plugin_log_lines_with ("TheUi dtor") - destroyed_before, openings);
    std::printf ("resident memory: %.1f MB after opening 1, %.1f MB after 10, %.1f MB after 100 (%d audio blocks)\n",
                 rss.front(), rss[9], rss.back(), audio.blocks.load());
    // Index 9 is the value after the tenth opening, by which time each gesture has run once and
    // what is loaded on first use is in memory. The other 90 openings may add less than 20 MB
    // together, about 0.2 MB each.
    EXPECT_LT (rss.back() - rss[9], 20.0) << "resident memory grows with the openings";
}

// Two instances in one host share the plug-in's look and feel and the
// host's run loop: with the first instance's editor closed, the second's
// still paints and takes input, popup menu included, and closes cleanly.
TEST (VST3Host, SecondEditorPaintsAfterTheFirstCloses)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    auto first = load_plugin();
    auto second = load_plugin();
    ASSERT_NE (first.instance, nullptr);
    ASSERT_NE (second.instance, nullptr);
    const auto geometry = read_editor_geometry ({ "patch_burger" }, {});
    ASSERT_EQ (geometry.widgets.size(), 1u);
    vlmk::test::hold_display();
    vlmk::test::forgive_x_errors();

    // Opens an editor in a window of its own and waits up to 5 s for it to show. It returns an
    // empty pointer if no editor was made, which the callers check.
    const auto open = [] (juce::AudioPluginInstance& p, juce::Point<int> at)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        if (editor == nullptr)
            return editor;
        editor->setTopLeftPosition (at);
        editor->addToDesktop (0);
        editor->setVisible (true);
        vlmk::test::pump_messages ([&] { return editor->isShowing(); }, 5000);
        return editor;
    };
    // The order sets up the case: the second instance's editor lies at the origin, and the first
    // instance's is opened over it, shifted by 200,100. Closing the upper one uncovers part of the
    // lower one.
    auto kept = open (*second.instance, { 0, 0 });
    auto closed = open (*first.instance, { 200, 100 });
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (closed, nullptr);
    vlmk::test::pump_for (300);
    closed.reset();
    // The part the closed window covered is painted again.
    vlmk::test::pump_for (500);
    const auto area = kept->getScreenBounds();
    const auto shown = capture_screen (area);
    ASSERT_TRUE (shown.isValid());
    // Samples every fourth pixel, starting a quarter of the way in from the left and the top, and
    // collects the distinct colours. An area that was not painted again would give just a few.
    std::set<juce::uint32> colours;
    for (int y = area.getHeight() / 4; y < area.getHeight(); y += 4)
        for (int x = area.getWidth() / 4; x < area.getWidth(); x += 4)
            colours.insert (shown.getPixelAt (x, y).getARGB());
    EXPECT_GE (colours.size(), 16u) << "more than a blank frame where the other window was";

    const auto whole_screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    // Captured after the first window is gone and the screen has settled, so the change counted
    // below comes from the click.
    const auto before = capture_screen (whole_screen);
    const auto f = geometry.widgets.at ("patch_burger").getCentre();
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (area.getX() + juce::roundToInt (f.x * (float) area.getWidth())),
                            juce::String (area.getY() + juce::roundToInt (f.y * (float) area.getHeight())), "click", "1" }));
    vlmk::test::pump_for (500);
    EXPECT_GT (changed_pixels (before, capture_screen (whole_screen)), 3000) << "the patch menu opened";
    // The remaining editor is destroyed while both instances still exist, and the last pump lets
    // messages that it left behind be handled before the instances go.
    kept.reset();
    vlmk::test::pump_for (100);
}
