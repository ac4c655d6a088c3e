/*
 * Provides the portable scalar loops that interpolate sample data and add weighted samples into a
 * block, and picks the set of loops to render with. The pan layout is a template parameter, so its
 * branches are settled at compile time rather than per sample. The initial choice is made while
 * globals are initialised, and rendering then goes through active_kernels.
 */
#include "synth/kernels.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace korv {
namespace {

constexpr int32_t FRACTION_BITS = 12;
constexpr int32_t FRACTION_MASK = (1 << FRACTION_BITS) - 1;

void interpolate_plain(const int16_t* pcm, int64_t pos, int32_t step, int32_t n, int16_t* out) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t here = pcm[pos >> FRACTION_BITS];
        const int32_t next = pcm[(pos >> FRACTION_BITS) + 1];
        // The difference is at most 65535 in size and the fraction at most 4095, so the product
        // fits in 32 bits. Between 100 and 200 with a fraction of 1024, the output is 100 + (100 *
        // 1024 >> 12) = 125.
        out[i] = static_cast<int16_t>(
            here + (((next - here) * static_cast<int32_t>(pos & FRACTION_MASK)) >> 12));
        pos += step;
    }
}

// A sample times a level 0..8191: below 2^28, so the 32-bit product is exact.
constexpr MixValue scaled(int32_t sample, int32_t level) {
    const int32_t product = sample * level;
    return product;
}

// One multiply (two when spread) and one or two additions per sample. The
// 64-bit sums cannot wrap around.
template <Layout K>
void add_run_plain(MixValue* out, const int16_t* samples, int32_t n, int32_t left,
                   [[maybe_unused]] int32_t right) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const int32_t sample = samples[i];
        if constexpr (K == Layout::Mono) {
            out[i] += scaled(sample, left);
        } else if constexpr (K == Layout::Spread) {
            out[2 * i] += scaled(sample, left);
            out[2 * i + 1] += scaled(sample, right);
        } else if constexpr (K == Layout::Centre) {
            const MixValue value = scaled(sample, left);
            out[2 * i] += value;
            out[2 * i + 1] += value;
        } else if constexpr (K == Layout::LeftOnly) {
            out[2 * i] += scaled(sample, left);
        } else {
            // single-sided voices keep their one level as the left
            out[2 * i + 1] += scaled(sample, left);
        }
    }
}

// The entries must stand in the order of Layout's values, because callers index add_run with
// int(K).
const KernelSet PLAIN = {"plain",
                         interpolate_plain,
                         {add_run_plain<Layout::Mono>, add_run_plain<Layout::Spread>,
                          add_run_plain<Layout::LeftOnly>, add_run_plain<Layout::RightOnly>,
                          add_run_plain<Layout::Centre>}};

} // namespace

const KernelSet& plain_kernels() {
    return PLAIN;
}

const KernelSet& choose_kernels(const char* name) {
    // Listed by preference. PLAIN is never null, so the second loop finds a set even when neither
    // vector set is available.
    const KernelSet* candidates[] = {avx2_kernels(), sse41_kernels(), &PLAIN};
    if (name != nullptr)
        for (const KernelSet* set : candidates)
            if (set != nullptr && std::strcmp(set->name, name) == 0) return *set;
    for (const KernelSet* set : candidates)
        if (set != nullptr) return *set;
    return PLAIN;
}

const KernelSet* active_kernels = &choose_kernels(std::getenv("KORV_KERNELS"));

} // namespace korv
