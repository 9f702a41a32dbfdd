#include "state/instance_values.h"

#include "core/file_utils.h"
#include "params/settings_store.h"
#include "platform/system_info.h"

#include <cmath>

namespace vlmk {

namespace {

constexpr const char* no_name = "UNKNOWN HERO";

// A loaded voice cap: a finite number, floored and clamped; anything else is refused.
juce::var clean_poly_cap (const juce::var& v)
{
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        return {};
    const auto d = static_cast<double> (v);
    if (! std::isfinite (d))
        return {};
    return juce::jlimit (TheInstanceVals::min_poly_cap, TheInstanceVals::max_poly_cap,
                         static_cast<int> (juce::jlimit (-1.0e6, 1.0e6, std::floor (d))));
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

juce::String normalise_author_name (const juce::String& name)
{
    return make_legal_file_name (name, no_name);
}

juce::String read_author_name_setting (juce::PropertiesFile& file)
{
    auto user = user_name();
    if (user.isEmpty())
        user = user_name();
    if (user.isEmpty())
        user = no_name;

    file.reload();
    return normalise_author_name (file.getValue (author_name_key, user));
}

bool store_author_name_setting (juce::PropertiesFile& file, const juce::String& name)
{
    file.reload();
    file.setValue (author_name_key, normalise_author_name (name));
    return file.save();
}

} // namespace vlmk
