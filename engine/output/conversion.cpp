/*
 * Turns 64-bit mix values into 16-bit or 8-bit samples by shifting and clamping. The 16-bit path
 * calls through a pointer set once at static initialization, to an AVX2 loop or the plain one. The
 * AVX2 loop leaves its last few values to the plain loop, so both must round and limit alike.
 */
#include "output/conversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace korv {
namespace {

constexpr MixValue LOWEST_16 = MixValue{-32768} << 13;
// The shift drops the low 13 bits, so they are all set here: 268435455 still gives 32767, one more
// would give 32768.
constexpr MixValue HIGHEST_16 = (MixValue{32767} << 13) + 8191;

void convert_to_16bit_plain(const MixValue* mix, int32_t count, int16_t* out) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(std::clamp<MixValue>(mix[i] >> 13, -32768, 32767));
}

#if defined(__x86_64__) || defined(__i386__)
// Four values limited to the range whose shift lands in 16 bits, which then
// fit in 32: the shift of the limited value is the limited shift.
__attribute__((target("avx2"))) inline __m256i limited_avx2(const MixValue* mix) {
    const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix));
    const __m256i low = _mm256_set1_epi64x(LOWEST_16), high = _mm256_set1_epi64x(HIGHEST_16);
    // AVX2 has no 64-bit minimum or maximum, so each limit takes a compare and a blend.
    const __m256i raised = _mm256_blendv_epi8(value, low, _mm256_cmpgt_epi64(low, value));
    return _mm256_blendv_epi8(raised, high, _mm256_cmpgt_epi64(raised, high));
}

__attribute__((target("avx2"))) void convert_to_16bit_avx2(const MixValue* mix, int32_t count,
                                                           int16_t* out) {
    const __m256i low_halves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_permutevar8x32_epi32(limited_avx2(mix + i), low_halves);
        const __m256i b = _mm256_permutevar8x32_epi32(limited_avx2(mix + i + 4), low_halves);
        const __m256i both = _mm256_permute2x128_si256(a, b, 0x20);
        const __m256i shifted = _mm256_srai_epi32(both, 13);
        // The pack works within each 128-bit half and yields a, a, b, b in groups of four samples;
        // 0x08 picks groups 0 and 2, which restores input order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(shifted, shifted), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
    }
    convert_to_16bit_plain(mix + i, count - i, out + i);
}
#endif

using Convert16 = void (*)(const MixValue*, int32_t, int16_t*);

// As the mixing kernels choose theirs: AVX2 where the processor has it,
// unless KORV_KERNELS asks for another set (which convert plainly).
Convert16 choose_convert_16() {
#if defined(__x86_64__) || defined(__i386__)
    const char* asked = std::getenv("KORV_KERNELS");
    const bool other_set =
        asked != nullptr && (std::strcmp(asked, "plain") == 0 || std::strcmp(asked, "sse4.1") == 0);
    // Needed before the query below, since this runs during static initialization.
    __builtin_cpu_init();
    if (!other_set && __builtin_cpu_supports("avx2")) return convert_to_16bit_avx2;
#endif
    return convert_to_16bit_plain;
}

const Convert16 convert_16 = choose_convert_16();

} // namespace

void convert_to_16bit(const MixValue* mix, int32_t count, int16_t* out) {
    convert_16(mix, count, out);
}

void convert_to_16bit_reference(const MixValue* mix, int32_t count, int16_t* out) {
    convert_to_16bit_plain(mix, count, out);
}

// Shifts out 8 bits more than the 16-bit form. The shift rounds down, so 0 becomes 128 but -1
// becomes 127.
void convert_to_8bit(const MixValue* mix, int32_t count, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(std::clamp<MixValue>(mix[i] >> 21, -128, 127) + 128);
}

} // namespace korv
