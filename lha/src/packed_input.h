// The packed data of one member: bytes from the archive file, never more
// than the member's packed size, and zeros once they are used up, so a
// truncated or lying member still ends. A decoder that has taken more of
// those zeros than any look-ahead explains has run past its data: the
// member is damaged (or lies about its size) and must stop, or 31 bytes
// announcing 4 GiB would decode to 4 GiB.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace lha {

class PackedInput {
public:
    PackedInput(std::FILE* archive, uint32_t packed_size)
        : archive_(archive), remaining_(packed_size) {}
    PackedInput(const PackedInput&) = delete;
    PackedInput& operator=(const PackedInput&) = delete;

    uint8_t next_byte() { return next_ != end_ ? *next_++ : refill(); }

    // True once the decoder has read well beyond the end of the packed data.
    bool overrun() const { return padding_ > MAX_PADDING; }

private:
    // The bit reader keeps up to 8 bytes ahead of what it has used; twice
    // that leaves room for an encoder that drops its last byte.
    static constexpr uint32_t MAX_PADDING = 16;

    uint8_t refill();

    std::FILE* archive_;
    uint32_t remaining_;
    uint32_t padding_ = 0; // zeros given after the packed data
    std::array<uint8_t, 8192> buffer_{};
    const uint8_t* next_ = buffer_.data();
    const uint8_t* end_ = buffer_.data();
};

// Bits of the packed data, first bit the highest of the first byte. At
// least 32 bits are always buffered, so up to 16 can be looked at and up
// to 32 dropped at once.
class BitReader {
public:
    BitReader(std::FILE* archive, uint32_t packed_size) : input_(archive, packed_size) { refill(); }

    // The next 16 bits, the first of them in bit 15.
    unsigned peek16() const { return static_cast<unsigned>(bits_ >> 48); }
    void drop(unsigned count) {
        bits_ <<= count;
        available_ -= static_cast<int>(count);
        if (available_ < 32) refill();
    }
    // Takes the next `count` bits (0 to 16) as a number.
    unsigned get(unsigned count) {
        if (count == 0) return 0;
        const auto value = static_cast<unsigned>(bits_ >> (64 - count));
        drop(count);
        return value;
    }
    bool overrun() const { return input_.overrun(); }

private:
    void refill() {
        while (available_ <= 56) {
            bits_ |= static_cast<uint64_t>(input_.next_byte()) << (56 - available_);
            available_ += 8;
        }
    }

    PackedInput input_;
    uint64_t bits_ = 0;
    int available_ = 0;
};

} // namespace lha
