// The quick probe for the title and copyright of a MIDI file: the text meta
// events at delta time 0 at the very start of its first track.
#pragma once

#include <cstddef>
#include <string>

namespace korv {

struct MidInfo {
    std::string title;     // raw bytes of the first track name
    std::string copyright; // raw bytes of the first copyright notice
};

MidInfo mid_info_from_file(const char* path);
MidInfo mid_info_from_memory(const unsigned char* data, std::size_t size);

} // namespace korv
