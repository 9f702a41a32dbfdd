#pragma once
// ModSrcValueWidget (layout kind "ModSrcValue"): a bar showing the live
// output of one modulation source. A unipolar source fills from the left
// edge, a bipolar one from the centre towards its value, scaled by
// bipolar_fact; a value that is not finite reads 0.
//
//     auto* value = kit.get<ModSrcValueWidget> ("value");
//     value->set_source (provider->get_mod_src (object_id));
//
// Every 33 ms the widget reads the source's display value (an atomic the
// audio thread writes) and repaints only when it changed. Without a source
// it stays at 0 and never repaints on its own.
//
// Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/framework/layoutable.h"
#include "ui/framework/shown_timer.h"

namespace vlmk {

class IModSrc;

class ModSrcValueWidget : public juce::Component,
                          public Layoutable,
                          private ShownTimer
{
public:
    ModSrcValueWidget (PluginUi* editor, std::shared_ptr<IModSrc> source);
    ~ModSrcValueWidget() override;

    void set_source (std::shared_ptr<IModSrc> new_source);
    // One poll of the source: what the timer does.
    void update_from_source();
    void paint (juce::Graphics& g) override;

    float value = 0.0f;
    bool bipolar = false;
    NamedColour colour { "mod_src_value" };
    float last_painted_value = -666.6f;
    float bipolar_fact = 1.0f;
    std::shared_ptr<IModSrc> source;

    static constexpr int timer_interval_ms = 33;

private:
    void timerCallback() override { update_from_source(); }
};

// Installs the layout kind "ModSrcValue" (a widget without a source).
void register_mod_src_value_kind();

} // namespace vlmk
