// Time from korv_play to the first buffer handed to the output, for each
// song given, on the silent real-time output with the freepats patch set.
//   start_latency SONG...
#include "api/engine.h"
#include "core/output_driver.h"

#include "platform/text.h"
#include "platform/wave_out.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// Zero means the current song has not written yet: main clears it before each song, then polls it.
std::atomic<int64_t> first_write_ns{0};
int32_t (*real_write)(const korv::MixValue*, int32_t) = nullptr;

int32_t timed_write(const korv::MixValue* mix, int32_t frames) {
    int64_t none = 0;
    // Succeeds only while the value is still zero, so the first buffer's time stays and later
    // writes leave it alone.
    first_write_ns.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    return real_write(mix, frames);
}

} // namespace

int main(int argc, char** argv) {
    korv::engine_init();
    EngineConfig config{};
    korv::engine_get_configuration(config);
    platform::copy_to_buffer(u"/etc/timidity/freepats.cfg", config.ConfigFile, 256);
    if (korv::engine_set_configuration(config) != 0) {
        std::fprintf(stderr, "start_latency: the freepats patch set is not installed\n");
        return 1;
    }
    platform::wave_out_select("null");
    // Saved before the swap, or timed_write would end up calling itself.
    real_write = korv::output_driver.write;
    korv::output_driver.write = timed_write;
    for (int i = 1; i < argc; ++i) {
        first_write_ns = 0;
        const auto start = Clock::now();
        korv::engine_play(platform::utf8_to_utf16(argv[i]).c_str());
        // engine_play marks the engine as playing before it starts the thread, so status 0 here
        // means the song ended or failed. Without that test a song that never writes would keep
        // the loop going; it is printed as -1.
        while (first_write_ns == 0 && korv::engine_status() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double ms =
            first_write_ns == 0
                ? -1.0
                : static_cast<double>(first_write_ns - start.time_since_epoch().count()) / 1e6;
        std::printf("%-60s %8.1f ms\n", argv[i], ms);
        korv::engine_stop();
        // engine_stop only leaves a command. Until the engine is idle, the next engine_play would
        // hand its song to the running thread, and a late write of this song could be timed as the
        // next one's first.
        while (korv::engine_status() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    korv::engine_term();
    return 0;
}
