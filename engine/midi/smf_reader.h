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

// Reads the open file (a Standard MIDI File, or one wrapped in an RMID
// file); reports every problem through the control interface and gives
// none when the file cannot be read as MIDI, also when it holds more than
// `max_events` events (the list's first node included).
std::optional<MidiFile> read_midi_file(std::FILE* file, int32_t max_events = MAX_SONG_EVENTS);

} // namespace korv
