// The order of a shuffled playlist: every entry once per round, in a random
// order, and the entries played so far in this round, so Previous can go back
// through them. Entries are line indexes; the caller reports lines that come,
// go and move so the order follows the list.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

class ShuffleOrder {
public:
    explicit ShuffleOrder(uint32_t seed = std::random_device{}());

    // A new round over `count` lines that begins with `first` (-1: any line).
    void newRound(int count, int first);
    // The line after the current one in this round, which becomes current;
    // -1 when the round is over.
    int next();
    // The line played before the current one, which becomes current; -1 when
    // the current line was the round's first.
    int previous();
    // The line the order is at, -1 before a round.
    int current() const { return played_.empty() ? -1 : played_.back(); }
    // Makes `line` current (a line the user chose), played in this round.
    void playing(int line);
    // Lines still to come in this round.
    int remaining() const { return static_cast<int>(pending_.size()); }
    // Lines the order knows: played and to come.
    int size() const { return static_cast<int>(played_.size() + pending_.size()); }

    void inserted(int first, int count);
    void removed(int first, int count);
    void moved(int from, int to);

private:
    std::vector<int> played_;  // this round, oldest first; the last is current
    std::vector<int> pending_; // the rest of this round, next last
    std::mt19937 random_;
};
