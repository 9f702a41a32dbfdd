/*
 * Two polled displays that split their work the same way: the timer's update method fetches the
 * current state, compares it with the cached copy and asks for a repaint on a difference, and
 * paint draws from that cache. The voice display also asks its block at paint time which slots to
 * show, while the matrix keeps its dot rectangles from the last resize.
 */
#include "ui/widgets/block_displays.h"

#include <cmath>
#include <cstring>

#include "blocks/mod_sys_blocks.h"

namespace vlmk {

ModSysVisWid::ModSysVisWid (PluginUi* editor, std::weak_ptr<ModSysVisBlock> block_)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), block (std::move (block_))
{
    add_string_param ("clr", &clr.name);
    add_string_param ("clr_inact", &clr_inact.name);
    add_float_param ("size", &size);
    startTimer (50);
}

ModSysVisWid::~ModSysVisWid()
{
    stopTimer();
    disconnect_all();
}

void ModSysVisWid::update_from_block()
{
    // The lock keeps the block alive for the duration of this poll. Once the block has gone the
    // cached values stay as they are, and paint draws nothing.
    const auto shown = block.lock();
    if (shown == nullptr)
        return;
    bool changed = false;
    for (int i = 0; i < num_values; ++i)
    {
        const float v = shown->get_value (i);
        // Bit-wise: a NaN equals itself here, so it does not repaint forever.
        if (std::memcmp (&v, &values[(size_t) i], sizeof (float)) != 0)
        {
            values[(size_t) i] = v;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

void ModSysVisWid::paint (juce::Graphics& g)
{
    const auto shown = block.lock();
    if (shown == nullptr)
        return;
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const float d = w * size;
    // The dot's top edge moves over the height less one diameter, so it stays inside. With w = 40,
    // h = 100 and size = 0.2, d is 8 and travel 92: unipolar 0 gives y = 92 and 1 gives y = 0,
    // bipolar 0 gives y = 46.
    const float travel = h - d;
    const float base = shown->is_bipolar() ? travel / 2.0f : travel;
    const float x = static_cast<float> (getWidth() / 2) - d / 2.0f;
    g.setColour (clr.get());
    for (int i = 0; i < num_values; ++i)
    {
        const float v = values[(size_t) i];
        // Slots below voiceless_slot are drawn only while the block shows them; the voice-less
        // value needs only to be finite.
        if (! std::isfinite (v) || (i < ModSysBlockBase::voiceless_slot && ! shown->is_slot_shown (i)))
            continue;
        g.fillEllipse (x, base - v * travel, d, d);
    }
}

//==============================================================================
LooperMatrix::LooperMatrix (PluginUi* editor, ColumnFunction columns_of)
    : Layoutable (editor, this), ShownTimer (static_cast<juce::Component&> (*this)), column_function (std::move (columns_of))
{
    add_string_param ("off_clr", &off_clr.name);
    add_string_param ("on_clr", &on_clr.name);
    add_float_param ("size", &size);
    startTimer (50);
}

LooperMatrix::~LooperMatrix()
{
    stopTimer();
    disconnect_all();
}

void LooperMatrix::update_from_looper()
{
    if (column_function == nullptr)
        return;
    auto now = column_function (columns);
    if (now == active_columns)
        return;
    active_columns = std::move (now);
    repaint();
}

void LooperMatrix::resized()
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const float ch = h / static_cast<float> (rows), cw = w / static_cast<float> (columns);
    const float d = juce::jmin (ch, cw) * size;
    cells.clear();
    // Row by row, the order in which paint indexes the cells. For 120 x 60 with 6 x 6 dots and
    // size 0.5, cells are 20 x 10 and d is 5, so the second dot of the first row sits at (27.5,
    // 2.5).
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < columns; ++k)
            cells.emplace_back (w * static_cast<float> (k) / static_cast<float> (columns) + (cw - d) / 2.0f,
                                h * static_cast<float> (j) / static_cast<float> (rows) + (ch - d) / 2.0f, d, d);
}

void LooperMatrix::paint (juce::Graphics& g)
{
    // Covers a paint before the first resize and a changed number of dots; the indexing below
    // relies on a full list.
    if (cells.size() != static_cast<size_t> (rows * columns))
        resized();
    const bool one_per_row = active_columns.size() == static_cast<size_t> (rows);
    for (int j = 0; j < rows; ++j)
    {
        // -1 matches no column, so a list without exactly one entry per row, such as the empty one
        // before the first poll, leaves the whole matrix in off_clr.
        const int active = one_per_row ? active_columns[(size_t) j] : -1;
        for (int k = 0; k < columns; ++k)
        {
            g.setColour (k == active ? on_clr.get() : off_clr.get());
            g.fillEllipse (cells[(size_t) (j * columns + k)]);
        }
    }
}

} // namespace vlmk
