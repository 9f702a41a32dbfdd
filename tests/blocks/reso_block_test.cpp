/*
 * Puts a resonator block into a filter strip and checks its sound, its training from sample files,
 * and the menus and file drops that start it. Sound tests play a note, feed generated input
 * through the chain and examine the output, often by the largest sample difference between two
 * recordings. Training runs in the background and its result comes in through the message loop, so
 * a test has to pump messages before it reads the stored fingerprint, the label or the sound.
 * Where the block must disappear, the test builds a strip of its own, because the fixture holds
 * its block until the end.
 */
#include "block_rig.h"
#include "../dsp/resonator/test_wav.h"

#include "allocation_guard.h"
#include "fake_ui_services.h"
#include "pump_messages.h"
#include "swing_modulation.h"
#include "temp_data_roots.h"
#include "blocks/reso_block.h"
#include "core/audio_thread.h"
#include "core/user_folders.h"
#include "dsp/resonator/modal_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vlmk {
namespace {

constexpr double rate = 48000.0;
constexpr int sub = 32;
// Block type plus instance number. It is part of the parameter ids and of the property names, such
// as fil_ResoBlock_1_coeffs_L.
const juce::String iid = "ResoBlock_1";

// The filter strip of voice 1 with its resonator, as the model builds it.
class ResoBlockTest : public ::testing::Test
{
protected:
    // Properties and sample rate are set before the insertion, so they are in place when the block
    // is created. Parameters are reset and a first note is played only once it exists.
    ResoBlockTest()
    {
        // The module-property keys the strip definition brings, void included.
        auto tree = strip.make_default_tree();
        // No undo manager is passed, so these defaults leave no step in the undo history that the
        // training test looks at.
        for (const auto& entry : test::block_defs().get_filter_def()->block_prop_defaults)
            tree.setProperty (entry.name, entry.value, nullptr);
        chain->set_sample_rate (rate);
        chain->insert_block (iid, 0);
        for (const char* leaf : { "Reso", "Inharm", "Track", "Pitch", "Amt", "IsOn" })
            param (leaf)->reset_to_default();
        block = std::dynamic_pointer_cast<ResoBlock> (chain->find_block (iid));
        run_input (1, 440.0f);
    }

    // The body runs before the members are destroyed, so the temporary roots still stand while the
    // samples are removed.
    ~ResoBlockTest() override
    {
        samples_folder.deleteRecursively();
    }

    std::shared_ptr<PluginParam> param (const char* leaf) const { return rig.param ("z03_00_fil_" + iid + "_" + leaf); }
    // Takes plain units, not a position from 0 to 1: set ("Pitch", 12) means twelve semitones up.
    void set (const char* leaf, float plain) const { param (leaf)->set_value (plain); }

