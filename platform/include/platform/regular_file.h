// The one way the programs open a file they read (songs, patch sets and
// their sourced files, patches, archives, playlists): only a regular file
// is opened, and asking never blocks, whatever the path names.
#pragma once

#include "platform/export.h"

#include <cstdio>
#include <memory>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using RegularFile = std::unique_ptr<std::FILE, FileCloser>;

// Why opening failed: an errno value, or NOT_REGULAR_FILE for a FIFO, a
// device, a socket or a folder.
constexpr int NOT_REGULAR_FILE = -1;

// Opens `path` for binary reading when it is a regular file (a link to one
// is followed). A FIFO with no writer, a device or a folder is refused at
// once: the opening does not wait, and the check is made on the opened
// file itself, so nothing can be swapped in between. On failure gives none
// and stores the reason through `failure` when given.
QV_PLATFORM_API RegularFile open_regular_file(const char* path, int* failure = nullptr);

// The reason as a text for messages: "not a regular file" or strerror's.
QV_PLATFORM_API const char* open_failure_text(int failure);

} // namespace platform
