/*
 * Keeps one scratch folder per process and writes files into it, aborting on failure so that no
 * target runs on missing or partial input.
 */
#include "fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzzing {
namespace {

struct Folder {
    std::string path;
    Folder() {
        const std::filesystem::path base =
            std::filesystem::temp_directory_path() / "quaverly-fuzz-XXXXXX";
        std::string pattern = base.string();
        // mkdtemp replaces the X's in place, which is why it gets a writable copy.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("quaverly fuzz: cannot create a scratch folder");
            std::abort();
        }
        path = pattern;
    }
    ~Folder() {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& scratch_folder() {
    static const Folder folder;
    return folder.path;
}

std::string write_scratch_file(const std::string& name, std::string_view bytes) {
    std::string path = scratch_folder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
    return path;
}

} // namespace fuzzing
