// How a MIDI song begins: a Standard MIDI File ("MThd"), or an RMID file
// (a RIFF form "RMID") that wraps one.
#pragma once

#include <cstddef>
#include <cstring>

inline bool HasMidiStart(const unsigned char* bytes, std::size_t count) {
    return (count >= 4 && std::memcmp(bytes, "MThd", 4) == 0) ||
           (count >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 &&
            std::memcmp(bytes + 8, "RMID", 4) == 0);
}
