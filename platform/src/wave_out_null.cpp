// The "null" backend: plays nothing, but takes sound from the queue at the
// real-time rate of the format, so that timing, pause and underrun behave as
// on a sound card.
#include "wave_out_device.h"

#include <new>
#include <system_error>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto TICK = std::chrono::milliseconds(5);

struct NullStream {
    std::thread player;
};

int64_t frames_in(Clock::duration elapsed, uint32_t rate) {
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * rate /
           1'000'000;
}

// Each run of sound starts its own clock: time spent paused or with an
// empty queue is silence, never credit to play faster afterwards.
void play_in_real_time(WaveOut& device) {
    const uint32_t frame_bytes = device.format.block_align;
    while (wait_for_sound(device)) {
        const Clock::time_point start = Clock::now();
        int64_t frames_played = 0;
        for (;;) {
            if (!sleep_unless_closing(device, TICK)) return;
            const int64_t due = frames_in(Clock::now() - start, device.format.rate) - frames_played;
            const auto wanted = static_cast<std::size_t>(due) * frame_bytes;
            const std::size_t taken = take_sound(device, nullptr, wanted);
            deliver_finished(device);
            frames_played += static_cast<int64_t>(taken / frame_bytes);
            if (taken < wanted) break; // ran dry or paused
        }
    }
}

uint32_t null_device_count() {
    return 1;
}

WaveResult null_open(WaveOut& device, const std::string&) {
    // What it takes has just been played; the next take is one tick away.
    device.tick =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(TICK).count() *
                              device.format.rate / 1'000'000);
    auto* stream = new (std::nothrow) NullStream;
    if (stream == nullptr) return WaveResult::failed;
    try {
        stream->player = std::thread(play_in_real_time, std::ref(device));
    } catch (const std::system_error&) {
        delete stream;
        return WaveResult::failed;
    }
    device.stream = stream;
    return WaveResult::ok;
}

void null_close(WaveOut& device) {
    auto* stream = static_cast<NullStream*>(device.stream);
    stream->player.join();
    delete stream;
    device.stream = nullptr;
}

} // namespace

const WaveOutBackend null_backend = {"null", null_device_count, null_open, null_close, false};

} // namespace platform
