// Binding a kit's widgets to the model's parameters by their "sync_to" ids
// ("$" completed from the node's MOD_SRC_INDEX), finding the widget bound to
// a parameter through the kit and the editor, and the product editor's
// rebind of its main kit (nothing without a model).
#include <gtest/gtest.h>

#include "core/ids.h"
#include "ui/framework/plugin_ui.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"
#include "ui/widgets/slider_widget.h"
#include "ui/widgets/widget_rig.h"

namespace vlmk {
namespace {

// A syncable that keeps no parameter of its own.
struct PlainSyncable : juce::Component, Layoutable, Syncable
{
    // Syncable takes the Layoutable base by reference, so Layoutable has to stand before it in the
    // base list: bases are built in that order, whatever the order of the initialisers.
    PlainSyncable() : Layoutable (nullptr, this), Syncable (static_cast<Layoutable&> (*this)) {}
    // Counts the call and drops the parameter, so finding this widget by parameter can rest only
    // on what the kit recorded.
    void sync (std::shared_ptr<PluginParam>, VlmkUndoManager*) override { ++syncs; }
    int syncs = 0;
};

struct KitBinding : ::testing::Test
{
    // Only prepares a binding: sync_to is plain text until sync_widgets_to_params() or the
    // editor's rebind() runs. The kit owns the slider, so callers must neither delete it nor use
    // it after the kit has gone.
    SliderWidget* add_slider (UiKit& kit, const juce::String& id, const juce::String& sync_to)
    {
        auto* s = new SliderWidget (nullptr, {});
        s->sync_to = sync_to;
        kit.add (id, s, true);
        return s;
    }

    // Carries the number that replaces "$" in a sync_to id. An empty ValueTree has no such
    // property and counts as 0.
    juce::ValueTree node_with_index (int n)
    {
        juce::ValueTree node ("MOD_SRC");
        node.setProperty (MOD_SRC_INDEX, n, nullptr);
        return node;
    }

