// Turns the reader's merged list, timed in ticks, into the song's event
// array timed in output samples: tempo changes applied, redundant program
// and bank changes dropped, the silence before the first note removed, the
// instruments the notes need marked as wanted, and an end event appended.
#pragma once

#include "midi/smf_reader.h"

namespace korv {

// Songs are kept short enough that the play loop's clock, with the decay it
// renders after the end, never overflows (over 13 hours at 44100 Hz).
constexpr int32_t MAX_SONG_SAMPLES = INT32_MAX / 2;

// Output samples per tick as 16.16 fixed point.
struct TempoState {
    int64_t samples_per_tick = 0; // integer part
    int64_t fraction = 0;         // 0..65535
};

TempoState tempo_state(int32_t microseconds_per_quarter, int32_t division);
// The fixed speed of a time-code file (ticks per second above 0): Rate /
// ticks per second samples a tick.
TempoState time_code_tempo(double ticks_per_second);

Song convert_events(const MidiFile& midi);

// Reads the open file and converts it; none when it is not a readable MIDI file.
std::optional<Song> read_song(std::FILE* file);

} // namespace korv
