#pragma once
// Checks, once per process, that the processor supports the build's vector
// standard and that the vector layer gives its known results (23 checks).
// Failures go to the log as static error lines; nothing else changes.
// Also supplies the SIMD lines of the log header.

#include <juce_core/juce_core.h>

#include <functional>

namespace vlmk {

// Counts one check; a failed one logs "error when running SIMD check: " + name
// and marks the battery failed. Returns ok.
bool simd_check (bool ok, const juce::String& name);

// Runs the 23 checks through simd_check; when none has failed so far, logs
// "Performed <count> SIMD checks w/o any issue.".
void run_simd_self_test();

// Runs the battery on the first call of the process; returns whether any
// check failed.
bool simd_self_test_failed();

// The checks in order, each result handed to check (ok, name).
void run_simd_checks (const std::function<bool (bool, const juce::String&)>& check);

bool cpu_is_compatible();                   // the processor has what the build needs (SSE)
juce::String cpu_simd_level_name();         // "AVX2", "SSE41", "NEON", ... or "unknown"
juce::String cpu_simd_report();             // "CPU supports SIMD with <level> standard."
juce::String simd_variant_report();         // "Plugin variant expects CPU with SSE using 4 floats per instruction. "
juce::String cpu_compatibility_report();    // "CPU is compatible with the plugin variant." or the error text

// Tests only: forgets the counter and both flags.
void reset_simd_self_test();

} // namespace vlmk
