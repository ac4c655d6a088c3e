#include "output/wave_output.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/settings.h"
#include "output/conversion.h"
#include "output/effects.h"
#include "platform/event.h"
#include "platform/wave_out.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace korv {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto DRAIN_POLL = std::chrono::milliseconds(10);
constexpr int32_t FADE_OUT_PER_SECOND = 100; // fades last 10 ms
constexpr auto STALL_GRACE = std::chrono::seconds(5);
// The configured count is not checked elsewhere; this bound keeps the ring's
// memory sane (256 buffers of 16 KiB).
constexpr int32_t MAX_BUFFERS = 256;

struct Driver {
    platform::WaveOut* device = nullptr;
    std::unique_ptr<platform::WaveBuffer[]> headers;
    // Samples of all buffers; 8-bit output uses the same storage as bytes.
    std::unique_ptr<int16_t[]> data;
    int32_t buffer_count = 0;
    int32_t buffer_bytes = 0;
    int32_t channels = 2;
    bool sixteen_bit = true;
    // A file output takes each block straight from write, on the player
    // thread: the ring and its hand-offs are skipped.
    bool write_through = false;
    Clock::duration stall_limit{};
    // A device that writes to a file or pipe waits for a slow reader; only
    // a device that plays is watched for stalls.
    bool watch_stalls = true;

    int32_t next_buffer = 0; // player thread only
    std::atomic<int32_t> queued{0};
    std::atomic<bool> draining{false};
    std::atomic<bool> failed{false};
    bool full = false; // player thread only
    // Set by interrupt_write: the write waiting for a buffer (or the next
    // one) gives up its block, so that the play loop sees its command now.
    std::atomic<bool> interrupted{false};
    // Signalled while at least one buffer is free.
    platform::ManualResetEvent buffer_free{true};

    // The device plays exactly when neither the driver holds it paused (not
    // primed yet, run dry, drained) nor the user does. Both flags change
    // under this lock together with the device call they lead to, so that
    // the callback, the player thread and the user never leave the device
    // in the wrong state.
    std::mutex transport_lock;
    bool device_paused = true;
    std::atomic<bool> user_paused{false};
    std::atomic<uint32_t> pause_changes{0};
    // For write-through: set while the user does not pause; a reset while
    // a write waits for it drops that write's block, as a reset returns
    // queued buffers unplayed.
    platform::ManualResetEvent user_resumed{true};
    std::atomic<uint32_t> resets{0};

    // Keeps the device open while another thread pauses or resets it.
    // Taken before transport_lock, never by the completion callback.
    std::mutex lifetime_lock;

    // Which part of the song the buffers hold, newest last: entry
    // written % HISTORY starts at device frame `device_start` with song
    // sample `song_start`. An entry is rewritten only long after its sound
    // has played (the ring holds more entries than buffers), so readers on
    // other threads never meet one half changed.
    static constexpr int32_t HISTORY = MAX_BUFFERS + 2;
    struct Written {
        std::atomic<uint64_t> device_start{0};
        std::atomic<int64_t> song_start{0};
    };
    Written history[HISTORY];
    std::atomic<int64_t> writes{0}; // entries filled since open
    // Frames given to the device and not handed back unplayed; a stop on
    // the user's thread sets it back.
    std::atomic<uint64_t> device_frames{0};

    // Held while write hands a buffer to the device and counts it, and while
    // a reset takes every buffer back and clears the count: a write woken by
    // the reset's own completions waits for the reset to end, so `queued`
    // always matches what the device holds. Taken before transport_lock,
    // never by the completion callback.
    std::mutex queue_lock;
};
Driver driver;

void apply_transport_locked() {
    if (driver.device == nullptr) return;
    if (driver.device_paused || driver.user_paused)
        platform::wave_out_pause(driver.device);
    else
        platform::wave_out_restart(driver.device);
}

void hold_device(bool held) {
    const std::lock_guard guard(driver.transport_lock);
    driver.device_paused = held;
    apply_transport_locked();
}

// Completion callback, on the platform's thread. Decrements before it
// signals, so that a write woken by the signal never counts a buffer that
// is still queued.
void buffer_done(void*, platform::WaveBuffer*) {
    const int32_t left = driver.queued.fetch_sub(1) - 1;
    driver.buffer_free.set();
    if (left != 0 || driver.draining) return;
    // Ran dry: hold the device until write has primed it again, unless a
    // write has queued a buffer in the meantime.
    const std::lock_guard guard(driver.transport_lock);
    if (driver.queued == 0 && !driver.draining && !driver.device_paused) {
        driver.device_paused = true;
        apply_transport_locked();
    }
}

