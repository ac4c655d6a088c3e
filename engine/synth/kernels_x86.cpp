// The vector forms of the kernels for x86-64 processors with SSE4.1 or AVX2.
// Each function carries its own target, so the rest of the engine stays
// portable; the sets are only handed out where the processor runs them.
// Every form computes exactly what the plain one does: the same 32-bit
// products and shifts, the same 64-bit sums.
#include "synth/kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace korv {
namespace {

// Interpolation works on positions relative to the lowest of each group of
// eight outputs in 32 bits: steps this large or larger go the plain way.
constexpr int32_t LARGEST_VECTOR_STEP = 1 << 27;
// Steps below this keep a group of eight within 16 frames of its lowest,
// which two loads of 16 frames cover without a gather.
constexpr int32_t LARGEST_NEAR_STEP = (16 * 4096 - 4096) / 7;

// Each output needs the frame at its position and the one after, as a
// 32-bit pair: frame f in the low half, frame f + 1 in the high half.
// `frames` are the eight frames relative to `base`.
__attribute__((target("avx2"))) inline __m256i pairs_near(const int16_t* base, __m256i frames) {
    // Pairs starting at even frames, and at odd ones.
    const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 1));
    const __m256i index = _mm256_srli_epi32(frames, 1);
    const __m256i is_odd = _mm256_srai_epi32(_mm256_slli_epi32(frames, 31), 31);
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(even, index),
                              _mm256_permutevar8x32_epi32(odd, index), is_odd);
}

__attribute__((target("avx2"))) inline __m256i pairs_far(const int16_t* base, __m256i frames) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), frames, 2);
}

// Groups of eight outputs, then the plain loop for the rest.
template <bool Near>
__attribute__((target("avx2"))) void interpolate_groups(const int16_t* pcm, int64_t pos,
                                                        int32_t step, int32_t n, int16_t* out) {
    const __m256i offsets =
        _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i fraction_mask = _mm256_set1_epi32(4095);
    // The lowest position of a group is its first, or its last when walking backwards.
    const int64_t lowest_offset = step < 0 ? int64_t{step} * 7 : 0;
    // Near groups walking forwards may read ahead, so their last group of
    // fewer than eight is computed whole and only its wanted outputs kept.
    // (Walking backwards, the outputs not wanted could lie before the data.)
    const bool whole_last_group = Near && step > 0;
    int16_t last_group[8];
    int32_t i = 0;
    for (; whole_last_group ? i < n : i + 8 <= n; i += 8) {
        const int64_t first_frame = (pos + lowest_offset) >> 12;
        const int16_t* base = pcm + first_frame;
        const auto start = static_cast<int32_t>(pos - (first_frame << 12));
        const __m256i rel = _mm256_add_epi32(_mm256_set1_epi32(start), offsets);
        const __m256i frames = _mm256_srai_epi32(rel, 12);
        const __m256i pairs = Near ? pairs_near(base, frames) : pairs_far(base, frames);
        const __m256i here = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
        const __m256i next = _mm256_srai_epi32(pairs, 16);
        const __m256i fraction = _mm256_and_si256(rel, fraction_mask);
        const __m256i value = _mm256_add_epi32(
            here,
            _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(next, here), fraction), 12));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(value, value), 0x08);
        if (i + 8 > n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(last_group),
                             _mm256_castsi256_si128(packed));
            std::copy_n(last_group, n - i, out + i);
            return;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
        pos += int64_t{step} * 8;
    }
    plain_kernels().interpolate(pcm, pos, step, n - i, out + i);
}

__attribute__((target("avx2"))) void interpolate_avx2(const int16_t* pcm, int64_t pos, int32_t step,
                                                      int32_t n, int16_t* out) {
    const int32_t size = step < 0 ? -step : step;
    if (size < LARGEST_NEAR_STEP)
        interpolate_groups<true>(pcm, pos, step, n, out);
    else if (size < LARGEST_VECTOR_STEP)
        interpolate_groups<false>(pcm, pos, step, n, out);
    else
        plain_kernels().interpolate(pcm, pos, step, n, out);
}

// The 32-bit products of eight samples with a level.
__attribute__((target("avx2"))) inline __m256i products_avx2(const int16_t* samples,
                                                             __m256i level) {
    const __m256i wide =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
    return _mm256_mullo_epi32(wide, level);
}

__attribute__((target("avx2"))) inline void add_64(MixValue* out, __m128i values) {
    auto* at = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(at,
                        _mm256_add_epi64(_mm256_loadu_si256(at), _mm256_cvtepi32_epi64(values)));
}

