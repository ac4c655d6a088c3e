/*
 * Keeps a shuffled round as two stacks of line indexes, with the line to play next at the back of
 * pending_ and the current one at the back of played_. Stepping forward or back moves one index
 * between them, so going back and then forward gives the same line again. Changes to the list
 * renumber both stacks, so they must be reported in the order they happen.
 */
#include "app/playlist/shuffle_order.h"

#include <algorithm>
#include <numeric>

namespace {

void forEachLine(std::vector<int>& lines, auto&& change) {
    for (int& line : lines)
        line = change(line);
}

} // namespace

ShuffleOrder::ShuffleOrder(uint32_t seed) : random_(seed) {}

void ShuffleOrder::newRound(int count, int first) {
    played_.clear();
    pending_.resize(static_cast<size_t>(std::max(count, 0)));
    std::iota(pending_.begin(), pending_.end(), 0);
    std::shuffle(pending_.begin(), pending_.end(), random_);
    // Without a first line played_ stays empty, and current() is -1 until next() is called.
    if (first >= 0 && first < count) playing(first);
}

int ShuffleOrder::next() {
    if (pending_.empty()) return -1;
    played_.push_back(pending_.back());
    pending_.pop_back();
    return played_.back();
}

int ShuffleOrder::previous() {
    if (played_.size() < 2) return -1;
    // The line left goes back to be the next one to come.
    pending_.push_back(played_.back());
    played_.pop_back();
    return played_.back();
}

void ShuffleOrder::playing(int line) {
    const auto found = std::find(pending_.begin(), pending_.end(), line);
    if (found != pending_.end()) {
        pending_.erase(found);
        played_.push_back(line);
    } else if (current() != line) {
        // Already played in this round: it plays again without starting one.
        std::erase(played_, line);
        played_.push_back(line);
    }
}

void ShuffleOrder::inserted(int first, int count) {
    const auto shift = [&](int line) { return line >= first ? line + count : line; };
    forEachLine(played_, shift);
    forEachLine(pending_, shift);
    // New lines join this round at random places among those to come.
    for (int line = first; line < first + count; ++line) {
        // The upper bound is inclusive, so a new line can land at the back and come next.
        std::uniform_int_distribution<size_t> place(0, pending_.size());
        pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(place(random_)), line);
    }
}

void ShuffleOrder::removed(int first, int count) {
    const auto gone = [&](int line) { return line >= first && line < first + count; };
    std::erase_if(played_, gone);
    std::erase_if(pending_, gone);
    const auto shift = [&](int line) { return line >= first + count ? line - count : line; };
    forEachLine(played_, shift);
    forEachLine(pending_, shift);
}

// moved(1, 3) maps 1 to 3, 2 to 1 and 3 to 2; the relative play order stays as it was.
void ShuffleOrder::moved(int from, int to) {
    const auto follow = [&](int line) {
        if (line == from) return to;
        if (from < to && line > from && line <= to) return line - 1;
        if (to < from && line >= to && line < from) return line + 1;
        return line;
    };
    forEachLine(played_, follow);
    forEachLine(pending_, follow);
}
