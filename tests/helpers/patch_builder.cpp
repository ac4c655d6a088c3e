#include "patch_builder.h"

#include <algorithm>

namespace test {
namespace {

// Writes `bytes` into `out` at `offset`.
void put(std::string& out, std::size_t offset, const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

void put(std::string& out, std::size_t offset, uint8_t byte) {
    out[offset] = static_cast<char>(byte);
}

} // namespace

std::string le16(uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32(uint32_t value) {
    return le16(static_cast<uint16_t>(value)) + le16(static_cast<uint16_t>(value >> 16));
}

std::string pcm16(const std::vector<int>& frames) {
    std::string out;
    for (const int frame : frames)
        out += le16(static_cast<uint16_t>(frame));
    return out;
}

std::string pcm8(const std::vector<int>& bytes) {
    std::string out;
    for (const int byte : bytes)
        out += static_cast<char>(byte);
    return out;
}

std::string patch_sample(const PatchSampleSpec& sample) {
    std::string header(96, '\0');
    put(header, 7, sample.loop_fractions);
    put(header, 8, le32(sample.data_bytes.value_or(static_cast<uint32_t>(sample.data.size()))));
    put(header, 12, le32(sample.loop_start));
    put(header, 16, le32(sample.loop_end));
    put(header, 20, le16(sample.rate_hz));
    put(header, 22, le32(static_cast<uint32_t>(sample.key_low)));
    put(header, 26, le32(static_cast<uint32_t>(sample.key_high)));
    put(header, 30, le32(static_cast<uint32_t>(sample.key_root)));
    put(header, 36, sample.panning);
    for (int stage = 0; stage < 6; ++stage) {
        put(header, 37 + stage, sample.env_rate[stage]);
        put(header, 43 + stage, sample.env_level[stage]);
    }
    put(header, 49, sample.trem_sweep);
    put(header, 50, sample.trem_rate);
    put(header, 51, sample.trem_depth);
    put(header, 52, sample.vib_sweep);
    put(header, 53, sample.vib_rate);
    put(header, 54, sample.vib_depth);
    put(header, 55, sample.mode);
    return header + sample.data;
}

std::string patch_file(const PatchSpec& patch) {
    std::string out(239, '\0');
    put(out, 0, patch.magic.substr(0, 11));
    put(out, 12, patch.id.substr(0, 9));
    put(out, 82, static_cast<uint8_t>(patch.instruments));
    put(out, 151, static_cast<uint8_t>(patch.layers));
    const int count = patch.declared_samples < 0 ? static_cast<int>(patch.samples.size())
                                                 : patch.declared_samples;
    put(out, 198, static_cast<uint8_t>(count));
    for (const PatchSampleSpec& sample : patch.samples)
        out += patch_sample(sample);
    return out;
}

} // namespace test
