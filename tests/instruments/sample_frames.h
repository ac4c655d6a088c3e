// Building samples directly from frame values, for the filters that work on
// loaded samples.
#pragma once

#include "core/records.h"

#include <vector>

namespace test {

inline korv::PatchSample sample_of(const std::vector<int>& frames, int32_t rate_hz) {
    korv::PatchSample sample;
    sample.pcm = korv::SampleFrames(static_cast<int32_t>(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i)
        sample.pcm.data()[i] = static_cast<int16_t>(frames[i]);
    sample.length = static_cast<int32_t>(frames.size()) << 12;
    sample.rate_hz = rate_hz;
    return sample;
}

inline std::vector<int> frames_of(const korv::PatchSample& sample) {
    return {sample.pcm.data(), sample.pcm.data() + sample.pcm.size()};
}

} // namespace test
