#include "instruments/patch_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korv {
namespace {

constexpr char MAGIC_110[] = "GF1PATCH110\0ID#000002";
constexpr char MAGIC_100[] = "GF1PATCH100\0ID#000002";
constexpr std::size_t MAGIC_SIZE = 22; // both zero bytes included

uint16_t le16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t le32(const uint8_t* bytes) {
    return le16(bytes) | static_cast<uint32_t>(le16(bytes + 2)) << 16;
}

int32_t le32_signed(const uint8_t* bytes) {
    return static_cast<int32_t>(le32(bytes));
}

bool read_exactly(std::FILE* file, void* buffer, std::size_t size) {
    return std::fread(buffer, 1, size, file) == size;
}

// Reads and drops `count` bytes, stopping at the first short read so that a
// length far beyond the end of the file costs one failed read, not millions.
bool drop_bytes(std::FILE* file, uint64_t count) {
    uint8_t scratch[16384];
    while (count > 0) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<uint64_t>(count, sizeof scratch));
        if (!read_exactly(file, scratch, piece)) return false;
        count -= piece;
    }
    return true;
}

} // namespace

bool read_patch_header(std::FILE* file, PatchHeader& header) {
    uint8_t bytes[PATCH_HEADER_SIZE];
    if (!read_exactly(file, bytes, sizeof bytes)) return false;
    if (std::memcmp(bytes, MAGIC_110, MAGIC_SIZE) != 0 &&
        std::memcmp(bytes, MAGIC_100, MAGIC_SIZE) != 0)
        return false;
    header.instruments = bytes[82];
    header.layers = bytes[151];
    header.samples = bytes[198];
    return true;
}

// The sample header is read in one piece: a short read anywhere in it, the
// uninterpreted bytes included, fails the sample.
bool read_sample_header(std::FILE* file, SampleHeader& header) {
    uint8_t bytes[SAMPLE_HEADER_SIZE];
    if (!read_exactly(file, bytes, sizeof bytes)) return false;
    header.loop_fractions = bytes[7];
    header.data_bytes = le32(bytes + 8);
    header.loop_start = le32(bytes + 12);
    header.loop_end = le32(bytes + 16);
    header.rate_hz = le16(bytes + 20);
    header.key_low = le32_signed(bytes + 22);
    header.key_high = le32_signed(bytes + 26);
    header.key_root = le32_signed(bytes + 30);
    header.panning = bytes[36];
    std::copy_n(bytes + 37, 6, header.env_rate.begin());
    std::copy_n(bytes + 43, 6, header.env_level.begin());
    header.trem_sweep = bytes[49];
    header.trem_rate = bytes[50];
    header.trem_depth = bytes[51];
    header.vib_sweep = bytes[52];
    header.vib_rate = bytes[53];
    header.vib_depth = bytes[54];
    header.mode = bytes[55];
    return true;
}

bool read_sample_data(std::FILE* file, const SampleHeader& header, int32_t max_frames,
                      SampleFrames& frames) {
    const bool wide = header.mode & MODE_16BIT;
    const uint32_t bytes_per_frame = wide ? 2 : 1;
    const uint32_t stored_frames = header.data_bytes / bytes_per_frame;
    const auto kept =
        static_cast<int32_t>(std::min<uint32_t>(stored_frames, static_cast<uint32_t>(max_frames)));
    frames = SampleFrames(kept);
    auto* raw = reinterpret_cast<uint8_t*>(frames.data());
    const uint32_t kept_bytes = static_cast<uint32_t>(kept) * bytes_per_frame;
    if (!read_exactly(file, raw, kept_bytes) || !drop_bytes(file, header.data_bytes - kept_bytes))
        return false;

    int16_t* pcm = frames.data();
    if (wide) {
        if constexpr (std::endian::native == std::endian::big) {
            for (int32_t i = 0; i < kept; ++i)
                pcm[i] = static_cast<int16_t>(le16(raw + std::ptrdiff_t{2} * i));
        }
    } else {
        // The bytes sit at the start of the frames: widen from the end
        // backwards so that no byte is overwritten before it is read.
        for (int32_t i = kept; i-- > 0;)
            pcm[i] = static_cast<int16_t>(raw[i] << 8);
    }
    if (header.mode & MODE_UNSIGNED) {
        for (int32_t i = 0; i < kept; ++i)
            pcm[i] = static_cast<int16_t>(pcm[i] ^ 0x8000);
    }
    return true;
}

} // namespace korv
