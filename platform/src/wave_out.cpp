// The wave output calls: argument checks, the buffer queue and its
// completions, the backend choice and the process-wide volume. The backends
// only move sound from the queue to where it is played.
#include "wave_out_device.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace platform {

namespace {

// What a choice string resolves to. A null backend is a valid value meaning silence by absence of
// a device, which callers turn into no_device; a string that can't be parsed is nullopt instead.
struct BackendChoice {
    const WaveOutBackend* backend = nullptr; // none: no output device
    std::string target;
};

// Exact names match first; "wav:out.wav" gives the wav backend with target "out.wav". A bare
// "wav:" fails the size test, so that backend isn't chosen without a path.
std::optional<BackendChoice> parse_choice(std::string_view spec) {
    constexpr std::string_view WAV_PREFIX = "wav:";
    if (spec == sdl_backend.name) return BackendChoice{&sdl_backend, {}};
    if (spec == null_backend.name) return BackendChoice{&null_backend, {}};
    if (spec.starts_with(WAV_PREFIX) && spec.size() > WAV_PREFIX.size())
        return BackendChoice{&wav_backend, std::string(spec.substr(WAV_PREFIX.size()))};
    return std::nullopt;
}

// Guards selected_choice alone. An open device keeps its own backend pointer, so a new selection
// affects later opens only.
std::mutex choice_lock;
std::optional<BackendChoice> selected_choice;

// An explicit selection wins over the environment variable, and sdl is the default when neither is
// set. Returns a copy, so callers use the choice without holding the lock.
BackendChoice current_choice() {
    const std::lock_guard guard(choice_lock);
    if (selected_choice) return *selected_choice;
    const char* variable = std::getenv("KORV_OUTPUT");
    if (variable == nullptr) return {&sdl_backend, {}};
    // A mistyped choice plays nowhere rather than somewhere unexpected.
    return parse_choice(variable).value_or(BackendChoice{});
}

// Two 16-bit gains in one word: the low half for the first channel, the high half for the second.
// All bits set means unchanged sound. One atomic word keeps both gains consistent without a lock.
std::atomic<uint32_t> output_volume{0xFFFFFFFF};

// The other calls rely on this: block_align ends up as 1, 2 or 4, so it can be a divisor, and the
// rate limit keeps rate * block_align within 32 bits. Stereo 16-bit at 44100 needs block_align 4
// and bytes_per_second 176400.
bool format_is_valid(const WaveFormat& f) {
    constexpr uint32_t MAX_RATE = 768000;
    return (f.channels == 1 || f.channels == 2) &&
           (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.rate >= 1 &&
           f.rate <= MAX_RATE && f.block_align == f.channels * f.bits_per_sample / 8 &&
           f.bytes_per_second == f.rate * f.block_align;
}

// Scales one sample by a 16-bit gain, 0xFFFF leaving it unchanged.
int32_t scaled(int32_t sample, uint32_t gain) {
    // The 64-bit product keeps a negative sample signed, since gain is unsigned. For example -1000
    // at gain 0x8000 gives -32768000 / 65535, truncated to -500.
    return static_cast<int32_t>(int64_t{sample} * gain / 0xFFFF);
}

// Copies `bytes` of sound that start `offset` bytes into a buffer (so that
// the channel of each sample is known) with the volume applied.
void copy_with_volume(uint8_t* out, const uint8_t* in, std::size_t bytes, const WaveFormat& format,
                      uint32_t offset, uint32_t volume) {
    if (volume == 0xFFFFFFFF) {
        std::memcpy(out, in, bytes);
        return;
    }
    const uint32_t left = volume & 0xFFFF;
    const uint32_t gains[2] = {left, format.channels == 1 ? left : volume >> 16};
    const uint32_t sample_bytes = format.bits_per_sample / 8;
    // A take may begin in the middle of a buffer: at offset 6 with 16-bit stereo, 6 / 2 % 2 is 1,
    // so the second channel's gain comes first.
    uint32_t channel = offset / sample_bytes % format.channels;
    for (std::size_t i = 0; i + sample_bytes <= bytes; i += sample_bytes) {
        if (sample_bytes == 2) {
            int16_t sample;
            // Copied through memcpy because the sound data need not be aligned for int16_t.
            std::memcpy(&sample, in + i, 2);
            sample = static_cast<int16_t>(scaled(sample, gains[channel]));
            std::memcpy(out + i, &sample, 2);
        } else {
            // 8-bit samples are unsigned with silence at 128, so scaling works on the distance
            // from it: 0 at gain 0x8000 becomes -64 + 128 = 64.
            out[i] = static_cast<uint8_t>(scaled(in[i] - 128, gains[channel]) + 128);
        }
        channel = (channel + 1) % format.channels;
    }
}

// Hands back the finished buffers one at a time with the lock released, so
// that the callback may pause or restart the device.
void deliver_locked(WaveOut& device, std::unique_lock<std::mutex>& guard) {
    bool delivered = false;
    while (WaveBuffer* buffer = device.finished.pop()) {
        // The flags change before the lock is released, so the callback can already prepare or
        // write this buffer again. For the same reason the buffer isn't touched after the callback
        // returns.
        buffer->flags = (buffer->flags & ~WAVE_QUEUED) | WAVE_DONE;
        // Counted under the lock before it is released, so that settle_locked on another thread
        // sees a buffer that has left the finished list but whose callback is still running.
        ++device.delivering;
        guard.unlock();
        device.done(device.context, buffer);
        guard.lock();
        --device.delivering;
        delivered = true;
    }
    if (delivered) device.changed.notify_all();
}

// Delivers what is finished, then waits for deliveries on other threads.
void settle_locked(WaveOut& device, std::unique_lock<std::mutex>& guard) {
    // Loops because the condition is also signalled for writes and pause changes, and more buffers
    // may have finished during the wait. A callback must not end up here through a reset or close
    // of its own device: its own delivery keeps the count above zero.
    for (;;) {
        deliver_locked(device, guard);
        if (device.delivering == 0) return;
        device.changed.wait(guard);
    }
}

} // namespace

// Links the caller's buffer itself, without a copy or allocation. Its next pointer is cleared
// first because it may be left over from earlier use.
void BufferList::push(WaveBuffer* buffer) {
    buffer->next = nullptr;
    if (tail != nullptr)
        tail->next = buffer;
    else
        head = buffer;
    tail = buffer;
}

WaveBuffer* BufferList::pop() {
    WaveBuffer* buffer = head;
    if (buffer == nullptr) return nullptr;
    head = buffer->next;
    // Without this, the next push would link onto a buffer that has already left the list.
    if (head == nullptr) tail = nullptr;
    buffer->next = nullptr;
    return buffer;
}

void BufferList::append(BufferList& other) {
    if (other.empty()) return;
    if (tail != nullptr)
        tail->next = other.head;
    else
        head = other.head;
    tail = other.tail;
    // Emptied so that the same buffers aren't reachable from two lists and handed back twice.
    other = {};
}

namespace {

// Scales one sample of `sample_bytes` at `at` by gain / steps.
void scale_sample(uint8_t* at, uint32_t sample_bytes, int64_t gain, int64_t steps) {
    // Same sample layouts as copy_with_volume, but with a free divisor: the fade uses its frame
    // count as steps.
    if (sample_bytes == 2) {
        int16_t sample;
        std::memcpy(&sample, at, 2);
        sample = static_cast<int16_t>(sample * gain / steps);
        std::memcpy(at, &sample, 2);
    } else {
        *at = static_cast<uint8_t>((*at - 128) * gain / steps + 128);
    }
}

// Copies up to `frames` frames of what the queue plays next into the
// device's fade tail, each frame one step quieter, the last one silent.
void copy_fade_locked(WaveOut& device, std::size_t frames) {
    const WaveFormat& format = device.format;
    // The cap at the reserved capacity means the insert below never allocates, so it can't throw
    // or stall under the lock.
    frames = std::min(frames, device.fade_tail.capacity() / format.block_align);
    device.fade_tail.clear();
    // The first buffer may be partly played; the ones after it are read from their start.
    uint32_t offset = device.head_offset;
    for (WaveBuffer* buffer = device.queue.head; buffer != nullptr; buffer = buffer->next) {
        const std::size_t wanted = frames * format.block_align - device.fade_tail.size();
        const std::size_t part = std::min<std::size_t>(wanted, buffer->length - offset);
        device.fade_tail.insert(device.fade_tail.end(), buffer->data + offset,
                                buffer->data + offset + part);
        offset = 0;
        if (part == wanted) break;
    }
    const std::size_t copied = device.fade_tail.size() / format.block_align;
    const uint32_t sample_bytes = format.bits_per_sample / 8;
    // Four copied frames are scaled by 3/4, 2/4, 1/4 and 0/4. Both channels of a frame get the
    // same step.
    for (std::size_t frame = 0; frame < copied; ++frame)
        for (uint32_t c = 0; c < format.channels; ++c)
            scale_sample(&device.fade_tail[(frame * format.channels + c) * sample_bytes],
                         sample_bytes, static_cast<int64_t>(copied - 1 - frame),
                         static_cast<int64_t>(copied));
    device.fade_offset = 0;
}

// Plays from the fade tail first; returns the bytes taken from it.
std::size_t take_fade_locked(WaveOut& device, uint8_t* out, std::size_t bytes, uint32_t volume) {
    // With no tail, or one already used up, the difference is zero and nothing is taken.
    const std::size_t part = std::min(bytes, device.fade_tail.size() - device.fade_offset);
    if (out != nullptr && part > 0)
        copy_with_volume(out, device.fade_tail.data() + device.fade_offset, part, device.format,
                         static_cast<uint32_t>(device.fade_offset), volume);
    device.fade_offset += part;
    return part;
}

} // namespace
// Frames still queued after the played ones, counted up to `limit`.
uint32_t queued_frames_locked(const WaveOut& device, uint32_t limit) {
    // Counts bytes and stops early once the limit is reached. With 4-byte frames and limit 240, a
    // 1000-byte head played to 600 adds 400, a next buffer of 2000 makes 2400, and the result is
    // cut to 960 / 4 = 240.
    uint64_t bytes = 0;
    uint32_t offset = device.head_offset;
    const uint64_t wanted = uint64_t{limit} * device.format.block_align;
    for (const WaveBuffer* b = device.queue.head; b != nullptr && bytes < wanted; b = b->next) {
        bytes += b->length - offset;
        offset = 0;
    }
    return static_cast<uint32_t>(std::min(bytes, wanted) / device.format.block_align);
}

// Estimates the frames that have sounded: those taken, less the lead, plus the time since the last
// take. At rate 44100 with played 8192, lead 4096 and 10 ms elapsed, that is 4096 + 441 = 4537.
// The cap at ahead stops the position when sound runs out, and while paused the clock stands at
// paused_at.
uint64_t heard_locked(const WaveOut& device) {
    const auto end = device.paused ? device.paused_at : std::chrono::steady_clock::now();
    const auto elapsed = std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(end - device.played_at).count());
    const int64_t since = std::min<int64_t>(elapsed * device.format.rate / 1'000'000, device.ahead);
    return static_cast<uint64_t>(
        std::max<int64_t>(0, static_cast<int64_t>(device.played) - device.lead + since));
}

