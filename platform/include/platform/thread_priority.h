// Scheduling hints for the calling thread.
#pragma once

#include "platform/export.h"

namespace platform {

// Asks the scheduler to run the calling thread at `level`, 0 (time-critical)
// to 7 (idle), 3 being normal. Best effort: a level the process may not take
// (raising priority usually needs privileges) is silently not applied.
QV_PLATFORM_API void set_current_thread_priority(int level);

} // namespace platform