    // A new note, then `blocks` sub-blocks of the test input; the output.
    std::vector<float> run_input (int blocks, float note_hz, std::vector<float>* right_out = nullptr)
    {
        const AudioThread::Scope audio;
        chain->note_started (note_hz);
        std::vector<float> out;
        // Seeded anew on each call, so equal calls feed equal samples and two recordings differ
        // only by what the block did.
        juce::Random random (42);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < sub; ++i)
            {
                const int k = b * sub + i;
                // An impulse of 0.5 excites the modes, then a soft sine follows with noise of up
                // to 0.01 either way. k restarts at 0 with each call.
                buffer.left[i] = k == 0 ? 0.5f : 0.05f * std::sin (0.05f * (float) k) + (random.nextFloat() - 0.5f) * 0.02f;
                buffer.right[i] = buffer.left[i] * 0.7f;
            }
            // Modulation is ticked before the chain renders each sub-block, and for voices[1], the
            // voice this chain was made for.
            rig.registry->tick_voice_modulation (&rig.voices[1], sub);
            // Works in place: the buffer holds the input before the call and the output after it.
            chain->process (buffer, sub, 1.0f);
            for (int i = 0; i < sub; ++i)
            {
                out.push_back (buffer.left[i]);
                if (right_out != nullptr)
                    right_out->push_back (buffer.right[i]);
            }
        }
        return out;
    }

    void wait_for_training()
    {
        // ASSERT leaves only this helper. After a timeout the failure is recorded, but the calling
        // test goes on.
        ASSERT_TRUE (test::pump_messages ([&] { return ! block->is_training(); }, 10000));
        // The predicate never holds, so this just pumps for the given time. is_training() can turn
        // false before the result is handed over, and a label read at once could still be the old
        // one.
        test::pump_messages ([] { return false; }, 50);   // the delivery
    }

    juce::File sample (const juce::String& name, std::vector<test::Partial> partials)
    {
        samples_folder.createDirectory();
        auto f = samples_folder.getChildFile (name);
        // EXPECT rather than ASSERT, since googletest's fatal checks need a function that returns
        // void.
        EXPECT_TRUE (test::write_wav (f, rate, { test::partial_tone (rate, 24000, partials) }));
        return f;
    }

    // The largest difference at one sample, not an average, so a single click counts in full. b
    // must be at least as long as a; two empty recordings give 0.
    static double difference (const std::vector<float>& a, const std::vector<float>& b)
    {
        double d = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max (d, (double) std::abs (a[i] - b[i]));
        return d;
    }

    // A filter strip of its own (on voice 2), so that the test can let its block go.
    struct OwnStrip
    {
        // The rig's lock, undo manager and voice are passed on by address or reference, so the rig
        // has to outlive this strip.
        explicit OwnStrip (test::BlockRig& rig)
            : strip ("fil", rig.lock, &rig.undo, nullptr),
              chain (test::block_defs().get_filter_def()->make_chain (&strip, &rig.voices[2], &rig))
        {
            for (const auto& entry : test::block_defs().get_filter_def()->block_prop_defaults)
                tree.setProperty (entry.name, entry.value, nullptr);
            chain->set_sample_rate (rate);
            chain->insert_block (iid, 0);
            block = std::dynamic_pointer_cast<ResoBlock> (chain->find_block (iid));
        }
        // Members are built in the order declared here: the chain needs the strip, and the
        // constructor body needs the tree. Destruction runs backwards, so block and chain go
        // before the strip.
        BlockStripState strip;
        test::StripForwarder forwarder { strip };
        juce::ValueTree tree = strip.make_default_tree();
        std::shared_ptr<BlockChain> chain;
        // A test must not keep a copy of this pointer if it wants the block gone, since a second
        // owner would keep it alive after the strip is reset.
        std::shared_ptr<ResoBlock> block;
    };

    // Stands first so that the temporary roots are in place when get_samples_folder() is called
    // for the next member.
    test::TempDataRoots roots;
    juce::File samples_folder = get_samples_folder();
    test::BlockRig rig;
    BlockStripState strip { "fil", rig.lock, &rig.undo, nullptr };
    test::StripForwarder forwarder { strip };
    // Made from strip and rig, so it is declared after both and destroyed before them.
    std::shared_ptr<BlockChain> chain = test::block_defs().get_filter_def()->make_chain (&strip, &rig.voices[1], &rig);
    std::shared_ptr<ResoBlock> block;
    StereoBuffer buffer { sub };
};

