#include "adaptive_huffman.h"

#include <utility>

namespace lha {
namespace {

constexpr uint16_t REBUILD_WEIGHT = 0x8000; // weights are halved on reaching it
constexpr uint16_t FIXED_ROOT_WEIGHT = 0xFFFF;
constexpr unsigned GROWTH_STEP = 64;
constexpr unsigned GROWTH_LIMIT = 8192;
constexpr int NO_ESCAPE = -1;

} // namespace

AdaptiveHuffman::AdaptiveHuffman(BitReader& in, Positions positions)
    : in_(in), growing_(positions == Positions::growing), symbols_(growing_ ? 286 : 314),
      escape_(growing_ ? 285 : NO_ESCAPE) {
    // Weight classes are numbered up to the node count, so no stream can
    // ever run out of them.
    for (int i = 0; i < NODES; ++i)
        freeBlocks_[i] = static_cast<uint16_t>(i);
    const int n = symbols_;
    for (int i = 0; i < n; ++i) {
        const int leaf = 2 * n - 2 - i;
        weight_[leaf] = 1;
        childOf_[leaf] = static_cast<int16_t>(~i);
        leafOf_[i] = static_cast<uint16_t>(leaf);
        blockOf_[leaf] = 1;
    }
    // Block 0 stays unused: it marks the nodes past the end of a tree.
    freeTop_ = 2;
    blockLeader_[1] = static_cast<uint16_t>(n - 1);
    for (int j = n - 2, i = 2 * n - 2; j >= 0; --j, i -= 2) {
        weight_[j] = static_cast<uint16_t>(weight_[i] + weight_[i - 1]);
        childOf_[j] = static_cast<int16_t>(i);
        parentOf_[i] = parentOf_[i - 1] = static_cast<uint16_t>(j);
        blockOf_[j] = weight_[j] == weight_[j + 1] ? blockOf_[j + 1] : take_block();
        blockLeader_[blockOf_[j]] = static_cast<uint16_t>(j);
    }

    if (growing_) {
        // The position tree starts as a single leaf for code 0.
        weight_[POSITION_ROOT] = 1;
        childOf_[POSITION_ROOT] = static_cast<int16_t>(~POSITION_SYMBOL_BASE);
        leafOf_[POSITION_SYMBOL_BASE] = POSITION_ROOT;
        blockOf_[POSITION_ROOT] = take_block();
        blockLeader_[blockOf_[POSITION_ROOT]] = POSITION_ROOT;
        nextGrowth_ = GROWTH_STEP;
    } else {
        make_fixed_lengths(fixedLengths_.data(), 64, 3, {1, 4, 12, 24, 48});
        build_decode_table(64, fixedLengths_.data(), 8, fixedTable_.data(), fixedTree_);
    }
}

unsigned AdaptiveHuffman::symbol() {
    int s = read_tree_symbol(CHAR_ROOT);
    if (s < 0 || s >= symbols_) s = 0;
    update_char_tree(s);
    return s == escape_ ? static_cast<unsigned>(s) + in_.get(8) : static_cast<unsigned>(s);
}

unsigned AdaptiveHuffman::position(uint64_t decoded, unsigned /*index*/) {
    if (!growing_) {
        const unsigned code =
            decode_symbol<8>(in_, fixedTable_.data(), fixedLengths_.data(), 64, fixedTree_);
        return (code << 6) + in_.get(6);
    }
    // One more position code for every 64 bytes of output, up to 128 codes.
    while (nextGrowth_ < GROWTH_LIMIT && decoded > nextGrowth_) {
        add_position_leaf(static_cast<int>(nextGrowth_ / GROWTH_STEP));
        nextGrowth_ += GROWTH_STEP;
    }
    int code = read_tree_symbol(POSITION_ROOT) - POSITION_SYMBOL_BASE;
    if (code < 0 || code >= LEAVES - POSITION_SYMBOL_BASE) code = 0;
    update_position_tree(code);
    return (static_cast<unsigned>(code) << 6) + in_.get(6);
}

// Walks from `root` one bit per level: 0 to the first child, 1 to the
// second. A walk leaving the nodes or longer than the tree gives -1.
int AdaptiveHuffman::read_tree_symbol(int root) {
    int x = childOf_[root];
    unsigned bits = in_.peek16();
    unsigned used = 0;
    for (int depth = 0; x > 0; ++depth) {
        if (x >= NODES || depth >= NODES) return -1;
        if (used == 16) {
            in_.drop(16);
            bits = in_.peek16();
            used = 0;
        }
        x = childOf_[x - static_cast<int>((bits >> (15 - used++)) & 1)];
    }
    in_.drop(used);
    return ~x;
}

void AdaptiveHuffman::update_char_tree(int symbol) {
    if (weight_[CHAR_ROOT] == REBUILD_WEIGHT) rebuild(CHAR_ROOT, 2 * symbols_ - 1);
    ++weight_[CHAR_ROOT];
    int node = leafOf_[symbol];
    for (int depth = 0; depth < NODES && node != CHAR_ROOT; ++depth)
        node = increment(node);
}

void AdaptiveHuffman::update_position_tree(int code) {
    // The root's weight is pinned at its largest so that no node ever joins
    // its class; the true total is counted apart.
    if (positionTotal_ == REBUILD_WEIGHT) {
        rebuild(POSITION_ROOT, lastPositionNode_ + 1);
        positionTotal_ = weight_[POSITION_ROOT];
        weight_[POSITION_ROOT] = FIXED_ROOT_WEIGHT;
    }
    int node = leafOf_[POSITION_SYMBOL_BASE + code];
    for (int depth = 0; depth < NODES && node != POSITION_ROOT; ++depth)
        node = increment(node);
    ++positionTotal_;
}

// The last node (a leaf of the smallest weight) becomes an inner node over
// itself and a new leaf of weight 0 for `code`.
void AdaptiveHuffman::add_position_leaf(int code) {
    const int m = lastPositionNode_;
    const int moved = m + 1;
    const int added = m + 2;
    if (added >= NODES) return;
    childOf_[moved] = childOf_[m];
    attach_child(moved);
    childOf_[added] = static_cast<int16_t>(~(code + POSITION_SYMBOL_BASE));
    childOf_[m] = static_cast<int16_t>(added);
    weight_[moved] = weight_[m];
    weight_[added] = 0;
    blockOf_[moved] = blockOf_[m];
    if (m == POSITION_ROOT) {
        weight_[POSITION_ROOT] = FIXED_ROOT_WEIGHT;
        ++blockLeader_[blockOf_[POSITION_ROOT]];
    }
    parentOf_[added] = parentOf_[moved] = static_cast<uint16_t>(m);
    lastPositionNode_ = added;
    leafOf_[POSITION_SYMBOL_BASE + code] = static_cast<uint16_t>(added);
    blockOf_[added] = take_block();
    blockLeader_[blockOf_[added]] = static_cast<uint16_t>(added);
    update_position_tree(code);
}

// Raises the weight of `node` by one, first swapping it with the leader of
// its weight class so the order holds. Returns the parent to raise next.
int AdaptiveHuffman::increment(int node) {
    if (node <= 0 || node >= NODES - 1) return CHAR_ROOT;
    const uint16_t block = blockOf_[node];
    const int leader = blockLeader_[block];
    if (leader != node) {
        std::swap(childOf_[node], childOf_[leader]);
        attach_child(node);
        attach_child(leader);
        node = leader;
    } else if (blockOf_[node + 1] != block) {
        // Alone in its class: it may join the class above.
        ++weight_[node];
        if (weight_[node] == weight_[node - 1]) {
            free_block(block);
            blockOf_[node] = blockOf_[node - 1];
        }
        return parentOf_[node];
    }
    // The leader leaves its class for the one above or a new one.
    ++blockLeader_[block];
    ++weight_[node];
    if (weight_[node] == weight_[node - 1]) {
        blockOf_[node] = blockOf_[node - 1];
    } else {
        blockOf_[node] = take_block();
        blockLeader_[blockOf_[node]] = static_cast<uint16_t>(node);
    }
    return parentOf_[node];
}

// Halves the leaf weights of nodes start..end-1 and builds the tree anew:
// leaves are gathered at the front, then, from the back, each pair of the
// lightest nodes gets a parent placed among the remaining leaves by weight.
// Finally links and weight classes are set again.
void AdaptiveHuffman::rebuild(int start, int end) {
    int j = start;
    for (int i = start; i < end; ++i) {
        if (childOf_[i] < 0) {
            weight_[j] = static_cast<uint16_t>((weight_[i] + 1) / 2);
            childOf_[j] = childOf_[i];
            ++j;
        }
        if (blockLeader_[blockOf_[i]] == i) free_block(blockOf_[i]);
    }
    auto move_leaf = [this](int to, int from) {
        weight_[to] = weight_[from];
        childOf_[to] = childOf_[from];
    };
    --j;
    int i = end - 1;
    for (int l = end - 2; i >= start; l -= 2) {
        for (; i >= l && i >= start && j >= start; --i, --j)
            move_leaf(i, j);
        if (i < start || l < start) break;
        const unsigned pair = weight_[l] + weight_[l + 1];
        int k = start;
        while (k < l && pair < weight_[k])
            ++k;
        for (; j >= k && i > start; --i, --j)
            move_leaf(i, j);
        weight_[i] = static_cast<uint16_t>(pair);
        childOf_[i] = static_cast<int16_t>(l + 1);
        --i;
    }
    for (int n = start; n < end; ++n) {
        attach_child(n);
        if (n > start && weight_[n] == weight_[n - 1]) {
            blockOf_[n] = blockOf_[n - 1];
        } else {
            blockOf_[n] = take_block();
            blockLeader_[blockOf_[n]] = static_cast<uint16_t>(n);
        }
    }
}

// Points the child (or the leaf's symbol) held by `node` back at it.
void AdaptiveHuffman::attach_child(int node) {
    const int child = childOf_[node];
    if (child >= 1 && child < NODES) {
        parentOf_[child] = parentOf_[child - 1] = static_cast<uint16_t>(node);
    } else if (child < 0 && ~child < LEAVES) {
        leafOf_[~child] = static_cast<uint16_t>(node);
    }
}

// Classes in use never outnumber the nodes, so the stack never runs out;
// the bounds only keep a broken tree inside the array.
uint16_t AdaptiveHuffman::take_block() {
    const uint16_t block = freeBlocks_[freeTop_];
    if (freeTop_ < NODES - 1) ++freeTop_;
    return block;
}

void AdaptiveHuffman::free_block(uint16_t block) {
    if (freeTop_ > 1) freeBlocks_[--freeTop_] = block;
}

} // namespace lha
