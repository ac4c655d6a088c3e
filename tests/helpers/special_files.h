// Paths that name no regular file (a FIFO without a writer, a folder, a
// device, links to one or to nothing), for the tests that every reader
// refuses them at once instead of blocking or reading for ever.
#pragma once

#include "temp_dir.h"

#include <string>
#include <vector>

namespace test {

struct SpecialFile {
    std::string label;
    std::string path;
    bool missing; // a dangling link: "not found" rather than "not a regular file"
};

// Made in `dir`, named `stem` plus a suffix per kind and `extension`, so
// that readers that look at the extension (".lzh", ".mid") take them too.
std::vector<SpecialFile> make_special_files(const TempDir& dir, const std::string& stem,
                                            const std::string& extension);

} // namespace test
