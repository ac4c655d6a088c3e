#include "api/mid_info.h"

#include "midi/lyrics.h"
#include "platform/regular_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace korv {
namespace {

constexpr unsigned char TRACK_ID[4] = {'M', 'T', 'r', 'k'};
// Karaoke texts are looked for in the first MiB, like the first track.
constexpr std::size_t KARAOKE_SEARCH_LIMIT = std::size_t{1} << 20;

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

// Reads a variable-length number at `offset` within `end`; false when cut.
bool read_number(const unsigned char* data, std::size_t end, std::size_t& offset,
                 std::size_t& value) {
    value = 0;
    for (int i = 0; i < 4 && offset < end; ++i) {
        const unsigned char b = data[offset++];
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

struct KaraokeScan {
    bool marked = false; // the "@KMIDI KARAOKE FILE" text was seen
    std::string title;   // the first "@T" text, without its "@T"
};

// Walks the events of one track for the karaoke texts; stops at its end,
// at a malformed event, or once both texts are known.
void scan_track(const unsigned char* data, std::size_t end, std::size_t offset, KaraokeScan& scan) {
    unsigned char status = 0;
    std::size_t skip = 0;
    while (offset < end && !(scan.marked && !scan.title.empty())) {
        if (!read_number(data, end, offset, skip) || offset >= end) return;
        unsigned char byte = data[offset];
        if (byte == 0xFF) {
            if (offset + 1 >= end) return;
            const unsigned char type = data[offset + 1];
            offset += 2;
            std::size_t length = 0;
            if (type == 0x2F || !read_number(data, end, offset, length) || length > end - offset)
                return;
            const std::string_view text(reinterpret_cast<const char*>(data + offset), length);
            if (type == 1 && text.starts_with(KARAOKE_MARK)) scan.marked = true;
            if (type == 1 && text.starts_with("@T") && text.size() > 2 && scan.title.empty())
                scan.title = text.substr(2, 255);
            offset += length;
        } else if (byte == 0xF0 || byte == 0xF7) {
            std::size_t length = 0;
            ++offset;
            if (!read_number(data, end, offset, length) || length > end - offset) return;
            offset += length;
        } else {
            if (byte & 0x80) {
                status = byte;
                ++offset;
            } else if (status == 0) {
                return;
            }
            const unsigned kind = status >> 4;
            offset += (kind == 0xC || kind == 0xD) ? 1 : 2;
        }
    }
}

// The "@T" title of a karaoke file (known by its name or its mark) whose
// first track names nothing: the texts of every track within the image.
std::string karaoke_title(const unsigned char* data, std::size_t size, bool karaoke_by_name) {
    KaraokeScan scan;
    scan.marked = karaoke_by_name;
    std::size_t offset = 0;
    while (offset + 4 <= size && std::memcmp(data + offset, TRACK_ID, 4) != 0)
        ++offset;
    while (offset + 8 <= size) {
        const std::size_t length = std::size_t{data[offset + 4]} << 24 |
                                   std::size_t{data[offset + 5]} << 16 |
                                   std::size_t{data[offset + 6]} << 8 | data[offset + 7];
        const std::size_t begin = offset + 8;
        const std::size_t end = begin + std::min(length, size - begin);
        if (std::memcmp(data + offset, TRACK_ID, 4) == 0) scan_track(data, end, begin, scan);
        offset = end;
    }
    return scan.marked ? scan.title : std::string();
}

// The first bytes of a file: as much as the karaoke texts are looked for in.
std::vector<unsigned char> file_start(std::FILE* file) {
    std::vector<unsigned char> bytes(KARAOKE_SEARCH_LIMIT);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    return bytes;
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
    if (info.title.empty()) {
        std::rewind(file.get());
        const std::vector<unsigned char> start = file_start(file.get());
        info.title = karaoke_title(start.data(), start.size(), karaoke_name(path));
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
    if (info.title.empty())
        info.title = karaoke_title(data, std::min(size, KARAOKE_SEARCH_LIMIT), false);
    return info;
}

} // namespace korv
