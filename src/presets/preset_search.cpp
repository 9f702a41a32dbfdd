/*
 * Narrows and orders the browser's preset list in three independent stages: a text search, a
 * collection filter and a sort. The first two copy matching records into their own result in input
 * order, while the sort rewrites the list it is given. A stage with nothing switched on passes the
 * list through whole, so records without info stay in until a working stage drops them. A working
 * filter empties result before it reads input, so input must not be that filter's own result.
 */
#include "presets/preset_search.h"

#include "presets/preset_collection.h"

#include <algorithm>
#include <vector>

namespace vlmk {

void PresetSearch::apply (const juce::Array<PresetInfo>& input)
{
    if (! is_active() || text.isEmpty())
    {
        result = input;
        return;
    }
    // The text has to occur in one field as a single run: "soft pad" finds "Very Soft Pad 2" but
    // not "Pad, soft".
    auto has = [this] (const juce::String& field) { return field.containsIgnoreCase (text); };
    result.clearQuick();
    for (const auto& p : input)
    {
        if (p.info == nullptr)
            continue;
        const auto& i = *p.info;
        bool found = (by_name && has (i.name)) || (by_notes && has (i.notes)) || (by_author && has (i.author));
        if (! found && by_tags)
            found = std::any_of (i.tags.begin(), i.tags.end(), has);
        if (found)
            result.add (p);
    }
}

//==============================================================================
PresetCollectionFilter::PresetCollectionFilter (std::shared_ptr<PresetCollectionGroup> collections)
    : group (std::move (collections))
{
}

void PresetCollectionFilter::toggle_first()
{
    if (group == nullptr || group->size() == 0)
        return;
    // selected is a public array that may hold 0 more than once; one copy left behind would keep
    // the first collection selected.
    if (selected.contains (0))
        selected.removeAllInstancesOf (0);
    else
        selected.add (0);
}

void PresetCollectionFilter::apply (const juce::Array<PresetInfo>& input)
{
    if (selected.isEmpty())
    {
        result = input;
        return;
    }
    // Each selected collection's file is read once for the whole list.
    juce::Array<std::shared_ptr<PresetCollection>> chosen;
    // An index for which the group gives no collection leaves a null entry that matches nothing,
    // so a selection made only of such indices gives an empty result, unlike no selection at all.
    for (int index : selected)
    {
        auto c = group != nullptr ? group->get_collection_at (index) : nullptr;
        if (c != nullptr)
            c->load();
        chosen.add (c);
    }
    result.clearQuick();
    for (const auto& p : input)
    {
        const bool member = std::any_of (chosen.begin(), chosen.end(), [&p] (const auto& c)
                                         { return c != nullptr && p.info != nullptr && c->has_key (p.info->key); });
        if (member)
            result.add (p);
    }
}

//==============================================================================
int compare_natural (const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();
    auto is_digit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    for (;;)
    {
        const auto ca = *pa;
        const auto cb = *pb;
        if (ca == 0 || cb == 0)
            return ca == 0 ? (cb == 0 ? 0 : -1) : 1;
        if (is_digit (ca) && is_digit (cb))
        {
            // With leading zeros gone, the longer run is the larger value, and no conversion can
            // overflow on long runs. "Pad 2" against "Pad 010" leaves "2" and "10": length 1 is
            // below 2, so "Pad 2" comes first. "007" and "7" tie.
            while (*pa == '0')
                ++pa;
            while (*pb == '0')
                ++pb;
            auto ea = pa;
            auto eb = pb;
            while (is_digit (*ea))
                ++ea;
            while (is_digit (*eb))
                ++eb;
            const auto la = (int) (ea - pa);
            const auto lb = (int) (eb - pb);
            if (la != lb)
                return la < lb ? -1 : 1;
            for (; pa != ea; ++pa, ++pb)
                if (*pa != *pb)
                    return *pa < *pb ? -1 : 1;
            pb = eb;
            continue;
        }
        // At most one side is a digit here. It counts as "0" whatever its value: "05" and "5" are
        // equal, so they must compare alike with any third text.
        const auto ka = is_digit (ca) ? (juce::juce_wchar) '0' : juce::CharacterFunctions::toLowerCase (ca);
        const auto kb = is_digit (cb) ? (juce::juce_wchar) '0' : juce::CharacterFunctions::toLowerCase (cb);
        if (ka != kb)
            return ka < kb ? -1 : 1;
        ++pa;
        ++pb;
    }
}

PresetSortOrder::PresetSortOrder (std::shared_ptr<PresetCollection> favs)
    : favourites (std::move (favs))
{
}

// Both infos must be non-null; sort drops records without one beforehand.
bool PresetSortOrder::less (const PresetInfo& a, bool fa, const PresetInfo& b, bool fb) const
{
    if (by_favourite && fa != fb)
        return fa;
    const auto& x = *a.info;
    const auto& y = *b.info;
    const juce::String PresetInfo::Info::*keys[] { &PresetInfo::Info::pack, &PresetInfo::Info::subfolder,
                                                   &PresetInfo::Info::author, &PresetInfo::Info::name };
    const bool used[] { by_pack, by_subfolder, by_author, by_name };
    for (int k = 0; k < 4; ++k)
        if (used[k])
            if (const int c = compare_natural (x.*keys[k], y.*keys[k]); c != 0)
                return c < 0;
    // Equal under the keys in use: the exact texts, then the file, decide.
    for (int k = 0; k < 4; ++k)
        if (used[k])
            if (const int c = (x.*keys[k]).compare (y.*keys[k]); c != 0)
                return c < 0;
    return x.file.getFullPathName().compare (y.file.getFullPathName()) < 0;
}

void PresetSortOrder::sort (juce::Array<PresetInfo>& list) const
{
    if (! any())
        return;
    struct Entry
    {
        PresetInfo preset;
        bool favourite;
    };
    if (by_favourite && favourites != nullptr)
        favourites->load();
    std::vector<Entry> entries;
    entries.reserve ((size_t) list.size());
    // Membership is looked up once per record and kept beside it, so the comparison gives the same
    // answer throughout the sort.
    for (const auto& p : list)
        if (p.info != nullptr)
            entries.push_back ({ p, by_favourite && favourites != nullptr && favourites->has_key (p.info->key) });
    std::sort (entries.begin(), entries.end(), [this] (const Entry& a, const Entry& b)
               { return less (a.preset, a.favourite, b.preset, b.favourite); });
    list.clearQuick();
    for (auto& e : entries)
        list.add (std::move (e.preset));
}

} // namespace vlmk
