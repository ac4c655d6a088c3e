// Reads a Standard MIDI File (formats 0, 1 and 2) into one merged,
// time-ordered list of the events the synthesizer acts on.
#pragma once

#include "midi/events.h"

#include <cstdio>
#include <optional>

namespace korv {

struct MidiFile {
    EventList events;
    int32_t division; // ticks per quarter note
};

// Reads the open file (a Standard MIDI File, or one wrapped in an RMID
// file); reports every problem through the control interface and gives
// none when the file cannot be read as MIDI, also when it holds more than
// `max_events` events (the list's first node included).
std::optional<MidiFile> read_midi_file(std::FILE* file, int32_t max_events = MAX_SONG_EVENTS);

} // namespace korv