// The queue was emptied: what was heard stays heard, and only what the
// backend still holds is yet to sound.
void drop_queue_locked(WaveOut& device) {
    // Must be read first, since the lines below overwrite what it is computed from. With played
    // set to heard + lead and no time elapsed, the position continues from the same value instead
    // of jumping.
    const uint64_t heard = heard_locked(device);
    device.finished.append(device.queue);
    device.head_offset = 0;
    device.played = heard + device.lead;
    device.played_at = device.paused ? device.paused_at : std::chrono::steady_clock::now();
    device.ahead = device.lead;
}

// Called after the queue has advanced, so queued_frames_locked sees only what is left for the
// coming tick.
void note_played_locked(WaveOut& device, std::size_t bytes) {
    device.played += bytes / device.format.block_align;
    device.played_at = std::chrono::steady_clock::now();
    device.ahead = device.lead + queued_frames_locked(device, device.tick);
}

// Finished buffers are only collected here; the backend calls deliver_finished afterwards, once
// the lock is free.
std::size_t take_sound(WaveOut& device, uint8_t* out, std::size_t bytes) {
    const uint32_t volume = output_volume.load(std::memory_order_relaxed);
    const std::lock_guard guard(device.lock);
    if (device.paused || device.failed) return 0;
    // The tail uses up part of the request first; the queue fills the rest.
    std::size_t taken = take_fade_locked(device, out, bytes, volume);
    while (!device.queue.empty()) {
        WaveBuffer* buffer = device.queue.head;
        const std::size_t part =
            std::min<std::size_t>(bytes - taken, buffer->length - device.head_offset);
        if (out != nullptr)
            copy_with_volume(out + taken, buffer->data + device.head_offset, part, device.format,
                             device.head_offset, volume);
        taken += part;
        device.head_offset += static_cast<uint32_t>(part);
        // An unfinished head means the request is full. A zero-length buffer passes this test and
        // finishes at once. A request of 1000 with 400 bytes left in the head finishes that buffer
        // and takes 600 from the next.
        if (device.head_offset < buffer->length) break;
        device.finished.push(device.queue.pop());
        device.head_offset = 0;
    }
    if (taken > 0) note_played_locked(device, taken);
    return taken;
}

