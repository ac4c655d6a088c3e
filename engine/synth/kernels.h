// The innermost loops of resampling and mixing. The plain forms are the
// reference and run on every machine; vector forms (SSE4.1, AVX2) give the
// same results bit for bit and are chosen at run time by what the processor
// offers. KORV_KERNELS=plain|sse4.1|avx2 in the environment asks for a set
// (one the processor lacks falls back to the best it has).
#pragma once

#include "core/records.h"

#include <cstdint>

namespace korv {

// Where a voice's samples go in a block: one value per frame for mono
// output, else left and right values by the voice's pan mode.
enum class Layout { Mono, Spread, LeftOnly, RightOnly, Centre };
constexpr int LAYOUT_COUNT = 5;

// `n` linearly interpolated outputs from `pcm` at `pos`, `pos` + `step`, ...
// (12 fraction bits; every position read lies within the data, as does the
// frame after it). A vector form may read up to INTERPOLATE_READ_AHEAD
// frames beyond the last frame the plain one reads (without using them), so
// the data must be followed by that many readable frames, as sample data is.
constexpr int32_t INTERPOLATE_READ_AHEAD = 16;
using InterpolateKernel = void (*)(const int16_t* pcm, int64_t pos, int32_t step, int32_t n,
                                   int16_t* out);
// Adds `n` samples times the level(s) into the block at `out`, by layout:
// mono out[i]; spread left `left`, right `right`; centre both `left`; one
// side only `left`.
using AddRunKernel = void (*)(MixValue* out, const int16_t* samples, int32_t n, int32_t left,
                              int32_t right);

struct KernelSet {
    const char* name;
    InterpolateKernel interpolate;
    AddRunKernel add_run[LAYOUT_COUNT];
};

const KernelSet& plain_kernels();
// The vector sets, or null when the processor cannot run them.
const KernelSet* sse41_kernels();
const KernelSet* avx2_kernels();

// The set the engine renders with: chosen when the library is loaded.
extern const KernelSet* active_kernels;

// Chooses by name ("plain", "sse4.1", "avx2"); the best the processor has
// when the name is empty, unknown or not available here.
const KernelSet& choose_kernels(const char* name);

} // namespace korv