TEST_F (ResoBlockTest, CatalogueEntryTableAndProperties)
{
    struct Case { const char* id; const char* short_name; float min, max, centre, default01; int decimals; bool bipolar; const char* help; };
    const Case cases[] = {
        { "Reso", "RESO", 0, 1, 0.2f, 1.0f, -1, false, "The amount of resonance." },
        { "Inharm", "INHARM", -3, 3, 0, 0.5f, -1, true, "You can add inharmonics, as if the resonator has metal parts." },
        { "Track", "TRACK", -1, 1, 0, 0.5f, -1, true, "This changes the pitch of the resonator with the note you are playing." },
        { "Pitch", "PITCH", -24, 24, 0, 0.5f, 0, true, "Retune the resonator." },
        { "Amt", "AMT", 0, 1, 0.5f, 0.5f, -1, false, "The amount of the resonator." },
    };
    const auto defs = ResoBlock::make_param_defs();
    ASSERT_EQ (defs.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const auto& c = cases[i];
        const auto& d = defs.getReference (i);
        EXPECT_EQ (d.id, c.id);
        EXPECT_EQ (d.short_name, c.short_name) << c.id;
        // The long name equals the id for these parameters; only the short name is in capitals.
        EXPECT_EQ (d.name, c.id);
        EXPECT_EQ (d.min, c.min) << c.id;
        EXPECT_EQ (d.max, c.max) << c.id;
        EXPECT_EQ (d.centre, c.centre) << c.id;
        EXPECT_EQ (d.default01, c.default01) << c.id;
        EXPECT_EQ (d.decimals, c.decimals) << c.id;
        EXPECT_EQ (d.is_bipolar, c.bipolar) << c.id;
        EXPECT_EQ (d.help, c.help) << c.id;
    }
    // A default01 of 0.5 lands on the centre: 0 for Inharm, Track and Pitch, 0.5 for Amt. Reso
    // alone starts at the end of its range.
    const float fresh[] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.5f };
    const char* leaves[] = { "Reso", "Inharm", "Track", "Pitch", "Amt" };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (param (leaves[i])->get_value(), fresh[i], 1e-6) << leaves[i];

    // One property per channel. Void stands for no stored fingerprint, in which case the block
    // plays its built-in overtones.
    const auto props = ResoBlock::make_module_prop_defs();
    ASSERT_EQ (props.size(), 2);
    EXPECT_EQ (props.getName (0).toString(), "coeffs_L");
    EXPECT_EQ (props.getName (1).toString(), "coeffs_R");
    EXPECT_TRUE (props.getValueAt (0).isVoid() && props.getValueAt (1).isVoid());

    for (auto def : { test::block_defs().get_filter_def(), test::block_defs().get_osc_def() })
    {
        for (const char* key : { "_ResoBlock_1_coeffs_L", "_ResoBlock_1_coeffs_R", "_ResoBlock_2_coeffs_L", "_ResoBlock_2_coeffs_R" })
            EXPECT_TRUE (def->block_prop_defaults.contains (juce::Identifier (def->id + key))) << def->id << key;
        // Two instances times two channels; the count shows that the list holds nothing besides
        // the keys checked above.
        EXPECT_EQ (def->block_prop_defaults.size(), 4);
    }
    EXPECT_EQ (block->get_widget_type(), "ResoBlockWid");
    EXPECT_EQ (block->get_source_label(), "OVERTONES");
}

TEST_F (ResoBlockTest, RendersModulatedInAVoiceWithoutAllocating)
{
    set ("Amt", 0.8f);
    auto source = std::make_shared<test::SwingSource>();
    // Keeps the parameters moving while the block renders, so the work that follows a parameter
    // change falls under the allocation count as well.
    test::route_generic_params (*block, source, 0.3f, *rig.registry);
    {
        const AudioThread::Scope audio;
        chain->note_started (220.0f);
    }
    std::vector<float> out;
    // Reserved before the guard exists, so the push_back calls below find their room and do not
    // allocate.
    out.reserve (200 * sub);
    test::AllocationGuard guard;
    {
        const AudioThread::Scope audio;
        for (int b = 0; b < 200; ++b)
        {
            // An impulse of 0.8 every 97 samples. As 97 is no multiple of 32, the impulses hit
            // changing places in the sub-block.
            for (int i = 0; i < sub; ++i)
                buffer.left[i] = buffer.right[i] = (b * sub + i) % 97 == 0 ? 0.8f : 0.0f;
            source->step (0.025f);
            rig.registry->tick_voice_modulation (&rig.voices[1], sub);
            chain->process (buffer, sub, 1.0f);
            for (int i = 0; i < sub; ++i)
                out.push_back (buffer.left[i]);
        }
    }
    // Counting ends before the checks, whose own allocations would otherwise be able to spoil the
    // result.
    guard.disarm();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    double energy = 0.0;
    for (auto v : out)
    {
        ASSERT_TRUE (std::isfinite (v));
        ASSERT_LE (std::abs (v), 1.0f);
        energy += v * v;
    }
    // Pure silence would pass the checks above, so some energy is required too.
    EXPECT_GT (energy, 0.0);
}

TEST_F (ResoBlockTest, AmountMixesTheBankWithTheDryInput)
{
    set ("Amt", 0.0f);
    auto dry = run_input (20, 440.0f);
    std::vector<float> input;
    {
        // The input alone: the block with Amt 0 must give it back unchanged.
        set ("IsOn", 0.0f);
        // Each pass is a new note of one sub-block. 30 of them, 960 samples, let the switch-off
        // fade end so that `input` holds the bare signal; the same wait follows after switching on
        // again.
        for (int k = 0; k < 30; ++k)
            run_input (1, 440.0f);
        input = run_input (20, 440.0f);
        set ("IsOn", 1.0f);
        for (int k = 0; k < 30; ++k)
            run_input (1, 440.0f);
    }
    EXPECT_LT (difference (run_input (20, 440.0f), input), 1e-7);

    // Amt 1: only the bank, tuned to 260 Hz (Track 0), at Reso 1.
    set ("Amt", 1.0f);
    const auto wet = run_input (20, 440.0f);
    // A separate bank driven in step with the block: parameters before each sub-block, then
    // processing in place over a copy of the left input.
    ModalBank bank;
    bank.prepare (rate);
    std::vector<float> expected = input;
    for (size_t start = 0; start < expected.size(); start += sub)
    {
        bank.set_params (260.0f, 1.0f, 0.0f, 1.0f);
        bank.process (expected.data() + start, sub);
    }
    EXPECT_LT (difference (wet, expected), 1e-6);
    // Shows that the bank really alters the signal; without this the match above would also hold
    // for a bank that does nothing.
    EXPECT_GT (difference (wet, input), 1e-2);
    (void) dry;
}

