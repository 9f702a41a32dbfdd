/*
 * Draws an LED bar, a clip lamp, a plain LED and a voice grid. The three that poll share one
 * scheme: the timer reads the source, compares it with a remembered reading and repaints on a
 * difference. LevelDisplay and ClipIndicator remember what paint() last drew, whereas
 * VoiceActivity remembers what the timer last collected and paints from that copy alone. LED and
 * cell counts pass through finite_or_zero() and a cap before they become integers, as converting
 * NaN or a huge float to int is undefined.
 */
#include "ui/widgets/meters.h"

#include <algorithm>
#include <cmath>

#include "engine/output_stage.h"
#include "modulation/synth.h"
#include "params/voice.h"
#include "ui/framework/layout_containers.h"
#include "ui/framework/layout_reader.h"

namespace vlmk {

namespace {

float finite_or_zero (float v) { return std::isfinite (v) ? v : 0.0f; }

// Each of red, green and blue times 5/9, truncated; alpha kept.
juce::Colour darker_for_gradient (juce::Colour c)
{
    // The cast drops the fraction: 255 becomes 141 and 180 becomes 100.
    const auto scale = [] (juce::uint8 v) { return static_cast<juce::uint8> (static_cast<float> (v) * 0.5555556f); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

} // namespace

//==============================================================================
LevelDisplay::LevelDisplay (PluginUi* editor, std::shared_ptr<PeakMeter> meter_)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), meter (std::move (meter_))
{
    add_string_param ("active_clr", &active_clr.name);
    add_string_param ("inactive_clr", &inactive_clr.name);
    add_string_param ("hot_clr", &hot_clr.name);
    add_string_param ("clipped_clr", &clipped_clr.name);
    add_string_param ("hot_clipped_clr", &hot_clipped_clr.name);
    add_float_param ("n_leds", &n_leds);
    startTimer (33);
}

LevelDisplay::~LevelDisplay()
{
    // Stopped first, so that no tick runs while the object is being taken apart.
    stopTimer();
    disconnect_all();
}

float LevelDisplay::read_level() const
{
    return meter != nullptr ? finite_or_zero (meter->get_display_level()) : 0.0f;
}

void LevelDisplay::paint (juce::Graphics& g)
{
    if (meter != nullptr)
    {
        const float leds = finite_or_zero (n_leds);
        // The cap also bounds the work of one paint. A fraction is dropped here: 50.9 gives 50
        // LEDs.
        const int count = leds > 0.0f ? static_cast<int> (std::min (leds, 4096.0f)) : 0;
        const float level = read_level();
        // The tick compares with this, the level on screen, so a change that paint() has already
        // picked up causes no second repaint.
        last_level = level;
        if (count > 0)
        {
            // An LED fills the left half of its pitch: 200 pixels and 50 LEDs give a pitch of 4,
            // thus 2 pixels of colour and 2 of gap.
            const float pitch = static_cast<float> (getWidth()) / leds;
            // Both limits are counted in LEDs. With 50 LEDs a zero dB position of 0.8 makes LEDs
            // 40 to 49 hot, and a level of 0.5 lights LEDs 0 to 24.
            const float hot_from = static_cast<float> (count) * meter->get_zero_db_position();
            const float lit_below = static_cast<float> (count) * level;
            const bool clipped = meter->is_clipped();
            const auto lit = clipped ? clipped_clr.get() : active_clr.get();
            const auto hot_lit = clipped ? hot_clipped_clr.get() : hot_clr.get();
            const auto unlit = inactive_clr.get();
            const auto hot_unlit = hot_clr.get();
            const float h = static_cast<float> (getHeight());
            for (int i = 0; i < count; ++i)
            {
                const bool hot = static_cast<float> (i) >= hot_from;
                const bool on = lit_below > static_cast<float> (i);
                g.setColour (hot ? (on ? hot_lit : hot_unlit) : (on ? lit : unlit));
                g.fillRect (juce::Rectangle<float> (static_cast<float> (i) * pitch, 0.0f, pitch * 0.5f, h));
            }
        }
    }
    paint_widget_background (*this, g, *this);
}

void LevelDisplay::timerCallback()
{
    if (meter == nullptr)
        return;
    // An exact comparison will do because read_level() never returns NaN, which would differ from
    // itself and repaint on every tick.
    if (read_level() != last_level)
        repaint();
}

//==============================================================================
ClipIndicator::ClipIndicator (PluginUi* editor, std::function<int()> state_function_)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), state_function (std::move (state_function_))
{
    add_string_param ("clr0", &clr0.name);
    add_string_param ("clr1", &clr1.name);
    add_string_param ("clr2", &clr2.name);
    startTimer (50);
}

ClipIndicator::~ClipIndicator()
{
    stopTimer();
    disconnect_all();
}

void ClipIndicator::paint (juce::Graphics& g)
{
    last_state = state_function != nullptr ? state_function() : 0;
    // The largest circle that fits, centred: 40 by 20 pixels give a side of 20 at x 10, y 0.
    const int side = std::min (getWidth(), getHeight());
    const int x = (getWidth() - side) / 2;
    const int y = (getHeight() - side) / 2;
    // Any state but 1 and 2 shows clr0, and so does a missing function.
    g.setColour (last_state == 2 ? clr2.get() : last_state == 1 ? clr1.get() : clr0.get());
    g.fillEllipse (static_cast<float> (x), static_cast<float> (y), static_cast<float> (side), static_cast<float> (side));
}

void ClipIndicator::timerCallback()
{
    if (state_function != nullptr && state_function() != last_state)
        repaint();
}

//==============================================================================
SimpleLed::SimpleLed (PluginUi* editor) : Layoutable (editor, this)
{
    add_string_param ("on_clr", &on_clr.name);
    add_string_param ("shine_clr", &shine_clr.name);
    add_float_param ("pseudo_3D", &pseudo_3D);
}

void SimpleLed::paint (juce::Graphics& g)
{
    const auto square = get_justified_square (getLocalBounds(), 0.0f, 0.0f);
    // One pixel stays free on each side, since the outline is stroked half outside the disc's edge
    // and would otherwise be cut off at the bounds.
    const auto disc = juce::Rectangle<int> (square.getX() + 1, square.getY() + 1, square.getWidth() - 2,
                                            square.getHeight() - 2).toFloat();
    const auto colour = on_clr.get();
    if (pseudo_3D > 0.5f)
        g.setGradientFill (juce::ColourGradient (colour, disc.getTopLeft(), darker_for_gradient (colour),
                                                 disc.getBottomRight(), false));
    else
        g.setColour (colour);
    g.fillEllipse (disc);
    g.setColour (shine_clr.get());
    g.drawEllipse (disc, 1.0f);
}

//==============================================================================
VoiceActivity::VoiceActivity (PluginUi* editor, std::shared_ptr<Synth> synth_)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), synth (std::move (synth_))
{
    add_float_param ("n_rows", &n_rows);
    add_float_param ("n_cols", &n_cols);
    add_float_param ("space", &space);
    add_string_param ("active_clr", &active_clr.name);
    add_string_param ("inactive_clr", &inactive_clr.name);
    add_string_param ("semiactive_clr", &semiactive_clr.name);
    // Filled once here, so that a paint before the first tick already knows the voices.
    states = collect_voice_states();
    startTimer (100);
}

