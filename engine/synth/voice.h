// Helpers shared by the envelope, resampling and mixing code for the voices
// of the voice table.
#pragma once

#include "core/control.h"
#include "core/records.h"

namespace korv {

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
