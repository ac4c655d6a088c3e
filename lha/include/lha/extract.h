// Extraction of one member: to a file in a destination folder, or into a
// caller's buffer.
#pragma once

#include "lha/member_header.h"
#include "lha/sink.h"
#include "lha/sliding_window.h"
#include "lzh_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace lha {

enum class ExtractStatus {
    written,
    folder_made,        // a folder entry (a name ending in a separator): only the folder
    empty_name,         // nothing written
    unsafe_name,        // absolute, or with a ".." part: nothing written
    path_too_long,      // destination, separator and name make 260 characters or more
    cannot_make_folder, // a folder is missing, or is a link, or cannot be created
    cannot_create_file,
    write_failed,   // the partly written file was removed
    no_memory,      // the decoder could not be allocated; the file was removed
    damaged,        // length or CRC differ from the header's: the file was removed
    unknown_method, // nothing written
};

enum class FolderCreation {
    last_level,  // only the output file's own folder is created when missing
    every_level, // every missing folder of the member's name is created
};

// The output path of a member is the destination, a separator and the
// member's name; '\' and '/' both separate its folders. Returns `written`
// when that path is acceptable, else the reason it is not.
ExtractStatus check_output_path(std::u16string_view destination, std::u16string_view name);

// The outcome of decoding a member and comparing it with its header.
struct CheckedDecode {
    DecodeResult result;
    uint64_t length; // bytes decoded
    uint16_t crc;    // their CRC-16
    // The whole member came out as its header describes it.
    bool intact(const Member& member) const {
        return result == DecodeResult::complete && length == member.info.unpackedSize &&
               crc == member.dataCrc;
    }
};

// Decodes the member's packed data into `sink` (none: only checked).
CheckedDecode decode_checked(std::FILE* archive, const Member& member, Sink* sink);

// Writes the member to its output path, replacing a file already there.
// No folder or file below the destination is reached through a symbolic
// link. The file gets the member's time stamp, and loses its write
// permission when the member is read-only. What was written is checked
// against the header's length and CRC: a damaged member leaves no file.
ExtractStatus extract_to_folder(std::FILE* archive, const Member& member,
                                std::u16string_view destination, FolderCreation folders);

// Decodes the member's first bytes into `buffer`; returns how many, the
// smaller of `capacity` and the member's length. A damaged member delivers
// nothing (0): one whose decoding fails, or, when the whole member fits,
// whose length or CRC differ from the header's.
std::size_t extract_to_memory(std::FILE* archive, const Member& member, uint8_t* buffer,
                              std::size_t capacity);

// Text of a status, for messages.
const char* status_text(ExtractStatus status);

} // namespace lha
