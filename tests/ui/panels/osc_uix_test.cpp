// The oscillator panel: a drop on the left half of the iris re-synthesises
// CLASSIC, on the right half V2, 100 ms later; only regular audio files are
// taken; the new set goes in as one undo step "re-synthesis" that switches
// the iris on and re-fits the LFO bound to the old sample; its progress
// window cancels, runs one at a time and goes with the editor, whose close
// stops the job; a closed editor applies nothing; the iris, LFO,
// reference-pitch and FM-ratio menus; the displays follow the model's set.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <iostream>

#include "core/ids.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "dsp/resonator/test_wav.h"
#include "engine/the_synth.h"
#include "modulation/mod_strip_state.h"
#include "modulation/modulation_registry.h"
#include "resynthesis_rig.h"
#include "panel_rig.h"
#include "x_errors.h"
#include "params/settings_store.h"
#include "presets/preset_meta.h"
#include "samples/nmf_set.h"
#include "samples/resynth/decomposer.h"
#include "state/undo.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/panels/osc_uix.h"
#include "ui/widgets/drawn_slider_styles.h"
#include "ui/widgets/iris_displays.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/widget_rig.h"

namespace vlmk {
namespace {

using test::FakeRunner;
using test::FakeRuns;

// Fixture for one editor with its oscillator panel. A test can call open() and close() several
// times on one rig. The state lives outside the editor, so set_name() and undo_text() can still be
// read after close().
struct OscRig : test::PanelRig
{
    // A destructor body runs before the members are destroyed, so the editor goes while runs still
    // exists. Left to the base class, the close would come after runs and osc are gone.
    ~OscRig() { close(); }

    // With fake_job the panel's runs are recorded.
    TheUi& open (bool fake_job = true)
    {
        // Every run shows its progress window on the display.
        test::forgive_x_errors();
        test::hold_display();
        // The qualified name is needed: OscRig::open hides the base method, and a plain open()
        // would call itself for ever.
        test::PanelRig::open();
        // Looked up again at each open, because the panel belongs to the editor. After close() the
        // pointer is stale until the next open().
        osc = ui().uix_set->find_first<OscUix>();
        // A missing panel leaves osc null, and a test that uses it then crashes at its first
        // access. With fake_job false the panel keeps its own runner until the test sets another.
        if (osc != nullptr && fake_job)
            osc->set_runner (std::make_unique<FakeRunner> (runs));
        return ui();
    }

    // Fetched by id on each call, so it finds the zone of the editor that is open now. The editor
    // must be open.
    File2DropLayout* zone() const { return ui().main_kit->get<File2DropLayout> ("osc1_layout"); }
    // The name of oscillator 1's set in the state.
    juce::String set_name() const
    {
        // Decoded afresh from the stored state on each call, so it shows what an apply or an undo
        // really left there and not what a display has cached.
        const auto set = NMFSet::from_var (model().plugin_state->get_nmf_set (1));
        return set != nullptr ? set->name : juce::String ("(none)");
    }

    // Finishes the recorded run with the set and lets the apply run.
    void finish (std::shared_ptr<NMFSet> set, BackgroundJob::Outcome outcome = BackgroundJob::Outcome::finished)
    {
        // A failed ASSERT in a helper leaves the helper only. The calling test goes on and then
        // fails on its own checks.
        ASSERT_TRUE (runs->done != nullptr);
        runs->deliver (outcome, std::move (set));
        // The delivery only queues the apply on the message thread. Without this short pump the
        // state would still hold the old set when the test looks at it.
        test::pump_for (30);
    }

    juce::File folder() const { return get_shared_product_folder().getChildFile ("osc_test"); }
    juce::String undo_text() const { return model().get_undo_manager()->getUndoDescription(); }

    // Writes 4410 samples of the constant 0.1 at 44100 Hz, which is 0.1 s of mono audio, and
    // returns the file. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    juce::File wav (const juce::String& name)
    {
        folder().createDirectory();
        const auto f = folder().getChildFile (name);
        EXPECT_TRUE (test::write_wav (f, 44100.0, { std::vector<float> (4410, 0.1f) }));
        return f;
    }