void deliver_finished(WaveOut& device) {
    std::unique_lock guard(device.lock);
    deliver_locked(device, guard);
}

void fill_device(WaveOut& device) {
    {
        // Set before failed, so a writer that finds the device failed already sees the right
        // reason. The lock is released again because fail_device takes it itself.
        const std::lock_guard guard(device.lock);
        device.full = true;
    }
    fail_device(device);
}

void fail_device(WaveOut& device) {
    std::unique_lock guard(device.lock);
    // Set under the same lock that empties the queue, so no write can slip a buffer in afterwards.
    // It delivers but doesn't wait for other threads, as a backend may call this from its own
    // sound thread.
    device.failed = true;
    drop_queue_locked(device);
    deliver_locked(device, guard);
}

bool wait_for_sound(WaveOut& device) {
    std::unique_lock guard(device.lock);
    // Closing is tested first so that a paused or failed device can still be closed. A remaining
    // fade tail counts as sound even with an empty queue.
    device.changed.wait(guard, [&] {
        return device.closing ||
               (!device.paused && !device.failed &&
                (!device.queue.empty() || device.fade_offset < device.fade_tail.size()));
    });
    return !device.closing;
}

bool sleep_unless_closing(WaveOut& device, std::chrono::nanoseconds duration) {
    std::unique_lock guard(device.lock);
    // wait_for returns the predicate's final value, so a write or restart that signals the
    // condition doesn't cut the sleep short.
    return !device.changed.wait_for(guard, duration, [&] { return device.closing; });
}

