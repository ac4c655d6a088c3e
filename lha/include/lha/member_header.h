// Finding member headers in an archive and reading them into the member
// record.
#pragma once

#include "lzh_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace lha {

// A member header as read: the exported record and what only the reader's
// own tools use.
struct Member {
    LzhHeaderInfo info{};
    uint16_t dataCrc = 0; // CRC-16 of the decoded data, as the header stores it
};

// Longest extended header accepted; a longer one rejects the header, so a
// hostile size never makes the reader hold more than this.
constexpr std::size_t MAX_EXTENDED_HEADER = 32768;

// Reads and checks the member header at the file's current position. On
// success fills `member` (headerOffset and headerSize included) and leaves
// the file at the packed data; on failure `member` is left as it was.
bool parse_member_header(std::FILE* archive, Member& member);

// Scans from the file's current position, one byte at a time, for the next
// position holding a valid member header ("-lh" or "-lz" at its third byte),
// so members are found behind leading bytes or damage. On success the file
// is left at the member's packed data.
bool find_member(std::FILE* archive, Member& member);

} // namespace lha
