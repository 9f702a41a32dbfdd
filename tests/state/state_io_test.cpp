/*
 * Checks how the plugin state is written, loaded, repaired and refused, as a host blob in binary
 * or XML form, as a preset file and as a bare tree. Most tests bring an IoFixture into a known
 * state, take or craft stored data, often change the live state, then load and compare. An
 * accepted load must bring the stored values, and a refused one must leave the running ones. A
 * load holds the dirty flag for a while, so tests that check the flag afterwards pump messages
 * until the hold is released. Loads started on another thread also depend on the message thread
 * pumping, and two tests cover both outcomes.
 */
#include "assertion_counter.h"
#include "the_state_fixture.h"
#include "log_capture.h"
#include "model/test_model.h"
#include "pump_messages.h"
#include "state/bounded_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace vlmk {
namespace {

using test::StateFixture;

// The tail that the expected error lines in the log share: one space and 52 hash signs.
const juce::String hashes = " " + juce::String::repeatedString ("#", 52);

// Hears messages from its construction on, so it is created before the call under test and after
// the fixture that owns the messages.
struct Errors : Receiver
{
    explicit Errors (UserMessage& messages)
    {
        messages._on_message.connect (this, [this] (UserMessage::Msg m) { if (m.text.isNotEmpty()) texts.add (m.text); });
    }
    juce::StringArray texts;
};

// A fixture with a setup and instance values wired into the state.
struct IoFixture : StateFixture
{
    // These starting values (440.0 and 8) differ from what both make_state_a() and make_state_b()
    // set, so a value left at its start can be told from a loaded one.
    IoFixture()
    {
        setup->init_value ("SetupName", "Stage");
        setup->init_value ("MasterTune", 440.0);
        instance_vals->init_value ("PolyCap", 8);
        // The state works on the same objects that the fixture holds, which is how the tests see
        // what a load did to them.
        state->set_setup_access (setup);
        state->set_instance_values_access (instance_vals);
    }

    // Writes a distinctive state: values, a module with a child, a patch name.
    void make_state_a()
    {
        param ("gain").setValueNotifyingHost (0.8f);
        // The host interface takes values from 0 to 1, so 5000 in the parameter's own range is
        // converted first.
        param ("cutoff").setValueNotifyingHost (param ("cutoff").convertTo0to1 (5000.0f));
        // Differs from the part's default of 1.0, so a restored value cannot be mistaken for a
        // default.
        strip.tree.setProperty ("level", 0.25, nullptr);
        meta.tree.setProperty ("mode", "B", nullptr);
        juce::ValueTree module ("MODULE");
        module.setProperty ("kind", "comb", nullptr);
        // A child inside the module shows whether a load copies more than one level of the tree.
        module.appendChild (juce::ValueTree ("SUB"), nullptr);
        strip.tree.appendChild (module, nullptr);
        state->set_patch_name ("Alpha", false);
        setup->set_value ("MasterTune", 432.0);
        instance_vals->set_value ("PolyCap", 4);
    }

    // The opposite of state A for gain, level, children, patch name, setup and instance values. It
    // leaves cutoff and mode as they are.
    void make_state_b()
    {
        param ("gain").setValueNotifyingHost (0.1f);
        strip.tree.setProperty ("level", 0.9, nullptr);
        // Without this the module of state A would stay next to OTHER and the counts of children
        // would no longer tell the two states apart.
        strip.tree.removeAllChildren (nullptr);
        strip.tree.appendChild (juce::ValueTree ("OTHER"), nullptr);
        state->set_patch_name ("Beta", false);
        setup->set_value ("MasterTune", 415.0);
        instance_vals->set_value ("PolyCap", 16);
    }

    // Waits until nothing holds the dirty flag any more. The result of the wait is dropped, so
    // running out of time shows up in the expectations that follow.
    void settle() { test::pump_messages ([this] { return state->get_dirty_hold_count() == 0; }, 3000); }

    juce::MemoryBlock blob (bool as_xml)
    {
        juce::MemoryBlock block;
        state->write_state (block, as_xml);
        return block;
    }

    // Writes a tree in binary form without going through the state, so a test can load a tree that
    // it has altered by hand.
    juce::MemoryBlock tree_blob (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
        // The stream lets the block grow in larger steps than it needs. Flushing trims it to the
        // bytes written, which must happen before the block is returned.
        out.flush();
        return block;
    }

    // Both objects are of the type Setup and differ in the name of their tree, which is also the
    // name under which stored data is found.
    std::shared_ptr<Setup> setup = std::make_shared<Setup> ("VlmkSynthSetup");
    std::shared_ptr<Setup> instance_vals = std::make_shared<Setup> ("SarnInstanceVals");
};

// The XML form of a host blob as the framework wraps it.
juce::MemoryBlock xml_block (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    // The length counts the closing zero byte. For "<a/>" it is 4 + 1 = 5, so 4 + 4 + 5 = 13 bytes
    // are written in all.
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8() + 1));
    out << text;
    out.writeByte (0);
    return block;
}

