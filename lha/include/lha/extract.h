// Extraction of one member: to a file in a destination folder, or into a
// caller's buffer.
#pragma once

#include "lzh_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace lha {

enum class ExtractStatus {
    written,
    folder_made,        // a folder entry (a name ending in a separator): only the folder
    unsafe_name,        // empty, absolute, or with a ".." part: nothing written
    path_too_long,      // destination, separator and name make 260 characters or more
    cannot_make_folder, // a folder is missing, or is a link, or cannot be created
    cannot_create_file,
    write_failed, // the partly written file was removed
    no_memory,    // the decoder could not be allocated; the file was removed
};

enum class FolderCreation {
    last_level,  // only the output file's own folder is created when missing
    every_level, // every missing folder of the member's name is created
};

// The output path of a member is the destination, a separator and the
// member's name; '\' and '/' both separate its folders. Returns `written`
// when that path is acceptable, else the reason it is not.
ExtractStatus check_output_path(std::u16string_view destination, std::u16string_view name);

// Writes the member to its output path, replacing a file already there.
// No folder or file below the destination is reached through a symbolic
// link. The file gets the member's time stamp, and loses its write
// permission when the member is read-only.
ExtractStatus extract_to_folder(std::FILE* archive, const LzhHeaderInfo& member,
                                std::u16string_view destination, FolderCreation folders);

// Decodes the member's first bytes into `buffer`; returns how many, the
// smaller of `capacity` and the member's length.
std::size_t extract_to_memory(std::FILE* archive, const LzhHeaderInfo& member, uint8_t* buffer,
                              std::size_t capacity);

// Text of a status, for messages.
const char* status_text(ExtractStatus status);

} // namespace lha
