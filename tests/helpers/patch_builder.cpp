/*
 * Builds patch files by filling zeroed headers of fixed size at byte offsets and appending the raw
 * sample data. Integers pass through le16 and le32, so the bytes do not depend on the host's byte
 * order. patch_file runs each sample through patch_sample, and tone_patch sends a computed sine
 * down the same path.
 */
#include "patch_builder.h"

#include <algorithm>
#include <cmath>

namespace test {
namespace {

// Writes `bytes` into `out` at `offset`.
void put(std::string& out, std::size_t offset, const std::string& bytes) {
    // The copy does not grow `out`: offset plus length must stay within its size.
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

void put(std::string& out, std::size_t offset, uint8_t byte) {
    out[offset] = static_cast<char>(byte);
}

} // namespace

std::string le16(uint16_t value) {
    // Low byte first: 0x1234 becomes 34 12.
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32(uint32_t value) {
    return le16(static_cast<uint16_t>(value)) + le16(static_cast<uint16_t>(value >> 16));
}

std::string pcm16(const std::vector<int>& frames) {
    std::string out;
    // The cast wraps negative frames to two's complement, so -1 is stored as FF FF.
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
    // A given data_bytes changes what the header claims, not the data that follows it.
    put(header, 8, le32(sample.data_bytes.value_or(static_cast<uint32_t>(sample.data.size()))));
    put(header, 12, le32(sample.loop_start));
    put(header, 16, le32(sample.loop_end));
    put(header, 20, le16(sample.rate_hz));
    put(header, 22, le32(static_cast<uint32_t>(sample.key_low)));
    put(header, 26, le32(static_cast<uint32_t>(sample.key_high)));
    put(header, 30, le32(static_cast<uint32_t>(sample.key_root)));
    put(header, 36, sample.panning);
    for (int stage = 0; stage < 6; ++stage) {
        // Six rates fill bytes 37 to 42 and six levels 43 to 48, just before the tremolo fields at
        // 49.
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
    // Cut to 11 characters, so byte 11 stays zero as the terminator; the id likewise leaves byte
    // 21 zero.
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

std::string tone_patch() {
    PatchSampleSpec sample;
    std::vector<int> frames(441);
    // Ten whole cycles fill the buffer, so the loop's end meets its start without a jump.
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] =
            static_cast<int>(12000 * std::sin(2 * 3.141592653589793 * 10 * double(i) / 441));
    sample.data = pcm16(frames);
    sample.loop_start = 0;
    // Loop points are bytes: 441 frames give 882.
    sample.loop_end = static_cast<uint32_t>(sample.data.size());
    sample.mode = korv::MODE_16BIT | korv::MODE_LOOPING | korv::MODE_ENVELOPE;
    sample.key_root = 440000 * 441 / 4410; // 10 cycles in 441 frames at 44100 Hz
    return patch_file(PatchSpec{.samples = {sample}});
}

} // namespace test
