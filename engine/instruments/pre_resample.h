// Converting a sample that always sounds at one fixed note and has no loop
// to the output rate at that note's pitch, once at load, so that playing it
// needs no pitch computation.
#pragma once

#include "core/records.h"

namespace korv {

// Resamples the data with cubic interpolation to the output rate at the pitch
// of the sample's fixed note and marks it pre-resampled (rate_hz 0). A
// sample that cannot be converted keeps its own rate and is resampled when
// played.
void sample_pre_resample(PatchSample& sample);

} // namespace korv