template <Layout K>
__attribute__((target("avx2"))) void add_run_avx2(MixValue* out, const int16_t* samples, int32_t n,
                                                  int32_t left, int32_t right) {
    const __m256i left_level = _mm256_set1_epi32(left);
    const __m256i right_level = _mm256_set1_epi32(right);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if constexpr (K == Layout::Mono) {
            const __m256i p = products_avx2(samples + i, left_level);
            add_64(out + i, _mm256_castsi256_si128(p));
            add_64(out + i + 4, _mm256_extracti128_si256(p, 1));
        } else {
            // Left and right products of the eight frames, interleaved as
            // the block holds them.
            __m256i l, r;
            if constexpr (K == Layout::Spread) {
                l = products_avx2(samples + i, left_level);
                r = products_avx2(samples + i, right_level);
            } else if constexpr (K == Layout::Centre) {
                l = r = products_avx2(samples + i, left_level);
            } else if constexpr (K == Layout::LeftOnly) {
                l = products_avx2(samples + i, left_level);
                r = _mm256_setzero_si256();
            } else {
                l = _mm256_setzero_si256();
                r = products_avx2(samples + i, left_level);
            }
            const __m256i low = _mm256_unpacklo_epi32(l, r);  // frames 0 1 | 4 5
            const __m256i high = _mm256_unpackhi_epi32(l, r); // frames 2 3 | 6 7
            MixValue* frame = out + std::ptrdiff_t{2} * i;
            add_64(frame, _mm256_castsi256_si128(low));
            add_64(frame + 4, _mm256_castsi256_si128(high));
            add_64(frame + 8, _mm256_extracti128_si256(low, 1));
            add_64(frame + 12, _mm256_extracti128_si256(high, 1));
        }
    }
    constexpr int values_per_frame = K == Layout::Mono ? 1 : 2;
    plain_kernels().add_run[int(K)](out + std::ptrdiff_t{values_per_frame} * i, samples + i, n - i,
                                    left, right);
}

__attribute__((target("sse4.1"))) inline __m128i products_sse41(const int16_t* samples,
                                                                __m128i level) {
    const __m128i wide =
        _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples)));
    return _mm_mullo_epi32(wide, level);
}

// Adds four 32-bit values as 64-bit ones.
__attribute__((target("sse4.1"))) inline void add_64x4(MixValue* out, __m128i values) {
    auto* at = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(at, _mm_add_epi64(_mm_loadu_si128(at), _mm_cvtepi32_epi64(values)));
    _mm_storeu_si128(at + 1, _mm_add_epi64(_mm_loadu_si128(at + 1),
                                           _mm_cvtepi32_epi64(_mm_srli_si128(values, 8))));
}

template <Layout K>
__attribute__((target("sse4.1"))) void add_run_sse41(MixValue* out, const int16_t* samples,
                                                     int32_t n, int32_t left, int32_t right) {
    const __m128i left_level = _mm_set1_epi32(left);
    const __m128i right_level = _mm_set1_epi32(right);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        if constexpr (K == Layout::Mono) {
            add_64x4(out + i, products_sse41(samples + i, left_level));
        } else {
            __m128i l, r;
            if constexpr (K == Layout::Spread) {
                l = products_sse41(samples + i, left_level);
                r = products_sse41(samples + i, right_level);
            } else if constexpr (K == Layout::Centre) {
                l = r = products_sse41(samples + i, left_level);
            } else if constexpr (K == Layout::LeftOnly) {
                l = products_sse41(samples + i, left_level);
                r = _mm_setzero_si128();
            } else {
                l = _mm_setzero_si128();
                r = products_sse41(samples + i, left_level);
            }
            MixValue* frame = out + std::ptrdiff_t{2} * i;
            add_64x4(frame, _mm_unpacklo_epi32(l, r));
            add_64x4(frame + 4, _mm_unpackhi_epi32(l, r));
        }
    }
    constexpr int values_per_frame = K == Layout::Mono ? 1 : 2;
    plain_kernels().add_run[int(K)](out + std::ptrdiff_t{values_per_frame} * i, samples + i, n - i,
                                    left, right);
}

const KernelSet AVX2 = {"avx2",
                        interpolate_avx2,
                        {add_run_avx2<Layout::Mono>, add_run_avx2<Layout::Spread>,
                         add_run_avx2<Layout::LeftOnly>, add_run_avx2<Layout::RightOnly>,
                         add_run_avx2<Layout::Centre>}};

// Without a gather, interpolation gains nothing from SSE4.1: the plain loop
// serves.
void interpolate_sse41(const int16_t* pcm, int64_t pos, int32_t step, int32_t n, int16_t* out) {
    plain_kernels().interpolate(pcm, pos, step, n, out);
}

const KernelSet SSE41 = {"sse4.1",
                         interpolate_sse41,
                         {add_run_sse41<Layout::Mono>, add_run_sse41<Layout::Spread>,
                          add_run_sse41<Layout::LeftOnly>, add_run_sse41<Layout::RightOnly>,
                          add_run_sse41<Layout::Centre>}};

} // namespace

const KernelSet* sse41_kernels() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") ? &SSE41 : nullptr;
}

const KernelSet* avx2_kernels() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &AVX2 : nullptr;
}

} // namespace korv

#else

namespace korv {
const KernelSet* sse41_kernels() {
    return nullptr;
}
const KernelSet* avx2_kernels() {
    return nullptr;
}
} // namespace korv

#endif
