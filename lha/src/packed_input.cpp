/*
 * Reloads the buffer of packed bytes without passing the member's packed size, then supplies
 * zeros.
 */
#include "packed_input.h"

#include <algorithm>

namespace lha {

uint8_t PackedInput::refill() {
    if (remaining_ == 0) {
        // Counting stops at 17, enough for overrun() and with no risk of wrapping round.
        if (padding_ <= MAX_PADDING) ++padding_;
        return 0;
    }
    const std::size_t wanted = std::min<std::size_t>(remaining_, buffer_.size());
    const std::size_t count = std::fread(buffer_.data(), 1, wanted, archive_);
    if (count == 0) {
        remaining_ = 0; // the file ends before the packed data does
        ++padding_;
        return 0;
    }
    remaining_ -= static_cast<uint32_t>(count);
    next_ = buffer_.data();
    end_ = buffer_.data() + count;
    return *next_++;
}

} // namespace lha
