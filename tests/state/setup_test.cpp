/*
 * Checks the synth setup, from its defaults and change signals to saving and loading, and then the
 * reader that turns bytes into a value tree within limits. SynthSetup couples the stored tree with
 * typed values that cache it, so a test can write on one side and read on the other. File tests
 * write a tree in the framework's binary form, load it and compare values, kinds, messages and the
 * modified flag. Tests that touch files create TempDataRoots first, because their paths lie below
 * it. The reader tests at the end work on memory blocks alone.
 */
#include <gtest/gtest.h>

#include "core/user_folders.h"
#include "state/setup.h"
#include "temp_data_roots.h"

#include <chrono>
#include <limits>

namespace vlmk {
namespace {

// Adds nothing to Receiver; connect takes one as its first argument, and the lambdas passed with
// it do the work.
struct Listener : Receiver {};

// Uses the framework's own writer, so these bytes are the reference for the reader and for the
// size of saved files.
juce::MemoryBlock stream_of (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Has to return void, because ASSERT_TRUE leaves the function with a plain return. A failure here
// ends this helper, not the test that called it.
void write_file (const juce::File& file, const juce::MemoryBlock& data)
{
    // replaceWithData deletes the file for no data.
    if (data.isEmpty())
        ASSERT_TRUE (file.deleteFile() && file.create());
    else
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

// Lays a curve out as a name, the number of points and then x and y in turn: four numbers give a
// count of 2. An odd amount, such as three numbers, gives a count of 1 with one number left over,
// which a test uses as a malformed curve.
juce::var curve (std::initializer_list<double> points)
{
    juce::Array<juce::var> v;
    v.add ("LINEAR_CURVE_ID", static_cast<int> (points.size() / 2));
    for (auto p : points)
        v.add (p);
    return v;
}

// The order of the members matters: values is constructed from setup, so setup has to be declared
// first.
struct SynthSetup
{
    std::shared_ptr<Setup> setup = std::make_shared<Setup> (TheSetup::type_name);
    TheSetup values { setup };
    juce::ValueTree& tree() { return setup->get_tree(); }
};

TEST (StateSetup, NewSynthSetupHoldsTheDefaultsInOrder)
{
    SynthSetup s;
    struct Case { const char* key; juce::var expected; };
    // The kind of each number counts here: 440.0 must be stored as a double and 1 as an int, so
    // the literals are chosen with care.
    const Case cases[] = {
        { "SetupName", "DEFAULT" }, { "MasterTune", 440.0 }, { "PBRange", 2.0 }, { "GlideRange", 2.0 },
        { "CpuMode", 0.0 }, { "E1Mode", 1 }, { "E2Mode", 6 }, { "E3Mode", 0 }, { "E1CC", 1 }, { "E2CC", 1 },
        { "E3CC", 1 }, { "E1Curve", curve ({ 0.0, 0.0, 1.0, 1.0 }) }, { "E2Curve", curve ({ 0.0, 0.0, 1.0, 1.0 }) },
        { "E3Curve", curve ({ 0.0, 0.0, 1.0, 1.0 }) }, { "Microtuning", 2 },
    };

    EXPECT_EQ (s.tree().getType().toString(), "VlmkSynthSetup");
    // Stops the test on a wrong count, since the loop below reads the properties by index.
    ASSERT_EQ (s.tree().getNumProperties(), (int) std::size (cases));
    EXPECT_EQ (s.tree().getNumChildren(), 0);
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ (s.tree().getPropertyName (i).toString(), c.key);
        const auto& stored = s.tree()[c.key];
        EXPECT_EQ (stored, c.expected) << c.key;
        // An int and a double of equal value compare as equal, so the kind is checked separately.
        EXPECT_EQ (stored.isDouble(), c.expected.isDouble()) << c.key;
        EXPECT_EQ (stored.isInt(), c.expected.isInt()) << c.key;
        EXPECT_EQ (stored.isArray(), c.expected.isArray()) << c.key;
    }
    EXPECT_FALSE (s.values.is_modified());
    EXPECT_EQ (s.values.SetupName.get(), "DEFAULT");
    EXPECT_DOUBLE_EQ (s.values.MasterTune.get(), 440.0);
    EXPECT_EQ (s.values.E2Mode.get(), 6);
}

TEST (StateSetup, SetValueChangesOnlyRealChangesAndFlagsOnce)
{
    SynthSetup s;
    Listener listener;
    juce::StringArray changes;
    juce::Array<bool> flags;
    juce::Array<double> tunes;
    int changed = 0;
    // Four signals are recorded: the changed key, the modified flag, the one value MasterTune, and
    // the signal for anything at all.
    s.setup->_on_value_changed.connect (&listener, [&] (juce::String key, juce::var v) { changes.add (key + "=" + v.toString()); });
    s.setup->_on_modified_changed.connect (&listener, [&] (bool flag) { flags.add (flag); });
    s.values.MasterTune._on_change.connect (&listener, [&] (double hz) { tunes.add (hz); });
    s.values._on_changed.connect (&listener, [&] { ++changed; });

    // The int 440 equals the stored 440.0, so this is no change and sends nothing.
    s.setup->set_value ("MasterTune", 440);          // equal to the stored 440.0
    s.setup->set_value ("NoSuchKey", 1);
    EXPECT_TRUE (changes.isEmpty());
    EXPECT_FALSE (s.tree().hasProperty ("NoSuchKey"));
    EXPECT_FALSE (s.setup->is_modified());

    s.values.MasterTune.set (442.0);
    s.values.PBRange.set (12.0);
    EXPECT_EQ (changes, juce::StringArray ("MasterTune=442.0", "PBRange=12.0"));
    // The second change finds the flag already set, so the flag is sent once.
    EXPECT_EQ (flags, juce::Array<bool> { true });
    // The PBRange change does not reach the listener of MasterTune.
    EXPECT_EQ (tunes, juce::Array<double> { 442.0 });
    EXPECT_DOUBLE_EQ (s.values.MasterTune.get(), 442.0);
    EXPECT_EQ (changed, 3);   // two values, one flag
    EXPECT_TRUE (s.values.is_modified());
}

TEST (StateSetup, CachedNumbersAreReadCheckedWhateverTheTreeHolds)
{
    // A write past the key rules (the tree is written directly or by a host
    // state): an int value within the int range, a value that is no number
    // leaves the cached one.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The last two columns are what the typed values must return. For 1.0e300 the int is clamped
    // to its maximum while the double takes the number as it is; the text "12" is read as a
    // number. Direct writes do not go through the tuning range used on loading, so 12.0 stays.
    struct Case { juce::var stored; int microtuning; double tune; };
    const Case cases[] = {
        { 1.0e300, std::numeric_limits<int>::max(), 1.0e300 },
        { -1.0e300, std::numeric_limits<int>::min(), -1.0e300 },
        { nan, 7, 443.0 },
        { "12", 12, 12.0 },
        { "junk", 7, 443.0 },
        { juce::Array<juce::var> { 1 }, 7, 443.0 },
    };
    for (const auto& c : cases)
    {
        SynthSetup s;
        // Neither 7 nor 443.0 is a default, so a kept value can be told from one that was reset.
        s.values.Microtuning.set (7);
        s.values.MasterTune.set (443.0);
        // Writes into the tree without set_value, the way a host state would.
        s.tree().setProperty ("Microtuning", c.stored, nullptr);
        s.tree().setProperty ("MasterTune", c.stored, nullptr);
        EXPECT_EQ (s.values.Microtuning.get(), c.microtuning) << c.stored.toString();
        EXPECT_EQ (s.values.MasterTune.get(), c.tune) << c.stored.toString();
    }
}

TEST (StateSetup, DirectWritesOfCurvesMarkTheSetupModified)
{
    {
        SynthSetup s;
        // The cached number follows a direct write, but the flag stays off; for a curve, the block
        // below expects the flag to be set.
        s.tree().setProperty ("PBRange", 7.0, nullptr);
        EXPECT_DOUBLE_EQ (s.values.PBRange.get(), 7.0);
        EXPECT_FALSE (s.values.is_modified());
    }
    {
        SynthSetup s;
        Listener listener;
        juce::Array<bool> flags;
        s.values._on_modified_changed.connect (&listener, [&] (bool flag) { flags.add (flag); });
        // Three points, so it differs from the two-point default and counts as a change.
        const auto bent = curve ({ 0.0, 0.0, 0.5, 0.8, 1.0, 1.0 });
        s.tree().setProperty ("E2Curve", bent, nullptr);
        EXPECT_EQ (s.values.E2Curve.get(), bent);
        EXPECT_TRUE (s.values.is_modified());
        EXPECT_EQ (flags, juce::Array<bool> { true });
    }
}

TEST (StateSetup, SaveAndLoadRoundTrip)
{
    // Has to stand before the folder functions are called, since it is what points them at a
    // temporary place.
    test::TempDataRoots roots;
    const auto file = get_user_setups_folder().getChildFile ("Studio.synsetup");

    SynthSetup a;
    a.values.SetupName.set ("Studio");
    a.values.MasterTune.set (432.0);
    // Has a fraction, to show that the mode is stored as a double and not rounded.
    a.values.CpuMode.set (1.9);
    a.values.E3Mode.set (6);
    a.values.E3CC.set (74);
    a.values.E1Curve.set (curve ({ 0.0, 0.1, 0.25, 0.5, 1.0, 0.9 }));
    a.values.Microtuning.set (5);

    // The second argument decides whether the save clears the modified flag. With false the setup
    // stays modified, as the next check shows; with true, further down, it counts as saved.
    EXPECT_EQ (a.setup->save_to_file (get_most_recent_setup_file(), false),
               "Saved setup as " + get_most_recent_setup_file().getFullPathName());
    EXPECT_TRUE (a.setup->is_modified());
    EXPECT_EQ (get_most_recent_setup_file().getFileName(), "MOST RECENT.synsetup");

    EXPECT_EQ (a.setup->save_to_file (file, true), "Saved setup as " + file.getFullPathName());
    EXPECT_FALSE (a.setup->is_modified());

    SynthSetup b;
    // Starts from a modified setup, so that the load has a flag to clear. The changed PBRange must
    // also give way to the value in the file.
    b.values.PBRange.set (24.0);   // modified before the load
    Listener listener;
    juce::Array<bool> flags;
    b.values._on_modified_changed.connect (&listener, [&] (bool flag) { flags.add (flag); });

    bool ok = false;
    EXPECT_EQ (b.setup->load_from_file (file, &ok), "Loaded setup from " + file.getFullPathName());
    EXPECT_TRUE (ok);
    EXPECT_TRUE (b.tree().isEquivalentTo (a.tree()));
    for (int i = 0; i < a.tree().getNumProperties(); ++i)
    {
        const auto key = a.tree().getPropertyName (i);
        // Equivalent trees could still differ in int against double, so the kinds are compared key
        // by key.
        EXPECT_EQ (b.tree()[key].isDouble(), a.tree()[key].isDouble()) << key.toString();
        EXPECT_EQ (b.tree()[key].isInt(), a.tree()[key].isInt()) << key.toString();
    }
    EXPECT_EQ (b.values.SetupName.get(), "Studio");
    EXPECT_DOUBLE_EQ (b.values.CpuMode.get(), 1.9);
    EXPECT_EQ (b.values.E3CC.get(), 74);
    EXPECT_FALSE (b.values.is_modified());
    // Looks at the last flag alone, so further signals during the load would not matter.
    EXPECT_EQ (flags.getLast(), false);
}

TEST (StateSetup, LoadTakesOnlyKnownKeysAndKeepsMissingOnes)
{
    test::TempDataRoots roots;
    const auto file = roots.root().getChildFile ("partial.synsetup");

    // Holds one known key and one unknown key; all other known keys are absent.
    juce::ValueTree stored ("VlmkSynthSetup");
    stored.setProperty ("MasterTune", 445.0, nullptr);
    stored.setProperty ("SomethingNew", "x", nullptr);
    write_file (file, stream_of (stored));

    SynthSetup s;
    // Differs from the default of 2, so the check below can tell a kept value from a reset one.
    s.values.Microtuning.set (9);
    bool ok = false;
    EXPECT_EQ (s.setup->load_from_file (file, &ok), "Loaded setup from " + file.getFullPathName());
    EXPECT_TRUE (ok);
    EXPECT_DOUBLE_EQ (s.values.MasterTune.get(), 445.0);
    EXPECT_EQ (s.values.Microtuning.get(), 9);
    EXPECT_FALSE (s.tree().hasProperty ("SomethingNew"));
    // The same 15 keys that a new setup has: none added, none dropped.
    EXPECT_EQ (s.tree().getNumProperties(), 15);
}

TEST (StateSetup, LoadedValuesAreCheckedAndClamped)
{
    test::TempDataRoots roots;
    const auto file = roots.root().getChildFile ("wild.synsetup");

    struct Case { const char* key; juce::var stored; juce::var expected; };
    // Numbers are clamped, such as 1000.0 to 469.0 and 12 to 410.0 for the tuning, and 3.7 becomes
    // 3 for an int key. The 64-bit value 2 to the power of 40 has to be clamped before it is
    // narrowed: its low 32 bits are zero and would give 0 instead of 127. Control characters are
    // cut out of names, and curve points are limited to 0 to 1. A value of the wrong kind or a
    // malformed curve leaves the default.
    const Case cases[] = {
        { "MasterTune", 1000.0, 469.0 },
        { "MasterTune", 12, 410.0 },
        { "PBRange", -3.0, 0.0 },
        { "GlideRange", 500, 60.0 },
        { "CpuMode", 2.5, 2.5 },
        { "CpuMode", 9.0, 3.0 },
        { "CpuMode", "HIGH", 0.0 },                      // no number: keeps its value
        { "E1Mode", 99, 7 },
        { "E2Mode", 3.7, 3 },
        { "E1CC", -5, 0 },
        { "E2CC", juce::int64 (1) << 40, 127 },
        { "E3CC", true, 1 },                             // a bool is no controller number
        { "Microtuning", 1000, 127 },
        { "SetupName", "Live\n\tRig\x01", "LiveRig" },
        { "SetupName", "St" + juce::String::charToString (0x85) + "age", "Stage" },
        { "SetupName", 17, "DEFAULT" },
        { "E1Curve", curve ({ 0.0, -1.0, 0.5, 2.0, 1.0, 1.0 }), curve ({ 0.0, 0.0, 0.5, 1.0, 1.0, 1.0 }) },
        { "E2Curve", curve ({ 0.0, 0.0, 1.0 }), TheSetup::default_curve_var() },                // odd length
        { "E3Curve", juce::Array<juce::var> { "OTHER", 2, 0.0, 0.0, 1.0, 1.0 }, TheSetup::default_curve_var() },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree stored ("VlmkSynthSetup");
        stored.setProperty (c.key, c.stored, nullptr);
        write_file (file, stream_of (stored));

        // Fresh for each case, so a refused value shows up as the default.
        SynthSetup s;
        bool ok = false;
        s.setup->load_from_file (file, &ok);
        // One unusable value does not fail the load; the key is corrected or skipped and the rest
        // is taken.
        EXPECT_TRUE (ok) << c.key;
        EXPECT_EQ (s.tree()[c.key], c.expected) << c.key << " " << c.stored.toString();
        // A number and a string with the same text can compare as equal, so the check also asks
        // whether both are strings.
        EXPECT_FALSE (s.tree()[c.key].isString() != c.expected.isString()) << c.key;
    }
}

TEST (StateSetup, FailuresAreReportedAndChangeNothing)
{
    test::TempDataRoots roots;
    const auto folder = roots.root();

    SynthSetup s;
    // Makes the setup modified and different from the default, so that a failed load which resets
    // values or clears the flag is noticed.
    s.values.MasterTune.set (430.0);
    // A deep copy; a plain handle would follow each change and always compare as equal.
    const auto before = s.tree().createCopy();

    auto expect_unchanged = [&] (const juce::String& what)
    {
        EXPECT_TRUE (s.tree().isEquivalentTo (before)) << what;
        EXPECT_TRUE (s.setup->is_modified()) << what;
    };

    // Missing, empty path, a folder.
    for (const auto& file : { folder.getChildFile ("missing.synsetup"), juce::File(), folder })
    {
        // Starts as true, so the check proves that the load itself writes false.
        bool ok = true;
        EXPECT_EQ (s.setup->load_from_file (file, &ok),
                   "Cant load setup - the file " + file.getFullPathName() + " does not exist.");
        EXPECT_FALSE (ok);
        expect_unchanged (file.getFullPathName());
    }

    // Contents that are no setup.
    juce::ValueTree good ("VlmkSynthSetup");
    // Differs from the 430.0 in the setup, so that a value taken from a damaged file would show.
    good.setProperty ("MasterTune", 450.0, nullptr);
    const auto good_stream = stream_of (good);

    // Well formed and with a known key, but of another root type. The type alone must get it
    // refused.
    juce::ValueTree preset ("Sarn_Plugin");
    preset.setProperty ("MasterTune", 450.0, nullptr);

    juce::MemoryOutputStream nan_stream;
    {
        juce::ValueTree t ("VlmkSynthSetup");
        // A NaN makes the whole file invalid, unlike a number out of range, which is clamped.
        t.setProperty ("MasterTune", std::numeric_limits<double>::quiet_NaN(), nullptr);
        t.writeToStream (nan_stream);
    }
    juce::MemoryOutputStream inf_in_curve;
    {
        juce::ValueTree t ("VlmkSynthSetup");
        // The same rule has to reach inside arrays: here the last y of the curve is infinite.
        t.setProperty ("E1Curve", curve ({ 0.0, 0.0, 1.0, std::numeric_limits<double>::infinity() }), nullptr);
        t.writeToStream (inf_in_curve);
    }

    struct Case { const char* what; juce::MemoryBlock data; };
    // The truncated case loses the child count and the last two bytes of the stored double, so the
    // reader runs out of data in the middle of a value.
    const Case cases[] = {
        { "empty", {} },
        { "text", juce::MemoryBlock ("hello world", 11) },
        { "other type", stream_of (preset) },
        { "truncated", juce::MemoryBlock (good_stream.getData(), good_stream.getSize() - 3) },
        { "nan", nan_stream.getMemoryBlock() },
        { "infinity in a curve", inf_in_curve.getMemoryBlock() },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.what) + ".synsetup");
        write_file (file, c.data);
        bool ok = true;
        EXPECT_EQ (s.setup->load_from_file (file, &ok),
                   "Cant load setup - the file " + file.getFullPathName() + " holds no valid setup.") << c.what;
        EXPECT_FALSE (ok);
        expect_unchanged (c.what);
    }

