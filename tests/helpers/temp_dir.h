// A private temporary folder, removed with everything in it at the end of scope.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `content` to the file `name` in the folder; returns its path.
    std::string write(const std::string& name, std::string_view content) const;

private:
    std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Folder of the committed test data.
inline std::filesystem::path data_dir() {
    return QUAVERLY_TEST_DATA_DIR;
}

} // namespace test
