/*
 * Feeds short scripts to a layout reader and checks the component tree it builds, the values it
 * sets and the messages it logs, then builds the definitions of the embedded script with the
 * application's own widgets. In the tests that use the rig, the script is parsed on construction,
 * read clears the log and builds the kit, and components are then looked up by id. The log is the
 * second result beside the tree, so order matters: clear it, build, then count. Expected messages
 * name a record by its number, counted from 1.
 */
#include "ui/framework/layout_reader.h"

#include <memory>
#include <thread>
#include <vector>


#include "ui/framework/basic_widgets.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/selection_group.h"
#include "ui/panels/lfo_page.h"
#include "ui/panels/mod_pages.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/linear_curve_widget.h"
#include "core/ids.h"
#include "blocks/block_chain.h"
#include "blocks/block_chain_def.h"
#include "blocks/voice_block.h"
#include "engine/the_synth.h"
#include "ui/panels/file_exists_dialog.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/the_ui.h"
#include "ui/widgets/block_widget.h"
#include "ui/widgets/widget_rig.h"
#include "ui/widgets/mod_src_items.h"
#include "ui/panels/adsr_page.h"
#include "ui/panels/exp_midi_pages.h"
#include "ui_rig.h"

#include <map>

#include <gtest/gtest.h>

namespace vlmk {
namespace {

// An editor base, a kit "root" holding its root layout, and a reader of the
// script under test.
struct ReaderRig
{
    // The script is parsed here, so the tokeniser's messages reach the log before any read. The
    // member order below matters: the editor takes the log rig, the reader takes the editor, and
    // the root layout needs the editor's address.
    explicit ReaderRig (const juce::String& script) : editor (rig), reader (&editor, script)
    {
        // Registered before the first read, so that widget kinds the scripts name, such as Label,
        // can be resolved.
        register_basic_widget_kinds();
        // Passing true hands the layout to the kit, so nothing here deletes it; the macro page
        // further down passes false for an object on the stack.
        kit.add ("root", root, true);
    }

    // Messages from parsing and from an earlier read are dropped, so counts made afterwards
    // concern this read alone. A test that wants the tokeniser's messages must look before calling
    // this.
    void read()
    {
        rig.logs.clear();
        reader.read (kit);
    }

    // Gives access to the layout values of a component, such as W and H, which the plain component
    // pointer from the kit does not show.
    Layoutable* part (const juce::String& id) { return as_layoutable (kit.find (id)); }
    // The id must be present in the kit, because the lookup result is dereferenced at once.
    juce::Component* parent_of (const juce::String& id) { return kit.find (id)->getParentComponent(); }

