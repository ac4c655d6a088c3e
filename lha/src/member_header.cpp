#include "lha/member_header.h"

#include "lha/crc16.h"
#include "lha/decoder.h"
#include "lha/file_time.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <sys/types.h>

namespace lha {
namespace {

constexpr std::size_t FIXED_PART = 21;       // bytes every level shares
constexpr std::size_t LEVEL2_BASE = 26;      // base header of level 2
constexpr std::size_t SMALLEST_LEVEL01 = 24; // name length, no name, data CRC
constexpr std::size_t MAX_NAME = 260;
constexpr std::size_t NAME_UNITS = 260;

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool read_exact(std::FILE* file, uint8_t* bytes, std::size_t count) {
    return std::fread(bytes, 1, count, file) == count;
}

// What the base and extended headers say about the member's name.
struct NameParts {
    std::string name;
    std::string folder;
};

// Follows the chain of extended headers of levels 1 and 2, starting with
// the size announced at the end of the base header. `crc` runs over the
// whole header; a header-CRC extended header counts with its own two CRC
// bytes as zero. `extended_total` receives the bytes read.
enum class ExtendedHeaders { valid, unreadable, wrong_crc };

ExtendedHeaders read_extended_headers(std::FILE* archive, uint16_t size, uint16_t crc,
                                      Member& member, NameParts& names, uint32_t& extended_total) {
    std::array<uint8_t, MAX_EXTENDED_HEADER> block;
    bool crc_found = false;
    uint16_t stored_crc = 0;
    extended_total = 0;
    while (size > 2) {
        if (size > block.size() || !read_exact(archive, block.data(), size))
            return ExtendedHeaders::unreadable;
        extended_total += size;
        const uint8_t type = block[0];
        const uint8_t* data = block.data() + 1;
        const std::size_t data_size = size - 3u;
        if (type == 0x00 && size >= 5 && !crc_found) {
            crc_found = true;
            stored_crc = le16(data);
            block[1] = block[2] = 0;
        }
        crc = crc16_update(crc, block.data(), size);
        if (type == 0x01) {
            names.name.assign(reinterpret_cast<const char*>(data), std::min(data_size, MAX_NAME));
        } else if (type == 0x02) {
            names.folder.assign(reinterpret_cast<const char*>(data), std::min(data_size, MAX_NAME));
        } else if (type == 0x40 && size >= 5) {
            member.info.attribute = le16(data);
        }
        size = le16(block.data() + size - 2);
    }
    return !crc_found || crc == stored_crc ? ExtendedHeaders::valid : ExtendedHeaders::wrong_crc;
}

// A wrong checksum or CRC means damage only where the rest looks like a
// member of a method this reader knows (or a folder); else the bytes were
// never a header.
HeaderStatus damage_of(const LzhHeaderInfo& info) {
    return is_known_method(info.method) || std::strcmp(info.method, "-lhd-") == 0
               ? HeaderStatus::damaged
               : HeaderStatus::not_a_header;
}

// The reported name: the folder of a folder extended header in front of
// the file name, 0xFF separators shown as '\', decoded by the legacy-text
// rule. A folder entry (no file name) ends with '\'.
void set_file_name(const NameParts& names, LzhHeaderInfo& info) {
    std::string full = names.folder;
    if (!full.empty()) {
        const char last = full.back();
        if (last != '\xFF' && last != '\\' && last != '/') full += '\\';
    }
    full += names.name;
    std::replace(full.begin(), full.end(), '\xFF', '\\');
    platform::copy_to_buffer(platform::legacy_text_to_utf16(full), info.fileName, NAME_UNITS);
}

} // namespace

HeaderStatus parse_member_header(std::FILE* archive, Member& member) {
    constexpr HeaderStatus NOT_A_HEADER = HeaderStatus::not_a_header;
    const off_t start = ftello(archive);
    if (start < 0) return NOT_A_HEADER;
    std::array<uint8_t, 256> base{};
    if (!read_exact(archive, base.data(), FIXED_PART)) return NOT_A_HEADER;

    Member parsed;
    LzhHeaderInfo& info = parsed.info;
    info.level = base[20];
    if (info.level > 2 || base[0] == 0) return NOT_A_HEADER;
    const std::size_t base_size = info.level == 2 ? LEVEL2_BASE : (base[0] + 2u) & 0xFF;
    if (base_size < FIXED_PART) return NOT_A_HEADER;
    if (base[2] != '-' || base[3] != 'l') return NOT_A_HEADER;
    std::memcpy(info.method, base.data() + 2, 5);
    info.method[5] = 0;
    info.packedSize = le32(base.data() + 7);
    info.unpackedSize = le32(base.data() + 11);
    const uint32_t stamp = le32(base.data() + 15);
    info.attribute = base[19];
    if (!read_exact(archive, base.data() + FIXED_PART, base_size - FIXED_PART)) return NOT_A_HEADER;

    NameParts names;
    uint16_t first_extended = 0;
    if (info.level == 2) {
        parsed.dataCrc = le16(base.data() + 21);
        first_extended = le16(base.data() + 24);
        info.lastWriteTime = unix_time_to_file_time(stamp);
    } else {
        unsigned sum = 0;
        for (std::size_t i = 2; i < base_size; ++i)
            sum += base[i];
        if ((sum & 0xFF) != base[1]) return damage_of(info);
        const std::size_t name_size = base[21];
        if (base_size < SMALLEST_LEVEL01 || name_size + SMALLEST_LEVEL01 > base_size)
            return NOT_A_HEADER;
        names.name.assign(reinterpret_cast<const char*>(base.data()) + 22, name_size);
        parsed.dataCrc = le16(base.data() + 22 + name_size);
        if (info.level == 1) first_extended = le16(base.data() + base_size - 2);
        info.lastWriteTime = dos_time_to_file_time(stamp);
    }

    if (info.level > 0) {
        const uint16_t crc = crc16_update(0, base.data(), base_size);
        uint32_t extended_total = 0;
        switch (
            read_extended_headers(archive, first_extended, crc, parsed, names, extended_total)) {
        case ExtendedHeaders::valid:
            break;
        case ExtendedHeaders::wrong_crc:
            return damage_of(info);
        case ExtendedHeaders::unreadable:
            return NOT_A_HEADER;
        }
        // Level 1 counts its extended headers in the packed size; a size
        // smaller than them is no header at all.
        if (info.level == 1) {
            if (extended_total > info.packedSize) return NOT_A_HEADER;
            info.packedSize -= extended_total;
        }
    }
    set_file_name(names, info);

    const off_t end = ftello(archive);
    if (end < start || end > static_cast<off_t>(UINT32_MAX)) return NOT_A_HEADER;
    info.headerOffset = static_cast<uint32_t>(start);
    info.headerSize = static_cast<uint32_t>(end - start);
    member = parsed;
    return HeaderStatus::valid;
}

bool find_member(std::FILE* archive, Member& member, uint64_t limit, int* damaged) {
    const off_t start = ftello(archive);
    if (start < 0) return false;
    off_t position = start;
    std::array<uint8_t, 4096> window;
    for (;;) {
        if (fseeko(archive, position, SEEK_SET) != 0) return false;
        const std::size_t count = std::fread(window.data(), 1, window.size(), archive);
        if (count < 5) return false;
        for (std::size_t i = 0; i + 5 <= count; ++i) {
            if (window[i + 2] != '-' || window[i + 3] != 'l' ||
                (window[i + 4] != 'h' && window[i + 4] != 'z'))
                continue;
            // Offsets are 32-bit in the record: nothing beyond is an archive.
            const off_t candidate = position + static_cast<off_t>(i);
            if (candidate > static_cast<off_t>(UINT32_MAX) ||
                static_cast<uint64_t>(candidate - start) >= limit)
                return false;
            if (fseeko(archive, candidate, SEEK_SET) != 0) return false;
            const HeaderStatus status = parse_member_header(archive, member);
            if (status == HeaderStatus::valid) return true;
            if (status == HeaderStatus::damaged && damaged != nullptr) ++*damaged;
        }
        if (count < window.size() || static_cast<uint64_t>(position - start) >= limit) return false;
        // The last four bytes start candidates not yet looked at.
        position += static_cast<off_t>(count - 4);
    }
}

} // namespace lha
