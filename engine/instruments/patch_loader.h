// Loading one patch file into an instrument whose samples are 16-bit signed
// data with loop points, envelope, tremolo and vibrato in engine units.
#pragma once

#include "core/records.h"

#include <cstdint>

namespace korv {

// Playback positions carry 12 fraction bits in a signed 32-bit word, so a
// sample holds at most 2^19 - 1 frames; longer data is cut to that.
constexpr int32_t MAX_SAMPLE_FRAMES = (1 << 19) - 1;

// A slot's patch options after the bank defaults; -1 means not given.
struct PatchOptions {
    int32_t pan = -1;        // 0..127
    int32_t amp = -1;        // percent 0..800; not given: automatic volume compensation
    int32_t note = -1;       // 0..127: every note of the instrument sounds at this one
    int32_t strip_loop = -1; // 1: remove loops and sustain; 0: keep them
    int32_t strip_env = -1;  // 1: remove the envelope; 0: keep it as the patch has it
    int32_t strip_tail = -1; // 1: end the data at the loop end
};

// Loads the patch file `name` (through the search path, also with ".pat"
// added). Returns the new instrument, owned by the caller and released with
// instrument_free, or none after reporting why.
PatchInstrument* patch_load(const char* name, const PatchOptions& options);

// Frees an instrument with its samples and their data; nothing for none or
// the wanted marker.
void instrument_free(PatchInstrument* instrument);

} // namespace korv