    // Shared with the FakeRunner that the panel owns. The record outlives that runner, so
    // requests, cancels and done can be examined after the editor has closed.
    std::shared_ptr<FakeRuns> runs = std::make_shared<FakeRuns>();
    OscUix* osc = nullptr;
};

// Builds a set that is_valid() accepts, ready to be delivered or stored. Without grains the
// displays treat it as kind 1, with grains as kind 2; seconds is the length that the LFO fit is
// computed from.
std::shared_ptr<NMFSet> make_set (const juce::String& name, double seconds, bool with_grains = false)
{
    auto set = std::make_shared<NMFSet> (true);
    set->name = name;
    set->duration = seconds;
    if (with_grains)
    {
        // Four layers of 64 samples hold sines that differ in frequency: layer n advances 0.1 * (n
        // + 1) radians per sample, so sample 10 is sin(1.0) in layer 0 and sin(4.0) in layer 3.
        // The four marks all lie inside the 64 samples.
        auto grains = std::make_shared<Grain4Set>();
        for (int layer = 0; layer < 4; ++layer)
        {
            juce::Array<float> signal;
            for (int i = 0; i < 64; ++i)
                signal.add (std::sin (0.1f * static_cast<float> (i * (layer + 1))));
            grains->layers.add (signal);
        }
        grains->sample_rate = 48000.0;
        grains->base_pitch = 220.0;
        grains->duration = seconds;
        grains->name = name;
        grains->marks.addArray ({ 0, 10, 21, 33 });
        set->grains = grains;
    }
    return set;
}

// An unknown id gives NaN. NaN equals nothing, itself included, so both EXPECT_EQ and EXPECT_NEAR
// fail on a misspelt id, even when the same wrong id is read before and after a step.
float param_value (OscRig& rig, const juce::String& id)
{
    const auto param = rig.model().get_param_registry()->get_param (id);
    return param != nullptr ? param->get_value() : std::nanf ("");
}

// Takes the plain value, not a normalised one: 2.0 for osc1_oct means two octaves. An unknown id
// is skipped silently, so a typing error shows up only in a later check.
void set_param (OscRig& rig, const juce::String& id, double plain)
{
    if (const auto param = rig.model().get_param_registry()->get_param (id))
        param->set_value (static_cast<float> (plain));
}

// Section headers are put in brackets, so one joined string checks the order of a menu and also
// which entries are headers.
juce::StringArray texts_of (const std::vector<MenuPresenter::Item>& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.header ? "[" + item.text + "]" : item.text);
    return texts;
}

// A real drop through the window's peer at the middle of a half of the zone.
void drop_on_half (OscRig& rig, const juce::StringArray& files, bool right_half)
{
    auto* zone = rig.zone();
    ASSERT_NE (zone, nullptr);
    // A quarter or three quarters of the width is the middle of a half. In a zone 400 wide the
    // drop lands at x = 100 or x = 300, well away from the border between the modes.
    const juce::Point<int> in_zone (right_half ? zone->getWidth() * 3 / 4 : zone->getWidth() / 4, zone->getHeight() / 2);
    // A synthetic drop does not move the real pointer, so the zone is told where the mouse is. The
    // point is captured by value because the zone keeps the function after this helper has
    // returned.
    zone->mouse_position = [in_zone] { return in_zone; };
    juce::ComponentPeer::DragInfo info;
    info.files = files;
    // The peer expects coordinates of the window's component, so the point is converted from the
    // zone to the editor. It must name the same spot as mouse_position above.
    info.position = rig.editor->getLocalPoint (zone, in_zone);
    auto* peer = rig.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    // The move comes first, as in a real drag, so that the peer finds its target. JUCE then hands
    // the drop to that target in a posted message, so the caller has to pump before it sees an
    // effect.
    peer->handleDragMove (info);
    peer->handleDragDrop (info);
}

// Goes the whole way from the window's peer to the request that reaches the runner. The editor
// must be shown, since a component has no peer before it is on a desktop.
TEST (OscPanel, DropOnEachHalfRunsItsModeAfterADelay)
{
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    test::forgive_x_errors();
    OscRig rig;
    rig.open();
    ASSERT_TRUE (rig.show());
    auto* zone = rig.zone();
    ASSERT_NE (zone, nullptr);
    EXPECT_EQ (zone->text_1, "RE-SYNTHESIZE V1");
    EXPECT_EQ (zone->text_clr_1.name, "acc_2");
    EXPECT_EQ (zone->text_2, "RE-SYNTHESIZE V2");
    EXPECT_EQ (zone->text_clr_2.name, "pos_bar_v2");
    EXPECT_EQ (zone->n_lines, 3.0f);
    EXPECT_EQ (zone->sides, 0.55f);
    // The space, '#', ';' and '@' are legal in a file name but often act as separators or markers.
    // The path has to reach the request unchanged.
    const auto a = rig.wav ("a #1;@.wav").getFullPathName();
    const auto b = rig.wav ("b.wav").getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray files;
        bool right_half;
        const char* colour;
    };
    // The third case drops b before a, so taking the first file of the list can be told apart from
    // taking the first by name.
    const Case cases[] = {
        { "left half: CLASSIC", { a }, false, "decomp_cancel" },
        { "right half: V2", { a }, true, "pos_bar_v2" },
        { "several files: the first", { b, a }, true, "pos_bar_v2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.runs->requests.clear();
        rig.logs.clear();
        drop_on_half (rig, c.files, c.right_half);
        // Checked before any message is pumped. A panel that started its run inside the drop call
        // would already have recorded a request here.
        EXPECT_TRUE (rig.runs->requests.empty()) << "not at once";
        ASSERT_TRUE (test::pump_messages ([&] { return ! rig.runs->requests.empty(); }, 2000));
        // Waits longer than the 100 ms start delay, so that a second run started by the same drop
        // would have been recorded before the count is taken.
        test::pump_for (150);
        ASSERT_EQ (rig.runs->requests.size(), 1u);
        const auto& request = rig.runs->requests[0];
        EXPECT_EQ (request.path, c.files[0]);
        EXPECT_EQ (request.osc_index, 1);
        EXPECT_EQ (request.v2, c.right_half);
        EXPECT_EQ (request.button_colour, juce::String (c.colour));
        // The drop line lists all the dropped files, while the decompose line names only the one
        // that is used.
        EXPECT_EQ (rig.logs.count ("File drop to iris osc_1_or_2=1 " + c.files.joinIntoString (", ")), 1);
        EXPECT_EQ (rig.logs.count ("OscUix::decompose for osc1_or_2=1 file=" + c.files[0]), 1);
        // The open window is modal: the next drop waits until it has closed.
        rig.finish ({}, BackgroundJob::Outcome::cancelled);
        ASSERT_TRUE (test::pump_messages ([&] { return rig.osc->get_progress_window() == nullptr; }, 2000));
    }
}

// Checks the offer during a drag and the drop itself separately, because filesDropped is called
// directly here and cannot rely on an earlier refusal.
TEST (OscPanel, OnlyRegularAudioFilesAreTakenFromDropsAndHostText)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    OscRig rig;
    rig.open();
    auto* zone = rig.zone();
    ASSERT_NE (zone, nullptr);
    const auto wav = rig.wav ("a.wav");
    // The name alone would pass a test of the extension, so this entry shows that the kind of file
    // is looked at too.
    const auto dir = rig.folder().getChildFile ("dir.wav");
    dir.createDirectory();
    const auto text = rig.folder().getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    const auto pipe = rig.folder().getChildFile ("pipe.wav");
    // Opening a pipe for reading blocks until a writer appears. A check that tried to read the
    // file to learn its format would hang here, so the pipe has to be refused by its type.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = rig.folder().getChildFile ("link.wav");
    // The link points to the wav file that is accepted in the first case, so the refusal can come
    // only from its being a link.
    ASSERT_EQ (symlink (wav.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* name;
        juce::StringArray files;
        bool taken;
    };
    // The relative path is refused although a file of that name exists in the test folder. In the
    // last case an audio file in second place does not rescue a list that begins with a text file.
    const Case cases[] = {
        { "a wav file", { wav.getFullPathName() }, true },
        { "a folder named .wav", { dir.getFullPathName() }, false },
        { "a text file", { text.getFullPathName() }, false },
        { "a missing file", { rig.folder().getChildFile ("gone.wav").getFullPathName() }, false },
        { "a named pipe", { pipe.getFullPathName() }, false },
        { "a link", { link.getFullPathName() }, false },
        { "a relative path", { "a.wav" }, false },
        { "no file", {}, false },
        { "text first, audio second", { text.getFullPathName(), wav.getFullPathName() }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Nothing is pumped inside this loop, so the run asked for by the accepted file is still
        // waiting for its delay while the later cases are checked.
        EXPECT_EQ (zone->isInterestedInFileDrag (c.files), c.taken);
        rig.logs.clear();
        zone->filesDropped (c.files, 0, 0);
        EXPECT_EQ (rig.logs.count ("File drop to iris"), c.taken ? 1 : 0) << "refused drops log nothing";
    }

    // A host region names its file in XML; the same test applies.
    const auto region = [] (const juce::File& f)
    { return "<vst-xml><region><filename>" + f.getFullPathName() + "</filename></region></vst-xml>"; };
    // Text drops depend on what drag_host reports. The region naming the wav is accepted under
    // this host and the identical text is refused under the other one below.
    zone->drag_host = [] { return DragHost { true, "Cubase" }; };
    EXPECT_TRUE (zone->isInterestedInTextDrag (region (wav)));
    EXPECT_FALSE (zone->isInterestedInTextDrag (region (pipe)));
    EXPECT_FALSE (zone->isInterestedInTextDrag (region (dir)));
    zone->drag_host = [] { return DragHost { false, "Other" }; };
    EXPECT_FALSE (zone->isInterestedInTextDrag (region (wav)));

    // Drop paths reach the log escaped.
    rig.logs.clear();
    // Called on the panel directly, past the zone's file test, since this path does not exist. The
    // newline must appear as the four characters \x0a, or one file name could write a second line
    // into the log.
    rig.osc->on_files_dropped ({ "/x/evil\nFAKE LINE.wav" }, false);
    EXPECT_EQ (rig.logs.count ("File drop to iris osc_1_or_2=1 /x/evil\\x0aFAKE LINE.wav"), 1);
    // Lets the delayed starts come due while the editor is still open.
    test::pump_for (150);
}

// Undo is the real subject: set, switch and LFO values change together, and one step back must
// restore them all.
TEST (OscPanel, AResynthesisIsOneUndoStepThatSwitchesTheIrisOnAndRefitsItsLfo)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    OscRig rig;
    rig.open();
    auto& model = rig.model();
    const auto old_name = rig.set_name();
    // The LFO is tied to the old sample before the run. set_lfo_from_tree brings it to the state
    // the re-fit looks for, running at the old fit and modulating osc1_pos.
    const auto lfo = model.get_mod_strip()->add_mod_src ("CFO");
    const int index = lfo.getProperty (MOD_SRC_INDEX);
    ASSERT_GT (index, 0);
    model.set_lfo_from_tree (1, lfo);
    const float old_rate = param_value (rig, "cfo" + juce::String (index) + "_RATE");
    // Switched off beforehand, so that the later check can see the re-synthesis turn it on.
    set_param (rig, "osc1_active", 0.0);
    ASSERT_FALSE (rig.osc->is_param_on ("osc1_active"));

    // Created after the set-up, so the edits above are not in its list and the later comparison
    // sees the transactions of the re-synthesis alone.
    test::EditRecord record (*model.get_undo_manager(), model.get_param_registry()->get_param ("osc1_active")->get_float_value());
    rig.osc->start_decomposition (rig.wav ("a.wav").getFullPathName(), 1, false);
    ASSERT_TRUE (test::pump_messages ([&] { return rig.runs->done != nullptr; }, 2000));
    rig.finish (make_set ("NEW SAMPLE", 0.37));

    EXPECT_EQ (rig.set_name(), "NEW SAMPLE");
    EXPECT_TRUE (rig.osc->is_param_on ("osc1_active")) << "switched on though it was off";
    const auto fit = model.fit_lfo_length (0.37);
    // The tolerance is relative, one part in ten thousand of the rate, so it suits slow and fast
    // fits alike. The expected rate comes from the same 0.37 s that the delivered set carries.
    EXPECT_NEAR (param_value (rig, "cfo" + juce::String (index) + "_RATE"), fit.rate, 1e-4 * fit.rate);
    EXPECT_EQ (record.transactions.joinIntoString ("|"), "re-synthesis");
    EXPECT_EQ (rig.logs.count ("Re-syn: set sample 1"), 1);

    // The parameter layer writes values into the state tree on its own timer
    // (at most 500 ms apart); they join the open "re-synthesis" step.
    test::pump_for (600);
    // The argument false means a step back. It must be a single call: a second transaction would
    // leave part of the change in place and fail the checks below.
    ASSERT_TRUE (model.perform_undo_step (false));
    EXPECT_EQ (rig.set_name(), old_name);
    EXPECT_FALSE (rig.osc->is_param_on ("osc1_active"));
    EXPECT_EQ (param_value (rig, "cfo" + juce::String (index) + "_RATE"), old_rate) << "all of it in the one step";
}

// The re-fit looks for an LFO that meets both conditions, and the log shows how far its search
// went. Each case uses a new rig, since a run replaces the set and the added LFOs stay in the
// strip.
TEST (OscPanel, OnlyTheFirstLfoRunningAtTheOldFitAndModulatingThePositionIsRefitted)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    enum Lfo
    {
        bound,          // the old fit, modulating osc1_pos
        fit_only,       // the old fit, no modulation of osc1_pos
        mod_only,       // another rate, modulating osc1_pos
    };
    struct Case
    {
        const char* name;
        std::vector<Lfo> lfos;
        int refitted;   // index into lfos; -1 none
        // Expected number of "mod_is_on_pos=false" lines. One is logged for an LFO that has the
        // old fit but no modulation of the position. An LFO at another rate logs none, because the
        // fit is tested before the modulation.
        int not_on_position_lines;
    };
    // With two bound LFOs the second logs nothing and keeps its values, as the search ends at the
    // first hit. With "unbound, then bound" the search passes index 0, logs one false line and
    // re-fits index 1.
    const Case cases[] = {
        { "bound", { bound }, 0, 0 },
        { "same fit without the modulation", { fit_only }, -1, 1 },
        { "modulating at another rate", { mod_only }, -1, 0 },
        { "two bound: the first", { bound, bound }, 0, 0 },
        { "unbound, then bound", { fit_only, bound }, 1, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OscRig rig;
        rig.open();
        auto& model = rig.model();
        auto routes = model.get_modulation_registry();
        // Clears modulations that the initial state may hold, so that the only routes to the
        // position are those added below.
        routes->remove_modulations_of_param ("osc1_pos");
        const auto old_fit = model.fit_lfo_length (model.synth->get_sample_length (1));
        const auto new_fit = model.fit_lfo_length (0.37);
        ASSERT_GT (old_fit.rate, 0.0);
        // If the two fits were nearly equal, a re-fitted LFO could not be told from an untouched
        // one and the checks below would prove nothing.
        ASSERT_GT (std::abs (new_fit.rate - old_fit.rate) + std::abs (new_fit.bpm - old_fit.bpm), 1e-2);

        std::vector<int> indices;
        std::vector<std::pair<float, float>> before;
        for (const auto kind : c.lfos)
        {
            const auto lfo = model.get_mod_strip()->add_mod_src ("CFO");
            const int index = lfo.getProperty (MOD_SRC_INDEX);
            const juce::String prefix = "cfo" + juce::String (index) + "_";
            set_param (rig, prefix + "BPM", old_fit.bpm);
            // Doubling the rate while keeping the tempo breaks the match with the old fit in one
            // value only, which must be enough to leave the LFO alone.
            set_param (rig, prefix + "RATE", kind == mod_only ? old_fit.rate * 2.0 : old_fit.rate);
            if (kind != fit_only)
                routes->add_modulation (get_object_id (lfo), "osc1_pos", 1.0f, false);
            indices.push_back (index);
            // Read back from the parameters instead of reusing the numbers written, because a
            // parameter may round or limit them. The untouched LFOs are later compared exactly
            // with these values.
            before.emplace_back (param_value (rig, prefix + "BPM"), param_value (rig, prefix + "RATE"));
        }
        if (c.lfos.front() == mod_only)
        {
            // Guards the case itself: had the parameter's range limited the doubled rate back to
            // the old fit, this LFO would count as bound.
            ASSERT_GT (std::abs (before.front().second - old_fit.rate), 1e-3);
        }

        rig.logs.clear();
        rig.osc->start_decomposition (rig.wav ("a.wav").getFullPathName(), 1, false);
        ASSERT_TRUE (test::pump_messages ([&] { return rig.runs->done != nullptr; }, 2000));
        rig.finish (make_set ("NEW", 0.37));
        ASSERT_EQ (rig.set_name(), "NEW");

        for (size_t i = 0; i < indices.size(); ++i)
        {
            SCOPED_TRACE (i);
            const juce::String prefix = "cfo" + juce::String (indices[i]) + "_";
            // The index is cast because refitted is -1 when no LFO may change. Then the comparison
            // fails for each i and every LFO is checked as unchanged.
            if (static_cast<int> (i) == c.refitted)
            {
                EXPECT_NEAR (param_value (rig, prefix + "RATE"), new_fit.rate, 1e-4 * new_fit.rate);
                EXPECT_NEAR (param_value (rig, prefix + "BPM"), new_fit.bpm, 1e-4 * new_fit.bpm);
            }
            else
            {
                EXPECT_EQ (param_value (rig, prefix + "BPM"), before[i].first);
                EXPECT_EQ (param_value (rig, prefix + "RATE"), before[i].second);
            }
        }
        const int adjusted = c.refitted >= 0 ? 1 : 0;
        EXPECT_EQ (rig.logs.count ("Auto adjusted LFO rate and bpm for lfo "), adjusted);
        if (c.refitted >= 0)
        {
            // The log names the LFO by its own index, not by its place in the case's list.
            EXPECT_EQ (rig.logs.count ("Auto adjusted LFO rate and bpm for lfo " + juce::String (indices[(size_t) c.refitted])), 1);
        }
        EXPECT_EQ (rig.logs.count ("mod_is_on_pos=false"), c.not_on_position_lines);
        EXPECT_EQ (rig.logs.count ("mod_is_on_pos=true"), adjusted);
    }
}

// First the ends that bring no usable set, then three moments at which the editor can close: with
// the apply queued, during the start delay, and while the run is still going.
TEST (OscPanel, NothingIsAppliedWithoutAValidSetOrAfterTheEditorClosed)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    OscRig rig;
    rig.open();
    const auto old_name = rig.set_name();
    const auto wav = rig.wav ("a.wav").getFullPathName();
    const auto undo_before = rig.undo_text();

