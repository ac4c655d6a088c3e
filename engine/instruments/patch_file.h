// The Gravis UltraSound patch file as stored: the file header, the sample
// headers and the sample data, read without any conversion to engine units.
#pragma once

#include "core/records.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace korv {

constexpr std::size_t PATCH_HEADER_SIZE = 239;
constexpr std::size_t SAMPLE_HEADER_SIZE = 96;

struct PatchHeader {
    int instruments = 0;
    int layers = 0;
    int samples = 0;
};

// The fields of a sample header that the loader interprets; all others are
// skipped. Lengths and loop points are in bytes of the stored data.
struct SampleHeader {
    uint8_t loop_fractions =
        0; // sixteenths of a frame: low nibble loop start, high nibble loop end
    uint32_t data_bytes = 0;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint16_t rate_hz = 0;
    int32_t key_low = 0;  // mHz
    int32_t key_high = 0; // mHz
    int32_t key_root = 0; // mHz
    uint8_t panning = 0;  // 0..15
    std::array<uint8_t, 6> env_rate{};
    std::array<uint8_t, 6> env_level{};
    uint8_t trem_sweep = 0;
    uint8_t trem_rate = 0;
    uint8_t trem_depth = 0;
    uint8_t vib_sweep = 0;
    uint8_t vib_rate = 0;
    uint8_t vib_depth = 0;
    uint8_t mode = 0;
};

// Reads the file header; false when it is short or its magic is neither
// patch version.
bool read_patch_header(std::FILE* file, PatchHeader& header);

// Reads one sample header; false on a short read.
bool read_sample_header(std::FILE* file, SampleHeader& header);

// Reads the sample data that follows `header` as 16-bit signed frames: 8-bit
// data is widened (b << 8) and unsigned data has its top bit flipped. At most
// `max_frames` frames are kept; the rest of the data is read and dropped.
// The claimed length is never trusted for an allocation: at most
// `max_frames` frames are allocated, and data missing from the file makes
// the read fail. False on a short read.
bool read_sample_data(std::FILE* file, const SampleHeader& header, int32_t max_frames,
                      SampleFrames& frames);

} // namespace korv
