// Reads the RIFF WAV files that the output writes and that recordings
// produce: the format, the sizes the header claims and the sound data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct WavFile {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t bytes_per_second = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    uint32_t riff_size = 0; // as the header claims
    uint32_t data_size = 0; // as the header claims
    std::string data;       // the data chunk as far as the file holds it

    std::vector<int16_t> samples_16() const;
};

// None when the file is missing or not a RIFF WAVE file with fmt and data chunks.
std::optional<WavFile> read_wav(const std::filesystem::path& path);

} // namespace test