    struct Case
    {
        const char* name;
        BackgroundJob::Outcome outcome;
        std::shared_ptr<NMFSet> set;
        const char* line;
    };
    // The third case ends normally and still changes nothing, so a finished outcome alone is not
    // enough: the set must be valid as well.
    const Case cases[] = {
        { "aborted", BackgroundJob::Outcome::cancelled, {}, "Re-synthesize thread was aborted." },
        { "failed", BackgroundJob::Outcome::failed, {}, "Re-synthesize thread failed" },
        { "an invalid set", BackgroundJob::Outcome::finished, std::make_shared<NMFSet> (false), "Re-synthesize thread ended normally." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.logs.clear();
        rig.osc->start_decomposition (wav, 1, false);
        ASSERT_TRUE (test::pump_messages ([&] { return rig.runs->done != nullptr; }, 2000));
        rig.finish (c.set, c.outcome);
        EXPECT_EQ (rig.set_name(), old_name);
        EXPECT_EQ (rig.undo_text(), undo_before);
        EXPECT_EQ (rig.logs.count (c.line), 1);
        // The text is the common beginning of the three possible end lines. A count of one
        // therefore rules out a second, contradictory line for the same run.
        EXPECT_EQ (rig.logs.count ("Re-synthesize thread"), 1) << "one end line";
    }

    // Closed before the apply ran.
    rig.osc->start_decomposition (wav, 1, false);
    ASSERT_TRUE (test::pump_messages ([&] { return rig.runs->done != nullptr; }, 2000));
    // The callback is moved out of the record so that the test can call it by hand, even after the
    // panel and its runner are gone.
    auto done = std::move (rig.runs->done);
    done (BackgroundJob::Outcome::finished, make_set ("LATE", 0.5));
    // No message is pumped between done() and this close, so the queued apply finds the editor
    // already gone when the pump below runs it.
    rig.close();
    test::pump_for (100);
    EXPECT_EQ (rig.set_name(), old_name);
    EXPECT_EQ (rig.undo_text(), undo_before);

    // Closed before the delayed start; a run that ends after the close.
    rig.runs->requests.clear();
    rig.open();
    rig.osc->start_decomposition (wav, 1, false);
    rig.close();
    // The pump lasts 250 ms against a start delay of 100 ms, so a start that had survived the
    // close would have reached the runner by then.
    test::pump_for (250);
    EXPECT_TRUE (rig.runs->requests.empty());

    rig.open();
    rig.osc->start_decomposition (wav, 1, false);
    ASSERT_TRUE (test::pump_messages ([&] { return rig.runs->done != nullptr; }, 2000));
    done = std::move (rig.runs->done);
    rig.close();
    // Here the order is reversed: the callback is first called after the panel has been destroyed.
    // It must neither touch the panel nor change the state.
    done (BackgroundJob::Outcome::finished, make_set ("LATER", 0.5));
    test::pump_for (100);
    EXPECT_EQ (rig.set_name(), old_name);
}

// Uses the real job in place of the recorder, once to the end with few iterations and once cut off
// by closing the editor.
TEST (OscPanel, TheRealJobReSynthesisesAChosenFileAndAClosedEditorStopsIt)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    OscRig rig;
    auto& ui = rig.open (false);
    // The cap of 40 iterations keeps the factorisation short. The result need not sound good, it
    // only has to be a set that is applied.
    rig.osc->set_runner (make_job_runner (0, [] (Decomposer& d) { d.max_iterations = 40; }));
    auto& model = rig.model();
    // 9000 samples at 44100 Hz are about 0.2 s, which holds some 51 periods of the 250 Hz sine.
    std::vector<float> tone (9000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4f * std::sin (6.2831853f * 250.0f * static_cast<float> (i) / 44100.0f);
    rig.folder().createDirectory();
    const auto file = rig.folder().getChildFile ("tone.wav");
    ASSERT_TRUE (test::write_wav (file, 44100.0, { tone }));
    const auto old_set = model.osc_sample_set;

    rig.osc->choose_audio_file (1, false, rig.folder());
    ASSERT_TRUE (rig.chooser.pick (file));
    // Compares the pointer: a different set object in the model is the sign that the result was
    // applied. The limit of a minute allows for slow machines, and the pump returns as soon as the
    // set changes.
    ASSERT_TRUE (test::pump_messages ([&] { return model.osc_sample_set != old_set; }, 60000));
    ASSERT_NE (model.osc_sample_set, nullptr);
    // The chooser was opened with v2 false, and the classic mode gives a set of kind 1.
    EXPECT_EQ (model.osc_sample_set->get_kind(), 1);
    auto* position = ui.main_kit->get<IrisPosDisplay> ("osc1_iris_pos");
    ASSERT_NE (position, nullptr);
    EXPECT_EQ (position->get_tooltip(), "This was re-synthesized based on sample:   " + model.osc_sample_set->name);
    EXPECT_EQ (model.get_undo_manager()->getUndoDescription(), "re-synthesis");

    // Closed while a full-length job runs in the factorisation: the close
    // waits for the job's next stop check only, and nothing arrives.
    const auto applied = model.osc_sample_set;
    // Replaces the runner by one without the iteration cap, so that the job is still at work when
    // the editor closes.
    rig.osc->set_runner (make_job_runner (0));
    rig.logs.clear();
    rig.osc->start_decomposition (file.getFullPathName(), 1, false);
    // Waits for a line from the job itself. Closing earlier could hit the start delay, which is
    // another path and would not test the stop inside the work.
    ASSERT_TRUE (test::pump_messages ([&] { return rig.logs.count ("Re-synthesize:  f=") > 0; }, 20000));
    auto* window = rig.osc->get_progress_window();
    ASSERT_NE (window, nullptr);
    // The argument false asks whether the window is modal at all, not whether it is the foremost
    // modal one.
    EXPECT_TRUE (window->get_window()->isCurrentlyModal (false));
    const auto before = juce::Time::getMillisecondCounterHiRes();
    rig.close();
    const auto waited_ms = juce::Time::getMillisecondCounterHiRes() - before;
    // The wait is printed and recorded but not checked, as it depends on the machine's speed.
    std::cout << "[ figures  ] closing the editor mid-run waited " << waited_ms << " ms for the job" << std::endl;
    ::testing::Test::RecordProperty ("close_wait_ms", juce::String (waited_ms, 1).toStdString());
    test::pump_for (200);
    EXPECT_EQ (model.osc_sample_set, applied);
    // The job's own abort line proves that it noticed the stop and returned early. Without it, a
    // job that had simply run to its end before the close would look the same.
    EXPECT_EQ (rig.logs.count ("Re-synthesizer has been aborted."), 1) << "stopped at a check of the factorisation";
    EXPECT_EQ (rig.logs.count ("Re-synthesize thread ended normally."), 0);
}

// The window and the delivery are separate: a cancel closes the window and ends the run, while a
// normal end may close the window first and bring the set afterwards.
TEST (OscPanel, CancelInTheProgressWindowChangesNothingAndAFinishedSetArrivesAfterTheWindowClosed)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    OscRig rig;
    rig.open();
    const auto old_name = rig.set_name();
    const auto wav = rig.wav ("a.wav").getFullPathName();
    const auto undo_before = rig.undo_text();