TEST (StateIoTest, HostBlobRoundTripRestoresEverythingWithDirtyClear)
{
    // The same steps run for the binary form and the XML form, each with a fresh fixture and log.
    for (const bool as_xml : { false, true })
    {
        test::LogCapture capture;
        IoFixture f;
        f.make_state_a();
        const auto block = f.blob (as_xml);
        // A value tree can have one parent only. Writing must therefore put a copy of the setup
        // into the blob, as adding the live tree would tie it to the written one.
        EXPECT_EQ (f.setup->get_tree().getParent(), juce::ValueTree()) << "live setup re-parented";

        f.make_state_b();
        // Set by hand, so that the cleared flag below is the work of the load.
        f.setup->set_modified (true);
        ASSERT_TRUE (f.state->read_state (block.getData(), static_cast<int> (block.getSize()), as_xml, {}));
        // The dirty flag and the log line about its counter are final only after the delayed part
        // of the load has run.
        f.settle();

        EXPECT_NEAR (f.param ("gain").getValue(), 0.8f, 1e-6f);
        EXPECT_NEAR (f.param ("cutoff").convertFrom0to1 (f.param ("cutoff").getValue()), 5000.0f, 0.1f);
        EXPECT_EQ (f.state->get_patch_name(), "Alpha");
        // A host blob brings a patch name but no file, so there is nothing that a plain save could
        // write to.
        EXPECT_EQ (f.state->get_patch_filename(), "");
        ASSERT_EQ (f.strip.tree.getNumChildren(), 1);
        EXPECT_EQ (f.strip.tree.getChild (0)["kind"].toString(), "comb");
        EXPECT_EQ (f.strip.tree.getChild (0).getNumChildren(), 1);
        EXPECT_EQ (f.meta.tree["mode"].toString(), "B");
        // The part is told once before and once after the load. A second call would mean that the
        // load was applied twice.
        EXPECT_EQ (f.strip.loaded_calls, 1);
        EXPECT_EQ (f.strip.before_load_calls, 1);
        EXPECT_FALSE (f.state->is_dirty());
        EXPECT_FALSE (f.setup->is_modified());
        EXPECT_FALSE (f.instance_vals->is_modified());
        EXPECT_TRUE (capture.has ("0: stored the current setup 'Stage'"));
        EXPECT_TRUE (capture.has ("0: stored the current instance values'"));
        EXPECT_TRUE (capture.has ("0: TheState::set_plugin_state starts ..."));
        EXPECT_TRUE (capture.has ("0: TheState::set_plugin_state ended."));
        EXPECT_TRUE (capture.has ("0: before copying new state"));
        EXPECT_TRUE (capture.has ("0: _any_property_not_updated 1: false"));
        EXPECT_TRUE (capture.has ("0: _any_property_not_updated 2: false"));
        EXPECT_TRUE (capture.has ("0: dirty flag counter after delay reached 0"));

        if (! as_xml)   // XML carries values as text; the setup key rules take numbers only
        {
            EXPECT_EQ (static_cast<double> (f.setup->get_value ("MasterTune", 0)), 432.0);
            EXPECT_EQ (static_cast<int> (f.instance_vals->get_value ("PolyCap", 0)), 4);
            EXPECT_TRUE (capture.has ("0: Received setup 'Stage'"));
            EXPECT_TRUE (capture.has ("0: Received instance vals"));
        }

        // The load is one undo step named "switch sound".
        EXPECT_EQ (f.undo.getUndoDescription(), "switch sound");
        // The undo runs between entering the undo mode and starting its delay. The tree edits of
        // make_state_b() pass no undo manager and add no step of their own, so this one undo must
        // bring back both the OTHER child and the name "Beta".
        f.state->enter_undo_redo_mode();
        f.undo.undo();
        f.state->begin_undo_redo_delay();
        ASSERT_EQ (f.strip.tree.getNumChildren(), 1);
        EXPECT_EQ (f.strip.tree.getChild (0).getType().toString(), "OTHER");
        EXPECT_EQ (f.state->get_patch_name(), "Beta");
    }
}