    // Members are destroyed in reverse order, so the kit goes first, while the reader, which lists
    // the kits it has read, and the editor still stand.
    test::EditorRig rig;
    test::TestEditor editor;
    LayoutReader reader;
    UiKit kit { "root" };
    V_Layout* root = new V_Layout (&editor);
};

// The embedded script is parsed once per process, whichever thread makes the
// first reader: readers made at once on several threads hold the same lines,
// sharing their text.
TEST (LayoutReader, TheEmbeddedScriptIsParsedOncePerProcess)
{
    constexpr int n = 4;
    // The slots exist before the threads start and each thread writes its own, so the vector needs
    // no lock.
    std::vector<std::unique_ptr<LayoutReader>> readers (n);
    {
        std::vector<std::thread> threads;
        // Without a script argument the reader takes the embedded one; a null editor is enough for
        // parsing.
        for (int i = 0; i < n; ++i)
            threads.emplace_back ([&readers, i] { readers[static_cast<size_t> (i)] = std::make_unique<LayoutReader> (nullptr); });
        // The joins must come before the slots are read below.
        for (auto& thread : threads)
            thread.join();
    }
    const LayoutReader on_message_thread (nullptr);
    const auto& first = on_message_thread.get_lines();
    // Keeps the comparison from passing on an empty or nearly empty script.
    ASSERT_GT (first.size(), 100);
    for (const auto& reader : readers)
    {
        const auto& lines = reader->get_lines();
        ASSERT_EQ (lines.size(), first.size());
        // Copies of a juce::String share one buffer, so equal addresses show that the lines come
        // from one parse. Equal text alone would also hold after several parses.
        for (int i = 0; i < lines.size(); ++i)
            ASSERT_EQ (lines[i].text.getCharPointer().getAddress(), first[i].text.getCharPointer().getAddress()) << i;
    }
}

// Four blanks make one level, and a line goes into the layout open above it. The bare word
// 'placed' names no kind, so it is looked up in the kit as an id. In VL_5_ the 5 is the record
// number: root is 1, row 2, title 3, deeper 4 and the unnamed VL 5.
TEST (LayoutReader, BuildsTheTreeByIndentation)
{
    ReaderRig r ("NL=root\r\n"
                 "    HL=row H=2\r\n"
                 "        Label=title W=3\r\n"
                 "            Label=deeper\r\n"     // below a widget: to the widget's parent
                 "        VL\r\n"
                 "    SVL=side\r\n"
                 "        placed\r\n"
                 "    VFDL=drop\r\n"
                 "NL=other\r\n"
                 "    VL=not_built\r\n");
    // Must be in the kit before the read, since the script refers to it by id and makes nothing
    // for it.
    auto* placed = new V_Layout (&r.editor);
    r.kit.add ("placed", placed, true);
    r.read();

    EXPECT_EQ (r.parent_of ("row"), r.root);
    EXPECT_EQ (r.parent_of ("title"), r.kit.find ("row"));
    EXPECT_EQ (r.parent_of ("deeper"), r.kit.find ("row"));
    EXPECT_EQ (r.parent_of ("VL_5_"), r.kit.find ("row")) << "generated id: kind, record number";
    EXPECT_EQ (r.parent_of ("placed"), r.kit.find ("side"));
    // SVL and VFDL both give a vertical layout inside a wrapper type, so the casts check which
    // kind was made and not just that something was.
    EXPECT_NE (dynamic_cast<SelectableLayout<V_Layout>*> (r.kit.find ("side")), nullptr);
    EXPECT_NE (dynamic_cast<FileDropLayout<V_Layout>*> (r.kit.find ("drop")), nullptr);
    EXPECT_NE (dynamic_cast<TextLabel*> (r.kit.find ("title")), nullptr);
    EXPECT_EQ (r.kit.find ("not_built"), nullptr) << "only the named definition is built";
    EXPECT_EQ (r.part ("row")->H, 2.0f);
    EXPECT_EQ (r.part ("title")->parent_id, "row");
    EXPECT_EQ (r.kit.find ("title")->getName(), "title");
    EXPECT_EQ (r.rig.logs.count ("ERROR"), 0);
}

// Record 2 mixes accepted number forms, a trailing f and a missing leading zero, with quoted text.
// Record 3 fails for three separate parameters, one of them a number in quotes, which shows that a
// bad parameter does not stop the checks on those after it.
TEST (LayoutReader, ParametersAndTheirErrors)
{
    ReaderRig r ("NL=root\r\n"
                 "    Label=a W=2 text_h=0.5f H=.005 A=abc text=\"two words\" tooltip=\"tip\"\r\n"
                 "    Label=b frame_clr=shade4 W=\"3\" Q=1\r\n"
                 "    a\r\n");   // placed again without W: W is back to 1
    r.read();
    auto* a = dynamic_cast<TextLabel*> (r.kit.find ("a"));
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->W, 1.0f);
    // The second placement resets W but not text_h, so the 0.5 from record 2 is still there.
    EXPECT_EQ (a->text_h, 0.5f);
    EXPECT_EQ (a->getText(), "two words");
    EXPECT_EQ (a->tooltip, "tip");

