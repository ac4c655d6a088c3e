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

enum class HeaderStatus {
    valid,
    not_a_header,
    damaged, // shaped like a header of a known method, but its checksum or CRC is wrong
};

// Reads and checks the member header at the file's current position. When
// valid, fills `member` (headerOffset and headerSize included) and leaves
// the file at the packed data; otherwise `member` is left as it was.
HeaderStatus parse_member_header(std::FILE* archive, Member& member);

// How far the search for an archive's first member goes: leading bytes (a
// self-extracting program) are far shorter, and a large file of something
// else is given up on quickly.
constexpr uint64_t FIRST_MEMBER_SEARCH_LIMIT = uint64_t{1} << 20;
constexpr uint64_t NO_SEARCH_LIMIT = UINT64_MAX;

// Scans from the file's current position, one byte at a time, for the next
// position holding a valid member header ("-lh" or "-lz" at its third byte),
// so members are found behind leading bytes or damage; no header starting
// `limit` bytes or more after that position is taken. On success the file
// is left at the member's packed data. Damaged headers passed on the way
// are counted in `damaged` when given.
bool find_member(std::FILE* archive, Member& member, uint64_t limit = NO_SEARCH_LIMIT,
                 int* damaged = nullptr);

} // namespace lha