// Each case gives the expected log line and the expected text for the user, and checks that
// children, patch name and setup still are those of state A.
TEST (StateIoTest, RefusedBlobsLeaveTheRunningStateAndSayWhy)
{
    // An empty user text means that no message at all is expected, not an empty one.
    struct Case { const char* name; juce::MemoryBlock data; bool as_xml; juce::String log; juce::String user; };

    // The fixed seed makes the noise the same in every run, so a failure can be repeated.
    juce::Random random (42);
    juce::MemoryBlock noise (512);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // Inside the root tag these make 201 nested levels.
    juce::String deep;
    for (int i = 0; i < 200; ++i) deep << "<a>";

    const juce::String empty_log = "0: ERROR - can't load plugin state as it is empty" + hashes;
    const juce::String format_log = "0: ERROR - can't load plugin state as the format is incorrect." + hashes;
    std::vector<Case> cases;
    // A bare header: four bytes of magic and a length of 1, with no text behind it.
    cases.push_back ({ "8 bytes", juce::MemoryBlock ("VC2!\x01\0\0\0", 8), true, empty_log, "Can't load - invalid format!" });
    auto other_magic = xml_block ("<Sarn_Plugin><PARTS/></Sarn_Plugin>");
    // One changed byte, while length and text stay correct, so the magic alone decides this case.
    static_cast<char*> (other_magic.getData())[0] = 'X';
    auto zero_length = xml_block ("<Sarn_Plugin><PARTS/></Sarn_Plugin>");
    // Bytes 4 to 7 hold the length. The text still follows, so the reader has to go by the header
    // and not by the size of the block.
    std::memset (static_cast<char*> (zero_length.getData()) + 4, 0, 4);
    cases.push_back ({ "other magic", other_magic, true, empty_log, "Can't load - invalid format!" });
    cases.push_back ({ "zero length", zero_length, true, empty_log, "Can't load - invalid format!" });
    // Root tag and PARTS are both there, so the declaration in front of them is the reason for the
    // refusal.
    cases.push_back ({ "entity declaration", xml_block ("<!DOCTYPE x [<!ENTITY e \"v\">]><Sarn_Plugin><PARTS/></Sarn_Plugin>"), true, empty_log, "Can't load - invalid format!" });
    // The framework's parser loops forever on a processing instruction
    // inside element content; such a blob is refused before it is parsed.
    cases.push_back ({ "instruction in content", xml_block ("<?xml version=\"1.0\"?><Sarn_Plugin>x<?xml v?>y<PARTS/></Sarn_Plugin>"), true, empty_log, "Can't load - invalid format!" });
    cases.push_back ({ "too deep", xml_block ("<Sarn_Plugin>" + deep + "</Sarn_Plugin>"), true, empty_log, "Can't load - invalid format!" });
    // Both texts are compared as they are written here, including "con't" and the missing
    // exclamation mark. Changing the spelling on one side only makes this case fail.
    cases.push_back ({ "wrong tag", xml_block ("<Other><PARTS/></Other>"), true,
                       "0: ERROR - con't load plugin state as it has wrong type - no tag 'Sarn_Plugin'" + hashes, "Can't load - invalid format" });
    // The root tag is right, so this gets past the XML checks and is stopped for its content. That
    // path writes to the log and shows the user nothing.
    cases.push_back ({ "no PARTS (xml)", xml_block ("<Sarn_Plugin/>"), true, format_log, "" });
    cases.push_back ({ "random bytes", noise, false, format_log, "" });

    for (auto& c : cases)
    {
        test::LogCapture capture;
        IoFixture f;
        f.make_state_a();
        Errors errors (f.messages);

        EXPECT_FALSE (f.state->read_state (c.data.getData(), static_cast<int> (c.data.getSize()), c.as_xml, {})) << c.name;
        // Gives messages that are delivered later the chance to arrive, so that an unexpected one
        // is caught too.
        test::pump_for (20);
        EXPECT_TRUE (capture.has (c.log)) << c.name << "\n" << capture.lines().joinIntoString ("\n");
        EXPECT_EQ (errors.texts, c.user.isEmpty() ? juce::StringArray() : juce::StringArray (c.user)) << c.name;
        EXPECT_EQ (f.strip.tree.getNumChildren(), 1) << c.name;
        EXPECT_EQ (f.state->get_patch_name(), "Alpha") << c.name;
        // 432.0 comes from make_state_a(), so a refused blob has not reset the setup to its
        // starting 440.0 either.
        EXPECT_EQ (static_cast<double> (f.setup->get_value ("MasterTune", 0)), 432.0) << c.name;
    }
}

// XML the framework would assert on is refused or repaired before it gets
// there: names that are no XML names, a root tag in another case, text
// between elements (which a value tree cannot hold; the rest loads).
TEST (StateIoTest, BadXmlNeverReachesTheFrameworkAsserts)
{
    // The last field tells whether the load is expected to succeed, which also selects the patch
    // name expected afterwards.
    struct Case { const char* name; juce::String text; bool loads; };
    const Case cases[] = {
        { "attribute name", "<Sarn_Plugin><PARTS 1x=\"a\" PATCH_NAME=\"X\"/></Sarn_Plugin>", false },
        { "tag name", "<Sarn_Plugin><PARTS PATCH_NAME=\"X\"><-a/></PARTS></Sarn_Plugin>", false },
        { "root tag in another case", "<SARN_PLUGIN><PARTS PATCH_NAME=\"X\"/></SARN_PLUGIN>", false },
        { "text between elements", "<Sarn_Plugin>text<PARTS PATCH_NAME=\"X\">more</PARTS></Sarn_Plugin>", true },
    };

    for (const auto& c : cases)
    {
        IoFixture f;
        f.make_state_a();
        const auto block = xml_block (c.text);
        // Created after the fixture and the block, so it counts what is raised by the load and not
        // by the preparation.
        test::AssertionCounter assertions;
        EXPECT_EQ (f.state->read_state (block.getData(), static_cast<int> (block.getSize()), true, {}), c.loads) << c.name;
        EXPECT_EQ (assertions.count, 0) << c.name;
        // "X" comes from the PATCH_NAME attribute of the text and "Alpha" from the state before,
        // so the name shows which of the two is in force.
        EXPECT_EQ (f.state->get_patch_name(), juce::String (c.loads ? "X" : "Alpha")) << c.name;
        f.settle();
    }
}

