#pragma once
// The editor pages of a keytrack, a math and a macro source. Each is an
// H_Layout with its own kit and no timer; the modulation tab's page factory
// makes one per source.
//
//     new ModSrcKeytrackWidget (ui, source_tree, undo);              // "KEYTRACK n" and its curve
//     new ModSrcMathWidget (ui, source_tree, undo, registry);        // "MATH n", input dial, curve, chain
//     new ModSrcMacroWidget (ui, source_tree, undo, registry);       // an empty page
//
// The curves are the source tree's "LINEAR_CURVE", edited by a
// LinearCurveWidget. The source number is outside input: a number without
// a chain gives the math page's block strip an empty chain.
//
// Message thread only.

#include <memory>

#include <juce_data_structures/juce_data_structures.h>

#include "core/value_tree_signals.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/ui_kit.h"

namespace vlmk {

class BlockStripUix;
class ModulationRegistry;
class TheUi;
class VlmkUndoManager;

class ModSrcKeytrackWidget : public H_Layout
{
public:
    ModSrcKeytrackWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager);
    ~ModSrcKeytrackWidget() override;

    UiKit kit { "keytrack_page" };
    juce::ValueTree tree;
    VlmkUndoManager* const undo_manager;
    ValueTreeSignals tree_signals { tree };
};

class ModSrcMathWidget : public H_Layout
{
public:
    ModSrcMathWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager,
                      std::shared_ptr<ModulationRegistry> registry);
    ~ModSrcMathWidget() override;

    UiKit kit { "mod_src_math_page" };
    juce::ValueTree tree;
    VlmkUndoManager* const undo_manager;
    const juce::String object_id;
    const std::shared_ptr<ModulationRegistry> registry;
    ValueTreeSignals tree_signals { tree };
    int source_number = -1;
    std::shared_ptr<BlockStripUix> block_strip_uix;
};

class ModSrcMacroWidget : public H_Layout
{
public:
    ModSrcMacroWidget (TheUi* editor, juce::ValueTree source_tree, VlmkUndoManager* undo_manager,
                       std::shared_ptr<ModulationRegistry> registry);
    ~ModSrcMacroWidget() override;

    UiKit kit { "mod_src_macro_page" };
    juce::ValueTree tree;
    VlmkUndoManager* const undo_manager;
    const juce::String object_id;
    const std::shared_ptr<ModulationRegistry> registry;
    ValueTreeSignals tree_signals { tree };
    std::shared_ptr<BlockStripUix> block_strip_uix;   // stays empty
};

} // namespace vlmk
