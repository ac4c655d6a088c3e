// Adaptive Huffman: "-lh1-" (314 symbols, fixed position code) and "-lh2-"
// (286 symbols with an escape, position code that grows with the output).
// Both trees live in one node array: the character tree from node 0, the
// position tree from node 628. Nodes are kept ordered so that a lower index
// never has a smaller weight, nodes of equal weight forming a weight class
// ("block") whose lowest node leads it; an update swaps a node with its
// leader before raising its weight, which keeps the order.
#pragma once

#include "huffman_table.h"
#include "packed_input.h"

#include <array>
#include <cstdint>

namespace lha {

class AdaptiveHuffman {
public:
    static constexpr unsigned MATCH_BASE = 253;
    enum class Positions { fixed, growing };

    AdaptiveHuffman(BitReader& in, Positions positions);

    unsigned symbol();
    // `decoded` counts the bytes decoded before the current match: the
    // growing position code follows it, as real "-lh2-" encoders do.
    unsigned position(uint64_t decoded, unsigned index);

private:
    static constexpr int NODES = 884;
    static constexpr int LEAVES = 442;
    static constexpr int CHAR_ROOT = 0;
    static constexpr int POSITION_ROOT = 628;
    static constexpr int POSITION_SYMBOL_BASE = 314;

    int read_tree_symbol(int root);
    void update_char_tree(int symbol);
    void update_position_tree(int code);
    void add_position_leaf(int code);
    int increment(int node);
    void rebuild(int start, int end);
    void attach_child(int node);
    uint16_t take_block();
    void free_block(uint16_t block);

    BitReader& in_;
    const bool growing_;
    const int symbols_;
    const int escape_;

    // For an inner node the index of its first child (the second is just
    // below it); for a leaf the one's complement of its symbol.
    std::array<int16_t, NODES> childOf_{};
    std::array<uint16_t, NODES> parentOf_{};
    std::array<uint16_t, NODES> weight_{};
    std::array<uint16_t, NODES> blockOf_{};
    std::array<uint16_t, NODES> blockLeader_{};
    std::array<uint16_t, NODES> freeBlocks_{};
    int freeTop_ = 0;
    std::array<uint16_t, LEAVES> leafOf_{};

    int lastPositionNode_ = POSITION_ROOT;
    unsigned positionTotal_ = 0;
    unsigned nextGrowth_ = 0;

    // "-lh1-" positions: a fixed code of 64 codes.
    std::array<uint8_t, 64> fixedLengths_{};
    std::array<uint16_t, 256> fixedTable_{};
    HuffmanTree fixedTree_;
};

} // namespace lha
