// Reads a Standard MIDI File (formats 0, 1 and 2) into one merged,
// time-ordered list of the events the synthesizer acts on.
#pragma once

#include "midi/events.h"
#include "midi/lyrics.h"

#include <cstdio>
#include <optional>

namespace korv {

struct MidiFile {
    EventList events;
    // Ticks per quarter note; for a time-code file the frames per second
    // times the ticks per frame, as the header message shows it.
    int32_t division;
    // A time-code file counts absolute time: its ticks per second, which
    // tempo events do not change (at least 1). 0 for a file timed in quarter
    // notes.
    double ticks_per_second = 0.0;
    // The latest end-of-track tick of the tracks: a song may rest after its
    // last event.
    int32_t end_tick = 0;
    // The Text and Lyric events, in tick order, for the song's lyrics; they
    // play no part in the events.
    std::vector<LyricText> lyric_texts;
};

// Reader state that persists from file to file, as the running status and
// the parameter numbers of a MIDI stream do.
struct StreamState {
    uint8_t status_kind = 0;
    uint8_t status_channel = 0;
    bool registered = true; // parameter-number mode, one for all channels
    uint8_t p[16] = {};     // controllers 101 and 98 write P
    uint8_t q[16] = {};     // controllers 100 and 99 write Q
};

// Reads the open file (a Standard MIDI File, or one wrapped in an RMID
// file); reports every problem through the control interface and gives
// none when the file cannot be read as MIDI, also when it holds more than
// `max_events` events (the list's first node included).
// The songs the engine plays share one stream state.
std::optional<MidiFile> read_midi_file(std::FILE* file, int32_t max_events = MAX_SONG_EVENTS);
// With a state of the caller's own: a probe on another thread neither
// races with the engine's reading nor changes what its next song reads.
std::optional<MidiFile> read_midi_file(std::FILE* file, StreamState& stream,
                                       int32_t max_events = MAX_SONG_EVENTS);

} // namespace korv