    const auto lines = r.rig.logs.lines();
    const juce::String expected[] = {
        "(7) ERROR: while parsing dynamic layout <line 3 > invalid parameter: 'frame_clr'",
        "(7)    '    Label=b frame_clr=shade4 W=\"3\" Q=1'",
        "(7) ERROR: while parsing dynamic layout <line 3 > invalid parameter: 'W'",
        "(7) ERROR: while parsing dynamic layout <line 3 > invalid parameter: 'Q'",
    };
    // One hit is enough, since the text of record 3 may be logged again with a further error on
    // it.
    for (const auto& text : expected)
        EXPECT_GE (r.rig.logs.count (text), 1) << text << "\n" << lines.joinIntoString ("\n");

    // Re-read record 2 alone to see its numbers.
    ReaderRig single ("NL=root\r\n    Label=a W=2 text_h=0.5f H=.005 A=abc");
    // No bare 'a' line follows in this script, so W keeps the 2 that the first rig had reset to 1.
    single.read();
    auto* fresh = single.part ("a");
    EXPECT_EQ (fresh->W, 2.0f);
    EXPECT_FLOAT_EQ (fresh->H, 0.005f);
    // The text abc is no number, so A stays at 0.
    EXPECT_EQ (fresh->A, 0.0f);
}

TEST (LayoutReader, HeaderKeysAndDebugOutlines)
{
    // Anything but a finite number from 0.1 to 10 is an error; 1.0 stays.
    struct Case
    {
        const char* line;
        float aspect;
        bool error;
    };
    // Both ends of the range are accepted, and the key may be in either letter case. In
    // 'ASPECT_RATIO = 1.25' the token after the key is the equals sign and not the number, so the
    // line is an error. 1e39 fails because it exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        { "ASPECT_RATIO 1.25", 1.25f, false }, { "aspect_ratio 0.5", 0.5f, false },
        { "ASPECT_RATIO 0.1", 0.1f, false },   { "ASPECT_RATIO 10", 10.0f, false },
        { "ASPECT_RATIO = 1.25", 1.0f, true }, { "ASPECT_RATIO", 1.0f, true },
        { "ASPECT_RATIO 0", 1.0f, true },      { "ASPECT_RATIO -1", 1.0f, true },
        { "ASPECT_RATIO nan", 1.0f, true },    { "ASPECT_RATIO 1e39", 1.0f, true },
        { "ASPECT_RATIO 100000", 1.0f, true }, { "ASPECT_RATIO 0.09", 1.0f, true },
    };
    for (const auto& c : cases)
    {
        ReaderRig r (juce::String ("NL=root\r\n") + c.line + "\r\n");
        r.read();
        EXPECT_EQ (r.kit.aspect_ratio, c.aspect) << c.line;
        // NL=root is record 1, so the header line is record 2. A good line must log no error at
        // all under that number.
        EXPECT_EQ (r.rig.logs.count ("ERROR: while parsing dynamic layout <line 2 >"), c.error ? 1 : 0) << c.line;
    }

    // The switches are static and so shared by the whole process, hence the reset at the end of
    // the test.
    DebugOutlines::outer = DebugOutlines::inner = true;
    ReaderRig other ("NL=root\r\n");
    other.read();
    EXPECT_TRUE (DebugOutlines::outer) << "another kit leaves the switches";

    // The editor's own definition switches both off; a flag line in it on again.
    test::EditorRig rig;
    test::TestEditor editor (rig);
    // The flag line turns on just the outer switch. Inner ending as false shows that the
    // definition cleared both, and outer ending as true that the flag was applied after that.
    LayoutReader reader (&editor, "NL=plugin_ui\r\nFLAG_OUTER_RECT\r\n");
    reader.read (*editor.main_kit);
    EXPECT_TRUE (DebugOutlines::outer);
    EXPECT_FALSE (DebugOutlines::inner);
    DebugOutlines::outer = DebugOutlines::inner = false;
}