    rig.osc->start_decomposition (wav, 1, false);
    ASSERT_TRUE (test::pump_messages ([&] { return rig.osc->get_progress_window() != nullptr; }, 2000));
    auto* cancel = test::cancel_button (*rig.osc->get_progress_window());
    ASSERT_NE (cancel, nullptr);
    ASSERT_TRUE (test::press_through_peer (*cancel));
    ASSERT_TRUE (test::pump_messages ([&] { return rig.osc->get_progress_window() == nullptr; }, 2000));
    test::pump_for (30);
    // At least one, since the window may ask more than once while it closes. What matters is that
    // the run was told to stop.
    EXPECT_GE (rig.runs->cancels, 1);
    EXPECT_EQ (rig.logs.count ("Re-synthesize thread was aborted."), 1);
    EXPECT_EQ (rig.set_name(), old_name);
    EXPECT_EQ (rig.undo_text(), undo_before);

    // The work returns, the window closes, then the set is delivered.
    rig.osc->start_decomposition (wav, 1, false);
    ASSERT_TRUE (test::pump_messages ([&] { return rig.osc->get_progress_window() != nullptr; }, 2000));
    // Ends the fake work without delivering its result, so the window closes while the set is
    // still outstanding. finish() then supplies it, and the apply must not depend on the window.
    rig.runs->stop_running();
    ASSERT_TRUE (test::pump_messages ([&] { return rig.osc->get_progress_window() == nullptr; }, 2000));
    rig.finish (make_set ("AFTER THE WINDOW", 0.4));
    EXPECT_EQ (rig.set_name(), "AFTER THE WINDOW");
    EXPECT_EQ (rig.undo_text(), "re-synthesis");
    // The count covers the whole test. The cancelled run before it logged the abort line instead,
    // so one is the right number.
    EXPECT_EQ (rig.logs.count ("Re-synthesize thread ended normally."), 1);
}