    // As a fixture member it outlives the locals of each test body, so kits and editors are gone
    // before the model and its parameters.
    test::ProductRig rig;
};

// A "$" id is tried with a two-digit number first and then with the plain one. For index 2 neither
// "osc02_oct" nor "osc2_oct" names a parameter, so the slider stays unbound, as it does for an
// unknown or an empty id.
TEST_F (KitBinding, SyncToIdsAreCompletedAndBound)
{
    struct Case { const char* sync_to; juce::ValueTree node; const char* bound_to; };
    const Case cases[] = {
        { "osc1_pan", {}, "osc1_pan" },
        { "osc$_oct", node_with_index (1), "osc1_oct" },     // "osc01_oct" first, then "osc1_oct"
        { "osc$_oct", {}, nullptr },                        // 0: "osc00_oct", "osc0_oct"
        { "osc$_oct", node_with_index (2), nullptr },
        { "no_such_param", {}, nullptr },
        { "", {}, nullptr },
    };
    for (const auto& c : cases)
    {
        UiKit kit ("test_kit");
        auto* slider = add_slider (kit, "s", c.sync_to);
        kit.sync_widgets_to_params (c.node, rig.registry(), rig.undo());
        if (c.bound_to == nullptr)
        {
            EXPECT_EQ (slider->param, nullptr) << c.sync_to;
            EXPECT_EQ (slider->syncer, nullptr) << c.sync_to;
            continue;
        }
        const auto expected = rig.param (c.bound_to);
        EXPECT_EQ (slider->param, expected) << c.sync_to;
        // The bound id is the completed one, "osc1_oct", not the "osc$_oct" written in sync_to.
        EXPECT_EQ (slider->get_bound_object_id(), c.bound_to);
        EXPECT_TRUE (slider->isTimerRunning());
        EXPECT_EQ (kit.find_synced_widget (expected), slider);
    }
}

TEST_F (KitBinding, FindSyncedWidgetSeesOnlyTheBoundParameter)
{
    UiKit kit ("test_kit");
    auto* pan = add_slider (kit, "pan", "osc1_pan");
    add_slider (kit, "unbound", "");
    auto* plain = new PlainSyncable();
    plain->sync_to = "osc1_oct";
    kit.add ("plain", plain, true);
    kit.sync_widgets_to_params ({}, rig.registry(), rig.undo());

    EXPECT_EQ (kit.find_synced_widget (rig.param ("osc1_pan")), pan);
    EXPECT_EQ (plain->syncs, 1);
    EXPECT_EQ (kit.find_synced_widget (rig.param ("osc1_oct")), plain) << "bound through the kit";
    EXPECT_EQ (kit.find_synced_widget (rig.param ("osc_mix")), nullptr);
    // The slider with the empty sync_to has a null parameter itself, so null must be turned away
    // and not matched against it.
    EXPECT_EQ (kit.find_synced_widget (nullptr), nullptr);
}

TEST_F (KitBinding, EditorFindsTheWidgetOfAParameterId)
{
    // services keeps raw pointers, so the settings are created before the editors and outlive
    // them.
    auto settings = std::make_unique<juce::PropertiesFile> (make_settings_file_options());
    EditorServices services;
    services.model = &rig.model();
    services.settings = settings.get();
    PluginUi editor (*rig.processor, services, {});
    auto* pan = add_slider (*editor.main_kit, "pan", "osc1_pan");
    editor.main_kit->sync_widgets_to_params ({}, rig.registry(), rig.undo());

    EXPECT_EQ (editor.find_widget_for_param_id ("osc1_pan"), pan);
    EXPECT_EQ (editor.find_widget_for_param (rig.param ("osc1_pan")), pan);
    EXPECT_EQ (editor.find_widget_for_param_id ("osc_mix"), nullptr);
    EXPECT_EQ (editor.find_widget_for_param_id ("no_such_param"), nullptr);
    EXPECT_EQ (editor.find_widget_for_param (nullptr), nullptr);

    // The same services without a model: a valid id must then give null, not a crash, since there
    // is no model to find its parameter in.
    EditorServices without_model = services;
    without_model.model = nullptr;
    PluginUi bare (*rig.processor, without_model, {});
    EXPECT_EQ (bare.find_widget_for_param_id ("osc1_pan"), nullptr);
}

TEST_F (KitBinding, ProductEditorRebindsItsMainKitOnlyWithAModel)
{
    auto settings = std::make_unique<juce::PropertiesFile> (make_settings_file_options());
    for (bool with_model : { true, false })
    {
        EditorServices services;
        services.model = with_model ? &rig.model() : nullptr;
        services.settings = settings.get();
        TheUi editor (*rig.processor, services);
        auto* pan = add_slider (*editor.main_kit, "test_pan", "osc1_pan");
        // Adding the slider to the kit does not bind it; this call does. Without a model it must
        // return quietly and leave the parameter null, which is why the edits below run only in
        // the other case.
        editor.rebind();
        EXPECT_EQ (pan->param != nullptr, with_model);
        if (with_model)
        {
            // The binding edits through the model's undo manager.
            test::EditRecord record (*rig.undo(), pan->param->get_float_value());
            // With sendNotificationSync the slider's callbacks run before setValue() returns, so
            // the change can be counted on the next line. The minimum must differ from the
            // starting value, as setting an equal value notifies nobody.
            pan->setValue (pan->getMinimum(), juce::sendNotificationSync);
            EXPECT_EQ (record.changes, 1);
            // A double click is one event with a click count of 2; after it the record must hold
            // exactly one transaction.
            pan->mouseDoubleClick (test::mouse_event (*pan, {}, test::left_button, {}, 2));
            EXPECT_EQ (record.transactions.size(), 1);
        }
    }
}

} // namespace
} // namespace vlmk
