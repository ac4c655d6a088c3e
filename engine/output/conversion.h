// Conversion of the 64-bit mix to output samples. A mix value is a 16-bit
// sample times a voice level of up to 8191, so 13 bits are shifted out;
// what is louder than the output range is limited to it.
#pragma once

#include "core/records.h"

#include <cstdint>

namespace korv {

// `count` values (frames times channels) to signed 16-bit samples; in a
// vector form where the processor has AVX2.
void convert_to_16bit(const MixValue* mix, int32_t count, int16_t* out);
// The plain loop, which the vector form matches bit for bit.
void convert_to_16bit_reference(const MixValue* mix, int32_t count, int16_t* out);
// `count` values to unsigned 8-bit samples, 128 being silence.
void convert_to_8bit(const MixValue* mix, int32_t count, uint8_t* out);

} // namespace korv
