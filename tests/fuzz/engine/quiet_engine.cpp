/*
 * Sets the engine's global message sink and output driver to callbacks that do nothing; they
 * capture nothing, so they can stay installed for the whole process.
 */
#include "quiet_engine.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/settings.h"

namespace fuzzing {

void format_and_drop_messages() {
    korv::set_message_sink([](void*, int, int, const char*) {}, nullptr, 4);
}

void install_silent_output(int32_t rate) {
    korv::set_output_rate(rate);
    korv::output_driver.encoding = korv::OUT_SIGNED | korv::OUT_16BIT;
    korv::output_driver.write = [](const korv::MixValue*, int32_t) { return 0; };
    korv::output_driver.drain = [] {};
    korv::output_driver.discard = [] {};
    korv::output_driver.fade_out = [] {};
}

} // namespace fuzzing
