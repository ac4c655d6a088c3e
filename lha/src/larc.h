// The LArc methods: "-lzs-" (flag bit, 8-bit literal or 11-bit position and
// 4-bit length; 2 KiB dictionary) and "-lz5-" (a flag byte for every 8
// items, 12-bit positions in two bytes; 4 KiB dictionary with a fixed
// initial content). Positions are dictionary indexes, turned into the
// distance back from the current index.
#pragma once

#include "packed_input.h"

#include <cstdint>

namespace lha {

class LzsDecoder {
public:
    static constexpr unsigned MATCH_BASE = 254; // a symbol s >= 256 copies s - 254 bytes

    explicit LzsDecoder(BitReader& in) : in_(in) {}

    unsigned symbol() {
        if (in_.get(1)) return in_.get(8);
        matchPosition_ = in_.get(11);
        return in_.get(4) + 256;
    }
    unsigned position(uint64_t /*decoded*/, unsigned index) const {
        return (index - matchPosition_ - 18) & 2047;
    }

private:
    BitReader& in_;
    unsigned matchPosition_ = 0;
};

class Lz5Decoder {
public:
    static constexpr unsigned MATCH_BASE = 253;

    // Bytes come straight from the packed data, not through a bit reader.
    explicit Lz5Decoder(PackedInput& in) : in_(in) {}

    // The dictionary's content before the first byte: runs and sequences
    // that short matches can refer to from the start.
    static void fill_initial_dictionary(uint8_t* dictionary);

    unsigned symbol() {
        if (flagsLeft_ == 0) {
            flags_ = in_.next_byte();
            flagsLeft_ = 8;
        }
        const bool literal = flags_ & 1;
        flags_ >>= 1;
        --flagsLeft_;
        if (literal) return in_.next_byte();
        const unsigned low = in_.next_byte();
        const unsigned high = in_.next_byte();
        matchPosition_ = low | (high & 0xF0) << 4;
        return (high & 0x0F) + 3 + MATCH_BASE;
    }
    unsigned position(uint64_t /*decoded*/, unsigned index) const {
        return (index - matchPosition_ - 19) & 4095;
    }

private:
    PackedInput& in_;
    unsigned flags_ = 0;
    unsigned flagsLeft_ = 0;
    unsigned matchPosition_ = 0;
};

} // namespace lha
