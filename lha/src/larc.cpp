#include "larc.h"

#include <cstring>

namespace lha {

void Lz5Decoder::fill_initial_dictionary(uint8_t* dictionary) {
    // The 18 bytes in front (where LArc's encoder starts writing) are zero:
    // archives written by LArc 3.33 refer to them as zeros.
    uint8_t* p = dictionary;
    std::memset(p, 0, 18);
    p += 18;
    for (int value = 0; value < 256; ++value, p += 13)
        std::memset(p, value, 13);
    for (int value = 0; value < 256; ++value)
        *p++ = static_cast<uint8_t>(value);
    for (int value = 255; value >= 0; --value)
        *p++ = static_cast<uint8_t>(value);
    std::memset(p, 0, 128);
    p += 128;
    std::memset(p, ' ', 110);
}

} // namespace lha
