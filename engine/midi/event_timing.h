// Turns the reader's merged list, timed in ticks, into the song's event
// array timed in output samples: tempo changes applied, redundant program
// and bank changes dropped, the silence before the first note removed, the
// instruments the notes need marked as wanted, and an end event appended.
#pragma once

#include "midi/smf_reader.h"

#include <utility>

namespace korv {

// Songs are kept short enough that the play loop's clock, with the decay it
// renders after the end, never overflows (over 13 hours at 44100 Hz).
constexpr int32_t MAX_SONG_SAMPLES = INT32_MAX / 2;

// Output samples per tick as 16.16 fixed point.
struct TempoState {
    int64_t samples_per_tick = 0; // integer part
    int64_t fraction = 0;         // 0..65535
};

// At `rate` samples a second; pure, so that probes may time songs at any
// rate on any thread.
TempoState tempo_state(int32_t microseconds_per_quarter, int32_t division, int32_t rate);
// The fixed speed of a time-code file (ticks per second above 0): rate /
// ticks per second samples a tick.
TempoState time_code_tempo(double ticks_per_second, int32_t rate);
// The speed a song starts at: the default tempo, or a time code's own.
TempoState starting_tempo(const MidiFile& midi, int32_t rate);

// Times the reader's list in samples at `rate`, node by node in order: tick
// deltas at the current tempo, the 16.16 fraction carried from one delta to
// the next, time counted from the first note on and held at `limit`.
class SongTimer {
public:
    SongTimer(const MidiFile& midi, int32_t rate, int64_t limit);

    // Moves the clock to the node (the next of the list) and applies the
    // tempo it sets; the node's time.
    int64_t step(const EventNode& node);
    // The time an event at `tick` (not before the last node's) would get,
    // without moving the clock.
    int64_t time_at(int64_t tick) const;
    // The song's length: an end of track after the last event keeps the
    // song's closing rest.
    int64_t end() const { return time_at(midi_.end_tick); }
    const TempoState& tempo() const { return tempo_; }

private:
    // `delta` ticks on from the clock's time: the sum and the new fraction.
    std::pair<int64_t, int64_t> after(int64_t delta) const;

    const MidiFile& midi_;
    const int32_t rate_;
    const int64_t limit_;
    TempoState tempo_;
    // 64-bit so that huge deltas and tempos saturate instead of wrapping around.
    int64_t sample_time_ = 0;
    int64_t accumulator_ = 0;
    int32_t previous_tick_ = 0;
    enum { Waiting, FirstNote, Done } first_note_ = Waiting;
};

Song convert_events(const MidiFile& midi);

// Reads the open file and converts it; none when it is not a readable MIDI file.
std::optional<Song> read_song(std::FILE* file);

// The song's length in milliseconds as the engine would time it, or -1 when
// the open file is not a readable MIDI file. Touches no engine state and
// emits no message, so any thread may call it while a song plays.
int32_t song_milliseconds(std::FILE* file);

} // namespace korv
