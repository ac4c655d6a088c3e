#include "lha/file_time.h"

namespace lha {
namespace {

constexpr int64_t TICKS_PER_SECOND = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t EPOCH_DIFFERENCE = 11'644'473'600;

} // namespace

uint64_t dos_time_to_file_time(uint32_t stamp) {
    std::tm local{};
    local.tm_year = static_cast<int>(stamp >> 25) + 80;
    local.tm_mon = static_cast<int>((stamp >> 21) & 0x0F) - 1;
    local.tm_mday = static_cast<int>((stamp >> 16) & 0x1F);
    local.tm_hour = static_cast<int>((stamp >> 11) & 0x1F);
    local.tm_min = static_cast<int>((stamp >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(stamp & 0x1F) * 2;
    local.tm_isdst = -1;
    // Fields out of range (month 0, hour 31) are normalised by mktime, as
    // archivers that wrote them would have shown them; only a stamp that
    // cannot be represented is unknown.
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return 0;
    return unix_time_to_file_time(seconds);
}

uint64_t unix_time_to_file_time(int64_t seconds) {
    return static_cast<uint64_t>((seconds + EPOCH_DIFFERENCE) * TICKS_PER_SECOND);
}

timespec file_time_to_timespec(uint64_t file_time) {
    const auto ticks = static_cast<int64_t>(file_time);
    timespec ts{};
    ts.tv_sec = static_cast<std::time_t>(ticks / TICKS_PER_SECOND - EPOCH_DIFFERENCE);
    ts.tv_nsec = static_cast<long>(ticks % TICKS_PER_SECOND) * 100;
    return ts;
}

} // namespace lha
