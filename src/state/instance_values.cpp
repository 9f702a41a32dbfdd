#include "state/instance_values.h"

#include "core/converters.h"
#include "core/file_utils.h"
#include "params/settings_store.h"
#include "platform/system_info.h"

namespace vlmk {

namespace {

constexpr const char* no_name = "UNKNOWN HERO";

// A loaded voice cap: a finite number, floored and clamped; anything else is refused.
juce::var clean_poly_cap (const juce::var& v)
{
    if (! (v.isInt() || v.isInt64() || v.isDouble()) || ! checked_number (v))
        return {};
    return checked_int (v, TheInstanceVals::default_poly_cap, TheInstanceVals::min_poly_cap,
                        TheInstanceVals::max_poly_cap);
}

} // namespace

//==============================================================================
TheInstanceVals::TheInstanceVals (std::shared_ptr<Setup> setup_)
    : setup (std::move (setup_)),
      PolyCap (setup, "PolyCap", default_poly_cap)
{
    setup->set_key_rule ("PolyCap", clean_poly_cap);
    setup->_on_value_changed.connect (this, [this] (juce::String, juce::var) { _on_changed.emit(); });
}

TheInstanceVals::~TheInstanceVals()
{
    disconnect_all();
}

//==============================================================================
std::unique_ptr<juce::PropertiesFile> open_author_settings (const juce::File& path)
{
    return std::make_unique<juce::PropertiesFile> (path, make_model_prop_file_options());
}

namespace {

// Whether the file-name rule keeps the character: between two letters it
// is never trimmed, so a kept one leaves three characters.
bool is_kept_in_file_names (juce::juce_wchar c)
{
    return make_legal_file_name ("a" + juce::String::charToString (c) + "a", {}).length() == 3;
}

} // namespace

juce::String normalise_author_name (const juce::String& name)
{
    const auto legal = make_legal_file_name (name, {});
    if (legal.isNotEmpty())
        return legal;

    // The fallback is for a name of which the cleaning keeps nothing; blanks
    // are kept and only trimmed at the end, so a name of blanks only is
    // stored empty.
    for (auto c : name)
        if (is_kept_in_file_names (c))
            return {};
    return no_name;
}

juce::String read_author_name_setting (juce::PropertiesFile& file)
{
    auto user = user_name();
    if (user.isEmpty())
        user = user_name();
    if (user.isEmpty())
        user = no_name;

    file.reload();
    const auto stored = file.getValue (author_name_key);
    return normalise_author_name (stored.isEmpty() ? user : stored);
}

bool store_author_name_setting (juce::PropertiesFile& file, const juce::String& name)
{
    return write_setting (file, author_name_key, normalise_author_name (name));
}

} // namespace vlmk