TEST (StateIoTest, StateWithoutPartsIsRefusedBeforeAnythingChanges)
{
    test::LogCapture capture;
    IoFixture f;
    f.make_state_a();
    Errors errors (f.messages);

    // Goes straight to set_plugin_state(), past the checks of read_state(), so the check for PARTS
    // has to be made here as well.
    f.state->set_plugin_state (juce::ValueTree ("Sarn_Plugin"), "section", {}, true);
    EXPECT_TRUE (capture.has ("0: ERROR - can't set new plugin state - format error" + hashes));
    EXPECT_EQ (errors.texts, juce::StringArray ("Can't load - invalid format!"));
    EXPECT_EQ (f.strip.tree.getNumChildren(), 1);
    // The early way out must not leave the loading mark set.
    EXPECT_FALSE (f.state->is_loading());
}

TEST (StateIoTest, PartsAreCompletedFromDefaultsWithTheirConsent)
{
    test::LogCapture capture;
    IoFixture f;
    f.make_state_a();
    // Gives the metadata part a child, so that the emptying of a part missing from the loaded
    // state can be seen.
    f.meta.tree.appendChild (juce::ValueTree ("NOTE"), nullptr);
    f.meta.refused_property = "mode";

    // The loaded strip lacks "level" and has an unknown property; the
    // metadata part is missing altogether.
    auto loaded = f.state->get_root().createCopy();
    // Value trees are handles to shared data: removing and setting below changes the copy made
    // above, and the live state stays as it is.
    auto loaded_parts = loaded.getChildWithName (PARTS);
    loaded_parts.removeChild (loaded_parts.getChildWithName ("SARN_SPECIFIC_STATE"), nullptr);
    auto loaded_strip = loaded_parts.getChildWithName ("osc1");
    loaded_strip.removeProperty ("level", nullptr);
    loaded_strip.setProperty ("mode", "C", nullptr);
    loaded_strip.setProperty ("stranger", 7, nullptr);
    f.strip.refused_property = "mode";
    // Set after the copy was taken. The loaded strip says "C" and the live one "KEEP", and since
    // the part refuses "mode" the live value has to win.
    f.strip.tree.setProperty ("mode", "KEEP", nullptr);

    f.state->set_plugin_state (loaded, "switch sound", {}, false);

    // The live strip held 0.25, so 1.0 shows that a missing property takes its default and does
    // not keep the running value.
    EXPECT_EQ (static_cast<double> (f.strip.tree["level"]), 1.0);   // the default
    EXPECT_FALSE (f.strip.tree.hasProperty ("stranger"));
    EXPECT_EQ (f.strip.tree["mode"].toString(), "KEEP");
    EXPECT_TRUE (capture.has ("0: property not updated: mode"));
    EXPECT_EQ (f.strip.tree.getNumChildren(), 1);
    EXPECT_EQ (f.meta.tree.getNumChildren(), 0);      // missing part: emptied, properties kept
    EXPECT_EQ (f.meta.tree["mode"].toString(), "B");

    // A refused property leaves the state dirty after the load.
    EXPECT_TRUE (test::pump_messages ([&] { return f.state->is_dirty(); }));
    // The flag is checked again when the hold is gone, as its release must not wipe out the dirty
    // mark that the refused property caused.
    f.settle();
    EXPECT_TRUE (f.state->is_dirty());
    EXPECT_TRUE (capture.has ("0: _any_property_not_updated 1: true"));
}

TEST (StateIoTest, SanitizeFalseKeepsPropertiesButNoChildren)
{
    test::TempDataRoots roots;
    IoFixture f;
    f.make_state_a();
    auto loaded = f.state->get_root().createCopy();
    f.make_state_b();
    // Makes the part answer false when it is asked to sanitize the loaded tree.
    f.strip.sanitize_result = false;

    f.state->set_plugin_state (loaded, "switch sound", {}, false);
    // 0.25 is the stored value and 0.9 the running one, so the properties were taken over. The
    // children are gone on both sides: neither the stored module nor the running OTHER is left.
    EXPECT_EQ (static_cast<double> (f.strip.tree["level"]), 0.25);
    EXPECT_EQ (f.strip.tree.getNumChildren(), 0);
    EXPECT_GE (f.strip.sanitize_calls, 1);
}

