// The engine state behind the exported functions: the playing and paused
// flags, the path to play, the player thread and the play-one-file sequence.
#pragma once

#include "korvsynth.h"

#include <cstdint>

namespace korv {

constexpr int PATH_UNITS = 260; // paths hold at most 259 units and a terminator

void engine_init();
void engine_term();
int32_t engine_set_configuration(const EngineConfig& config);
int32_t engine_get_configuration(EngineConfig& config);
void engine_play(const char16_t* path);
void engine_play_blocking(const char16_t* path);
void engine_pause();
void engine_stop();
void engine_fast_forward(int32_t seconds);
void engine_rewind(int32_t seconds);
void engine_seek(int32_t seconds);
void engine_set_volume(int32_t volume);
int32_t engine_status();

// Plays one MIDI file ("-" is standard input) with its instruments: the
// sequence of one song, giving the play loop's result or -1.
int32_t play_midi_file(const char* name);

} // namespace korv
