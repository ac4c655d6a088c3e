// Helpers shared by the envelope, resampling and mixing code for the voices
// of the voice table.
#pragma once

#include "core/control.h"
#include "core/records.h"
#include "midi/events.h"

#include <cstdint>

namespace korv {

// Starts `voice` playing `wave` for the key-down event `note` (channel, key,
// velocity) at `pitch` (mHz): walk, tremolo and vibrato start over, the pan
// is the channel's (else the sample's), then pitch, gain, envelope and the
// first levels follow. The caller reports the note.
void voice_start(VoiceState& voice, const PatchSample& wave, const SongEvent& note, int32_t pitch);

// The voice's index in the voice table, as the control interface knows it.
inline int voice_number(const VoiceState& voice) {
    return static_cast<int>(&voice - voices.data());
}

// Ends a voice: it becomes idle and the control interface hears of it.
inline void voice_finish(VoiceState& voice) {
    voice.status = Idle;
    control.report_note(voice_number(voice));
}

} // namespace korv