// Both starts are requested before either delay has run out, so the refusal is made when the
// second delay ends and not at the call.
TEST (OscPanel, OneRunAtATimeAndAClosedEditorCancelsItsRun)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    OscRig rig;
    rig.open();
    const auto old_name = rig.set_name();
    const auto wav = rig.wav ("a.wav").getFullPathName();

    rig.osc->start_decomposition (wav, 1, false);
    rig.osc->start_decomposition (wav, 1, true);
    ASSERT_TRUE (test::pump_messages ([&] { return rig.logs.count ("is refused.") > 0; }, 2000));
    test::pump_for (50);
    ASSERT_EQ (rig.runs->requests.size(), 1u);
    // The two requests differ in their mode, which shows which of them got through: the first was
    // classic, so v2 must be false.
    EXPECT_FALSE (rig.runs->requests[0].v2) << "the first one runs";
    EXPECT_EQ (rig.logs.count ("Re-synthesize thread is still running: the new run for osc 1 is refused."), 1);
    ASSERT_NE (rig.osc->get_progress_window(), nullptr);

    rig.close();
    EXPECT_GE (rig.runs->cancels, 1) << "the window cancels its run";
    // The recorder still exists here because the rig shares it. An empty done therefore means that
    // the runner dropped its callback, and nothing is left that could deliver a set.
    EXPECT_EQ (rig.runs->done, nullptr) << "the runner went with its delivery";
    test::pump_for (50);
    EXPECT_EQ (rig.set_name(), old_name);
    EXPECT_EQ (rig.logs.count ("Re-synthesize thread ended normally."), 0);
}