// Measures how long the device has kept every buffer. Time during which the
// user holds the device paused does not count, and each pause or resume
// starts the measure again. A device that waits for its writes never
// stalls: the watch only wakes its waiter now and then.
class StallWatch {
public:
    StallWatch() { restart(); }

    void restart() {
        deadline_ = Clock::now() + driver.stall_limit;
        seen_pause_changes_ = driver.pause_changes;
    }

    bool stalled() {
        if (!driver.watch_stalls || driver.user_paused ||
            driver.pause_changes != seen_pause_changes_) {
            restart();
            return false;
        }
        return Clock::now() >= deadline_;
    }

    Clock::duration remaining() const {
        return std::max(deadline_ - Clock::now(), Clock::duration::zero());
    }

private:
    Clock::time_point deadline_;
    uint32_t seen_pause_changes_ = 0;
};

// The output file holds no more (the WAV format's 4 GiB): the song ends here.
int32_t end_at_file_limit() {
    if (!std::exchange(driver.full, true))
        control.message(Warning, 0,
                        "The output file has reached the 4 GiB limit of the WAV format: "
                        "the song is cut there");
    return PLAY_RESULT_SONG_END;
}

int32_t give_up() {
    if (!driver.failed.exchange(true)) control.message(Error, 0, "Audio device stopped playing");
    return -1;
}

enum class Wait { free, interrupted, stalled };

// Waits until the buffer write fills next is free: buffers come back in
// order, so it is free exactly when not every buffer is queued.
Wait wait_for_free_buffer() {
    StallWatch watch;
    for (;;) {
        if (driver.interrupted.exchange(false)) return Wait::interrupted;
        if (driver.buffer_free.wait_for(watch.remaining())) {
            if (driver.queued < driver.buffer_count) return Wait::free;
            // Woken by an interrupt that is already taken: wait on.
            driver.buffer_free.reset();
            if (driver.queued < driver.buffer_count) driver.buffer_free.set();
        } else if (watch.stalled()) {
            return Wait::stalled;
        }
    }
}

// The user's pause goes with the reset even while no device is open (a
// stop between songs): kept, it would hold the next song's device paused
// with no pause left to undo it.
// After every buffer was handed back: none is queued, and what comes next
// is heard right after what was heard so far and the `still_to_play` frames.
void forget_queue(uint64_t still_to_play) {
    driver.buffer_free.set();
    driver.queued = 0;
    driver.device_frames = platform::wave_out_position(driver.device) + still_to_play;
}

void reset_device_locked() {
    const std::lock_guard queue_guard(driver.queue_lock);
    {
        const std::lock_guard guard(driver.transport_lock);
        driver.user_paused = false;
        ++driver.resets;
        driver.user_resumed.set();
        if (driver.device == nullptr) return;
        driver.device_paused = true;
        apply_transport_locked();
    }
    // Every completion has been delivered when this returns.
    platform::wave_out_reset(driver.device);
    forget_queue(0);
}

void close_device() {
    const std::lock_guard guard(driver.lifetime_lock);
    if (driver.device != nullptr) {
        if (driver.headers) {
            reset_device_locked();
            for (int32_t i = 0; i < driver.buffer_count; ++i)
                platform::wave_out_unprepare(driver.device, &driver.headers[i]);
        }
        platform::wave_out_close(driver.device);
        driver.device = nullptr;
    }
    driver.headers.reset();
    driver.data.reset();
    effects_off();
    output_driver.device_open = false;
}

void set_up_effects() {
    const int32_t surround_channels = settings.surround_enabled ? driver.channels : 0;
    const int32_t reverb_channels = settings.reverb_enabled ? driver.channels : 0;
    surround_setup(surround_channels, settings.surround_rate);
    if (driver.sixteen_bit)
        reverb_setup_16(reverb_channels, output_driver.rate, settings.reverb_delay,
                        settings.reverb_rate);
    else
        reverb_setup_8(reverb_channels, output_driver.rate, settings.reverb_delay,
                       settings.reverb_rate);
}

bool create_buffers() {
    const std::size_t total_bytes = std::size_t(driver.buffer_count) * driver.buffer_bytes;
    driver.headers.reset(new (std::nothrow) platform::WaveBuffer[driver.buffer_count]);
    driver.data.reset(new (std::nothrow) int16_t[total_bytes / 2]);
    if (!driver.headers || !driver.data) return false;
    auto* bytes = reinterpret_cast<uint8_t*>(driver.data.get());
    for (int32_t i = 0; i < driver.buffer_count; ++i) {
        platform::WaveBuffer& header = driver.headers[i];
        header.data = bytes + std::size_t(i) * driver.buffer_bytes;
        header.length = static_cast<uint32_t>(driver.buffer_bytes);
        platform::wave_out_prepare(driver.device, &header);
    }
    return true;
}

