/*
 * Shows presets as rows with a favourite icon and a name, and turns clicks into signals. The
 * widget holds the presets, the current file and the selection; row items keep a row number and
 * ask the widget for what they draw, so rows and the presets array must stay in the same order.
 * PresetRowGeometry serves both painting and click handling, which keeps the icon area and its
 * click zone aligned. A new list or current file ends in select_current, which finds the selected
 * row by path.
 */
#include "ui/widgets/preset_list.h"

#include <cmath>

#include "platform/system_info.h"
#include "presets/preset_roots.h"
#include "ui/framework/binary_resources.h"

namespace vlmk {

namespace {

// Truncates toward zero; a value that is not finite or out of range counts
// as 0, so that a stray layout number cannot overflow.
int trunc_to_int (float value)
{
    // Casting a float that does not fit an int is undefined behaviour; the limit of 1.0e9 lies
    // well inside the range of a 32-bit int.
    if (! std::isfinite (value) || std::abs (value) > 1.0e9f)
        return 0;
    return static_cast<int> (value);
}

bool same_info (const PresetInfo& a, const PresetInfo& b)
{
    // Two presets sharing one info object, or both without one, match with no field comparison.
    if (a.info == b.info)
        return true;
    if (a.info == nullptr || b.info == nullptr)
        return false;
    const auto& x = *a.info;
    const auto& y = *b.info;
    return x.name == y.name && x.author == y.author && x.pack == y.pack && x.subfolder == y.subfolder
           && x.notes == y.notes && same_path (x.file.getFullPathName(), y.file.getFullPathName()) && x.key == y.key
           && x.tags == y.tags;
}

} // namespace

PresetRowGeometry::PresetRowGeometry (int w, int h, float fav_w)
    : icon_side (trunc_to_int (static_cast<float> (h) * 0.8f)),
      fav_area (std::max (0, w - trunc_to_int ((1.0f - fav_w) * static_cast<float> (w))))
{
    // With w = 200, h = 20 and fav_w = 0.125 the icon area is 200 - 175 = 25 wide, the icon's side
    // is 16, its corner is (4, 2), and the text starts at 25 + 5 = 30.
    icon = { (fav_area - icon_side) / 2, (h - icon_side) / 2, icon_side, icon_side };
    const int left = trunc_to_int (fav_w * static_cast<float> (w));
    const int width = std::max (0, w - left);
    text = { left + std::max (2, trunc_to_int (static_cast<float> (width) * 0.03f)), 0, width, h };
}

// Order counts: the same presets in another order make a different list, because rows are
// addressed by index.
bool preset_lists_equal (const juce::Array<PresetInfo>& a, const juce::Array<PresetInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (! same_info (a.getReference (i), b.getReference (i)))
            return false;
    return true;
}

//==============================================================================
PresetListItem::PresetListItem (PluginUi* editor, int row_, PresetListWidget* owner_)
    : Layoutable (editor, this, LayoutGeometry {}), row (row_), list_owner (owner_)
{
    set_row (row_);
    observer._on_hover_changed.connect (this, [this] (bool) { repaint(); });
}

PresetListItem::~PresetListItem() { disconnect_all(); }

void PresetListItem::set_row (int new_row)
{
    row = new_row;
    // The tooltip describes the preset, so it has to be refreshed when the item takes over another
    // row.
    if (list_owner != nullptr)
        set_tooltip (PresetInfo::get_description (list_owner->get_preset (row)));
}

void PresetListItem::paint (juce::Graphics& g)
{
    if (list_owner == nullptr)
        return;
    auto& owner = *list_owner;
    const PresetRowGeometry geometry (getWidth(), getHeight(), owner.fav_w);

    const auto& icon = owner.is_favourite (row) ? owner.fav_icon : owner.fav_off_icon;
    if (icon != nullptr)
        icon->drawWithin (g, geometry.icon.toFloat(), juce::RectanglePlacement::fillDestination, 1.0f);

    juce::Colour colour;
    // Selection wins over hover, and the tutorial colour applies to a selected row only.
    if (owner.is_selected (row))
        colour = owner.is_tutorial (row) ? owner.tutorial_clr.get() : owner.sel_clr.get();
    else if (observer.hovered.property->value)
        colour = owner.hoover_clr.get();
    else
        colour = owner.normal_clr.get();
    g.setColour (colour);
    g.setFont (static_cast<float> (getHeight()) * owner.text_h);
    const auto preset = owner.get_preset (row);
    // get_preset replaces a missing preset with the empty one, so info is dereferenced here
    // without a check.
    g.drawText (preset.info->name, geometry.text, juce::Justification::centredLeft, true);
}

//==============================================================================
PresetListWidget::PresetListWidget (PluginUi* editor, std::shared_ptr<PresetCollection> favourites_)
    : SemiSimpleListBox<PresetListItem> (editor),
      fav_icon (load_binary_svg ("fav_on_svg")),
      fav_off_icon (load_binary_svg ("fav_off_svg")),
      favourites (std::move (favourites_))
{
    // The icons are tinted once, with the colours in force at construction.
    if (fav_icon != nullptr)
        fav_icon->replaceColour (juce::Colours::white, fav_icon_clr.get());
    if (fav_off_icon != nullptr)
        fav_off_icon->replaceColour (juce::Colours::white, fav_icon_off_clr.get());
    add_string_param ("normal_clr", &normal_clr.name);
    add_string_param ("sel_clr", &sel_clr.name);
    add_float_param ("text_h", &text_h);
    add_float_param ("fav_w", &fav_w);
    _on_right_click.connect (this, [this] (int row)
    {
        if (juce::isPositiveAndBelow (row, presets.size()))
            _on_preset_right_clicked.emit (presets[row], row);
    });
    _on_left_click_at.connect (this, [this] (int row, int x) { on_left_click_at (row, x); });
    // Painting is cached in an image, so changed state needs a repaint() to become visible.
    setBufferedToImage (true);
}

PresetListWidget::~PresetListWidget() { disconnect_all(); }

void PresetListWidget::on_left_click_at (int row, int x)
{
    // The list may have no component for a row that is off screen, and the row may lie past the
    // end; such clicks are dropped.
    auto* item = list.getComponentForRowNumber (row);
    if (item == nullptr || ! juce::isPositiveAndBelow (row, presets.size()))
        return;
    const PresetRowGeometry geometry (item->getWidth(), item->getHeight(), fav_w);
    if (x < geometry.fav_edge())
        _on_fav_clicked.emit (presets[row], row);
    else
        _on_preset_clicked.emit (presets[row], row);
}

void PresetListWidget::set_presets (const juce::Array<PresetInfo>& new_presets)
{
    // An equal list keeps its rows and scroll position; the selection is still worked out again.
    if (preset_lists_equal (presets, new_presets))
    {
        select_current (false);
    }
    else
    {
        presets = new_presets;
        juce::StringArray names;
        // A preset without info still adds an empty name, so row numbers stay equal to array
        // indices.
        for (const auto& preset : presets)
            names.add (preset.info != nullptr ? preset.info->name : juce::String());
        set_rows (names);
        select_current (true);
    }
    repaint();
}

void PresetListWidget::set_current_file (const juce::File& file)
{
    current_file = file;
    select_current (true);
    repaint();
}

void PresetListWidget::select_current (bool scroll)
{
    // Without a match this stays -1, meaning no row; with several matches the first one wins.
    selected_row = -1;
    const auto wanted = current_file.getFullPathName();
    for (int i = 0; i < presets.size(); ++i)
    {
        const auto& info = presets.getReference (i).info;
        if (info != nullptr && same_path (info->file.getFullPathName(), wanted))
        {
            selected_row = i;
            break;
        }
    }
    if (scroll && selected_row >= 0)
        scroll_to_row (selected_row);
}

PresetInfo PresetListWidget::get_preset (int row) const
{
    if (juce::isPositiveAndBelow (row, presets.size()) && presets.getReference (row).info != nullptr)
        return presets[row];
    return PresetInfo::make_empty();
}

bool PresetListWidget::is_favourite (int row) const
{
    if (favourites == nullptr || ! juce::isPositiveAndBelow (row, presets.size()))
        return false;
    const auto& info = presets.getReference (row).info;
    // Favourites are recognised by key, while select_current matches by path.
    return info != nullptr && favourites->has_key (info->key);
}

bool PresetListWidget::is_tutorial (int row) const { return is_tutorial_file (get_preset (row).info->file); }

} // namespace vlmk