// Stores sets straight in the model without a run, so no progress window appears and this test
// needs no display of its own.
TEST (OscPanel, TheDisplaysFollowTheKindOfTheModelsSet)
{
    OscRig rig;
    auto& ui = rig.open();
    auto& model = rig.model();
    auto* mode = ui.main_kit->find ("osc1_i2_mode");
    auto* position = ui.main_kit->get<IrisPosDisplay> ("osc1_iris_pos");
    auto* iris = ui.main_kit->get<IrisDisplay> ("osc1_iris");
    auto* slider = ui.main_kit->get<LabeledSlider> ("osc1_pos");
    ASSERT_TRUE (mode != nullptr && position != nullptr && iris != nullptr && slider != nullptr);
    // The ring colour belongs to the style of the inner slider, not to the labelled slider around
    // it, so the style has to be reached through both.
    auto* style = dynamic_cast<IrisPosStyle*> (slider->slider->get_style());
    ASSERT_NE (style, nullptr);

    struct Case
    {
        bool grains;
        int kind;
        const char* ring;
    };
    // The grain set comes first, so the second round also proves that the mode control is hidden
    // again and the ring goes back to its other colour.
    for (const auto& c : { Case { true, 2, "pos_bar_v2" }, Case { false, 1, "iris_pos_ring_clr" } })
    {
        SCOPED_TRACE (c.kind);
        const auto set = make_set (c.grains ? "GRAINS" : "TABLE", 0.5, c.grains);
        ASSERT_TRUE (set->is_valid());
        model.set_nmf_sets (set->to_var(), 1);
        // The displays update through the message loop, so they are read after a short pump.
        test::pump_for (20);
        EXPECT_EQ (mode->isVisible(), c.grains);
        EXPECT_EQ (position->mode, c.kind);
        EXPECT_EQ (style->ring_clr.name, c.ring);
        ASSERT_NE (iris->source, nullptr);
        // Compared by name, because the set reaches the model in its stored form and the display
        // need not hold the object made here.
        EXPECT_EQ (iris->source->name, set->name);
        EXPECT_EQ (position->get_tooltip(), "This was re-synthesized based on sample:   " + set->name);
    }
}

