#pragma once
// Product constants: the names from which the data folders, file extensions,
// the log file and the state root are made.
//
// The maker web address is a build setting (TOLVAR_MAKER_WEB_ADDRESS) with a
// default; the welcome line of the log and the editor's link use it.

#include <juce_core/juce_core.h>

#ifndef TOLVAR_MAKER_WEB_ADDRESS
 #define TOLVAR_MAKER_WEB_ADDRESS "https://www.velmarok.com"
#endif

namespace vlmk {

inline constexpr const char* product_name = "Tolvar";
inline constexpr const char* product_version = "1.03";
inline constexpr const char* maker_name = "Velmarok";
inline constexpr const char* maker_web_address = TOLVAR_MAKER_WEB_ADDRESS;

inline constexpr const char* preset_extension = ".tolvar";
inline constexpr const char* pack_extension = ".TolvarPack";
inline constexpr const char* log_file_name = "Tolvar_logfile.txt";

// Root type of the host parameter tree and of every preset file.
inline constexpr const char* state_root_type = "Sarn_Plugin";

// { ".tolvar" }
const juce::StringArray& preset_extensions();

// state_root_type as an identifier.
const juce::Identifier& state_root_type_id();

} // namespace vlmk
