#include "midi/events.h"

namespace korv {

EventList::EventList() {
    head_ = allocate();
    *head_ = EventNode{0, 0, NoEvent, 0, 0, nullptr};
    count_ = 1;
}

EventNode* EventList::allocate() {
    if (used_in_block_ == BLOCK_NODES) {
        blocks_.push_back(checked_array<EventNode>(BLOCK_NODES));
        used_in_block_ = 0;
    }
    return &blocks_.back()[used_in_block_++];
}

void EventList::insert_after(EventNode* position, EventNode* node) {
    node->next = position->next;
    position->next = node;
    ++count_;
}

} // namespace korv
