/*
 * Turns code lengths into the lookup tables and tree links that decode_symbol reads. The codes are
 * first laid out on a scale of 65536, which decides whether they form one complete code; only then
 * are table entries written.
 */
#include "huffman_table.h"

#include <algorithm>

namespace lha {

bool build_decode_table(unsigned symbols, const uint8_t* lengths, unsigned table_bits,
                        uint16_t* table, HuffmanTree& tree) {
    std::array<uint32_t, 18> count{};
    for (unsigned s = 0; s < symbols; ++s) {
        if (lengths[s] > 16) return false;
        ++count[lengths[s]];
    }
    // Sums at full width: an over-full code that wraps to zero in 16 bits
    // would otherwise pass as complete and write past the table.
    std::array<uint32_t, 18> start{};
    std::array<uint32_t, 18> weight{};
    // A code of length k covers 2^(16-k) of the scale, so lengths 1, 2, 2 start at 0, 32768 and
    // 49152 and the sum reaches 65536 exactly.
    for (unsigned k = 1; k <= 16; ++k)
        start[k + 1] = start[k] + (count[k] << (16 - k));
    if (start[17] != 1u << 16) return false;

    const unsigned shift = 16 - table_bits;
    for (unsigned k = 1; k <= 16; ++k) {
        if (k <= table_bits) {
            start[k] >>= shift;
            weight[k] = 1u << (table_bits - k);
        } else {
            weight[k] = 1u << (16 - k);
        }
    }
    const uint32_t table_size = 1u << table_bits;
    std::fill(table + (start[table_bits + 1] >> shift), table + table_size, uint16_t{0});

    // Nodes are numbered from symbols upwards, so a value below it is a symbol and ends the walk
    // in decode_symbol.
    unsigned next_node = symbols;
    for (unsigned s = 0; s < symbols; ++s) {
        const unsigned length = lengths[s];
        if (length == 0) continue;
        const uint32_t code = start[length];
        start[length] += weight[length];
        if (length <= table_bits) {
            std::fill(table + code, table + code + weight[length], static_cast<uint16_t>(s));
            continue;
        }
        uint16_t* slot = &table[code >> shift];
        for (unsigned bit = 1u << (15 - table_bits), n = length - table_bits; n > 0;
             --n, bit >>= 1) {
            // Zero marks a link not yet made. It cannot be mistaken for symbol 0, because in a
            // complete code no longer code passes through a finished one.
            if (*slot == 0) {
                if (next_node >= TREE_NODES) return false;
                tree.left[next_node] = tree.right[next_node] = 0;
                *slot = static_cast<uint16_t>(next_node++);
            }
            if (*slot >= TREE_NODES) return false;
            slot = (code & bit) ? &tree.right[*slot] : &tree.left[*slot];
        }
        *slot = static_cast<uint16_t>(s);
    }
    return true;
}

// Entries in growth must ascend. For five codes, first length 3 and growth {1, 1, 4}, the lengths
// are 3, 5, 5, 5, 6.
void make_fixed_lengths(uint8_t* lengths, unsigned count, unsigned first_length,
                        std::initializer_list<unsigned> growth) {
    unsigned length = first_length;
    auto step = growth.begin();
    for (unsigned code = 0; code < count; ++code) {
        for (; step != growth.end() && *step == code; ++step)
            ++length;
        lengths[code] = static_cast<uint8_t>(length);
    }
}

} // namespace lha
