#include "output/conversion.h"

#include <algorithm>

namespace korv {

void convert_to_16bit(const MixValue* mix, int32_t count, int16_t* out) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(std::clamp<MixValue>(mix[i] >> 13, -32768, 32767));
}

void convert_to_8bit(const MixValue* mix, int32_t count, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(std::clamp<MixValue>(mix[i] >> 21, -128, 127) + 128);
}

} // namespace korv
