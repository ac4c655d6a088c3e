// The event kinds and records of a song, from the reader's merged list to
// the timed array the play loop consumes.
#pragma once

#include "core/search_path.h"
#include "midi/lyrics.h"

#include <cstdint>
#include <vector>

namespace korv {

enum EventKind : uint8_t {
    NoEvent = 0,
    NoteOn = 1,
    NoteOff = 2,
    KeyPressure = 3,
    ChannelVolume = 4,
    Panning = 5,
    Sustain = 6,
    Expression = 7,
    PitchBend = 8,
    ProgramChange = 9,
    Tempo = 10, // a, b and channel hold the three tempo bytes, most significant first
    BendRange = 11,
    AllSoundsOff = 12,
    ResetControllers = 13,
    AllNotesOff = 14,
    ToneBank = 15,
    EndOfSong = 99,
};

// One event of the reader's list, timed in ticks.
struct EventNode {
    int32_t time;
    uint8_t channel;
    uint8_t kind;
    uint8_t a;
    uint8_t b;
    EventNode* next;
};

// Nodes linked one to the next, from `first` to `last`; empty when `first`
// is none.
struct EventChain {
    EventNode* first = nullptr;
    EventNode* last = nullptr;
    int32_t count = 0;
};

// The reader's merged, time-ordered list. It owns its nodes, which come from
// checked_alloc in blocks so that long songs do not cost one call per event.
class EventList {
public:
    EventList();
    EventList(EventList&&) = default;
    EventList& operator=(EventList&&) = default;

    EventNode* head() const { return head_; }
    EventNode* tail() const { return tail_; }
    int32_t count() const { return count_; }
    // A new node, not yet linked; counted when appended.
    EventNode* allocate();
    // Links the chain after the last node.
    void append(const EventChain& chain);

private:
    static constexpr std::size_t BLOCK_NODES = 4096;
    std::vector<CheckedPtr<EventNode[]>> blocks_;
    std::size_t used_in_block_ = BLOCK_NODES;
    EventNode* head_ = nullptr;
    EventNode* tail_ = nullptr;
    int32_t count_ = 0;
};

// One event of the song array, timed in output samples.
struct SongEvent {
    int32_t time;
    uint8_t channel;
    uint8_t kind;
    uint8_t a;
    uint8_t b;
};
static_assert(sizeof(SongEvent) == 8);

// The most events a song may hold, the end event included: the song array
// must stay within what checked_alloc grants. A longer song is refused as
// malformed, where the allocation would end the process.
constexpr int32_t MAX_SONG_EVENTS = static_cast<int32_t>(ALLOC_LIMIT / sizeof(SongEvent)) - 1;

struct Song {
    CheckedPtr<SongEvent[]> events; // ends with an EndOfSong event
    int32_t event_count = 0;        // retained events plus the end event
    int32_t length = 0;             // samples: the time of the end event
    Lyrics lyrics;                  // the words, timed like the events
};

} // namespace korv
