// Member time stamps as the platform's file time: 100-ns intervals since
// 1601-01-01 UTC, 0 meaning unknown.
#pragma once

#include <cstdint>
#include <ctime>

namespace lha {

// An MS-DOS date (high half) and time (low half), taken as local time, as
// level-0 and level-1 headers store it.
uint64_t dos_time_to_file_time(uint32_t stamp);
// Seconds since 1970-01-01 UTC, as level-2 headers store it.
uint64_t unix_time_to_file_time(int64_t seconds);
// Seconds since 1970-01-01 UTC (and nanoseconds) of a file time.
timespec file_time_to_timespec(uint64_t file_time);

} // namespace lha