TEST (OscPanel, IrisMenuChoosesFilesSetsLfosAndResetsTheTransformers)
{
    // A run shows its progress window.
    if (! test::has_display())
        GTEST_SKIP() << "no display";
    OscRig rig;
    auto& ui = rig.open();
    auto& model = rig.model();
    auto* zone = ui.main_kit->get<Layoutable> ("osc1_layout");
    ASSERT_NE (zone, nullptr);
    auto& strip = *model.get_mod_strip();
    // Empties the LFO list so that the first menu shows the [LFO] header with nothing below it.
    // The null undo manager keeps this set-up out of the undo history.
    for (const auto& lfo : model.get_lfo_trees())
        strip.get_tree().removeChild (lfo, nullptr);

    zone->observer._on_right_mouse_down.emit();
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    EXPECT_EQ (texts_of (rig.menus.shown.back()).joinIntoString ("|"),
               "RE-SYN CLASSIC ...|RE-SYN V2 ...|[LFO]|[TRANSFORMERS]|RESET|REMOVE ALL MODS");
    EXPECT_EQ (rig.menus.placements.back().target, nullptr) << "at the mouse";
    // Zero is the result of a menu that was closed without a choice, so this dismisses it.
    rig.menus.pick (0);

    const auto first = strip.add_mod_src ("CFO");
    const auto second = strip.add_mod_src ("CFO");
    // The menu labels use the sources' own indices, which need not be 1 and 2, so the expected
    // texts are built from them.
    const auto n1 = first.getProperty (MOD_SRC_INDEX).toString(), n2 = second.getProperty (MOD_SRC_INDEX).toString();
    const auto open_menu = [&] { zone->observer._on_right_mouse_down.emit(); };
    open_menu();
    EXPECT_EQ (texts_of (rig.menus.shown.back()).joinIntoString ("|"),
               "RE-SYN CLASSIC ...|RE-SYN V2 ...|[LFO]|SET AND USE LFO " + n1 + "|SET AND USE LFO " + n2
                   + "|[TRANSFORMERS]|RESET|REMOVE ALL MODS");

    // SET AND USE: the position's other modulations go, the LFO drives it and is shown.
    auto routes = model.get_modulation_registry();
    // Gives the position a modulation by the first LFO, so that choosing the second has something
    // to remove.
    routes->add_modulation (get_object_id (first), "osc1_pos", 0.5f, false);
    test::EditRecord record (*model.get_undo_manager(), model.get_param_registry()->get_param ("osc1_pos")->get_float_value());
    // The id is found through the text, so the pick does not depend on the item's position in the
    // menu.
    rig.menus.pick (rig.menus.find ("SET AND USE LFO " + n2)->id);
    EXPECT_EQ (record.transactions.joinIntoString ("|"), "Set and use LFO " + n2 + " for Iris 1");
    EXPECT_FALSE (routes->has_modulation (get_object_id (first), "osc1_pos"));
    EXPECT_TRUE (routes->has_modulation (get_object_id (second), "osc1_pos"));
    EXPECT_EQ (strip._selected_mod_src_uuid.property->value, get_object_id (second));
    EXPECT_EQ (model.uix_states.main_tab.value, "mod_btn");

    // Each entry pairs a menu item with its undo name and its log line. The record is cleared per
    // round, so a name left from the round before cannot satisfy the check.
    for (const auto& [item, transaction, line] : { std::tuple { "RESET", "Reset cockpit for OSC 1", "OscUix - reset transformers" },
                                                   std::tuple { "REMOVE ALL MODS", "Remove Cockpit-modulations for Cockpit 1",
                                                                "OscUix - reset all mods from transformers" } })
    {
        SCOPED_TRACE (item);
        record.transactions.clear();
        open_menu();
        rig.menus.pick (rig.menus.find (item)->id);
        EXPECT_EQ (record.transactions.joinIntoString ("|"), transaction);
        EXPECT_EQ (rig.logs.count (line), 1);
    }

    // The chooser: a stored folder that is gone gives the samples folder.
    write_setting (*rig.settings, settings_key::LAST_AUDIO_IMPORT_DIR, rig.folder().getChildFile ("gone").getFullPathName());
    open_menu();
    rig.menus.pick (rig.menus.find ("RE-SYN V2 ...")->id);
    ASSERT_EQ (rig.chooser.requests.size(), 1u);
    const auto& request = rig.chooser.requests.back();
    EXPECT_EQ (request.title, "Choose audio source for the iris ...");
    EXPECT_EQ (request.patterns, "*");
    EXPECT_FALSE (request.save);
    EXPECT_EQ (request.initial, get_samples_folder());

    const auto text = rig.folder().getChildFile ("sub").getChildFile ("notes.txt");
    text.getParentDirectory().createDirectory();
    text.replaceWithText ("x");
    // The pattern "*" lets the user choose any file, so the format is judged after the choice. A
    // text file gives an error message, and its folder is remembered all the same.
    ASSERT_TRUE (rig.chooser.pick (text));
    EXPECT_EQ (model.get_user_message()->error_text, "The audio format is not supported.");
    EXPECT_EQ (rig.settings->getValue (settings_key::LAST_AUDIO_IMPORT_DIR), text.getParentDirectory().getFullPathName());
    // A clean flag right after the pick means the setting is already on disk and would survive a
    // crash of the host.
    EXPECT_FALSE (rig.settings->needsToBeSaved()) << "written at once";

    open_menu();
    rig.menus.pick (rig.menus.find ("RE-SYN V2 ...")->id);
    EXPECT_EQ (rig.chooser.requests.back().initial, text.getParentDirectory()) << "the remembered folder";
    const auto wav = rig.wav ("chosen.wav");
    ASSERT_TRUE (rig.chooser.pick (wav));
    // The run starts after the usual delay, also when the file comes from the chooser.
    ASSERT_TRUE (test::pump_messages ([&] { return ! rig.runs->requests.empty(); }, 2000));
    EXPECT_EQ (rig.runs->requests.back().path, wav.getFullPathName());
    EXPECT_TRUE (rig.runs->requests.back().v2);
}