TEST_F (ResoBlockTest, ANewBlockRingsOnFifteenOfTheSixteenOvertones)
{
    // With less than Amt 1 the dry impulse would stay in the output, and an impulse has energy at
    // all frequencies, also where no mode should sound.
    set ("Amt", 1.0f);
    std::vector<float> out;
    {
        const AudioThread::Scope audio;
        chain->note_started (440.0f);
        // 48000 samples in all, one second. Frequencies then lie on a 1 Hz grid that contains the
        // multiples of 260 Hz as well as 390 Hz exactly.
        for (int b = 0; b < 1500; ++b)
        {
            for (int i = 0; i < sub; ++i)
                buffer.left[i] = buffer.right[i] = (b == 0 && i == 0) ? 0.3f : 0.0f;
            rig.registry->tick_voice_modulation (&rig.voices[1], sub);
            chain->process (buffer, sub, 1.0f);
            out.insert (out.end(), buffer.left.data, buffer.left.data + sub);
        }
    }
    // Energy at each harmonic of 260 Hz (Goertzel, double precision).
    auto energy_at = [&] (double hz)
    {
        // The recursion keeps only its last two states, and the return line turns them into the
        // squared magnitude at hz.
        const double w = 2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * hz / rate);
        double s1 = 0.0, s2 = 0.0;
        for (auto x : out)
        {
            const double s0 = x + w * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - w * s1 * s2;
    };
    double weakest_sounding = 1e300;
    for (int k = 1; k <= 15; ++k)
        weakest_sounding = std::min (weakest_sounding, energy_at (260.0 * k));
    EXPECT_GT (weakest_sounding, 0.0);
    // The limits are relative to the quietest of the first fifteen, so they do not depend on the
    // overall level: 4160 Hz and 390 Hz must each stay below a hundredth of it.
    EXPECT_LT (energy_at (260.0 * 16), weakest_sounding * 1e-2);   // the last mode never sounds
    EXPECT_LT (energy_at (260.0 * 1.5), weakest_sounding * 1e-2);  // nothing between the modes
}

