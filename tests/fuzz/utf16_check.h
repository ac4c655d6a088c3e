// Whether a text is well-formed UTF-16: every surrogate in a pair.
#pragma once

#include <cstddef>

namespace fuzzing {

inline bool valid_utf16(const char16_t* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == size || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

} // namespace fuzzing