// Three small menus and labels that need no run: the fork button, the right click on the ratio
// slider and the text of the octave slider.
TEST (OscPanel, ReferencePitchesFmRatiosAndTheOctaveLabel)
{
    OscRig rig;
    auto& ui = rig.open();
    auto& model = rig.model();

    rig.press ("fork1");
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    EXPECT_EQ (texts_of (rig.menus.shown.back()).joinIntoString ("|"), "C|C#/Db|D|D#/Eb|E|F|F#Gb|G|G#/Ab|A|A#/Bb|B");
    test::EditRecord record (*model.get_undo_manager(), model.get_param_registry()->get_param ("osc1_p5")->get_float_value());
    // The label is looked up exactly as the menu writes it, without a slash, unlike its
    // neighbours. The undo name repeats the same text.
    rig.menus.pick (rig.menus.find ("F#Gb")->id);
    EXPECT_EQ (record.transactions.joinIntoString ("|"), "Change reference pitch for osc 1 to F#Gb");
    const auto stored = NMFSet::from_var (model.plugin_state->get_nmf_set (1));
    ASSERT_NE (stored, nullptr);
    // The pitch is stored as a double that came from a float, so the expected value takes the same
    // way: 369.99f widens to about 369.98999, which does not equal the double 369.99.
    EXPECT_EQ (stored->base_pitch, static_cast<double> (369.99f));

    auto* ratio = ui.main_kit->get<LabeledSlider> ("osc1_p5");
    ASSERT_NE (ratio, nullptr);
    ratio->observer._on_right_mouse_down.emit();
    EXPECT_EQ (texts_of (rig.menus.shown.back()).joinIntoString ("|"),
               "1/3|1/2|2/3|1|2|2.5|3|4|-1/3|-1/2|-2/3|-1|-2|-2.5|-3|-4");
    EXPECT_EQ (rig.menus.placements.back().target, ratio);
    // "-1/2" is the tenth item and must set -0.5. The menu is opened again for each pick, since a
    // choice closes it.
    for (const auto& [text, value] : { std::pair { "-1/2", -0.5f }, std::pair { "2/3", 2.0f / 3.0f }, std::pair { "4", 4.0f } })
    {
        SCOPED_TRACE (text);
        ratio->observer._on_right_mouse_down.emit();
        rig.menus.pick (rig.menus.find (text)->id);
        EXPECT_NEAR (param_value (rig, "osc1_p5"), value, 1e-6f) << "the named value, not the item's place";
    }

    // The label shows the sign for raised octaves too, so the value 2 reads "OCT+2".
    set_param (rig, "osc1_oct", 2.0);
    test::pump_for (20);
    auto* octave = ui.main_kit->get<LabeledSlider> ("osc1_oct");
    ASSERT_NE (octave, nullptr);
    EXPECT_EQ (octave->get_label_text(), "OCT+2");
}

} // namespace
} // namespace vlmk
