#include "platform/thread_priority.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void set_current_thread_priority(int level) {
    // Nice values for levels 0..7; on Linux setpriority on a thread id
    // changes that thread alone.
    static constexpr int NICE[] = {-15, -10, -5, 0, 5, 10, 15, 19};
    const int nice = NICE[std::clamp(level, 0, 7)];
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

} // namespace platform