TEST (StateIoTest, HostParametersAreClampedSkippedWhenEqualAndKeptOnRequest)
{
    test::LogCapture capture;
    IoFixture f;
    // Both start values are chosen for the load: 0.3 lies within 0.001 of the stored 0.3005, and
    // cutoff starts at the bottom so that clamping to the top can be seen.
    f.param ("gain").setValueNotifyingHost (0.3f);
    f.param ("cutoff").setValueNotifyingHost (0.0f);

    auto loaded = f.state->get_root().createCopy();
    // The loop also visits children that are no parameters. They have no matching id and are
    // passed over.
    for (auto node : loaded)
    {
        if (node["id"].toString() == "gain")
            node.setProperty ("value", 0.3005, nullptr);      // equal within 0.001
        if (node["id"].toString() == "cutoff")
            node.setProperty ("value", 1.0e6, nullptr);       // beyond the range
    }
    f.state->set_plugin_state (loaded, "switch sound", {}, false);
    // The tolerance of 1e-6 is far below the difference of 0.0005, so this fails if the stored
    // value was applied after all.
    EXPECT_NEAR (f.param ("gain").getValue(), 0.3f, 1e-6f);
    // 1.0 is the top of the normalised range: a value that is too large is limited, and not
    // dropped as a non-finite one is.
    EXPECT_EQ (f.param ("cutoff").getValue(), 1.0f);
    EXPECT_TRUE (capture.has ("STATIC: Ignored 1 many parameters because of equal value."));

    // Non-finite values are dropped; kept ids keep their values.
    for (auto node : loaded)
        node.setProperty ("value", node["id"].toString() == "gain" ? juce::var (std::nan ("")) : juce::var (20.0), nullptr);
    // The list names the ids that keep their running value, so cutoff stays at 1.0 although the
    // loaded tree now says 20.
    f.state->set_plugin_state (loaded, "switch sound", juce::StringArray ("cutoff"), false);
    EXPECT_NEAR (f.param ("gain").getValue(), 0.3f, 1e-6f);
    EXPECT_EQ (f.param ("cutoff").getValue(), 1.0f);
    EXPECT_TRUE (std::isfinite (f.param ("gain").getValue()));
}

