// TEMPORARY: the wave output volume of the platform library, declared until
// the output branch lands on main.
#pragma once

#include <cstdint>

namespace platform {

uint32_t wave_out_get_volume();
void wave_out_set_volume(uint32_t volume);

} // namespace platform
