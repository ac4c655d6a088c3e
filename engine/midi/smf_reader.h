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
    int32_t division; // ticks per quarter note
    // The Text and Lyric events, in tick order, for the song's lyrics; they
    // play no part in the events.
    std::vector<LyricText> lyric_texts;
};

// Reads the open file; reports every problem through the control interface
// and gives none when the file cannot be read as MIDI.
std::optional<MidiFile> read_midi_file(std::FILE* file);

} // namespace korv
