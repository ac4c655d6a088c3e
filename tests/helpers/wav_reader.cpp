/*
 * Loads the file whole and walks its chunks from byte 12 up to the first "data" chunk. The sizes
 * the header claims are kept beside the bytes really present, so a test can compare them.
 */
#include "wav_reader.h"

#include "temp_dir.h"

#include <cstring>

namespace test {

namespace {

uint32_t get16(const std::string& bytes, std::size_t at) {
    // The casts keep a byte above 0x7F from being sign-extended over its neighbour.
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

uint32_t get32(const std::string& bytes, std::size_t at) {
    return get16(bytes, at) | get16(bytes, at + 2) << 16;
}

} // namespace

std::vector<int16_t> WavFile::samples_16() const {
    // Halving drops an odd last byte.
    std::vector<int16_t> samples(data.size() / 2);
    std::memcpy(samples.data(), data.data(), samples.size() * 2);
    return samples;
}

std::optional<WavFile> read_wav(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    WavFile wav;
    wav.riff_size = get32(bytes, 4);
    bool have_format = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = get32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            wav.format_tag = static_cast<uint16_t>(get16(bytes, body));
            wav.channels = static_cast<uint16_t>(get16(bytes, body + 2));
            wav.rate = get32(bytes, body + 4);
            wav.bytes_per_second = get32(bytes, body + 8);
            wav.block_align = static_cast<uint16_t>(get16(bytes, body + 12));
            wav.bits_per_sample = static_cast<uint16_t>(get16(bytes, body + 14));
            have_format = true;
        } else if (id == "data") {
            wav.data_size = size;
            // substr stops at the end of the file, so a truncated file gives less than data_size.
            wav.data = bytes.substr(body, size);
            // The format must come before the data, since the walk ends here.
            return have_format ? std::optional(wav) : std::nullopt;
        }
        // Chunks start at even offsets: a body of 3 bytes at 20 puts the next chunk at 24.
        at = body + size + size % 2;
    }
    return std::nullopt;
}

} // namespace test
