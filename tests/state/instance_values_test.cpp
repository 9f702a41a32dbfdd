/*
 * Checks two kinds of stored settings: the PolyCap value held in a Setup tree, and the author name
 * kept in a properties file. PolyCap tests feed loaded trees to the Setup, directly or through
 * TheState, and read the value back from a TheInstanceVals built on that same Setup. Author name
 * tests work on a file in temporary data roots and check both the clean-up of names and what a
 * second open file sees.
 */
#include <gtest/gtest.h>

#include "bare_processor.h"
#include "pump_messages.h"
#include "params/settings_store.h"
#include "core/ids.h"
#include "state/the_state.h"
#include "platform/system_info.h"
#include "state/instance_values.h"
#include "temp_data_roots.h"

#include <limits>

namespace vlmk {
namespace {

struct Listener : Receiver {};

TEST (TheInstanceVals, NewTreeHoldsPolyCapEightAndIsNotModified)
{
    auto setup = std::make_shared<vlmk::Setup> (TheInstanceVals::type_name);
    TheInstanceVals values (setup);

    const auto& tree = setup->get_tree();
    EXPECT_EQ (tree.getType().toString(), "SarnInstanceVals");
    ASSERT_EQ (tree.getNumProperties(), 1);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "PolyCap");
    EXPECT_EQ (static_cast<int> (tree.getProperty ("PolyCap")), 8);
    EXPECT_EQ (values.PolyCap.get(), 8);
    EXPECT_FALSE (setup->is_modified());
}

TEST (TheInstanceVals, ReceivedPolyCapUpdatesThenSignalsOnceEach)
{
    auto setup = std::make_shared<vlmk::Setup> (TheInstanceVals::type_name);
    TheInstanceVals values (setup);

    Listener listener;
    juce::StringArray calls;
    values.PolyCap._on_change.connect (&listener, [&] (int cap) { calls.add ("PolyCap " + juce::String (cap)); });
    // Reads PolyCap back instead of taking an argument, so the text "changed 16" shows that the
    // new value was stored before this signal went out.
    values._on_changed.connect (&listener, [&] { calls.add ("changed " + juce::String (values.PolyCap.get())); });

    juce::ValueTree received ("SarnInstanceVals");
    received.setProperty ("PolyCap", 16, nullptr);
    EXPECT_EQ (setup->apply_loaded_tree (received), 1);

    EXPECT_EQ (values.PolyCap.get(), 16);
    EXPECT_EQ (calls, (juce::StringArray { "PolyCap 16", "changed 16" }));
}

TEST (TheInstanceVals, LoadedPolyCapIsClampedOrRefused)
{
    struct Case { juce::var loaded; int expected; };
    // Finite numbers are cut to whole ones and clamped to 1 to 24; the rest is refused and leaves
    // the default 8, even the text "12". The value 2 to the power of 40 must be clamped before it
    // is narrowed: its low 32 bits are zero, which would end up as 1 instead of 24.
    const Case cases[] = {
        { 12, 12 },
        { 30, 24 },
        { 0, 1 },
        { -5, 1 },
        { 12.7, 12 },
        { juce::int64 (1) << 40, 24 },
        { std::numeric_limits<double>::infinity(), 8 },
        { std::numeric_limits<double>::quiet_NaN(), 8 },
        { "12", 8 },
        { true, 8 },
        { juce::Array<juce::var> { 3 }, 8 },
    };
    for (const auto& c : cases)
    {
        // A new Setup for each case, so that a refused value shows the default 8 and not what the
        // case before left behind.
        auto setup = std::make_shared<vlmk::Setup> (TheInstanceVals::type_name);
        TheInstanceVals values (setup);

        juce::ValueTree received ("SarnInstanceVals");
        received.setProperty ("PolyCap", c.loaded, nullptr);
        received.setProperty ("Unknown", 3, nullptr);   // keys the tree lacks are never created
        setup->apply_loaded_tree (received);

        EXPECT_EQ (values.PolyCap.get(), c.expected) << c.loaded.toString();
        EXPECT_FALSE (setup->get_tree().hasProperty ("Unknown"));
    }
}

TEST (TheInstanceVals, OnlyAHostStateBringsThemAndOnlyThroughTheRule)
{
    struct Processor : test::BareProcessor
    {
        juce::AudioProcessorValueTreeState params { *this, nullptr, "Sarn_Plugin",
            { std::make_unique<juce::AudioParameterFloat> ("gain", "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f) } };
    } processor;
    test::TempDataRoots roots;
    VlmkUndoManager undo { 0 };
    // Declared after the processor and the undo manager it is given, so it is destroyed before
    // them.
    TheState state (0, std::make_shared<LockWithCounter>(), processor.params, &undo, nullptr);
    auto setup = std::make_shared<vlmk::Setup> (TheInstanceVals::type_name);
    TheInstanceVals values (setup);
    state.set_instance_values_access (setup);

    // Writes a binary state with an empty PARTS child and the instance values beside it. Both
    // routes below get this same layout, so a different outcome comes from the route and not from
    // the data.
    auto stream_with_poly_cap = [] (const juce::var& cap)
    {
        juce::ValueTree root ("Sarn_Plugin");
        root.addChild (juce::ValueTree (PARTS), -1, nullptr);
        juce::ValueTree vals ("SarnInstanceVals");
        vals.setProperty ("PolyCap", cap, nullptr);
        root.addChild (vals, -1, nullptr);
        juce::MemoryOutputStream out;
        root.writeToStream (out);
        return out.getMemoryBlock();
    };

    // 30 is over the limit, so reading 24 shows that the host route applies the clamp too.
    const auto host = stream_with_poly_cap (30);
    ASSERT_TRUE (state.read_state (host.getData(), static_cast<int> (host.getSize()), false, {}));
    EXPECT_EQ (values.PolyCap.get(), 24);

    // A preset file with instance values leaves them alone.
    const auto preset = roots.root().getChildFile ("p.tolvar");
    // 3 is within range and would be accepted from a host, so a value still at 24 means that the
    // preset route skipped it.
    const auto data = stream_with_poly_cap (3);
    ASSERT_TRUE (preset.replaceWithData (data.getData(), data.getSize()));
    state.set_plugin_state_from_file (preset, false, {});
    EXPECT_EQ (values.PolyCap.get(), 24);
    // Let the state's post-load hold run out before it goes.
    EXPECT_TRUE (test::pump_messages ([&] { return state.get_dirty_hold_count() == 0; }, 5000));
}

//==============================================================================
class AuthorNameSetting : public ::testing::Test
{
protected:
    // Must stay above file: members are initialised in order, and the temporary roots have to be
    // in place before the path of the settings file is asked for. Destruction runs the other way,
    // so the file goes first.
    test::TempDataRoots roots;
    std::unique_ptr<juce::PropertiesFile> file = open_author_settings (get_author_prop_file());
};

TEST_F (AuthorNameSetting, FileIsAuthorPropInTheUserProductFolder)
{
    EXPECT_EQ (file->getFile().getFileName(), "AUTHOR.prop");
    EXPECT_TRUE (file->getFile().isAChildOf (roots.root()));
}

TEST_F (AuthorNameSetting, WithoutAStoredNameTheUserNameIsUsed)
{
    // The account name differs between machines and may hold forbidden characters, so the expected
    // value is worked out here and normalised as well.
    const auto user = user_name().isEmpty() ? juce::String ("UNKNOWN HERO") : user_name();
    EXPECT_FALSE (file->getFile().exists());
    EXPECT_EQ (read_author_name_setting (*file), normalise_author_name (user));
}

TEST_F (AuthorNameSetting, NormalisingRemovesForbiddenCharactersAndCuts)
{
    struct Case { juce::String name; juce::String expected; };
    // The fallback name depends on the order of steps. "::|" is empty once the forbidden
    // characters are gone and gets the fallback, but " : " still has its spaces at that point and
    // is trimmed to an empty name afterwards.
    const Case cases[] = {
        { "jane,doe:x", "janedoex" },
        { "", "UNKNOWN HERO" },
        { "   ", "" },
        { " : ", "" },
        { "::|", "UNKNOWN HERO" },
        { juce::String::repeatedString ("a", 45), juce::String::repeatedString ("a", 40) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (normalise_author_name (c.name), c.expected) << c.name;
}

TEST_F (AuthorNameSetting, StoreSavesAtOnceAndOtherInstancesSeeIt)
{
    // Cutting comes before trimming: the first 40 characters are two spaces and 38 times b, which
    // trims to the 38. Trimming first would keep " c" at the end.
    ASSERT_TRUE (store_author_name_setting (*file, "  " + juce::String::repeatedString ("b", 38) + " cdef"));
    const auto expected = juce::String::repeatedString ("b", 38);   // first 40, trimmed

    ASSERT_TRUE (file->getFile().existsAsFile());
    EXPECT_TRUE (file->getFile().loadFileAsString().trimStart().startsWith ("<?xml"));

    // A second object on the same path, standing for another plugin instance; it can learn the
    // name from the disk alone.
    auto other = open_author_settings (get_author_prop_file());
    EXPECT_EQ (read_author_name_setting (*other), expected);

    ASSERT_TRUE (store_author_name_setting (*other, ""));
    EXPECT_EQ (read_author_name_setting (*file), "UNKNOWN HERO");   // re-read from disk
    // Looks at the object's own values without a reload, so it relies on the read above having
    // refreshed them.
    EXPECT_EQ (file->getValue ("NAME"), "UNKNOWN HERO");
}

} // namespace
} // namespace vlmk
