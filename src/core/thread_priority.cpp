#include "core/thread_priority.h"

#if defined(__linux__)
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace vlmk {

void lower_current_thread_priority() noexcept
{
#if defined(__linux__)
    // Linux keeps a nice value per thread, addressed by its thread id.
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), 19);
#endif
}

} // namespace vlmk
