// The play loop: dispatches a song's events to channels and voices, renders
// the samples between them in blocks for the output driver, and acts on the
// transport commands between blocks.
#pragma once

#include "core/records.h"
#include "midi/events.h"

#include <cstdint>

namespace korv {

// The device stopped taking sound (for example the sound server went away).
constexpr int32_t PLAY_RESULT_DEVICE_LOST = -2;

// Plays the song from its start to its end event; returns CMD_STOP,
// CMD_SKIP_TO_END, CMD_PLAY_NEW_FILE, PLAY_RESULT_SONG_END or
// PLAY_RESULT_DEVICE_LOST.
int32_t play_song(const SongEvent* events, int32_t event_count, int32_t song_length);

// Renders `count` samples into the block ring, writing full blocks; 0 flushes.
int32_t render_span(int32_t count);
int32_t check_commands();
void seek_to(int32_t time);
// Acts on one event of the song at the current song time.
void dispatch_event(const SongEvent& event);

void voice_begin(const SongEvent& event, VoiceState& voice);
void voice_pick_sample(VoiceState& voice, const PatchInstrument& instrument);
void voice_cut(VoiceState& voice);

} // namespace korv
