/*
 * Byte sinks whose take returns false on a write failure or a full buffer; CheckedSink checksums
 * and counts before forwarding.
 */
#include "lha/sink.h"

#include "lha/crc16.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace lha {

bool FileSink::take(const uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since retrying it might never end.
        if (written <= 0) {
            failed_ = true;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CheckedSink::take(const uint8_t* bytes, std::size_t count) {
    crc_ = crc16_update(crc_, bytes, count);
    length_ += count;
    return next_ == nullptr || next_->take(bytes, count);
}

bool MemorySink::take(const uint8_t* bytes, std::size_t count) {
    const std::size_t n = std::min(count, capacity_ - delivered_);
    if (n > 0) std::memcpy(buffer_ + delivered_, bytes, n);
    delivered_ += n;
    // False once full, even if everything fitted: capacity 8, 5 delivered and 3 more give false.
    return delivered_ < capacity_;
}

} // namespace lha
