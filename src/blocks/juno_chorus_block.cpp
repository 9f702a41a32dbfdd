/*
 * Runs the chorus in place on the voice's buffer and links the three-button panel to its mode. The
 * panel writes only the choice parameter; process reads that and the wet amount before each run,
 * then checks the result.
 */
#include "blocks/juno_chorus_block.h"

#include "blocks/block_ui.h"
#include "params/plugin_param.h"

#include "dsp/effects/fx_holder.h"

namespace vlmk {

void Juno60ChorusBlock::process (StereoBuffer& buffer, int n)
{
    // mode and wet are both index 0: choices and dials are counted separately.
    chorus.set_mode (get_specific_param (mode));
    chorus.set_mix (get_own_modulated_param_value (wet));
    chorus.process (buffer.left.data, buffer.right.data, n);
    // One non-finite sample would stay in the lines and filters for good.
    if (! all_finite (buffer.left.data, n) || ! all_finite (buffer.right.data, n))
    {
        buffer.clear (n);
        chorus.reset();
    }
}

void Juno60ChorusBlock::bind_ui (BlockUi& ui)
{
    const auto mode_param = get_specific_param_ptr (mode);
    if (mode_param == nullptr)
        return;
    // The handlers hold the parameter weakly and so do not keep it alive. Once it is gone, m is -1
    // and all three lamps grey out.
    const std::weak_ptr<PluginParam> weak_mode = mode_param;
    const auto show_mode = [weak_mode, &ui]
    {
        const auto p = weak_mode.lock();
        const int m = p != nullptr ? p->get_int_value() : -1;
        ui.set_greyed_out ("led1", m != 0);
        ui.set_greyed_out ("led2", m != 1);
        ui.set_greyed_out ("led3", m != 2);
    };
    ui.on_param_changed (mode_param, show_mode);
    for (int i = 0; i < 3; ++i)
    {
        const auto select = [weak_mode, i]
        {
            if (const auto p = weak_mode.lock())
                p->select_choice (i);
        };
        ui.on_mouse_down ("btn_" + juce::String (i + 1), select);
        ui.on_mouse_down ("lab_" + juce::String (i + 1), select);
    }
    ui.set_visible ("s_0", false);
    // Sets the lamps for the current mode, before any change has been reported.
    show_mode();
}

} // namespace vlmk
