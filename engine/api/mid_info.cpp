#include "api/mid_info.h"

#include "platform/regular_file.h"

#include <cstdio>
#include <cstring>

namespace korv {
namespace {

constexpr unsigned char TRACK_ID[4] = {'M', 'T', 'r', 'k'};

// Takes the text of a meta event of `type` if its slot is still empty.
std::string* slot_for(MidInfo& info, unsigned char type) {
    if (type == 3 && info.title.empty()) return &info.title;
    if (type == 2 && info.copyright.empty()) return &info.copyright;
    return nullptr;
}

// Whether the four bytes begin another meta event at delta time 0.
bool is_leading_meta(const unsigned char* b) {
    return b[0] == 0x00 && b[1] == 0xFF && std::memcmp(b, TRACK_ID, 4) != 0;
}

// Positions the file just after the first "MTrk"; false when there is none
// in the first MiB. A MIDI file has its first track within its first few
// dozen bytes; the limit keeps a path that names a device (/dev/zero), or a
// huge file of something else, from holding the caller for ever.
bool find_track(std::FILE* file) {
    constexpr std::size_t SEARCH_LIMIT = std::size_t{1} << 20;
    unsigned char window[4] = {};
    std::size_t filled = 0;
    for (int c = std::getc(file); c != EOF && filled < SEARCH_LIMIT; c = std::getc(file)) {
        std::memmove(window, window + 1, 3);
        window[3] = static_cast<unsigned char>(c);
        if (++filled >= 4 && std::memcmp(window, TRACK_ID, 4) == 0) return true;
    }
    return false;
}

} // namespace

MidInfo mid_info_from_file(const char* path) {
    MidInfo info;
    const platform::RegularFile file = platform::open_regular_file(path);
    if (!file || !find_track(file.get())) return info;
    unsigned char skip_length[4];
    if (std::fread(skip_length, 1, 4, file.get()) != 4) return info;
    unsigned char b[4];
    while (std::fread(b, 1, 4, file.get()) == 4 && is_leading_meta(b)) {
        char text[256];
        const std::size_t length = b[3];
        if (std::fread(text, 1, length, file.get()) != length) break;
        if (std::string* slot = slot_for(info, b[2])) slot->assign(text, length);
    }
    return info;
}

MidInfo mid_info_from_memory(const unsigned char* data, std::size_t size) {
    MidInfo info;
    if (data == nullptr || size <= 4) return info;
    std::size_t offset = 0;
    while (offset <= size - 5 && std::memcmp(data + offset, TRACK_ID, 4) != 0)
        ++offset;
    if (offset > size - 5) return info;
    offset += 8; // the identifier and the track length
    while (offset < size - 4 && is_leading_meta(data + offset)) {
        const std::size_t length = data[offset + 3];
        offset += 4;
        if (length > size - offset) break;
        if (std::string* slot = slot_for(info, data[offset - 2]))
            slot->assign(reinterpret_cast<const char*>(data + offset), length);
        offset += length;
    }
    return info;
}

} // namespace korv
