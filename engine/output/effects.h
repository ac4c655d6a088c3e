// Reverb (one feedback delay line) and surround (stereo widening), applied
// in place to converted output blocks, in a 16-bit signed and an 8-bit
// unsigned (centred on 128) variant. One process-wide state, set up at each
// device open and switched off at close; used only by the player thread.
#pragma once

#include <cstdint>

namespace korv {

// Surround widens stereo output by `percent` (not limited; a negative value
// narrows); channels 0 or 1 switch it off.
void surround_setup(int32_t channels, int32_t percent);

// Builds the delay line of rate * delay_ms / 1000 frames (percent limited to
// 100). Reverb stays off for channels, rate, delay or percent of 0 or less,
// for a delay shorter than one frame and when the line cannot be allocated.
void reverb_setup_16(int32_t channels, int32_t rate, int32_t delay_ms, int32_t percent);
void reverb_setup_8(int32_t channels, int32_t rate, int32_t delay_ms, int32_t percent);

// `length` is the block's length in bytes.
void surround_apply_16(int16_t* block, int32_t length);
void surround_apply_8(uint8_t* block, int32_t length);
void reverb_apply_16(int16_t* block, int32_t length);
void reverb_apply_8(uint8_t* block, int32_t length);

// Surround off; the delay line is freed.
void effects_off();

} // namespace korv