// A line placing a component in itself or in one of its ancestors, and a
// second component of a taken id, are parse errors; the tree stays a tree.
TEST (LayoutReader, SelfAncestorAndDuplicatePlacementsAreRefused)
{
    struct Case
    {
        const char* script;
        const char* message;
        // What is left directly under root: 0 where the refused line was the sole one, otherwise 1
        // for the first 'a'.
        int root_children;
    };
    // In the second script 'a' is refused two levels down, inside b, so comparing with the direct
    // parent would not be enough. The fifth tries to reach the root through a nested NL line.
    const Case cases[] = {
        { "NL=root\r\n    VL=a\r\n        a\r\n", "can't place 'a' inside itself", 1 },
        { "NL=root\r\n    VL=a\r\n        VL=b\r\n            a\r\n", "can't place 'a' inside itself", 1 },
        { "NL=root\r\n    VL=a\r\n        VL=a\r\n", "id 'a' is taken", 1 },
        { "NL=root\r\n    root\r\n", "can't place 'root' inside itself", 0 },
        { "NL=root\r\n    VL=a\r\n        NL=root\r\n", "can't place 'root' inside itself", 1 },
        { "NL=root\r\n    Label=a\r\n    Label=a\r\n", "id 'a' is taken", 1 },
    };
    for (const auto& c : cases)
    {
        ReaderRig r (c.script);
        r.read();
        // Exactly one error: a refused line must not set off further ones.
        EXPECT_EQ (r.rig.logs.count ("ERROR: while parsing dynamic layout <line "), 1) << c.script;
        EXPECT_EQ (r.rig.logs.count (c.message), 1) << c.script;
        EXPECT_EQ (r.root->getParentComponent(), nullptr) << c.script;
        for (auto* component : r.kit.get_components())
        {
            // The walk stops at 100 steps, so a cycle fails the test instead of hanging it. The
            // deepest script here nests b in a in root, which is a depth of 2.
            int depth = 0;
            for (auto* p = component->getParentComponent(); p != nullptr && depth < 100; p = p->getParentComponent())
                ++depth;
            EXPECT_LT (depth, 100) << c.script;
        }
        // A layout pass over the tree must still complete after the refusal, and the child count
        // is taken after it.
        r.root->setBounds (0, 0, 100, 100);
        r.root->relayout();
        EXPECT_EQ (r.root->getNumChildComponents(), c.root_children) << c.script;
    }
}

// Numbers that are not finite as floats are refused with an error; the key
// keeps its value.
TEST (LayoutReader, NonFiniteNumbersAreRefused)
{
    // 1e39 is finite as a double but overflows a float, so it belongs with nan and inf.
    const char* values[] = { "nan", "NaN", "inf", "-inf", "1e39", "-1e39" };
    for (const auto* value : values)
    {
        // The valid W stands on the same line to show that a bad value spoils its own key alone.
        ReaderRig r (juce::String ("NL=root\r\n    Label=a W=2 A=") + value + " frame_thick=" + value + "\r\n");
        r.read();
        auto* a = r.part ("a");
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (a->W, 2.0f) << value;
        // A and frame_thick stay at 0 and 1, the values a new label starts with.
        EXPECT_EQ (a->A, 0.0f) << value;
        EXPECT_EQ (a->frame_thick, 1.0f) << value;
        EXPECT_EQ (r.rig.logs.count ("invalid number for 'A'"), 1) << value;
        EXPECT_EQ (r.rig.logs.count ("invalid number for 'frame_thick'"), 1) << value;
    }
}