// A string that can't be parsed leaves the earlier selection in place.
bool wave_out_select(std::string_view spec) {
    auto choice = parse_choice(spec);
    if (!choice) return false;
    const std::lock_guard guard(choice_lock);
    selected_choice = std::move(choice);
    return true;
}

uint32_t wave_out_device_count() {
    const BackendChoice choice = current_choice();
    return choice.backend == nullptr ? 0 : choice.backend->device_count();
}

WaveResult wave_out_query(const WaveFormat& format) {
    if (current_choice().backend == nullptr) return WaveResult::no_device;
    return format_is_valid(format) ? WaveResult::ok : WaveResult::bad_format;
}

// On success the caller owns the device until wave_out_close; after the argument check, a failure
// leaves *device null. The callback is required because deliveries call it unchecked.
WaveResult wave_out_open(const WaveFormat& format, WaveDoneCallback done, void* context,
                         WaveOut** device) {
    if (device == nullptr || done == nullptr) return WaveResult::bad_argument;
    *device = nullptr;
    const BackendChoice choice = current_choice();
    if (choice.backend == nullptr) return WaveResult::no_device;
    if (!format_is_valid(format)) return WaveResult::bad_format;
    auto* opened = new (std::nothrow) WaveOut;
    if (opened == nullptr) return WaveResult::failed;
    opened->backend = choice.backend;
    opened->format = format;
    opened->done = done;
    opened->context = context;
    try {
        // Room for 20 ms: at 44100 with 4-byte frames, 882 frames or 3528 bytes.
        opened->fade_tail.reserve(std::size_t{format.rate} / 50 * format.block_align);
    } catch (const std::bad_alloc&) {
        delete opened;
        return WaveResult::failed;
    }
    // The record must be complete by now, since a backend may start a thread that reads it before
    // open returns.
    const WaveResult result = choice.backend->open(*opened, choice.target);
    if (result != WaveResult::ok) {
        delete opened;
        return result;
    }
    *device = opened;
    return WaveResult::ok;
}

