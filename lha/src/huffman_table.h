// Canonical Huffman codes read through a lookup table: codes up to the
// table's index bits resolve with one lookup, longer ones continue through
// tree links shared by every table of one decoder.
#pragma once

#include "packed_input.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace lha {

// Enough links for the largest alphabet (510 symbols) to hold a complete
// code: at most one inner node per symbol.
constexpr unsigned TREE_NODES = 1019;

struct HuffmanTree {
    std::array<uint16_t, TREE_NODES> left{};
    std::array<uint16_t, TREE_NODES> right{};
};

// Builds `table` (2^table_bits entries) and the tree links of longer codes
// from the code lengths of `symbols` symbols. Lengths that do not form one
// complete code (a corrupt block: too few codes, too many, or longer than
// 16 bits) leave the table as it was and give false, so no entry or link is
// ever written outside its array.
bool build_decode_table(unsigned symbols, const uint8_t* lengths, unsigned table_bits,
                        uint16_t* table, HuffmanTree& tree);

// Reads one symbol. A table entry or link that leads outside the tree or
// deeper than 16 bits (possible only when a corrupt block left an older
// table in place) gives symbol 0.
template <unsigned TableBits>
unsigned decode_symbol(BitReader& in, const uint16_t* table, const uint8_t* lengths,
                       unsigned symbols, const HuffmanTree& tree) {
    const unsigned bits = in.peek16();
    unsigned symbol = table[bits >> (16 - TableBits)];
    for (unsigned mask = 1u << (15 - TableBits); symbol >= symbols; mask >>= 1) {
        if (mask == 0 || symbol >= TREE_NODES) {
            symbol = 0;
            break;
        }
        symbol = (bits & mask) ? tree.right[symbol] : tree.left[symbol];
    }
    in.drop(lengths[symbol]);
    return symbol;
}

// A fixed code given as its first length and the codes at which the length
// grows by one (an entry repeated grows it by more).
void make_fixed_lengths(uint8_t* lengths, unsigned count, unsigned first_length,
                        std::initializer_list<unsigned> growth);

} // namespace lha