    // Larger than any setup.
    const auto big = folder.getChildFile ("big.synsetup");
    juce::MemoryBlock padded (good_stream);
    // Keeps the valid setup at the start and fills up with zeros to one byte above the limit. The
    // refusal thus comes from the size, and its message differs from that for invalid contents.
    padded.setSize ((size_t) Setup::max_file_bytes + 1, true);
    write_file (big, padded);
    // Called without the second argument, which is optional.
    EXPECT_EQ (s.setup->load_from_file (big), "Cant load setup - the file " + big.getFullPathName() + " is too large.");
    expect_unchanged ("big");
}

TEST (StateSetup, SaveFailures)
{
    test::TempDataRoots roots;
    SynthSetup s;
    // Sets the modified flag, which the failed saves below must not clear.
    s.values.PBRange.set (3.0);

    // The parent "folder" is a file, so it cannot be made.
    const auto blocker = roots.root().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto inside = blocker.getChildFile ("a.synsetup");
    // The message names the parent folder that could not be made, not the file.
    EXPECT_EQ (s.setup->save_to_file (inside, true),
               "Cant save the setup as the folder " + blocker.getFullPathName() + " cant be created.");

    // The target is a folder, so it cannot be opened for writing.
    const auto folder_target = roots.root().getChildFile ("taken.synsetup");
    ASSERT_TRUE (folder_target.createDirectory());
    // Asks for the flag to be cleared, but the save fails first, so the setup must still count as
    // modified.
    EXPECT_EQ (s.setup->save_to_file (folder_target, true),
               "Save failed - no permission to access the file " + folder_target.getFullPathName());
    EXPECT_TRUE (s.setup->is_modified());

    // Missing parents are made; a longer old file is cut.
    const auto nested = roots.root().getChildFile ("x/y/z.synsetup");
    juce::MemoryBlock junk (100000, true);
    nested.getParentDirectory().createDirectory();
    write_file (nested, junk);
    EXPECT_EQ (s.setup->save_to_file (nested, false), "Saved setup as " + nested.getFullPathName());
    // The old file had 100000 bytes. Overwriting its start without cutting the rest would leave
    // that size; an equal size shows that nothing of it remains.
    EXPECT_EQ ((size_t) nested.getSize(), stream_of (s.tree()).getSize());
}

//==============================================================================
juce::ValueTree rich_tree()
{
    // Covers the kinds of values a tree can be stored with, including a nested array, a void
    // element and binary data, and has children on two levels. It serves both the round trip and
    // the truncation test.
    juce::ValueTree root ("Root");
    root.setProperty ("int", -123456, nullptr);
    // Too large for 32 bits, so reading it as an int would lose it.
    root.setProperty ("int64", (juce::int64) 1 << 50, nullptr);
    root.setProperty ("double", -0.125, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f")), nullptr);
    root.setProperty ("empty", "", nullptr);
    juce::Array<juce::var> inner;
    inner.add ("a", 2.5);
    juce::Array<juce::var> outer;
    outer.add (1, inner, juce::var());
    root.setProperty ("nested", outer, nullptr);
    // The size is given because the data starts with a zero byte and would be empty as a C string.
    root.setProperty ("blob", juce::MemoryBlock ("\x00\x01\x02", 3), nullptr);
    juce::ValueTree child ("Child");
    child.setProperty ("x", 1, nullptr);
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("Second"), nullptr);
    return root;
}

TEST (StateBoundedTreeReader, ReadsWhatTheFrameworkWrites)
{
    const auto tree = rich_tree();
    const auto data = stream_of (tree);
    // The empty braces stand for the default limits, which this tree has to fit.
    const auto read = read_bounded_value_tree (data.getData(), data.getSize(), {});
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (tree));
    // Equivalence does not settle the stored kind, so two kinds are asked for directly.
    EXPECT_TRUE (read["int64"].isInt64());
    EXPECT_TRUE (read["blob"].isBinaryData());
}

