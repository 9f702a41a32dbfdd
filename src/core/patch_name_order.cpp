/*
 * Orders patch names by reducing each one to a PatchKey and comparing the keys.
 * compare_patch_names builds two keys for a single answer, while both sort_patch_names overloads
 * build one key per entry, run merge_sort over the key and item pairs, then write the items back
 * in place. The unit test at the end checks the comparison on sample pairs.
 */
#include "core/patch_name_order.h"

#include "core/text_case.h"

#include <vector>

namespace vlmk {

namespace {

bool is_digit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// A name reduced to what the order looks at.
struct PatchKey
{
    juce::String text;     // upper case, trimmed, without parentheses
    juce::String number;   // digits of the trailing number, leading zeros dropped ("" for 0)
    juce::String prefix;   // text before the last digit, trailing blanks dropped
};

// Only the last digit is cut from the prefix, not the whole number: "Syn 11" gives text "SYN 11",
// number "11" and prefix "SYN 1".
PatchKey make_key (const juce::String& name)
{
    PatchKey key;
    key.text = upper_case (name).trim().removeCharacters ("()");

    int end = key.text.length();
    int start = end;
    while (start > 0 && is_digit (key.text[start - 1]))
        --start;
    key.number = key.text.substring (start, end).trimCharactersAtStart ("0");

    // The last digit may stand anywhere, unlike the trailing number: "Pad 3 Soft" has no number,
    // yet its prefix is "PAD".
    int last_digit = -1;
    for (int i = key.text.length(); --i >= 0;)
        if (is_digit (key.text[i]))
        {
            last_digit = i;
            break;
        }
    key.prefix = last_digit < 0 ? key.text : key.text.substring (0, last_digit).trimEnd();
    return key;
}

// Compares two trailing numbers by value, however many digits they have.
int compare_numbers (const juce::String& a, const juce::String& b)
{
    // Works on digit strings, so no long number can overflow. With leading zeros gone, the longer
    // string is the larger value; equal lengths compare digit by digit.
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return a.compare (b);
}

// Equal numbers, including two names without one, leave the decision to the whole text. Otherwise
// the prefix decides before the number: "Syn 2" precedes "Syn 11" because "SYN" sorts before "SYN
// 1", and "Syn 1" precedes "Syn 2" by number since both prefixes are "SYN".
bool key_less (const PatchKey& a, const PatchKey& b)
{
    const auto numbers = compare_numbers (a.number, b.number);
    if (numbers == 0)
        return a.text.compare (b.text) < 0;
    const auto prefixes = a.prefix.compare (b.prefix);
    if (prefixes != 0)
        return prefixes < 0;
    return numbers < 0;
}

// Stable bottom-up merge sort; stays in bounds and ends for any predicate.
template <typename T, typename Less>
void merge_sort (std::vector<T>& items, Less less)
{
    const auto n = items.size();
    std::vector<T> scratch (n);
    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t lo = 0; lo < n; lo += 2 * width)
        {
            // Both bounds are clamped to n, so a last run without a partner has mid equal to hi
            // and is moved over unchanged.
            const auto mid = std::min (lo + width, n);
            const auto hi = std::min (lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            // The right item goes first only when strictly less, which keeps equal items in their
            // original order.
            while (i < mid && j < hi)
                scratch[k++] = less (items[j], items[i]) ? std::move (items[j++]) : std::move (items[i++]);
            while (i < mid)
                scratch[k++] = std::move (items[i++]);
            while (j < hi)
                scratch[k++] = std::move (items[j++]);
        }
        // The merged pass becomes the input of the next; the moved-from items serve as scratch.
        items.swap (scratch);
    }
}

// Carries the key along with its item, so no comparison has to build it again.
template <typename Item>
struct Keyed
{
    PatchKey key;
    Item item;
};

} // namespace

bool compare_patch_names (const juce::String& a, const juce::String& b)
{
    return key_less (make_key (a), make_key (b));
}

void sort_patch_names (juce::Array<juce::File>& files)
{
    std::vector<Keyed<juce::File>> keyed;
    keyed.reserve (static_cast<size_t> (files.size()));
    for (auto& f : files)
        keyed.push_back ({ make_key (f.getFileNameWithoutExtension()), f });

    merge_sort (keyed, [] (const auto& x, const auto& y) { return key_less (x.key, y.key); });

    for (int i = 0; i < files.size(); ++i)
        files.getReference (i) = keyed[static_cast<size_t> (i)].item;
}

void sort_patch_names (juce::StringArray& names)
{
    std::vector<Keyed<juce::String>> keyed;
    keyed.reserve (static_cast<size_t> (names.size()));
    for (auto& s : names)
        keyed.push_back ({ make_key (s), s });

    merge_sort (keyed, [] (const auto& x, const auto& y) { return key_less (x.key, y.key); });

    for (int i = 0; i < names.size(); ++i)
        names.getReference (i) = keyed[static_cast<size_t> (i)].item;
}

namespace {

class SortHelperTest : public juce::UnitTest
{
public:
    SortHelperTest() : juce::UnitTest ("SortHelperTest", "vlmk") {}

    void runTest() override
    {
        beginTest ("patch name comparison");
        auto less = [] (const char* a, const char* b) { return compare_patch_names (a, b); };

        // Both reduce to "SYN", so neither comes before the other.
        expect (! less ("Syn", "Syn "));

        const char* const before[][2] = {
            { "Sxn", "Syn" },
            { "Syn", "Syn 1" },
            { "Syn", "Syn1" },
            { "Syn", "Syn 1" },
            { "Syn", "Syn   1" },
            { "Syn1", "Syn2" },
            { "Syn 1", "Syn2" },
            { "Syn  1", "Syn2" },
            { "Syn1", "Syn 2" },
            { "Syn 1", "Syn 2" },
            { "Syn  1", "Syn 2" },
            { "Syn1", "Syn  2" },
            { "Syn 1", "Syn  2" },
            { "Syn  1", "Syn  2" },
            { "Syn 2", "Syn 11" },
            { "Syn 1", "Syn(2)" },
            { "Syn2", "Syn 3" },
            { "Syn 2", "Syn String 1" },
            { "Arper 1", "BBBBB" },
        };
        for (auto& pair : before)
            expect (less (pair[0], pair[1]), juce::String (pair[0]) + " before " + pair[1]);
    }
};

// Constructing this static object registers the test with JUCE's list of unit tests.
SortHelperTest sort_helper_test;

} // namespace

} // namespace vlmk
