/*
 * Clamps the output rate and polyphony before storing them in shared state.
 */
#include "core/settings.h"

#include "core/output_driver.h"

#include <algorithm>

namespace korv {

EngineSettings settings;
OutputDriver output_driver;

void set_output_rate(int32_t rate) {
    output_driver.rate = std::clamp(rate, MIN_RATE, MAX_RATE);
    // Uses the clamped rate: 44100 gives 44, MIN_RATE gives 1.
    settings.control_period = output_driver.rate / 1000;
}

void set_polyphony(int32_t count) {
    settings.voices = std::clamp(count, 1, MAX_VOICES);
}

} // namespace korv