TEST (StateBoundedTreeReader, EveryTruncationFails)
{
    const auto data = stream_of (rich_tree());
    // Tries each length from 0 to one byte short of the whole. The reader must not return a
    // partial tree, wherever the data ends, even when just the closing child count is cut off.
    for (size_t n = 0; n < data.getSize(); ++n)
        EXPECT_FALSE (read_bounded_value_tree (data.getData(), n, {}).isValid()) << n;
}

TEST (StateBoundedTreeReader, CountsInTheStreamAreNotTrusted)
{
    // type "T", then a count written as a compressed int of 4 bytes.
    auto with_count = [] (std::initializer_list<juce::uint8> prefix, int count, std::initializer_list<juce::uint8> suffix)
    {
        juce::MemoryOutputStream out;
        for (auto b : prefix) out.writeByte ((char) b);
        // Writes the count as the framework does, with a leading byte that tells how many bytes
        // follow. The claimed number can thus be far larger than the data behind it.
        out.writeCompressedInt (count);
        for (auto b : suffix) out.writeByte ((char) b);
        return out.getMemoryBlock();
    };

    struct Case { const char* what; juce::MemoryBlock data; };
    const Case cases[] = {
        // Huge property count with nothing behind it.
        { "properties", with_count ({ 'T', 0 }, 0x7fffffff, {}) },
        { "negative properties", with_count ({ 'T', 0 }, -1, {}) },
        // No properties, huge child count.
        { "children", with_count ({ 'T', 0, 0 }, 0x7fffffff, {}) },
        // One property "a" whose value is an array claiming 2^31-1 elements.
        { "array", with_count ({ 'T', 0, 1, 1, 'a', 0, 1, 6, 7 }, 0x7fffffff, { 0, 0 }) },
        // A string value whose size runs past the end.
        { "string size", with_count ({ 'T', 0, 1, 1, 'a', 0 }, 1000000, { 5, 'x', 0 }) },
        // A value marker the framework does not write.
        { "marker", with_count ({ 'T', 0, 1, 1, 'a', 0 }, 2, { 42, 0, 0 }) },
        // A compressed int that claims 5 bytes.
        { "compressed int", juce::MemoryBlock ("T\0\x05\x01\x01\x01\x01\x01", 8) },
        // An int value announcing the wrong size.
        { "int size", with_count ({ 'T', 0, 1, 1, 'a', 0 }, 3, { 1, 0, 0, 0 }) },
        // Bad UTF-8 in a type name.
        { "utf8", juce::MemoryBlock ("\xff\xfe\0\0\0", 5) },
    };

    for (const auto& c : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (read_bounded_value_tree (c.data.getData(), c.data.getSize(), {}).isValid()) << c.what;
        // An invalid result alone would not show whether the reader first looped or reserved
        // memory for two billion elements. The time limit catches that.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1)) << c.what;
    }
}

