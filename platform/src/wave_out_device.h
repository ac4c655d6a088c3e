// What the wave output backends share: the device record with its queue,
// the table of operations each backend fills, and the calls through which a
// backend takes sound from the queue and hands finished buffers back.
#pragma once

#include "platform/wave_out.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct WaveOutBackend {
    const char* name;
    uint32_t (*device_count)();
    // Starts taking sound from the device's queue; `target` is what follows
    // "name:" in the backend choice (a file path), else empty. Stores the
    // backend's own state in device.stream.
    WaveResult (*open)(WaveOut& device, const std::string& target);
    // Stops taking sound and frees device.stream. Called without the device
    // lock; once it returns the backend delivers no more completions.
    void (*close)(WaveOut& device);
    bool waits_for_writes; // see wave_out_waits_for_writes
    // Only for a backend that writes to a file rather than plays in real
    // time (else null): writes `bytes` of sound at once on the calling
    // thread; ok, full when the file holds no more (what fits is written),
    // or failed.
    WaveResult (*write_now)(WaveOut& device, const uint8_t* data, std::size_t bytes) = nullptr;
};

extern const WaveOutBackend sdl_backend;
extern const WaveOutBackend wav_backend;
extern const WaveOutBackend null_backend;

// A singly linked list of buffers through WaveBuffer::next.
struct BufferList {
    WaveBuffer* head = nullptr;
    WaveBuffer* tail = nullptr;
    bool empty() const { return head == nullptr; }
    void push(WaveBuffer* buffer);
    WaveBuffer* pop();
    void append(BufferList& other); // moves all of other to the end
};

struct WaveOut {
    const WaveOutBackend* backend = nullptr;
    WaveFormat format;
    WaveDoneCallback done = nullptr;
    void* context = nullptr;
    void* stream = nullptr; // the backend's own state

    std::mutex lock; // guards everything below
    // Signalled when the queue, the pause state or closing change, and when
    // a delivery of completions ends.
    std::condition_variable changed;
    BufferList queue;
    uint32_t head_offset = 0; // bytes of queue.head already played
    BufferList finished;      // played, not yet handed back
    int delivering = 0;       // threads handing buffers back right now
    bool paused = false;
    bool failed = false;
    bool full = false;
    bool closing = false;
    // Played before the queue: the faded copy that wave_out_fade_reset made
    // of what the queue was to play next (at most 20 ms, reserved at open).
    std::vector<uint8_t> fade_tail;
    std::size_t fade_offset = 0; // bytes of fade_tail already played

    // Where the listener is, for wave_out_position: `played` frames have
    // left the queue, the last of them at `played_at`. The backend sets
    // `lead` (frames it takes before they sound) and `tick` (frames it
    // plays between takes, beyond the lead).
    uint64_t played = 0;
    std::chrono::steady_clock::time_point played_at{};
    std::chrono::steady_clock::time_point paused_at{};
    uint32_t lead = 0;
    uint32_t tick = 0;
    uint32_t ahead = 0; // frames known to sound after played_at, at most lead + tick
};

// Takes up to `bytes` of sound from the queue (none while paused or failed),
// copying it to `out` with the output volume applied, or dropping it when
// `out` is null, the fade tail of a fade reset first. Buffers played to
// their end move to the finished list. Returns the bytes taken.
std::size_t take_sound(WaveOut& device, uint8_t* out, std::size_t bytes);

// Hands every finished buffer back through the callback, without the lock.
void deliver_finished(WaveOut& device);

// The backend cannot play any more: every queued buffer is handed back
// (from the calling thread) and later writes fail.
void fail_device(WaveOut& device);

// The backend has taken all it can hold (a file at its size limit): as
// fail_device, but later writes report WaveResult::full.
void fill_device(WaveOut& device);

// Blocks until there is sound to play (not paused, queue not empty) or the
// device is closing; false when closing.
bool wait_for_sound(WaveOut& device);

// Sleeps for `duration` unless the device starts closing; false when closing.
bool sleep_unless_closing(WaveOut& device, std::chrono::nanoseconds duration);

} // namespace platform
