// A fuzz input as a read-only FILE*, for code that reads files. The bytes
// are copied, so a read never touches the fuzzer's own buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace fuzzing {

class MemoryFile {
public:
    MemoryFile(const uint8_t* data, std::size_t size)
        : bytes_(data, data + size),
          // fmemopen wants at least one byte; an empty input reads as such.
          file_(size > 0 ? fmemopen(bytes_.data(), size, "rb") : std::tmpfile()) {}
    ~MemoryFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::FILE* get() const { return file_; }

private:
    std::vector<uint8_t> bytes_;
    std::FILE* file_;
};

} // namespace fuzzing
