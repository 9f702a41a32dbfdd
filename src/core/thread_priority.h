#pragma once
// Background threads' share of the processor.
//
//     void run() override { lower_current_thread_priority(); ... }
//
// The framework's background priority takes effect on Windows and macOS; on
// Linux its threads all start at the normal priority, so a library walk
// would compete with the host's message and audio work. There the calling
// thread lowers itself (nice 19), which needs no rights.

namespace vlmk {

void lower_current_thread_priority() noexcept;

} // namespace vlmk