// Covers three kinds of missing name: the definition a kit asks for, an id on a line, and the id
// of a nested NL. Each is reported and the read still runs to its end.
TEST (LayoutReader, MissingDefinitionsAndIdsAreReported)
{
    // The NL line is indented under HL, so it opens no definition and the lookup by name must
    // fail.
    ReaderRig r ("VL=x\r\nHL\r\n    NL=nested_only\r\n");
    int before = 0, after = 0;
    UiKit kit ("nested_only");
    kit._on_before_build.connect (&r.reader, [&before] { ++before; });
    kit._on_after_build.connect (&r.reader, [&after] { ++after; });
    r.rig.logs.clear();
    r.reader.read (kit);
    // Both signals fire once even when no definition is found, so listeners see a matched pair.
    EXPECT_EQ (before, 1);
    EXPECT_EQ (after, 1);
    // The number is 0 because there is no record to name for a definition that is absent.
    EXPECT_EQ (r.rig.logs.count ("ERROR: while parsing dynamic layout <line 0 > Did not found definition of 'nested_only'"), 1);

    ReaderRig missing ("NL=root\r\n    absent_id W=2\r\n    NL=absent_layout\r\n        Label=inner\r\n");
    missing.read();
    EXPECT_EQ (missing.rig.logs.count ("uikit absent_id failed"), 1);
    EXPECT_EQ (missing.rig.logs.count ("uikit absent_layout failed"), 1);
    EXPECT_EQ (missing.parent_of ("inner"), missing.root) << "nothing was opened for the missing layout";

    // The tokeniser's report names the record.
    juce::String script;
    // Eleven lines at depth 0 come first, which makes the bad one record 12. Its two blanks are no
    // multiple of four.
    for (int i = 1; i < 12; ++i)
        script << "VL\r\n";
    script << "  HL\r\n";
    // No read is made here: the report comes from parsing in the constructor, and read would clear
    // it.
    ReaderRig indented (script);
    EXPECT_EQ (indented.rig.logs.count ("<line 12 > invalid indentation"), 1);
    EXPECT_EQ (indented.rig.logs.count ("   '  HL'"), 1);
}

// Reading the same kit again keeps a widget the script names, here 'kept', but replaces the
// layouts and the widget with a generated id. Plain pointers to the replaced ones are stale after
// the second read.
TEST (LayoutReader, RebuildKeepsNamedWidgetsAndRenewsTheRest)
{
    ReaderRig r ("NL=root\r\n    HL=row\r\n        Label=kept text=\"k\"\r\n        Label\r\n");
    r.read();
    auto* kept = r.kit.find ("kept");
    // A SafePointer turns null when its component is deleted. Comparing plain pointers would not
    // do, because a new component may be given the old address.
    juce::Component::SafePointer<juce::Component> row (r.kit.find ("row"));
    juce::Component::SafePointer<juce::Component> generated (r.kit.find ("Label_4_"));
    ASSERT_NE (generated.getComponent(), nullptr);

    r.read();
    EXPECT_EQ (r.kit.find ("kept"), kept) << "same object";
    EXPECT_EQ (row.getComponent(), nullptr) << "layouts are made again";
    EXPECT_EQ (generated.getComponent(), nullptr);
    // The new widget has the same generated id, as its line is still record 4.
    EXPECT_NE (r.kit.find ("Label_4_"), nullptr);
    EXPECT_EQ (kept->getParentComponent(), r.kit.find ("row"));
    EXPECT_EQ (r.reader.get_kits().size(), 2) << "a kit read twice stands twice";

    {
        // The end of the scope destroys this kit, and the count must go from 3 back to 2 without
        // any call to the reader.
        UiKit temporary ("root");
        r.reader.read (temporary);
        EXPECT_EQ (r.reader.get_kits().size(), 3);
    }
    EXPECT_EQ (r.reader.get_kits().size(), 2) << "a destroyed kit leaves the list";
}

// The first word of a line is tried as a built-in kind, then with the first factory added under
// that name, then as an id in the kit. The three lines of the script stop at different steps of
// this order.
TEST (LayoutReader, FactoriesAndBuiltInKinds)
{
    ReaderRig r ("NL=root\r\n    Thing=first\r\n    Label=label\r\n    Nothing\r\n");
    int calls_a = 0, calls_b = 0, label_factory = 0;
    r.reader.add_factory ("Thing", [&] { ++calls_a; return new V_Layout (&r.editor); });
    // A second factory under the same name is accepted but not called, since the first one gives a
    // component.
    r.reader.add_factory ("Thing", [&] { ++calls_b; return new H_Layout (&r.editor); });
    r.reader.add_factory ("Label", [&] { ++label_factory; return new V_Layout (&r.editor); });
    r.reader.add_factory ("Nothing", [] { return nullptr; });
    auto* by_id = new V_Layout (&r.editor);
    // The id equals the name of the factory above that returns null, which is what lets the line
    // fall through to this layout.
    r.kit.add ("Nothing", by_id, true);
    r.read();

    EXPECT_EQ (calls_a, 1);
    EXPECT_EQ (calls_b, 0);
    EXPECT_EQ (label_factory, 0) << "a built-in kind wins";
    EXPECT_NE (dynamic_cast<TextLabel*> (r.kit.find ("label")), nullptr);
    EXPECT_EQ (by_id->getParentComponent(), r.root) << "a factory without a component leaves the line to the id";
}

