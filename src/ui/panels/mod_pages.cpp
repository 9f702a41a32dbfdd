/*
 * Builds the source pages in a fixed order: widgets go into the kit, the layout reader works on
 * the kit, and only then are labels and dials looked up by id and set. With a null editor the
 * keytrack and math constructors stop after filling the kit. The macro page just stores what it is
 * given.
 */
#include "ui/panels/mod_pages.h"

#include "core/ids.h"
#include "core/logging.h"
#include "model/the_model.h"
#include "modulation/mod_src.h"
#include "params/param_registry.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/layout_reader.h"
#include "ui/panels/block_strip_uix.h"
#include "ui/the_ui.h"
#include "ui/widgets/block_strip.h"
#include "ui/widgets/labeled_slider.h"
#include "ui/widgets/linear_curve_widget.h"

namespace vlmk {

namespace {

const juce::Identifier LINEAR_CURVE ("LINEAR_CURVE");

} // namespace

ModSrcKeytrackWidget::ModSrcKeytrackWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager_)
    : H_Layout (editor), tree (std::move (source_tree)), undo_manager (undo_manager_)
{
    kit.add ("keytrack_page", this, false);
    // Takes the member tree, because source_tree was moved from in the initialiser list.
    kit.add ("curve_edit", new LinearCurveWidget (editor, tree, LINEAR_CURVE, undo_manager), true);
    if (editor == nullptr)
        return;
    // The "src" label is not added by this constructor, so it is looked up after the reader has
    // run and may be missing.
    editor->layout_reader->read (kit);
    if (auto* title = kit.get_text_label ("src"))
        title->set_text ("KEYTRACK " + juce::String (read_src_index (tree)));
}

ModSrcKeytrackWidget::~ModSrcKeytrackWidget() = default;

//==============================================================================
ModSrcMathWidget::ModSrcMathWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager_,
                                    std::shared_ptr<ModulationRegistry> registry_)
    : H_Layout (editor),
      tree (std::move (source_tree)),
      undo_manager (undo_manager_),
      object_id (get_object_id (tree)),
      registry (std::move (registry_)),
      source_number (read_src_index (tree))
{
    // The model keeps no math chains: every number gets the empty reference.
    kit.add ("mod_src_math_page", this, false);
    kit.add ("curve_edit", new LinearCurveWidget (editor, tree, LINEAR_CURVE, undo_manager), true);
    kit.add ("blockchain", new BlockStripWidget (editor, 3, "Click to add a block.", nullptr), true);
    if (editor == nullptr)
        return;
    editor->layout_reader->read (kit);
    if (auto* title = kit.get_text_label ("src"))
        title->set_text ("MATH " + juce::String (source_number));

    auto* the_model = editor->get_the_model();
    // The model and the registry may each be null, in which case param ends up null too. For
    // source number 2 the id asked for is "math2".
    const auto params = the_model != nullptr ? the_model->get_param_registry() : nullptr;
    const auto param = params != nullptr ? params->get_param ("math" + juce::String (source_number)) : nullptr;
    // The cast yields null both for a missing "input" and for one of another type, so either case
    // is logged.
    if (auto* input = dynamic_cast<LabeledSlider*> (kit.find ("input")))
        input->bind (param, undo_manager);
    else
        log_static_error ("uikit input failed");

    // The controller works on the widget id "blockchain" and a pointer to this page's kit, so the
    // strip must already be in the kit, and the kit must outlive the controller.
    block_strip_uix = std::make_shared<BlockStripUix> (editor, nullptr, "blockchain", &kit);
    block_strip_uix->connect_model_signals();
    block_strip_uix->connect_component_signals();
    block_strip_uix->connect_user_actions();
    block_strip_uix->update_view();
}

// Lets go of the controller while the kit it points to is still alive.
ModSrcMathWidget::~ModSrcMathWidget() { block_strip_uix.reset(); }

//==============================================================================
ModSrcMacroWidget::ModSrcMacroWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager_,
                                      std::shared_ptr<ModulationRegistry> registry_)
    : H_Layout (editor),
      tree (std::move (source_tree)),
      undo_manager (undo_manager_),
      object_id (get_object_id (tree)),
      registry (std::move (registry_))
{
}

ModSrcMacroWidget::~ModSrcMacroWidget() = default;

} // namespace vlmk