platform::WaveFormat describe_format() {
    const int32_t sample_bytes = driver.sixteen_bit ? 2 : 1;
    platform::WaveFormat format;
    format.channels = static_cast<uint16_t>(driver.channels);
    format.rate = static_cast<uint32_t>(output_driver.rate);
    format.block_align = static_cast<uint16_t>(driver.channels * sample_bytes);
    format.bytes_per_second = format.rate * format.block_align;
    format.bits_per_sample = static_cast<uint16_t>(8 * sample_bytes);
    return format;
}

int open_device() {
    if (platform::wave_out_device_count() == 0) return -1;
    // Only these three flags describe what this driver plays.
    output_driver.encoding &= OUT_MONO | OUT_16BIT;
    if (output_driver.encoding & OUT_16BIT) output_driver.encoding |= OUT_SIGNED;
    driver.channels = output_channels();
    driver.sixteen_bit = (output_driver.encoding & OUT_16BIT) != 0;
    driver.buffer_count = std::clamp(output_driver.buffer_count, 1, MAX_BUFFERS);
    driver.buffer_bytes = BLOCK_FRAMES * driver.channels * (driver.sixteen_bit ? 2 : 1);

    const platform::WaveFormat format = describe_format();
    if (platform::wave_out_query(format) != platform::WaveResult::ok) {
        control.message(Error, 0, "Format not supported!");
        return -1;
    }
    driver.stall_limit =
        STALL_GRACE + std::chrono::microseconds(int64_t{BLOCK_FRAMES} * 1'000'000 / format.rate);
    driver.next_buffer = 0;
    driver.queued = 0;
    driver.writes = 0;
    driver.device_frames = 0;
    driver.draining = false;
    driver.failed = false;
    driver.interrupted = false;
    driver.full = false;
    driver.buffer_free.set();
    platform::WaveOut* device = nullptr;
    if (platform::wave_out_open(format, buffer_done, nullptr, &device) !=
        platform::WaveResult::ok) {
        control.message(Error, 0, "Can't open audio device");
        return -1;
    }
    {
        const std::lock_guard guard(driver.lifetime_lock);
        driver.device = device;
    }
    driver.watch_stalls = !platform::wave_out_waits_for_writes(device);
    output_driver.device_open = true;
    driver.write_through = platform::wave_out_writes_through(device);
    set_up_effects();
    hold_device(true);
    if (!create_buffers()) {
        close_device();
        return -1;
    }
    return 0;
}

// Starts the device if the driver holds it, unless the user does.
void release_device() {
    const std::lock_guard guard(driver.transport_lock);
    if (!driver.device_paused) return;
    driver.device_paused = false;
    apply_transport_locked();
}

void record_song_part(int32_t frames) {
    const int64_t n = driver.writes.load(std::memory_order_relaxed);
    Driver::Written& entry = driver.history[n % Driver::HISTORY];
    entry.device_start.store(driver.device_frames.fetch_add(static_cast<uint64_t>(frames)),
                             std::memory_order_relaxed);
    entry.song_start.store(output_driver.block_song_time, std::memory_order_relaxed);
    driver.writes.store(n + 1, std::memory_order_release);
}

// Converts `count` mix values into the buffer, with the effects applied.
void convert_into(platform::WaveBuffer& buffer, const MixValue* mix, int32_t count) {
    if (driver.sixteen_bit) {
        auto* samples = reinterpret_cast<int16_t*>(buffer.data);
        const int32_t length = count * 2;
        convert_to_16bit(mix, count, samples);
        surround_apply_16(samples, length);
        reverb_apply_16(samples, length);
        buffer.length = static_cast<uint32_t>(length);
    } else {
        convert_to_8bit(mix, count, buffer.data);
        surround_apply_8(buffer.data, count);
        reverb_apply_8(buffer.data, count);
        buffer.length = static_cast<uint32_t>(count);
    }
}

// A file takes the block at once; a pause by the user holds it for as long
// as it lasts (a file has no time-out to keep).
int32_t write_through(const MixValue* mix, int32_t count) {
    const uint32_t resets = driver.resets;
    if (driver.user_paused) {
        driver.user_resumed.wait();
        if (driver.resets != resets) return 0;
    }
    platform::WaveBuffer& buffer = driver.headers[0];
    convert_into(buffer, mix, count);
    const platform::WaveResult written =
        platform::wave_out_write_now(driver.device, buffer.data, buffer.length);
    if (written == platform::WaveResult::full) return end_at_file_limit();
    return written == platform::WaveResult::ok ? 0 : give_up();
}

