// Where decoded bytes go: a file or a caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lha {

class Sink {
public:
    virtual ~Sink() = default;
    // Takes the next decoded bytes; false stops the decoding (buffer full,
    // write failed).
    virtual bool take(const uint8_t* bytes, std::size_t count) = 0;
};

// Writes to a file descriptor; remembers a failed write.
class FileSink final : public Sink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    bool take(const uint8_t* bytes, std::size_t count) override;
    bool failed() const { return failed_; }

private:
    int fd_;
    bool failed_ = false;
};

// Fills a buffer from its start and stops the decoding once it is full.
class MemorySink final : public Sink {
public:
    MemorySink(uint8_t* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
    bool take(const uint8_t* bytes, std::size_t count) override;
    std::size_t delivered() const { return delivered_; }

private:
    uint8_t* buffer_;
    std::size_t capacity_;
    std::size_t delivered_ = 0;
};

} // namespace lha
