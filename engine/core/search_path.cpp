#include "core/search_path.h"

#include "core/control.h"
#include "core/output_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <forward_list>
#include <string>

namespace korv {

char current_filename[CURRENT_FILENAME_SIZE];
int last_open_failure = 0;

namespace {

// Newest first; directories are never removed.
std::forward_list<std::string> search_path;

// Copies as much of `text` as fits after `offset`, keeping the terminator.
std::size_t append_current(std::size_t offset, const char* text) {
    const std::size_t room = CURRENT_FILENAME_SIZE - 1 - offset;
    const std::size_t n = std::min(std::strlen(text), room);
    std::memcpy(current_filename + offset, text, n);
    current_filename[offset + n] = '\0';
    return offset + n;
}

// Only regular files are read: a folder reads as nothing, and a pipe or a
// device (a FIFO blocks the opening, /dev/zero never ends) would hang the
// player thread.
platform::RegularFile try_current() {
    control.message(Info, 3, "Trying to open %s", current_filename);
    int failure = 0;
    platform::RegularFile file = platform::open_regular_file(current_filename, &failure);
    if (!file && (last_open_failure == 0 || last_open_failure == ENOENT))
        last_open_failure = failure;
    return file;
}

// current_filename = directory, separator, name; false when it does not fit
// whole, so that a cut name is never opened in place of the real one.
bool compose_in_directory(const std::string& directory, const char* name) {
    std::size_t n = append_current(0, directory.c_str());
    if (!directory.empty() && directory.back() != '/') n = append_current(n, "/");
    const std::size_t needed = directory.size() + 1 + std::strlen(name);
    append_current(n, name);
    return needed < CURRENT_FILENAME_SIZE;
}

} // namespace

void add_search_dir(const char* directory) {
    search_path.emplace_front(directory);
}

platform::RegularFile open_on_search_path(const char* name, int noise_level) {
    last_open_failure = ENOENT;
    if (name == nullptr || *name == '\0') {
        control.message(Error, 0, "Attempted to open nameless file.");
        return nullptr;
    }
    last_open_failure = 0;
    append_current(0, name);
    if (platform::RegularFile file = try_current()) return file;
    if (name[0] != '/') {
        for (const std::string& directory : search_path) {
            if (!compose_in_directory(directory, name)) continue;
            if (platform::RegularFile file = try_current()) return file;
        }
    }
    current_filename[0] = '\0';
    if (last_open_failure == 0) last_open_failure = ENOENT; // every candidate was cut
    if (noise_level >= 2)
        control.message(Error, 0, "%s: %s", name, platform::open_failure_text(last_open_failure));
    return nullptr;
}

void skip_input(std::FILE* file, long count) {
    char scratch[1024];
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<long>(count, sizeof scratch));
        if (std::fread(scratch, 1, chunk, file) < chunk) {
            // The file has ended: every further read would come up short
            // too, millions of times for a false length of gigabytes.
            control.message(Error, 0, "%s: skip", current_filename);
            return;
        }
        count -= static_cast<long>(chunk);
    }
}

void* checked_alloc(std::size_t size) {
    void* memory = nullptr;
    if (size > ALLOC_LIMIT) {
        control.message(Fatal, 0, "Strange, I feel like allocating %zu bytes. This must be a bug.",
                        size);
    } else if ((memory = std::malloc(size == 0 ? 1 : size)) == nullptr) {
        control.message(Fatal, 0, "Sorry. Couldn't malloc %zu bytes.", size);
    } else {
        return memory;
    }
    control.close();
    // Closing silences the device at once; playing out the queue first could
    // wait for ever on a device the user holds paused.
    if (output_driver.device_open && output_driver.close) output_driver.close();
    std::_Exit(ALLOC_FAILURE_EXIT_CODE);
}

} // namespace korv
