/*
 * Hands out nodes from fixed-size blocks and splices whole chains after a NoEvent head node, so
 * the tail is never null.
 */
#include "midi/events.h"

namespace korv {

EventList::EventList() {
    head_ = tail_ = allocate();
    *head_ = EventNode{0, 0, NoEvent, 0, 0, nullptr};
    count_ = 1;
}

EventNode* EventList::allocate() {
    // Also true on the first call, when no block exists yet.
    if (used_in_block_ == BLOCK_NODES) {
        blocks_.push_back(checked_array<EventNode>(BLOCK_NODES));
        used_in_block_ = 0;
    }
    return &blocks_.back()[used_in_block_++];
}

void EventList::append(const EventChain& chain) {
    // An empty chain would set the tail to null.
    if (chain.first == nullptr) return;
    tail_->next = chain.first;
    tail_ = chain.last;
    count_ += chain.count;
}

} // namespace korv