WaveResult wave_out_prepare(WaveOut* device, WaveBuffer* buffer) {
    if (device == nullptr || buffer == nullptr || buffer->data == nullptr)
        return WaveResult::bad_argument;
    const std::lock_guard guard(device->lock);
    if (buffer->flags & WAVE_QUEUED) return WaveResult::still_playing;
    // Assigned rather than added, which also clears WAVE_DONE from an earlier round.
    buffer->flags = WAVE_PREPARED;
    return WaveResult::ok;
}

WaveResult wave_out_unprepare(WaveOut* device, WaveBuffer* buffer) {
    if (device == nullptr || buffer == nullptr) return WaveResult::bad_argument;
    const std::lock_guard guard(device->lock);
    if (buffer->flags & WAVE_QUEUED) return WaveResult::still_playing;
    buffer->flags &= ~WAVE_PREPARED;
    return WaveResult::ok;
}

// The queue holds the caller's buffer and its data, so both must stay valid until the callback
// returns them. Whole frames are required so that channels stay in step from one buffer to the
// next.
WaveResult wave_out_write(WaveOut* device, WaveBuffer* buffer) {
    if (device == nullptr || buffer == nullptr) return WaveResult::bad_argument;
    const std::lock_guard guard(device->lock);
    if (!(buffer->flags & WAVE_PREPARED)) return WaveResult::not_prepared;
    if (buffer->flags & WAVE_QUEUED) return WaveResult::still_playing;
    if (buffer->length % device->format.block_align != 0) return WaveResult::bad_argument;
    if (device->failed) return device->full ? WaveResult::full : WaveResult::failed;
    buffer->flags = WAVE_PREPARED | WAVE_QUEUED;
    device->queue.push(buffer);
    device->changed.notify_all();
    return WaveResult::ok;
}

bool wave_out_waits_for_writes(const WaveOut* device) {
    return device != nullptr && device->backend->waits_for_writes;
}

bool wave_out_writes_through(const WaveOut* device) {
    return device != nullptr && device->backend->write_now != nullptr;
}

