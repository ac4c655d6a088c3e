#include "static_huffman.h"

#include <algorithm>

namespace lha {
namespace {

constexpr unsigned AUX_SYMBOLS = 19;
constexpr unsigned AUX_COUNT_BITS = 5;
constexpr unsigned AUX_ZERO_RUN_AFTER = 3; // after the third length, 2 bits of zero lengths
constexpr unsigned NO_ZERO_RUN = ~0u;
constexpr unsigned CHAR_COUNT_BITS = 9;

// "-lh3-" sends lengths one by one; three lengths of 1 first instead say
// that the code has one symbol, sent in the next 9 bits. Gives that symbol,
// or -1 when lengths were sent.
template <class ReadLength>
int read_escaped_lengths(uint8_t* lengths, unsigned count, BitReader& in, ReadLength read_length) {
    for (unsigned i = 0; i < count; ++i) {
        lengths[i] = static_cast<uint8_t>(read_length());
        if (i == 2 && lengths[0] == 1 && lengths[1] == 1 && lengths[2] == 1) {
            std::fill(lengths, lengths + count, uint8_t{0});
            return static_cast<int>(in.get(9));
        }
    }
    return -1;
}

} // namespace

void BlockHuffman::read_block_header() {
    blockCount_ = static_cast<uint16_t>(in_.get(16));
    read_aux_lengths(AUX_SYMBOLS, AUX_COUNT_BITS, AUX_ZERO_RUN_AFTER);
    read_char_lengths();
    read_aux_lengths(positionCodes_, countBits_, NO_ZERO_RUN);
}

// Lengths of 0 to 6 in 3 bits; 7 and more as 7 followed by one 1 bit per
// further step and a 0 bit.
void BlockHuffman::read_aux_lengths(unsigned entries, unsigned count_bits,
                                    unsigned zero_run_after) {
    uint8_t* lengths = t_.auxLengths.data();
    const unsigned count = in_.get(count_bits);
    if (count == 0) {
        // A code of a single symbol, which then takes no bits at all.
        const auto only = static_cast<uint16_t>(in_.get(count_bits));
        std::fill(lengths, lengths + entries, uint8_t{0});
        t_.auxTable.fill(only);
        return;
    }
    // A count beyond the table (a corrupt block) is cut to the table.
    const unsigned n = std::min(count, entries);
    unsigned i = 0;
    while (i < n) {
        const unsigned bits = in_.peek16();
        unsigned length = bits >> 13;
        if (length == 7) {
            for (unsigned mask = 1u << 12; bits & mask; mask >>= 1)
                ++length;
        }
        in_.drop(length < 7 ? 3 : length - 3);
        lengths[i++] = static_cast<uint8_t>(length);
        if (i == zero_run_after) {
            for (unsigned zeros = in_.get(2); zeros > 0 && i < n; --zeros)
                lengths[i++] = 0;
        }
    }
    std::fill(lengths + i, lengths + entries, uint8_t{0});
    build_decode_table(entries, lengths, 8, t_.auxTable.data(), t_.tree);
}

// Character lengths, told through the auxiliary code: 0 one zero length,
// 1 and 2 runs of zero lengths, 3 and more the length + 2.
void BlockHuffman::read_char_lengths() {
    uint8_t* lengths = t_.charLengths.data();
    const unsigned count = in_.get(CHAR_COUNT_BITS);
    if (count == 0) {
        const auto only = static_cast<uint16_t>(in_.get(CHAR_COUNT_BITS));
        t_.charLengths.fill(0);
        t_.charTable.fill(only);
        return;
    }
    const unsigned n = std::min(count, CHAR_SYMBOLS);
    unsigned i = 0;
    while (i < n) {
        const unsigned a =
            decode_symbol<8>(in_, t_.auxTable.data(), t_.auxLengths.data(), AUX_SYMBOLS, t_.tree);
        if (a > 2) {
            lengths[i++] = static_cast<uint8_t>(a - 2);
            continue;
        }
        unsigned zeros = a == 0 ? 1 : a == 1 ? in_.get(4) + 3 : in_.get(9) + 20;
        for (; zeros > 0 && i < n; --zeros)
            lengths[i++] = 0;
    }
    std::fill(lengths + i, lengths + CHAR_SYMBOLS, uint8_t{0});
    build_decode_table(CHAR_SYMBOLS, lengths, 12, t_.charTable.data(), t_.tree);
}

void Lh3Huffman::read_block_header() {
    blockCount_ = static_cast<uint16_t>(in_.get(16));
    const int only_char = read_escaped_lengths(t_.charLengths.data(), CHAR_SYMBOLS, in_,
                                               [this] { return in_.get(1) ? in_.get(4) + 1 : 0u; });
    if (only_char >= 0) {
        t_.charTable.fill(static_cast<uint16_t>(only_char));
    } else {
        build_decode_table(CHAR_SYMBOLS, t_.charLengths.data(), 12, t_.charTable.data(), t_.tree);
    }

    uint8_t* lengths = t_.auxLengths.data();
    if (in_.get(1)) {
        const int only_position =
            read_escaped_lengths(lengths, POSITION_CODES, in_, [this] { return in_.get(4); });
        if (only_position >= 0) {
            t_.auxTable.fill(static_cast<uint16_t>(only_position));
            return;
        }
    } else {
        make_fixed_lengths(lengths, POSITION_CODES, 2, {1, 1, 3, 6, 13, 31, 78});
    }
    build_decode_table(POSITION_CODES, lengths, 8, t_.auxTable.data(), t_.tree);
}

} // namespace lha