// One bad number must not cost a whole project its sound: through the real
// model core (whose load resets the host parameters first), a blob with one
// non-finite PARAM value loads, that parameter falls back to its default
// and everything else keeps the stored values.
// A text that reading as a number would overrun (the framework's parser
// multiplies the exponent's digits up in an int) counts as no finite number.
TEST (StateIoTest, TextsWhoseExponentOverrunsTheNumberReading)
{
    // The value of the exponent counts, not its number of digits: 999999999 still fits an int and
    // 9999999999 does not, while 0000000000012 is just 12. Text without a digit before the "e", or
    // with a word in front, is not read as a number with an exponent and cannot overrun.
    struct Case { const char* text; bool overruns; };
    const Case cases[] = {
        { "1e9999999999", true },       { " -2.5E+12345678901", true }, { "7.e-99999999999", true },
        { "1e999999999", false },       { "1e0000000000012", false },   { "Pad 1e99999999999", false },
        { "e99999999999", false },      { ".e99999999999", false },     { "0.5", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (overruns_number_reading (c.text), c.overruns) << c.text;
}

TEST (StateIoTest, NonFiniteParamValueInAHostBlobDropsOnlyThatValue)
{
    // The stored value of master_gain: not a number, or a text no number
    // reading can take.
    struct Case { const char* name; bool as_xml; juce::var value; };
    // Each value comes in both forms, since a binary blob can hold a real number or a text while
    // XML holds text only.
    for (const auto& c : { Case { "binary", false, std::numeric_limits<double>::quiet_NaN() },
                           Case { "xml", true, "nan" },
                           Case { "binary, overrunning text", false, "1e99999999999" },
                           Case { "xml, overrunning text", true, "1e99999999999" } })
    {
        test::ModelRig rig;
        auto& model = *rig.model;
        // Must be set before the state is taken, so that the blob is written in the same form in
        // which it is read back below.
        model.as_xml = c.as_xml;
        auto& gain = *model.get_host_parameters().getParameter ("master_gain");
        auto& legato = *model.get_host_parameters().getParameter ("legato_time");
        // Kept for the comparison at the end, which must find neither the stored 0.9 nor the
        // running 0.1.
        const auto gain_default = gain.getDefaultValue();

        gain.setValueNotifyingHost (0.9f);
        legato.setValueNotifyingHost (0.2f);
        model.get_state()->set_patch_name ("Stored", false);
        auto block = test::state_of (model);

        if (c.as_xml)
        {
            // The value is changed inside a blob the model wrote itself, so everything around it
            // is what a host would really hand back.
            auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
            ASSERT_NE (xml, nullptr);
            for (auto* node : xml->getChildWithTagNameIterator ("PARAM"))
                if (node->getStringAttribute ("id") == "master_gain")
                    node->setAttribute ("value", c.value.toString());
            block.reset();
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        }
        else
        {
            auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
            auto node = tree.getChildWithProperty ("id", "master_gain");
            ASSERT_TRUE (node.isValid());
            // Keeps the type of the value: a double stays a double and a text stays a text in the
            // binary form.
            node.setProperty ("value", c.value, nullptr);
            juce::MemoryOutputStream out;
            tree.writeToStream (out);
            block = out.getMemoryBlock();
        }

        // Moves everything away from the stored values, so that a load which does nothing cannot
        // pass.
        gain.setValueNotifyingHost (0.1f);
        legato.setValueNotifyingHost (0.7f);
        model.get_state()->set_patch_name ("Running", false);

        model.set_state_information (block.getData(), static_cast<int> (block.getSize()));
        test::pump_for (20);

        EXPECT_EQ (model.get_state()->get_patch_name(), "Stored") << c.name;
        // The good neighbour shows that a single bad value does not stop the other parameters from
        // loading.
        EXPECT_NEAR (legato.getValue(), 0.2f, 1e-6f) << c.name;
        EXPECT_NEAR (gain.getValue(), gain_default, 1e-6f) << c.name;
        EXPECT_TRUE (std::isfinite (gain.getValue())) << c.name;
    }
}

// A non-finite number in a part property or an array leaves out that
// property (it takes its default); the rest of the blob loads.
TEST (StateIoTest, NonFiniteNumbersInPartsFallBackToTheDefaults)
{
    test::LogCapture capture;
    IoFixture f;
    f.make_state_a();
    const auto written = f.blob (false);
    auto tree = juce::ValueTree::readFromData (written.getData(), written.getSize());
    auto loaded_strip = tree.getChildWithName (PARTS).getChildWithName ("osc1");
    // One bad number directly in a property of the part and one inside an array of its child.
    // These are the two that the log line at the end counts.
    loaded_strip.setProperty ("level", std::numeric_limits<double>::infinity(), nullptr);
    loaded_strip.getChild (0).setProperty ("shape", juce::Array<juce::var> { 0.5, std::nan ("") }, nullptr);
    const auto block = f.tree_blob (tree);

    f.make_state_b();
    ASSERT_TRUE (f.state->read_state (block.getData(), static_cast<int> (block.getSize()), false, {}));
    f.settle();

    // Neither the 0.25 of state A nor the 0.9 of state B.
    EXPECT_EQ (static_cast<double> (f.strip.tree["level"]), 1.0);   // the part's default
    ASSERT_EQ (f.strip.tree.getNumChildren(), 1);
    EXPECT_EQ (f.strip.tree.getChild (0)["kind"].toString(), "comb");
    // The array goes as a whole: its finite 0.5 is not kept either, as a shortened list would have
    // another meaning than the stored one.
    EXPECT_FALSE (f.strip.tree.getChild (0).hasProperty ("shape"));
    EXPECT_NEAR (f.param ("gain").getValue(), 0.8f, 1e-6f);
    EXPECT_EQ (f.state->get_patch_name(), "Alpha");
    EXPECT_TRUE (capture.has ("0: left out 2 properties of the loaded state that held no finite number"))
        << capture.lines().joinIntoString ("\n");
}

// If a file name from loaded data were taken over, a later save could write to a path that the
// user never chose. Both ways in are tried, the tree and the binary blob.
TEST (StateIoTest, LoadedFileNameNeverBecomesASaveTarget)
{
    test::TempDataRoots roots;
    IoFixture f;
    auto loaded = f.state->get_root().createCopy();
    loaded.getChildWithName (PARTS).setProperty (PATCH_FILENAME, "/etc/passwd", nullptr);

    f.state->set_plugin_state (loaded, "section", {}, true);
    EXPECT_EQ (f.state->get_patch_filename(), "");

    const auto block = f.tree_blob (loaded);
    ASSERT_TRUE (f.state->read_state (block.getData(), static_cast<int> (block.getSize()), false, {}));
    EXPECT_EQ (f.state->get_patch_filename(), "");
}

TEST (StateIoTest, PresetFilesSaveAndLoadWithoutTouchingTheSetup)
{
    test::LogCapture capture;
    IoFixture f;
    // Listening starts before any change, so the single text expected after the save also shows
    // that nothing else was said.
    Errors errors (f.messages);
    f.make_state_a();

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("tolvar_state_io_test").getChildFile ("new folder").getChildFile ("My Patch.tvr");
    // Removes what an earlier run may have left. It also makes sure that the folder of the target
    // does not exist, so the save has to create it.
    file.getParentDirectory().getParentDirectory().deleteRecursively();

    ASSERT_TRUE (f.state->save_to_file (file, true));
    EXPECT_TRUE (file.existsAsFile());
    // The patch takes the file's name without its extension, in place of "Alpha".
    EXPECT_EQ (f.state->get_patch_name(), "My Patch");
    EXPECT_EQ (f.state->get_patch_filename(), file.getFullPathName());
    EXPECT_EQ (f.state->last_preset_file, file);
    EXPECT_FALSE (f.state->is_dirty());
    EXPECT_TRUE (capture.has ("0: Successfully wrote current state as 'My Patch.tvr'"));
    EXPECT_TRUE (capture.has ("0: saved state"));
    EXPECT_EQ (errors.texts, juce::StringArray ("Successfully wrote current state as 'My Patch.tvr'"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto stored = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    // The path is known to the running state but not written, so a preset that is copied elsewhere
    // does not carry a stale one.
    EXPECT_FALSE (stored.getChildWithName (PARTS).hasProperty (PATCH_FILENAME));
    EXPECT_FALSE (stored.getChildWithName ("VlmkSynthSetup").isValid());

    // A crafted preset that carries a setup cannot change the player's.
    juce::ValueTree foreign ("VlmkSynthSetup");
    foreign.setProperty ("MasterTune", 300.0, nullptr);
    stored.appendChild (foreign, nullptr);
    const auto crafted = file.getSiblingFile ("crafted.tvr");
    {
        // The inner block ends the life of the stream, which flushes and closes the file before it
        // is loaded.
        juce::FileOutputStream out (crafted);
        stored.writeToStream (out);
    }

    f.make_state_b();
    ASSERT_TRUE (f.state->set_plugin_state_from_file (crafted, false, {}));
    // The name comes from the stored data while the file name is that of the file just opened, so
    // here the two differ.
    EXPECT_EQ (f.state->get_patch_name(), "My Patch");
    EXPECT_EQ (f.state->get_patch_filename(), crafted.getFullPathName());
    EXPECT_EQ (f.strip.tree.getChild (0)["kind"].toString(), "comb");
    // 415.0 is the value of state B: neither the 300.0 in the file nor the 432.0 of state A has
    // got through.
    EXPECT_EQ (static_cast<double> (f.setup->get_value ("MasterTune", 0)), 415.0);
    EXPECT_TRUE (capture.has ("0: set_plugin_state_from_file finished"));

    // Paths that name nothing readable: false, nothing said.
    const int lines_before = capture.lines().size();
    // An empty path, a folder and a file that does not exist.
    for (const auto& bad : { juce::File(), file.getParentDirectory(), file.getSiblingFile ("missing.tvr") })
        EXPECT_FALSE (f.state->set_plugin_state_from_file (bad, false, {}));
    EXPECT_EQ (capture.lines().size(), lines_before);

    file.getParentDirectory().getParentDirectory().deleteRecursively();
}

TEST (StateIoTest, SaveFailureIsReported)
{
    test::LogCapture capture;
    IoFixture f;
    Errors errors (f.messages);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tolvar_state_io_ro");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto target = folder.getChildFile ("blocked.tvr");
    // This stops the write even for a user with full rights, where a read-only folder might not.
    target.createDirectory();   // a folder where the file should be

    EXPECT_FALSE (f.state->save_to_file (target, false));
    EXPECT_TRUE (capture.has ("0: ERROR - Can't save current state - failed to open " + target.getFullPathName() + hashes));
    EXPECT_EQ (errors.texts, juce::StringArray ("Save failed - no permission to access the file " + target.getFullPathName()));
    folder.deleteRecursively();
}

// In state "Beta", with state "Alpha" at hand as a host blob and a preset file.
struct AlphaAtHand : IoFixture
{
    // The order matters: blob and file are both taken while state A is live, and only then does
    // state B replace it. The file is called Alpha because saving renames the patch after its
    // file.
    explicit AlphaAtHand (const juce::File& folder) : file (folder.getChildFile ("Alpha.tvr"))
    {
        make_state_a();
        block = blob (false);
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE (state->save_to_file (file, false));
        make_state_b();
    }

    juce::MemoryBlock block;
    const juce::File file;
};

// The three loads, as a host thread calls them.
struct HostThreadLoad
{
    const char* name;
    std::function<bool (TheState&, const juce::MemoryBlock& blob, const juce::File& file)> call;
    // False for the tree, as its wrapper has no result to pass on and returns false whatever
    // happened.
    bool answers;        // returns whether it loaded
    // Tells which MasterTune to expect after the load: 432.0 from the blob or the 415.0 that was
    // running.
    bool brings_setup;   // only a host blob does
};

const HostThreadLoad host_thread_loads[] = {
    { "host blob", [] (TheState& s, const juce::MemoryBlock& blob, const juce::File&)
      { return s.read_state (blob.getData(), static_cast<int> (blob.getSize()), false, {}); }, true, true },
    { "preset file", [] (TheState& s, const juce::MemoryBlock&, const juce::File& file)
      { return s.set_plugin_state_from_file (file, false, {}); }, true, false },
    { "tree", [] (TheState& s, const juce::MemoryBlock& blob, const juce::File&)
      {
          s.set_plugin_state (juce::ValueTree::readFromData (blob.getData(), blob.getSize()), "switch sound", {}, false);
          return false;
      }, false, false },
};

// A load from a host thread is applied on the message thread, and it has been
// applied when the call returns: the caller holds no lock that the load
// needs while it waits.
TEST (StateIoTest, LoadFromAnotherThreadIsAppliedOnTheMessageThread)
{
    test::TempDataRoots roots;
    for (const auto& load : host_thread_loads)
    {
        SCOPED_TRACE (load.name);
        AlphaAtHand f (roots.root());

        // These are written on the host thread and read on this one, so they are atomic.
        std::atomic<bool> finished { false };
        std::atomic<bool> result { false };
        std::atomic<bool> applied_at_return { false };
        struct Watch : TheState::Listener
        {
            // The thread is stored before the mark, so whoever sees loaded as true also finds the
            // thread id in place.
            void state_loaded() override { thread = juce::Thread::getCurrentThreadId(); loaded = true; }
            std::atomic<juce::Thread::ThreadID> thread { nullptr };
            std::atomic<bool> loaded { false };
        } watch;
        f.state->add_listener (&watch);

        std::thread host ([&]
        {
            result = load.call (*f.state, f.block, f.file);
            // Read right after the call returns. Looking later, after the pumping, could not tell
            // a finished load from one still on its way.
            applied_at_return = watch.loaded.load();
            finished = true;
        });
        // This thread has to pump while the host thread waits. Joining first would block it, and
        // the load would run out of time as in the next test.
        EXPECT_TRUE (test::pump_messages ([&] { return finished.load(); }, 5000));
        host.join();

        EXPECT_EQ (result.load(), load.answers);
        EXPECT_TRUE (applied_at_return.load());
        // The id noted by the listener is that of this thread and not of the one that asked for
        // the load.
        EXPECT_EQ (watch.thread.load(), juce::Thread::getCurrentThreadId());
        EXPECT_EQ (f.state->get_patch_name(), "Alpha");
        EXPECT_EQ (static_cast<double> (f.setup->get_value ("MasterTune", 0)), load.brings_setup ? 432.0 : 415.0);
        f.settle();
    }
}

// A load that the message thread does not start within the wait (it is
// busy) fails, says so, and never happens later: notes the host plays after
// the call are not swept away by it.
TEST (StateIoTest, ALoadTheMessageThreadDoesNotTakeInTimeNeverHappens)
{
    test::TempDataRoots roots;
    for (const auto& load : host_thread_loads)
    {
        SCOPED_TRACE (load.name);
        test::LogCapture capture;
        AlphaAtHand f (roots.root());
        // Lets the delayed work from building the fixture finish first, so that what is seen later
        // belongs to the load.
        f.settle();

        // This (the message) thread dispatches nothing until the host thread is back.
        bool result = true;
        std::thread host ([&] { result = load.call (*f.state, f.block, f.file); });
        // Joining keeps this thread from dispatching until the call has given up. It also makes
        // the plain bool fit to read here, as the other thread has ended.
        host.join();
        f.settle();

        // For the tree this is false in any case, so there the count of load calls and the patch
        // name below carry the check.
        EXPECT_FALSE (result);
        EXPECT_EQ (f.strip.loaded_calls, 0);
        EXPECT_EQ (f.state->get_patch_name(), "Beta");
        EXPECT_TRUE (capture.has ("0: ERROR - can't set new plugin state - the message thread did not take it within 1000 ms"
                                  + hashes))
            << capture.lines().joinIntoString ("\n");
    }
}

TEST (StateIoTest, MigrationRunsOnLoad)
{
    test::TempDataRoots roots;
    IoFixture f;
    test::RecordingPart mods ("mod_strip");
    // Added before the root is copied, so that the copy has a mod_strip part in which the node can
    // be placed.
    f.state->add_part (&mods);
    f.state->eternal_object_ids = true;

    auto loaded = f.state->get_root().createCopy();
    juce::ValueTree lfo ("CFO");
    lfo.setProperty (MOD_SRC_INDEX, 2, nullptr);
    // Some stored id that does not fit the pattern of type and index, so that its replacement can
    // be seen.
    lfo.setProperty (object_id, "0123456789abcdef0123456789abcdef", nullptr);
    loaded.getChildWithName (PARTS).getChildWithName ("mod_strip").appendChild (lfo, nullptr);

    f.state->set_plugin_state (loaded, "switch sound", {}, false);
    ASSERT_EQ (mods.tree.getNumChildren(), 1);
    // Built from the type of the node and its index: CFO and 2 give CFO_2.
    EXPECT_EQ (get_object_id (mods.tree.getChild (0)), "CFO_2");
    f.settle();
}

} // namespace
} // namespace vlmk

namespace vlmk {
namespace {

// Two children with three properties each make six. No single node has more than three, so a limit
// of five can be exceeded by the sum alone.
TEST (StateIoTest, ReaderBoundsThePropertiesOfAllNodesTogether)
{
    juce::ValueTree root ("R");
    for (int n = 0; n < 2; ++n)
    {
        juce::ValueTree child ("C");
        for (int i = 0; i < 3; ++i)
            child.setProperty ("p" + juce::String (i), i, nullptr);
        root.appendChild (child, nullptr);
    }
    juce::MemoryOutputStream out;
    root.writeToStream (out);

    for (const int limit : { 5, 6 })
    {
        // Only the total is changed and the other limits keep their defaults.
        BoundedTreeLimits limits;
        limits.max_total_properties = limit;
        const auto tree = read_bounded_value_tree (out.getData(), out.getDataSize(), limits);
        // The limit itself is still allowed: six properties pass with a limit of 6, while with 5
        // the whole tree is refused and not cut short.
        EXPECT_EQ (tree.isValid(), limit == 6) << limit;
        EXPECT_TRUE (! tree.isValid() || tree.isEquivalentTo (root));
    }
}

} // namespace
} // namespace vlmk
