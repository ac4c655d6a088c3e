// Writes Gravis UltraSound patch file bytes for tests: the file header, the
// sample headers and the sample data, field by field.
#pragma once

#include "core/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

std::string le16(uint16_t value);
std::string le32(uint32_t value);

// Sample data as stored: 16-bit little-endian frames, or one byte a frame.
std::string pcm16(const std::vector<int>& frames);
std::string pcm8(const std::vector<int>& bytes);

struct PatchSampleSpec {
    std::string data;                   // the stored bytes
    std::optional<uint32_t> data_bytes; // the length the header claims; default data.size()
    uint32_t loop_start = 0;            // bytes
    uint32_t loop_end = 0;              // bytes
    uint8_t loop_fractions = 0;         // low nibble start, high nibble end
    uint16_t rate_hz = 44100;
    int32_t key_low = 8176;      // mHz
    int32_t key_high = 12543854; // mHz
    int32_t key_root = 261626;   // mHz: middle C
    uint8_t panning = 7;         // 0..15
    std::array<uint8_t, 6> env_rate = {10, 20, 30, 40, 50, 60};
    std::array<uint8_t, 6> env_level = {250, 240, 230, 200, 50, 0};
    uint8_t trem_sweep = 0;
    uint8_t trem_rate = 0;
    uint8_t trem_depth = 0;
    uint8_t vib_sweep = 0;
    uint8_t vib_rate = 0;
    uint8_t vib_depth = 0;
    uint8_t mode = korv::MODE_16BIT; // flags as in the file's mode byte
};

struct PatchSpec {
    std::string magic = "GF1PATCH110"; // written with its zero byte
    std::string id = "ID#000002";      // written with its zero byte
    int instruments = 1;
    int layers = 1;
    int declared_samples = -1; // < 0: as many as given
    std::vector<PatchSampleSpec> samples;
};

// The 96-byte sample header followed by the sample's data.
std::string patch_sample(const PatchSampleSpec& sample);
// The 239-byte file header followed by every sample.
std::string patch_file(const PatchSpec& patch);

// A whole patch file for songs that must really sound: one looped 440 Hz
// tone, 16-bit, with an envelope, playable at every note.
std::string tone_patch();

} // namespace test
