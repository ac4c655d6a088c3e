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

// Passes the bytes on to another sink (none: they are only counted) and
// keeps their CRC-16 and count, to compare with the member's header.
class CheckedSink final : public Sink {
public:
    explicit CheckedSink(Sink* next = nullptr) : next_(next) {}
    bool take(const uint8_t* bytes, std::size_t count) override;
    uint16_t crc() const { return crc_; }
    uint64_t length() const { return length_; }

private:
    Sink* next_;
    uint16_t crc_ = 0;
    uint64_t length_ = 0;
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