// Every definition of our script builds without a message: the lint of the
// shipped layout. The main window is the editor of a real instance; a block
// definition is built as the widget of a real block, made by a strip's
// widget factory: the block of ours that names it, or, for a definition no
// block type of ours names, a block lent to it through a factory override.
// Ids that code makes for a definition (a block's own widgets) may be
// missing while no block of ours makes them; when made, they are placed in
// the widget.
TEST (LayoutReader, EmbeddedScriptBuildsCleanly)
{
    test::ProductRig product;
    // Listening starts before the editor is made, because the main window reads its definition
    // while it is being created.
    test::EditorLog logs;
    std::unique_ptr<juce::AudioProcessorEditor> window (product.processor->createEditor());
    auto* editor = dynamic_cast<TheUi*> (window.get());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->get_the_model(), nullptr);
    const auto names = editor->layout_reader->get_definition_names();
    ASSERT_TRUE (names.contains ("plugin_ui"));
    EXPECT_NE (editor->main_kit->find ("top_row"), nullptr);
    const auto main_log = logs.lines().joinIntoString ("\n");
    EXPECT_TRUE (main_log.contains ("Read dynamic layout from binary description."));
    EXPECT_FALSE (main_log.contains ("ERROR: while parsing")) << main_log;
    // This text opens the report of an id that was not found, as in 'uikit absent_id failed'.
    EXPECT_FALSE (main_log.contains ("uikit ")) << main_log;

    auto& model = product.model();
    // The search below goes through the chains in this order and stops at the first match, so a
    // block type present in several is taken from the earliest.
    juce::Array<std::shared_ptr<BlockChain>> chains { model.midi_chain, model.synth->first_voice_osc_chain(),
                                                      model.synth->first_voice_fil_chain(), model.fx1_chain,
                                                      model.exp1_chain };
    chains.addArray (model.cfo_chains);

    // Definitions that no block type of ours names, and the block lent to each.
    const std::map<juce::String, juce::String> lent = {
        { "GenericBlockWidget_1", "ModSysAmt" }, { "DryWetBlock", "AsymDrive" },
        { "BTTFBlock", "AmpMod" },               { "AtariPunkWidget", "AmpMod" },
        { "GlurpWidget", "OrbMod" },             { "GenericBlockWidget_4", "AmpMod" },
        { "NoisfyBlock", "CrushBlock" },         { "ModalFilterBlockWidget", "ResoBlock" },
        { "FShiftWidget", "AsymDrive" },         { "RouteBlockWidget", "AsymDrive" },
        { "FourPlusOne", "OrbMod" },
    };
    // Ids that may be absent, listed per definition. For a block definition, a report on an id
    // outside its list fails the test.
    const std::map<juce::String, juce::StringArray> code_made = {
        { "ResoBlockWid", { "prev", "next" } },
        { "ModalFilterBlockWidget", { "prev", "next" } },
        { "RouteBlockWidget", { "route_1", "route_2" } },
        { "ModSysCurveBlock", { "curve_display" } },
    };

    struct Found
    {
        // The chain is kept with the block because the factory that makes the widget is built on
        // it.
        std::shared_ptr<BlockChain> chain;
        std::shared_ptr<VoiceBlock> block;
    };
    // Walks chains, then block types, then blocks, and returns the first pair the predicate
    // accepts, or an empty Found that the caller must test for.
    const auto find_block = [&] (const std::function<bool (const VoiceBlock&, BlockWidgetFactory&)>& wanted)
    {
        for (const auto& chain : chains)
        {
            // This factory gets no overrides, so the name it gives for a block is the one normally
            // used.
            BlockWidgetFactory probe (chain, model.get_undo_manager());
            for (const auto& type : block_types())
                for (const auto& b : chain->blocks_of_type (type.type_id))
                    if (wanted (*b, probe))
                        return Found { chain, b };
        }
        return Found {};
    };

    // The loop further down visits what the script defines, so a definition dropped from the
    // script would go unnoticed there; this list catches it.
    for (const char* name : { "GenericBlockWidget_1", "DryWetBlock", "GenericBlockWidget_2", "SaturatorBlock",
                              "GenericBlockWidget_3", "BTTFBlock", "AtariPunkWidget", "GlurpWidget",
                              "TransposeBlockWidget", "GenericBlockWidget_4", "NoisfyBlock", "MidiChordsWidget",
                              "MidiScaleWidget", "MidiArpWidget", "ModalFilterBlockWidget", "ResoBlockWid",
                              "WaveGenBlock", "MultiModeFilter", "OTTWidget", "EQWidget", "SmartEQWidget",
                              "FShiftWidget", "RouteBlockWidget", "GenericFxBlockWidget3", "GenericFxBlockWidget",
                              "DelayFxBlockWidget", "ThreePlusOne", "FourPlusOne", "CombBlock", "ModSysBlock1",
                              "LfoOffset", "ModSysCurveBlock", "ModSysBlock2", "Juno60ChorusWidget",
                              "RndTrigBlock", "ModVisBlock", "LoopholeWidget" })
        EXPECT_TRUE (names.contains (name)) << name;

    for (const auto& name : names)
    {
        // Already built and checked above with the main window.
        if (name == "plugin_ui")
            continue;
        SCOPED_TRACE (name);
        // Looks at the whole log, so the caller clears it just before building.
        const auto expect_clean = [&]
        {
            for (const auto& line : logs.lines())
            {
                EXPECT_FALSE (line.contains ("ERROR: while parsing")) << line;
                EXPECT_FALSE (line.contains ("is taken")) << line;
                EXPECT_FALSE (line.contains ("uikit ")) << line;
            }
        };
        // The modulation pages build their definitions with the parts they make;
        // the macro page reads none, so its parts are made here.
        if (name == "mod_src_cfo_page" || name == "keytrack_page" || name == "mod_src_math_page"
            || name == "mod_src_macro_page")
        {
            logs.clear();
            juce::ValueTree source (name == "keytrack_page" ? "KEYTRACK" : "CFO");
            // Set before the page is made, as the page receives the tree in its constructor.
            source.setProperty (MOD_SRC_INDEX, 1, nullptr);
            auto* undo = model.get_undo_manager();
            // The page in this branch and the next two lives for one statement: it is built and
            // destroyed at once, and what remains to be checked is the log.
            if (name == "mod_src_cfo_page")
                ModSrcCfoWidget page (editor, source, undo, model.get_modulation_registry());
            else if (name == "keytrack_page")
                ModSrcKeytrackWidget page (editor, source, undo);
            else if (name == "mod_src_math_page")
                ModSrcMathWidget page (editor, source, undo, model.get_modulation_registry());
            else
            {
                // The page is on the stack and declared before the kit, so it outlives it. The kit
                // is given false for the page and true for the two parts made with new, which it
                // then owns.
                H_Layout page (editor);
                UiKit kit (name);
                // Registered under the definition's own name, as the rig does with 'root', so the
                // read has a root to build into.
                kit.add (name, &page, false);
                kit.add ("curve_edit", new LinearCurveWidget (editor, source, "LINEAR_CURVE", undo), true);
                kit.add ("blockchain", new BlockStripWidget (editor, 3, "Click to add a block.", nullptr), true);
                editor->layout_reader->read (kit);
            }
            expect_clean();
            // The helper does not look for this text, so it is checked separately.
            for (const auto& line : logs.lines())
                EXPECT_FALSE (line.contains ("UixSet failed")) << line;
            continue;
        }
        // The items build their own definitions with the parts they make.
        if (name == "mod_item" || name == "setup_mod_item" || name == "macro_mod_item")
        {
            logs.clear();
            // One class serves both mod_item and macro_mod_item and is told by name which
            // definition to build.
            if (name != "setup_mod_item")
                ModSrcWidget item (editor, name, juce::ValueTree ("CFO"));
            else
                ModSrcExpItemWidget item (editor, "E1");
            expect_clean();
            continue;
        }
        // The source pages build their definitions with the parts they make.
        if (name == "main_adsr_page" || name == "adsr_page" || name == "mod_src_exp_page")
        {
            logs.clear();
            if (name == "mod_src_exp_page")
            {
                juce::ValueTree exp ("EXP");
                exp.setProperty ("MOD_SRC_INDEX", 1, nullptr);
                ModSrcExpWidget page (editor, exp, model.get_undo_manager(), model.get_modulation_registry());
            }
            else
            {
                juce::ValueTree adsr ("ADSR");
                adsr.setProperty ("MOD_SRC_INDEX", 1, nullptr);
                // The last argument chooses between the two definitions this class serves,
                // main_adsr_page and adsr_page.
                ModSrcMainAdsrWidget page (editor, adsr, model.get_modulation_registry(), model.get_param_registry(),
                                           name == "main_adsr_page");
            }
            expect_clean();
            continue;
        }
        // The preset dialogs build their own definitions as the editor does.
        if (name == "SavePresetDialog" || name == "FileExistsDialog")
        {
            logs.clear();
            if (name == "SavePresetDialog")
                SavePresetDialog dialog (editor);
            else
                FileExistsDialog dialog (editor);
            expect_clean();
            for (const auto& line : logs.lines())
                EXPECT_FALSE (line.contains ("UixSet failed")) << line;
            continue;
        }
        const auto lender = lent.find (name);
        // A lent definition is matched by block type; the others are matched by the widget name
        // the factory gives for a block.
        auto found = lender != lent.end()
                       ? find_block ([&] (const VoiceBlock& b, BlockWidgetFactory&) { return b.type_id == lender->second; })
                       : find_block ([&] (const VoiceBlock& b, BlockWidgetFactory& f) { return f.get_widget_name (b) == name; });
        // A fatal assertion, so a definition without a block ends the whole test and the names
        // after it go unchecked.
        ASSERT_NE (found.block, nullptr) << "no block shows this definition";

        BlockWidgetFactory factory (found.chain, model.get_undo_manager());
        // Without the override the factory would choose the widget that goes with the block's type
        // and not the definition under test.
        if (lender != lent.end())
            factory.widget_overrides[found.block->type_id] = name;
        logs.clear();
        std::unique_ptr<BlockWidget> widget (factory.make_block_widget (editor, found.block->make_tree()));
        ASSERT_NE (widget, nullptr);
        EXPECT_EQ (widget->layout_name, name);
        // The check accepts any ancestor, so these parts may sit in nested layouts as long as they
        // end up inside the widget.
        for (const char* part : { "frame", "is_on", "burger", "block_name", "line" })
            EXPECT_TRUE (widget->isParentOf (widget->kit.find (part))) << part;

        const auto made = code_made.count (name) > 0 ? code_made.at (name) : juce::StringArray();
        for (const auto& line : logs.lines())
        {
            EXPECT_FALSE (line.contains ("ERROR: while parsing")) << line;
            EXPECT_FALSE (line.contains ("is taken")) << line;
            EXPECT_FALSE (line.contains ("UixSet failed")) << line;
            if (line.contains ("uikit "))
            {
                // Takes 'prev' from 'uikit prev failed', which passes for a definition that lists
                // prev in code_made.
                const auto id = line.fromFirstOccurrenceOf ("uikit ", false, false).upToFirstOccurrenceOf (" ", false, false);
                EXPECT_TRUE (made.contains (id)) << line;
            }
        }
        for (const auto& id : made)
        {
            // Null passes because these ids may be missing, but a part that was made and left
            // outside the widget is an error.
            const auto* component = widget->kit.find (id);
            EXPECT_TRUE (component == nullptr || widget->isParentOf (component)) << id;
        }
    }
}

} // namespace
} // namespace vlmk
