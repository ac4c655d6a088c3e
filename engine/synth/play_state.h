// The state of the song being played, shared by the play loop and the mixer.
#pragma once

#include "core/records.h"
#include "midi/events.h"

#include <cstdint>

namespace korv {

struct PlayState {
    int32_t song_clock = 0;  // output samples rendered since the start (or the jump target)
    int32_t song_length = 0; // samples: time of the end event
    const SongEvent* event_list = nullptr;
    const SongEvent* event_cursor = nullptr;     // next event to dispatch
    MixValue* mix_write_pos = mix_buffer.data(); // where the next rendered frame goes
    int32_t buffered_frames = 0;                 // rendered into mix_buffer, not yet written
    int32_t notes_cut = 0;                       // voices taken from released notes
    int32_t notes_lost = 0;                      // notes that found no voice at all
};
extern PlayState play_state;

} // namespace korv
