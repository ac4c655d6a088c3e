/*
 * Lists the labelled paths first, then creates the four that live in the folder; the device is the
 * system's own /dev/zero.
 */
#include "special_files.h"

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

std::vector<SpecialFile> make_special_files(const TempDir& dir, const std::string& stem,
                                            const std::string& extension) {
    const std::string base = (dir.path() / stem).string();
    std::vector<SpecialFile> files = {
        {"fifo", base + "-fifo" + extension, false},
        {"folder", base + "-folder" + extension, false},
        {"device", "/dev/zero", false},
        {"link to a device", base + "-zero" + extension, false},
        {"dangling link", base + "-dangling" + extension, true},
    };
    // The indices follow the order of the table above. These calls fail on a name that exists, so
    // a stem and extension work once per folder.
    if (mkfifo(files[0].path.c_str(), 0600) != 0 || mkdir(files[1].path.c_str(), 0700) != 0 ||
        symlink("/dev/zero", files[3].path.c_str()) != 0 ||
        symlink((base + "-nothing").c_str(), files[4].path.c_str()) != 0)
        throw std::runtime_error("cannot make the special files");
    return files;
}

} // namespace test