// Bypasses the queue and writes on the calling thread. The first test also rejects a null device,
// before its format is read.
WaveResult wave_out_write_now(WaveOut* device, const uint8_t* data, uint32_t bytes) {
    if (!wave_out_writes_through(device) || (data == nullptr && bytes > 0) ||
        bytes % device->format.block_align != 0)
        return WaveResult::bad_argument;
    {
        // Held only for the check: fill_device and fail_device below take the same lock, which
        // isn't recursive.
        const std::lock_guard guard(device->lock);
        if (device->failed) return device->full ? WaveResult::full : WaveResult::failed;
    }
    const uint32_t volume = output_volume.load(std::memory_order_relaxed);
    WaveResult written = WaveResult::ok;
    if (volume == 0xFFFFFFFF) {
        written = device->backend->write_now(*device, data, bytes);
    } else {
        // Scaled piece by piece; each piece is a whole number of frames.
        uint8_t scaled_sound[4096];
        // 4096 is a multiple of each allowed frame size, so 10000 bytes go out as 4096, 4096 and
        // 1808, each starting on the first channel. The first result other than ok ends the loop.
        for (uint32_t done = 0; written == WaveResult::ok && done < bytes;) {
            const uint32_t part = std::min<uint32_t>(bytes - done, sizeof scaled_sound);
            copy_with_volume(scaled_sound, data + done, part, device->format, done, volume);
            written = device->backend->write_now(*device, scaled_sound, part);
            done += part;
        }
    }
    if (written == WaveResult::full)
        fill_device(*device);
    else if (written != WaveResult::ok)
        fail_device(*device);
    return written;
}

WaveResult wave_out_pause(WaveOut* device) {
    if (device == nullptr) return WaveResult::bad_argument;
    const std::lock_guard guard(device->lock);
    // A second pause keeps the first time, where the position stands still.
    if (!device->paused) device->paused_at = std::chrono::steady_clock::now();
    device->paused = true;
    return WaveResult::ok;
}

// Moves played_at forward by the length of the pause. Played at 100 ms, paused at 130 and
// restarted at 630, it becomes 600, so 30 ms still count as elapsed.
WaveResult wave_out_restart(WaveOut* device) {
    if (device == nullptr) return WaveResult::bad_argument;
    const std::lock_guard guard(device->lock);
    // The time spent paused is not played.
    if (device->paused) device->played_at += std::chrono::steady_clock::now() - device->paused_at;
    device->paused = false;
    device->changed.notify_all();
    return WaveResult::ok;
}

// On return no buffer is queued or still in a callback. The paused and failed states are kept.
WaveResult wave_out_reset(WaveOut* device) {
    if (device == nullptr) return WaveResult::bad_argument;
    std::unique_lock guard(device->lock);
    drop_queue_locked(*device);
    // Everything finished is handed back here, so that a backend thread
    // that is stuck (say in a write to its file) never holds up the reset.
    settle_locked(*device, guard);
    return WaveResult::ok;
}

WaveResult wave_out_fade_reset(WaveOut* device, uint32_t frames) {
    if (device == nullptr) return WaveResult::bad_argument;
    {
        const std::lock_guard guard(device->lock);
        // Copied before the reset, which empties the queue the fade is made from.
        copy_fade_locked(*device, frames);
    }
    return wave_out_reset(device);
}

// Counted in frames since the device was opened; a reset doesn't take it back to zero.
uint64_t wave_out_position(WaveOut* device) {
    if (device == nullptr) return 0;
    const std::lock_guard guard(device->lock);
    return heard_locked(*device);
}

// Refuses while buffers are queued, so a caller stopping early resets first. After ok the pointer
// is no longer valid.
WaveResult wave_out_close(WaveOut* device) {
    if (device == nullptr) return WaveResult::bad_argument;
    {
        const std::lock_guard guard(device->lock);
        if (!device->queue.empty()) return WaveResult::still_playing;
        device->closing = true;
        device->changed.notify_all();
    }
    // Called without the lock, because the backend may join a thread that needs it to notice
    // closing.
    device->backend->close(*device);
    {
        std::unique_lock guard(device->lock);
        // Waits for callbacks still running on other threads, which use the record deleted below.
        settle_locked(*device, guard);
    }
    delete device;
    return WaveResult::ok;
}

uint32_t wave_out_get_volume() {
    return output_volume.load();
}

// Applies to the whole process and is read once per take, so open devices follow from their next
// take on.
void wave_out_set_volume(uint32_t volume) {
    output_volume.store(volume);
}

} // namespace platform