VoiceActivity::~VoiceActivity()
{
    stopTimer();
    disconnect_all();
}

std::vector<int> VoiceActivity::collect_voice_states() const
{
    std::vector<int> result;
    collect_voice_states (result);
    return result;
}

void VoiceActivity::collect_voice_states (std::vector<int>& result) const
{
    result.clear();
    if (synth == nullptr)
        return;
    const float cells = finite_or_zero (n_cols) * finite_or_zero (n_rows);
    const int grid = cells > 0.0f ? static_cast<int> (std::min (cells, 4096.0f)) : 0;
    // The default grid of 2 by 12 cells takes 16 states from a synth with 16 voices, but only 24
    // from one with 32.
    const int n = std::min (grid, synth->get_num_voices());
    for (int i = 0; i < n; ++i)
    {
        const auto* voice = synth->get_voice (i);
        // Relaxed order is enough: each flag is read on its own, and no other data is read on the
        // strength of it.
        const int state = voice != nullptr ? voice->active.load (std::memory_order_relaxed) : 0;
        // Values other than 0 and 2 count as playing, so the result holds only 0, 1 and 2.
        result.push_back (state == 0 ? 0 : state == 2 ? 2 : 1);
    }
}

void VoiceActivity::timerCallback()
{
    collect_voice_states (read_states);
    if (read_states == states)
        return;
    // Swapping leaves the old buffer to the next tick, which refills it instead of allocating a
    // new one.
    states.swap (read_states);
    repaint();
}

void VoiceActivity::paint (juce::Graphics& g)
{
    const float rows_f = finite_or_zero (n_rows), cols_f = finite_or_zero (n_cols), gap = finite_or_zero (space);
    if (rows_f <= 0.0f || cols_f <= 0.0f)
        return;
    const int rows = static_cast<int> (std::ceil (std::min (rows_f, 4096.0f)));
    const int cols = static_cast<int> (std::ceil (std::min (cols_f, 4096.0f)));
    // Grid size in units of one cell, gaps included. With 12 columns, 2 rows and a gap of 0.5 it
    // is 17.5 by 2.5; in 350 by 60 pixels the cell is min (20, 24) = 20, and the 10 pixels left
    // over in height put y0 at 5.
    const float wu = (cols_f - 1.0f) * gap + cols_f;
    const float hu = (rows_f - 1.0f) * gap + rows_f;
    const float cell = std::min (static_cast<float> (getWidth()) / wu, static_cast<float> (getHeight()) / hu);
    const float x0 = (static_cast<float> (getWidth()) - cell * wu) * 0.5f;
    const float y0 = (static_cast<float> (getHeight()) - cell * hu) * 0.5f;
    const int known = static_cast<int> (states.size());
    int j = 0;
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < cols; ++c)
        {
            const juce::Rectangle<float> area (x0 + static_cast<float> (c) * cell * (1.0f + gap),
                                               y0 + static_cast<float> (r) * cell * (1.0f + gap), cell, cell);
            const int state = j < known ? states[static_cast<size_t> (j)] : 0;
            if (state == 2)
            {
                g.setColour (semiactive_clr.get());
                g.drawEllipse (area, 1.0f);
            }
            else
            {
                // An idle lamp from the ninth on takes disabled_clr; a playing one there keeps
                // active_clr, because state 1 is tested first.
                g.setColour (state == 1 ? active_clr.get() : j >= 8 ? disabled_clr.get() : inactive_clr.get());
                g.fillEllipse (area);
            }
            ++j;
            // The grid ends at the last known voice. Without any states j has already passed 0
            // here, so the whole grid is drawn as idle.
            if (j == known)
                return;
        }
    }
}

//==============================================================================
void register_meter_kinds()
{
    // SimpleLed needs nothing but the editor. The other displays also take a source in their
    // constructors, which a maker of this form is not given.
    set_builtin_widget_maker ("LED", [] (PluginUi* editor) { return new SimpleLed (editor); });
}

} // namespace vlmk