int32_t write_block(const MixValue* mix, int32_t frames) {
    if (driver.full) return PLAY_RESULT_SONG_END;
    if (driver.failed || driver.device == nullptr) return -1;
    frames = std::clamp(frames, 0, BLOCK_FRAMES);
    if (frames == 0) return 0;
    const int32_t count = frames * driver.channels;
    if (driver.write_through) return write_through(mix, count);
    switch (wait_for_free_buffer()) {
    case Wait::stalled:
        return give_up();
    case Wait::interrupted:
        return 0; // the block is not played
    case Wait::free:
        break;
    }

    platform::WaveBuffer& buffer = driver.headers[driver.next_buffer];
    convert_into(buffer, mix, count);
    const std::lock_guard queue_guard(driver.queue_lock);
    record_song_part(frames);
    const platform::WaveResult written = platform::wave_out_write(driver.device, &buffer);
    if (written == platform::WaveResult::full) return end_at_file_limit();
    if (written != platform::WaveResult::ok) return give_up();

    if (driver.queued.fetch_add(1) + 1 >= driver.buffer_count) {
        driver.buffer_free.reset();
        // A buffer handed back between the count and the reset is not lost.
        if (driver.queued < driver.buffer_count) driver.buffer_free.set();
        release_device();
    }
    driver.next_buffer = (driver.next_buffer + 1) % driver.buffer_count;
    return 0;
}

void drain_device() {
    // Written through, nothing is left to play.
    if (driver.failed || driver.device == nullptr || driver.write_through) return;
    driver.draining = true;
    release_device();
    StallWatch watch;
    for (int32_t waiting = driver.queued; waiting > 0;) {
        std::this_thread::sleep_for(DRAIN_POLL);
        const int32_t now_waiting = driver.queued;
        if (now_waiting < waiting) {
            watch.restart();
        } else if (watch.stalled()) {
            give_up();
            break;
        }
        waiting = now_waiting;
    }
    hold_device(true);
    driver.draining = false;
}

// What is queued goes unplayed at once, after a short fade of what was to
// play next, so that the next song's blocks follow without a click. The
// device keeps playing (the fade, then the next song's first block as soon
// as it comes): the buffers handed back do not count as running dry.
void fade_out_device() {
    if (driver.failed || driver.device == nullptr || driver.write_through) return;
    driver.draining = true;
    release_device();
    {
        const std::lock_guard queue_guard(driver.queue_lock);
        const auto fade = static_cast<uint32_t>(output_driver.rate / FADE_OUT_PER_SECOND);
        platform::wave_out_fade_reset(driver.device, fade);
        forget_queue(fade);
    }
    driver.draining = false;
}

} // namespace

void output_install() {
    output_driver.open = open_device;
    output_driver.close = close_device;
    output_driver.write = write_block;
    output_driver.drain = drain_device;
    output_driver.discard = drain_device;
    output_driver.fade_out = fade_out_device;
}

void set_device_paused(bool paused) {
    const std::lock_guard lifetime(driver.lifetime_lock);
    const std::lock_guard transport(driver.transport_lock);
    driver.user_paused = paused;
    ++driver.pause_changes;
    if (paused)
        driver.user_resumed.reset();
    else
        driver.user_resumed.set();
    apply_transport_locked();
}

void interrupt_write() {
    driver.interrupted = true;
    driver.buffer_free.set();
}

void reset_device() {
    const std::lock_guard guard(driver.lifetime_lock);
    reset_device_locked();
}

int64_t heard_song_sample() {
    const std::lock_guard guard(driver.lifetime_lock);
    if (driver.device == nullptr) return -1;
    const int64_t writes = driver.writes.load(std::memory_order_acquire);
    if (writes == 0) return -1;
    const uint64_t heard = platform::wave_out_position(driver.device);
    // The newest part that had begun to sound; a jump is heard when the
    // device reaches the part written after it.
    const int64_t oldest = std::max<int64_t>(0, writes - (Driver::HISTORY - 1));
    uint64_t end = UINT64_MAX; // where the part after it starts
    for (int64_t n = writes - 1; n >= oldest; --n) {
        const Driver::Written& entry = driver.history[n % Driver::HISTORY];
        const uint64_t start = entry.device_start.load(std::memory_order_relaxed);
        if (start <= heard || n == oldest) {
            const uint64_t into = std::min(heard, end) - std::min(heard, start);
            return entry.song_start.load(std::memory_order_relaxed) + static_cast<int64_t>(into);
        }
        end = start;
    }
    return -1;
}

} // namespace korv
