// Turns the reader's merged list, timed in ticks, into the song's event
// array timed in output samples: tempo changes applied, redundant program
// and bank changes dropped, the silence before the first note removed, the
// instruments the notes need marked as wanted, and an end event appended.
#pragma once

#include "midi/smf_reader.h"

#include <algorithm>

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

// The song's clock in samples: tick deltas at the current tempo, the 16.16
// fraction carried from one delta to the next, the time held at `limit`.
struct SampleClock {
    TempoState tempo;
    int64_t limit = MAX_SONG_SAMPLES;
    // 64-bit so that huge deltas and tempos saturate instead of wrapping around.
    int64_t sample_time = 0;
    int64_t accumulator = 0;

    void advance(int64_t delta) {
        if (delta <= 0) return;
        // At fine rates a huge delta at a slow tempo would overflow the product.
        if (tempo.samples_per_tick > 0 && delta > limit / tempo.samples_per_tick) {
            sample_time = limit;
            return;
        }
        accumulator += tempo.fraction * delta;
        sample_time += tempo.samples_per_tick * delta + (accumulator >> 16);
        accumulator &= 0xFFFF;
        sample_time = std::min(sample_time, limit);
    }
};

// Walks the reader's list in order and gives `visit(node, sample_time,
// tempo)` each node with its time at `rate` (after a tempo node, the tempo it
// sets); time counts from the first note on, and an end of track after the
// last event keeps the song's closing rest. Returns the song's length; no
// time goes beyond `limit`.
template <typename Visit>
int64_t time_events(const MidiFile& midi, int32_t rate, int64_t limit, Visit&& visit) {
    const bool time_code = midi.ticks_per_second > 0.0;
    SampleClock clock{starting_tempo(midi, rate), limit};
    int32_t previous_tick = 0;
    enum { Waiting, FirstNote, Done } first_note = Waiting;
    for (EventNode* node = midi.events.head(); node != nullptr; node = node->next) {
        if (node->kind == NoteOn && first_note == Waiting) first_note = FirstNote;
        if (first_note == Done) clock.advance(int64_t{node->time} - previous_tick);
        if (first_note == FirstNote) first_note = Done;
        if (node->kind == Tempo && !time_code)
            clock.tempo =
                tempo_state(node->a << 16 | node->b << 8 | node->channel, midi.division, rate);
        visit(*node, clock.sample_time, clock.tempo);
        previous_tick = node->time;
    }
    if (first_note == Done) clock.advance(int64_t{midi.end_tick} - previous_tick);
    return clock.sample_time;
}

Song convert_events(const MidiFile& midi);

// Reads the open file and converts it; none when it is not a readable MIDI file.
std::optional<Song> read_song(std::FILE* file);

// The song's length in milliseconds as the engine would time it, or -1 when
// the open file is not a readable MIDI file. Touches no engine state and
// emits no message, so any thread may call it while a song plays.
int32_t song_milliseconds(std::FILE* file);

} // namespace korv
