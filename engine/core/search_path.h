// Finding and opening the files the engine reads (MIDI files, patch-set
// configurations, patches) through a list of directories, and the checked
// allocator through which the engine obtains its memory.
#pragma once

#include "platform/regular_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace korv {

constexpr std::size_t CURRENT_FILENAME_SIZE = 1024;
// Name of the file last opened or being tried; empty when nothing opened.
extern char current_filename[CURRENT_FILENAME_SIZE];

// Puts a copy of `directory` at the front of the search path.
void add_search_dir(const char* directory);

// Why the last open_on_search_path found nothing (platform::open_regular_file's
// reasons): a candidate that exists but cannot be read (not a regular file,
// no permission) is told rather than a later missing one.
extern int last_open_failure;

// Opens `name` for binary reading: as given, then (unless it is absolute)
// in each directory of the search path, newest first. Only regular files
// are opened. Noise level 2 or more reports a final failure, with its
// reason. Returns none when nothing opened.
platform::RegularFile open_on_search_path(const char* name, int noise_level);

// Reads and discards `count` bytes; a short read is reported once and ends
// the skip, since the file has ended.
void skip_input(std::FILE* file, long count);

// Requests above this are taken for a bug; the limit leaves room for the
// event arrays of the longest real songs.
constexpr std::size_t ALLOC_LIMIT = std::size_t{256} << 20;
constexpr int ALLOC_FAILURE_EXIT_CODE = 10;

// Allocates `size` bytes (not zeroed) or ends the process with exit code 10
// after reporting, closing the control interface and silencing the output.
void* checked_alloc(std::size_t size);

struct CheckedFree {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T> using CheckedPtr = std::unique_ptr<T, CheckedFree>;

// An array of `count` default-initialised trivial elements from checked_alloc.
template <typename T> CheckedPtr<T[]> checked_array(std::size_t count) {
    static_assert(std::is_trivial_v<T>);
    // A count whose byte size would wrap around asks for more than the limit.
    const std::size_t size = count > ALLOC_LIMIT / sizeof(T) ? ALLOC_LIMIT + 1 : count * sizeof(T);
    return CheckedPtr<T[]>(static_cast<T*>(checked_alloc(size)));
}

} // namespace korv
