#pragma once
// Runs the message loop of the test thread until a condition holds.
#include <functional>

namespace vlmk::test {

// Dispatches messages until `until` returns true or `timeout_ms` passes.
// Returns whether the condition held.
bool pump_messages (const std::function<bool()>& until, int timeout_ms = 2000);

// Dispatches messages for the given time.
void pump_for (int ms);

} // namespace vlmk::test