TEST (StateBoundedTreeReader, LimitsHold)
{
    juce::ValueTree deep ("N");
    auto node = deep;
    // Adds five children, each inside the one before, which with the root makes six nodes on six
    // levels. node is a handle that moves down while deep stays at the root.
    for (int i = 0; i < 5; ++i)
    {
        juce::ValueTree child ("N");
        node.appendChild (child, nullptr);
        node = child;
    }
    const auto data = stream_of (deep);

    BoundedTreeLimits limits;
    // The root counts as level one, so 6 is just enough and 5 is too few.
    limits.max_depth = 6;
    EXPECT_TRUE (read_bounded_value_tree (data.getData(), data.getSize(), limits).isValid());
    limits.max_depth = 5;
    EXPECT_FALSE (read_bounded_value_tree (data.getData(), data.getSize(), limits).isValid());
    // Back to the defaults, so that the node limit is tested without the depth limit. Six nodes
    // exceed 5.
    limits = {};
    limits.max_nodes = 5;
    EXPECT_FALSE (read_bounded_value_tree (data.getData(), data.getSize(), limits).isValid());

    juce::ValueTree arrays ("A");
    arrays.setProperty ("a", juce::Array<juce::var> { 1, 2, 3 }, nullptr);
    arrays.setProperty ("b", juce::Array<juce::var> { juce::Array<juce::var> { 4 } }, nullptr);
    const auto array_data = stream_of (arrays);
    limits = {};
    // Elements are counted over the whole tree, not per array: three in "a", one in the outer
    // array of "b" and one in the inner make 5. The limit of 5 passes and 4 fails.
    limits.max_array_elements = 5;
    EXPECT_TRUE (read_bounded_value_tree (array_data.getData(), array_data.getSize(), limits).isValid());
    limits.max_array_elements = 4;
    EXPECT_FALSE (read_bounded_value_tree (array_data.getData(), array_data.getSize(), limits).isValid());
    limits = {};
    // The array inside an array in "b" needs two levels, so one level is not enough even though
    // the element count is fine.
    limits.max_var_depth = 1;
    EXPECT_FALSE (read_bounded_value_tree (array_data.getData(), array_data.getSize(), limits).isValid());
}

} // namespace
} // namespace vlmk