TEST_F (ResoBlockTest, TuningFollowsTrackAndWholeSemitones)
{
    set ("Amt", 1.0f);
    struct Setting { float track, pitch, note; };
    struct Case { Setting a, b; double expected_hz; };
    // The expected pitch is 260 x (note / 260)^Track x 2^(round (Pitch) / 12). For the last row
    // that is 260 x 4^0.5 = 520 Hz, then seven semitones down to about 347 Hz.
    const Case cases[] = {
        { { 0, 0, 440 }, { 0, 0, 220 }, 260.0 },               // Track 0 ignores the note
        { { 1, 12, 130 }, { 0, 0, 999 }, 260.0 },              // Track 1, an octave up from 130 Hz
        { { 0, 0.4f, 300 }, { 0, 0, 300 }, 260.0 },            // 0.4 rounds to 0 semitones
        { { 0, 0.6f, 300 }, { 0, 1, 300 }, 260.0 * std::pow (2.0, 1.0 / 12.0) },
        { { -1, 0, 520 }, { 1, 0, 130 }, 130.0 },              // -1 mirrors around 260 Hz
        { { 0.5f, -7, 1040 }, { 0, -7, 1 }, 520.0 * std::pow (2.0, -7.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        // The bank's pitch is read right after rendering, before the next setting replaces it.
        auto play = [&] (const Setting& s)
        {
            set ("Track", s.track);
            set ("Pitch", s.pitch);
            auto out = run_input (16, s.note);
            return std::make_pair (out, block->bank_pitch());
        };
        const auto [a, pitch_a] = play (c.a);
        const auto [b, pitch_b] = play (c.b);
        (void) pitch_b;
        EXPECT_NEAR (pitch_a, c.expected_hz, c.expected_hz * 1e-5) << c.a.track << " " << c.a.pitch;
        // 0.5 has an exact float form, so == finds this row. Its b stays at 260 Hz less seven
        // semitones, about 174 Hz.
        if (c.a.track == 0.5f)
            continue;   // b plays another tuning there
        // Where both settings lead to one pitch the recordings must agree too, which shows that
        // the played note has no other way into the sound.
        EXPECT_LT (difference (a, b), 1e-5) << c.a.track << " " << c.a.pitch << " " << c.a.note;
    }
}

TEST_F (ResoBlockTest, MovingResoRetunesEverySixteenSamplesFor100Milliseconds)
{
    // Lets the block come to rest at Reso 1, so that the updates counted below stem from the move
    // to 0.2 alone.
    run_input (4, 440.0f);
    set ("Reso", 0.2f);
    // 0.1 s at 48 kHz is 4800 samples: 150 sub-blocks of two chunks each.
    std::vector<int> updates;
    // Drives the chain directly, since run_input would start a new note for each sub-block. The
    // buffer is not refilled, as only the update count matters here.
    for (int b = 0; b < 160; ++b)
    {
        const int before = block->get_bank_update_count();
        {
            const AudioThread::Scope audio;
            rig.registry->tick_voice_modulation (&rig.voices[1], sub);
            chain->process (buffer, sub, 1.0f);
        }
        updates.push_back (block->get_bank_update_count() - before);
    }
    // The expected counts add up to 1 + 149 x 2 + 1 = 300 updates, which is 4800 samples at one
    // update per 16.
    EXPECT_EQ (updates[0], 1);                        // the first chunk still has the old value
    for (int b = 1; b < 150; ++b)
        EXPECT_EQ (updates[(size_t) b], 2) << b;
    EXPECT_EQ (updates[150], 1);                      // the target, once
    for (int b = 151; b < 160; ++b)
        EXPECT_EQ (updates[(size_t) b], 0) << b;   // at rest nothing is recomputed
}

TEST_F (ResoBlockTest, StoredFingerprintsAreCheckedBeforeTheyPlay)
{
    set ("Amt", 1.0f);
    const auto reference = run_input (12, 330.0f);
    // The layout is a leading number, the count of partials, a name and then a pair of numbers per
    // partial. This value agrees with itself, 40 pairs announced and 40 given, and still has to be
    // refused.
    juce::Array<juce::var> forged { 2678132, 40, "forged" };
    for (int k = 0; k < 40; ++k)
        forged.add (k + 1.0, 0.5);
    // Right in form, but the second number of its first pair is not finite.
    juce::Array<juce::var> nan_gain { 2678132, 2, "nan", 1.0, std::nan (""), 2.0, 0.5 };
    for (const auto& bad : { juce::var ("junk"), juce::var (forged), juce::var (nan_gain) })
    {
        block->set_property ("coeffs_L", bad);
        block->set_property ("coeffs_R", bad);
        // A refused value leaves the built-in set in place, in the label as well as in the sound.
        EXPECT_EQ (block->get_source_label(), "OVERTONES");
        EXPECT_LT (difference (run_input (12, 330.0f), reference), 1e-7);
    }
}

TEST_F (ResoBlockTest, TrainingRunsInTheBackgroundAndUndoesInOneStep)
{
    set ("Amt", 1.0f);
    test::pump_messages ([] { return false; }, 100);   // the parameter reaches the tree (and undo) first
    const auto before = run_input (12, 330.0f);
    const auto file = sample ("Bell 01.wav", { { 500.0, 0.5 }, { 1370.0, 0.3 } });
    block->load_sample_file (file.getFullPathName());
    wait_for_training();

    const auto stored = block->get_property ("coeffs_L");
    ASSERT_TRUE (ModalBank::is_valid_var (stored));
    // The stored name is the file name without its extension; the label shows it in capitals.
    EXPECT_EQ (ModalBank::name_of_var (stored), "Bell 01");
    // The file has one channel, so both sides receive the same fingerprint.
    EXPECT_EQ (block->get_property ("coeffs_R"), stored);
    EXPECT_EQ (block->get_source_label(), "BELL 01");
    EXPECT_EQ (rig.undo.getUndoDescription(), "Change reso-fingerprint for fil_ResoBlock_1");
    const auto trained = run_input (12, 330.0f);
    EXPECT_GT (difference (trained, before), 1e-3);

    // A single undo has to clear both channels. If each were a step of its own, one of the two
    // properties would still be set afterwards.
    ASSERT_TRUE (rig.undo.undo());
    EXPECT_TRUE (block->get_property ("coeffs_L").isVoid());
    EXPECT_TRUE (block->get_property ("coeffs_R").isVoid());
    EXPECT_EQ (block->get_source_label(), "OVERTONES");
    EXPECT_LT (difference (run_input (12, 330.0f), before), 1e-7);

    // Back to the default through its own transaction.
    ASSERT_TRUE (rig.undo.redo());
    // The redo has put the trained fingerprint back, so this reset has something to clear and
    // records a step under its own name.
    block->reset_to_default_bank();
    EXPECT_TRUE (block->get_property ("coeffs_L").isVoid());
    EXPECT_EQ (rig.undo.getUndoDescription(), "Change reso-fingerprint to default fil_ResoBlock_1");
}

TEST_F (ResoBlockTest, ABlockThatGoesAwayDuringTrainingGetsNothing)
{
    const auto file = sample ("long.wav", { { 300.0, 0.5 } });
    auto own = std::make_unique<OwnStrip> (rig);
    ASSERT_NE (own->block, nullptr);
    // A ValueTree is a handle to shared data, so this copy keeps the strip's properties readable
    // after the strip itself is gone.
    auto tree = own->tree;
    own->block->load_sample_file (file.getFullPathName());
    own.reset();                   // the block goes while its job may still run
    // Gives a late result time to arrive through the message loop; it must then write nothing.
    test::pump_messages ([] { return false; }, 300);
    EXPECT_TRUE (tree.getProperty ("fil_ResoBlock_1_coeffs_L").isVoid());
    EXPECT_TRUE (tree.getProperty ("fil_ResoBlock_1_coeffs_R").isVoid());
}

TEST_F (ResoBlockTest, DropZoneAcceptsOnlyExistingAudioFiles)
{
    const auto wav = sample ("drop.wav", { { 440.0, 0.5 } });
    const auto text = samples_folder.getChildFile ("notes.txt");
    text.replaceWithText ("x");
    struct Case { juce::StringArray files; bool accepted; };
    // The first path alone decides: a text file behind a wav is let through, a wav behind a text
    // file is not. A folder, a missing file and a bare relative name are refused as well.
    const Case cases[] = {
        { {}, false },
        { { wav.getFullPathName() }, true },
        { { wav.getFullPathName(), text.getFullPathName() }, true },
        { { text.getFullPathName(), wav.getFullPathName() }, false },
        { { samples_folder.getFullPathName() }, false },
        { { samples_folder.getChildFile ("missing.wav").getFullPathName() }, false },
        { { "drop.wav" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ResoBlock::accepts_dropped_files (c.files), c.accepted) << c.files.joinIntoString (",");

    // A refused drop returns false and starts no training, so there is nothing to wait for before
    // the accepted one.
    EXPECT_FALSE (block->drop_files ({ text.getFullPathName() }));
    EXPECT_FALSE (block->is_training());
    EXPECT_TRUE (block->drop_files ({ wav.getFullPathName() }));
    wait_for_training();
    EXPECT_EQ (block->get_source_label(), "DROP");
}

TEST_F (ResoBlockTest, SampleMenuAndFileChooser)
{
    // Written in reverse order, so that the sorted menu below cannot be owed to the order of
    // creation.
    sample ("Bell 02.wav", { { 600.0, 0.5 } });
    sample ("Bell 01.wav", { { 500.0, 0.5 } });
    samples_folder.getChildFile ("readme.txt").replaceWithText ("x");
    test::FakeMenuPresenter menus;
    test::FakeFileChooser chooser;
    UixState<juce::File> training_folder;

    block->show_sample_menu (menus, chooser, training_folder);
    ASSERT_EQ (menus.shown.size(), 1u);
    juce::StringArray texts;
    // An item with id 0 is a separator and is listed as "-".
    for (const auto& item : menus.shown.back())
        texts.add (item.id == 0 ? "-" : item.text);
    EXPECT_EQ (texts, (juce::StringArray { "DEFAULT", "-", "CHOOSE WAV ...", "-", "BELL 01", "BELL 02" }));

    // A listed file trains.
    ASSERT_TRUE (menus.pick (menus.find ("BELL 02")->id));
    wait_for_training();
    EXPECT_EQ (block->get_source_label(), "BELL 02");

    // "CHOOSE WAV ..." opens the chooser at the documents folder while no
    // folder is remembered, then at the remembered one.
    block->show_sample_menu (menus, chooser, training_folder);
    ASSERT_TRUE (menus.pick (menus.find ("CHOOSE WAV ...")->id));
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Open Audio File for training");
    EXPECT_EQ (chooser.requests[0].patterns, "*.wav;*.aiff;*.aif;*.flac;*.ogg;*.mp3;*.wmf");
    EXPECT_EQ (chooser.requests[0].initial, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_FALSE (chooser.requests[0].save);
    ASSERT_TRUE (chooser.pick (samples_folder.getChildFile ("Bell 01.wav")));
    // What is remembered is the folder of the picked file, not the file; the next chooser opens
    // there.
    EXPECT_EQ (training_folder.value, samples_folder);
    wait_for_training();
    EXPECT_EQ (block->get_source_label(), "BELL 01");
    block->choose_file (chooser, training_folder);
    EXPECT_EQ (chooser.requests.back().initial, samples_folder);
    chooser.dismiss();

    // "DEFAULT" goes back to the built-in set.
    block->show_sample_menu (menus, chooser, training_folder);
    ASSERT_TRUE (menus.pick (ResoBlock::default_item_id));
    EXPECT_EQ (block->get_source_label(), "OVERTONES");

    // A menu or chooser answered after the block has gone does nothing.
    auto own = std::make_unique<OwnStrip> (rig);
    own->block->show_sample_menu (menus, chooser, training_folder);
    own.reset();
    EXPECT_TRUE (menus.pick (ResoBlock::choose_item_id));
    // Still the two requests from above: the menu took the pick, but with the block gone no
    // chooser was opened.
    EXPECT_EQ (chooser.requests.size(), 2u);
    own = std::make_unique<OwnStrip> (rig);
    own->block->choose_file (chooser, training_folder);
    own.reset();
    // Emptied first, so that a late answer which still stored its folder would show in the last
    // check.
    training_folder.set ({});
    EXPECT_TRUE (chooser.pick (samples_folder.getChildFile ("Bell 02.wav")));
    EXPECT_EQ (training_folder.value, juce::File());
}

TEST_F (ResoBlockTest, StepsThroughTheSampleFolderFromTheFingerprintsName)
{
    sample ("Bell 01.wav", { { 500.0, 0.5 } });
    sample ("Bell 02.wav", { { 600.0, 0.5 } });
    sample ("Bell 03.wav", { { 700.0, 0.5 } });
    struct Case { bool forward; const char* expected; };
    // From OVERTONES (no such file) the step lands on the folder's first file.
    const Case cases[] = { { true, "BELL 01" }, { true, "BELL 02" }, { false, "BELL 01" }, { false, "BELL 03" }, { true, "BELL 01" } };
    // The cases build on one another: first file, second, back to the first, back past the start
    // to the third, forward past the end to the first.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (block->step_sample (c.forward));
        // A step starts from the stored name, which changes only when the training result is
        // delivered, so the next step has to wait for it.
        wait_for_training();
        EXPECT_EQ (block->get_source_label(), c.expected);
    }

    // A stored name that climbs out of the sample folder is not followed.
    const auto outside = samples_folder.getParentDirectory().getChildFile ("secret.wav");
    // The file is placed one level above the sample folder, where "../secret" would lead, so that
    // a refusal is not simply owed to a missing file.
    test::write_wav (outside, rate, { test::partial_tone (rate, 4800, { { 400.0, 0.5 } }) });
    for (const char* name : { "../secret", "sub/../../secret", "/tmp/secret", "" })
    {
        // Two partials announced and two pairs given, so the numbers are well formed and the
        // refusal turns on the name.
        juce::Array<juce::var> stored { 2678132, 2, name, 1.0, 1.0, 2.0, 0.5 };
        block->set_property ("coeffs_L", juce::var (stored));
        EXPECT_FALSE (block->step_sample (true)) << name;
        EXPECT_FALSE (block->is_training()) << name;
    }
    // Lies outside the folder that the fixture's destructor deletes, so it is removed here.
    outside.deleteFile();
}

} // namespace
} // namespace vlmk
