// Static Huffman blocks: "-lh4-" to "-lh7-" (510 symbols, position codes
// with extra bits) and "-lh3-" (286 symbols, 128 position codes and 6 plain
// bits). Each block sends its code lengths, then as many symbols as it says.
#pragma once

#include "huffman_table.h"
#include "packed_input.h"

#include <array>
#include <cstdint>

namespace lha {

// Code lengths and tables of one decoder; the auxiliary code (that of the
// character lengths) and the position code share one table.
struct StaticTables {
    std::array<uint8_t, 510> charLengths{};
    std::array<uint8_t, 128> auxLengths{};
    std::array<uint16_t, 4096> charTable{};
    std::array<uint16_t, 256> auxTable{};
    HuffmanTree tree;
};

class BlockHuffman {
public:
    static constexpr unsigned MATCH_BASE = 253; // a symbol s >= 256 copies s - 253 bytes
    static constexpr unsigned CHAR_SYMBOLS = 510;

    BlockHuffman(BitReader& in, unsigned position_codes, unsigned count_bits)
        : in_(in), positionCodes_(position_codes), countBits_(count_bits) {}

    unsigned symbol() {
        if (blockCount_ == 0) read_block_header();
        --blockCount_;
        return decode_symbol<12>(in_, t_.charTable.data(), t_.charLengths.data(), CHAR_SYMBOLS,
                                 t_.tree);
    }
    unsigned position(uint64_t /*decoded*/, unsigned /*index*/) {
        const unsigned code = decode_symbol<8>(in_, t_.auxTable.data(), t_.auxLengths.data(),
                                               positionCodes_, t_.tree);
        return code == 0 ? 0 : (1u << (code - 1)) + in_.get(code - 1);
    }

private:
    void read_block_header();
    void read_aux_lengths(unsigned entries, unsigned count_bits, unsigned zero_run_after);
    void read_char_lengths();

    BitReader& in_;
    unsigned positionCodes_;
    unsigned countBits_;
    uint16_t blockCount_ = 0;
    StaticTables t_;
};

class Lh3Huffman {
public:
    static constexpr unsigned MATCH_BASE = 253;
    static constexpr unsigned CHAR_SYMBOLS = 286;
    static constexpr unsigned POSITION_CODES = 128;

    explicit Lh3Huffman(BitReader& in) : in_(in) {}

    unsigned symbol() {
        if (blockCount_ == 0) read_block_header();
        --blockCount_;
        const unsigned s = decode_symbol<12>(in_, t_.charTable.data(), t_.charLengths.data(),
                                             CHAR_SYMBOLS, t_.tree);
        // The last symbol stands for the longest matches, told by 8 more bits.
        return s == CHAR_SYMBOLS - 1 ? s + in_.get(8) : s;
    }
    unsigned position(uint64_t /*decoded*/, unsigned /*index*/) {
        const unsigned code = decode_symbol<8>(in_, t_.auxTable.data(), t_.auxLengths.data(),
                                               POSITION_CODES, t_.tree);
        return (code << 6) + in_.get(6);
    }

private:
    void read_block_header();

    BitReader& in_;
    uint16_t blockCount_ = 0;
    StaticTables t_;
};

} // namespace lha
