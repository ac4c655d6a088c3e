// The "wav" backend: writes what is played to a RIFF WAV file, handing each
// buffer back as soon as it is written, so a song renders faster than real
// time. A writer may also skip the queue and its thread and write through
// (wave_out_write_now), as the engine does. The header's sizes are filled in when the device
// closes; until then (and on output that cannot seek, such as a pipe) they read "as long as the
// file".
#include "wave_out_device.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little,
              "WAV samples are written in native order");

constexpr uint32_t HEADER_BYTES = 44;
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFF;
constexpr std::size_t CHUNK_BYTES = std::size_t{64} * 1024;
static_assert(CHUNK_BYTES % 4 == 0, "chunks hold whole frames");

struct WavStream {
    std::FILE* file = nullptr;
    std::thread writer;
    std::mutex file_lock; // the queue's writer and a writer through it take turns
    uint64_t data_bytes = 0;
    uint8_t chunk[CHUNK_BYTES];
};

void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

bool write_header(std::FILE* file, const WaveFormat& format) {
    uint8_t header[HEADER_BYTES] = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                    'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
    put32(header + 4, UNKNOWN_SIZE);
    put16(header + 20, 1); // PCM
    put16(header + 22, format.channels);
    put32(header + 24, format.rate);
    put32(header + 28, format.bytes_per_second);
    put16(header + 32, format.block_align);
    put16(header + 34, format.bits_per_sample);
    std::copy_n("data", 4, header + 36);
    put32(header + 40, UNKNOWN_SIZE);
    return std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

bool write_size_at(std::FILE* file, long offset, uint32_t size) {
    uint8_t bytes[4];
    put32(bytes, size);
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

// A data chunk of odd length is followed by a pad byte; sizes that do not
// fit stay "unknown".
void finish_file(WavStream& stream) {
    if (stream.data_bytes % 2 != 0) std::fputc(0, stream.file);
    const uint64_t riff_bytes = HEADER_BYTES - 8 + stream.data_bytes + stream.data_bytes % 2;
    if (riff_bytes < UNKNOWN_SIZE &&
        write_size_at(stream.file, 4, static_cast<uint32_t>(riff_bytes)))
        write_size_at(stream.file, 40, static_cast<uint32_t>(stream.data_bytes));
    std::fclose(stream.file);
}

// Bytes of sound a WAV file of frames of `block_align` bytes holds at most
// with valid sizes in its header (just under 4 GiB): the RIFF size (the
// data and 36 bytes of header) must stay below the "unknown" mark.
uint64_t wav_data_limit(uint16_t block_align) {
    const uint64_t room = UNKNOWN_SIZE - 1 - (HEADER_BYTES - 8);
    const uint64_t align = block_align == 0 ? 1 : block_align;
    return room / align * align;
}

// Appends sound to the data chunk, never beyond `limit` bytes: ok, full when
// not all of it fits (what fits is written), failed when the file cannot
// take it. A blocked write (a pipe nobody reads yet) is waited for.
WaveResult append_sound(WavStream& stream, const uint8_t* data, std::size_t bytes, uint64_t limit) {
    const auto kept =
        static_cast<std::size_t>(std::min<uint64_t>(bytes, limit - stream.data_bytes));
    if (std::fwrite(data, 1, kept, stream.file) != kept) return WaveResult::failed;
    stream.data_bytes += kept;
    return kept < bytes ? WaveResult::full : WaveResult::ok;
}

void write_sound(WaveOut& device) {
    auto& stream = *static_cast<WavStream*>(device.stream);
    const uint64_t limit = wav_data_limit(device.format.block_align);
    while (wait_for_sound(device)) {
        std::unique_lock guard(stream.file_lock);
        const std::size_t taken = take_sound(device, stream.chunk, sizeof stream.chunk);
        const WaveResult appended = append_sound(stream, stream.chunk, taken, limit);
        const bool at_limit = stream.data_bytes == limit;
        guard.unlock();
        if (appended == WaveResult::failed) {
            fail_device(device);
            continue;
        }
        if (appended == WaveResult::full || at_limit) {
            fill_device(device);
            continue;
        }
        deliver_finished(device);
    }
}

WaveResult wav_write_now(WaveOut& device, const uint8_t* data, std::size_t bytes) {
    auto& stream = *static_cast<WavStream*>(device.stream);
    const std::lock_guard guard(stream.file_lock);
    return append_sound(stream, data, bytes, wav_data_limit(device.format.block_align));
}

uint32_t wav_device_count() {
    return 1;
}

WaveResult wav_open(WaveOut& device, const std::string& path) {
    std::unique_ptr<WavStream> stream(new (std::nothrow) WavStream);
    if (!stream) return WaveResult::failed;
    stream->file = std::fopen(path.c_str(), "wb");
    if (stream->file == nullptr) return WaveResult::failed;
    // Unbuffered: each chunk reaches the file when its buffers are handed back.
    std::setvbuf(stream->file, nullptr, _IONBF, 0);
    if (!write_header(stream->file, device.format)) {
        std::fclose(stream->file);
        return WaveResult::failed;
    }
    device.stream = stream.get();
    try {
        stream->writer = std::thread(write_sound, std::ref(device));
    } catch (const std::system_error&) {
        std::fclose(stream->file);
        device.stream = nullptr;
        return WaveResult::failed;
    }
    static_cast<void>(stream.release()); // device.stream owns it now
    return WaveResult::ok;
}

void wav_close(WaveOut& device) {
    auto* stream = static_cast<WavStream*>(device.stream);
    stream->writer.join();
    finish_file(*stream);
    delete stream;
    device.stream = nullptr;
}

} // namespace

const WaveOutBackend wav_backend = {"wav", wav_device_count, wav_open, wav_close,
                                    true,  wav_write_now};

} // namespace platform
