// Wave output: a device that plays a queue of caller-owned PCM buffers and
// hands each one back through a completion callback when it has been played.
//
// Backends: "sdl" (the desktop's sound server through SDL2; the default),
// "wav:PATH" (a RIFF WAV file, written as fast as buffers arrive) and "null"
// (plays nothing, at the real-time rate of the format).
//
// Threads: every call may come from any thread. Completions come from the
// backend's own thread, and from the thread calling wave_out_reset for the
// buffers it returns. No completion is ever delivered while a lock of this
// layer is held, so the callback may call wave_out_pause and wave_out_restart;
// it must not call wave_out_reset or wave_out_close.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string_view>

namespace platform {

enum class WaveResult {
    ok,
    no_device,     // no output device, or the device cannot be opened
    bad_format,    // the format is not plain 8- or 16-bit mono or stereo PCM
    not_prepared,  // the buffer was not prepared, or is empty
    still_playing, // the buffer (or a buffer of the device) is still queued
    failed,        // the device stopped working (e.g. the file cannot be written)
    full,          // the device takes no more: a file has reached its format's size limit
    bad_argument,  // no device or buffer given, or a length of part of a frame
};

// The PCM format, described in full as the device records it.
struct WaveFormat {
    uint16_t channels = 0;         // 1 or 2
    uint32_t rate = 0;             // frames per second
    uint32_t bytes_per_second = 0; // rate * block_align
    uint16_t block_align = 0;      // bytes per frame: channels * bits_per_sample / 8
    uint16_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed, native order)
};

enum WaveBufferFlags : uint32_t {
    WAVE_PREPARED = 1,
    WAVE_QUEUED = 2, // owned by the device until it is handed back
    WAVE_DONE = 4,   // handed back: played, or returned by wave_out_reset
};

// A block of sound owned by the caller. While it is queued the device owns
// it: the caller must not touch its data, length or flags until the
// completion callback hands it back.
struct WaveBuffer {
    uint8_t* data = nullptr;
    uint32_t length = 0;        // bytes to play; a whole number of frames
    uint32_t flags = 0;         // WaveBufferFlags, kept by this layer
    WaveBuffer* next = nullptr; // the device's queue link
};

struct WaveOut;
// Called once for each buffer handed back, with the context given to open.
using WaveDoneCallback = void (*)(void* context, WaveBuffer* buffer);

// Chooses the backend for the devices opened from now on: "sdl", "null" or
// "wav:PATH". False, with nothing changed, for any other text. Until it is
// called, the environment variable KORV_OUTPUT decides (same values; an
// unknown value leaves the process without an output device), else "sdl".
QV_PLATFORM_API bool wave_out_select(std::string_view spec);

// Number of output devices of the chosen backend (0 or 1 for file and null
// output; 0 when the sound server has no device).
QV_PLATFORM_API uint32_t wave_out_device_count();

// Whether a device would accept the format; opens nothing.
QV_PLATFORM_API WaveResult wave_out_query(const WaveFormat& format);

// Opens the default device of the chosen backend. It starts playing at once
// (an empty queue plays silence). On success *device is the new device.
QV_PLATFORM_API WaveResult wave_out_open(const WaveFormat& format, WaveDoneCallback done,
                                         void* context, WaveOut** device);

QV_PLATFORM_API WaveResult wave_out_prepare(WaveOut* device, WaveBuffer* buffer);
// still_playing while the buffer is queued.
QV_PLATFORM_API WaveResult wave_out_unprepare(WaveOut* device, WaveBuffer* buffer);

// Queues a prepared buffer behind the others; allocates nothing.
QV_PLATFORM_API WaveResult wave_out_write(WaveOut* device, WaveBuffer* buffer);

// True when the device writes to a file or pipe: buffers come back as fast
// as the writes go, and a slow reader is waited for, never a stall.
QV_PLATFORM_API bool wave_out_waits_for_writes(const WaveOut* device);

// A device that writes to a file ("wav") rather than plays in real time
// also takes sound straight from the caller: wave_out_write_now writes it at
// once on the calling thread, with the output volume applied, and keeps
// nothing, so no completion follows. A caller uses one way or the other,
// never both on one device. wave_out_write_now gives bad_argument for a
// device that plays in real time, failed when the file cannot take it and
// full once it holds no more (as wave_out_write does).
QV_PLATFORM_API bool wave_out_writes_through(const WaveOut* device);
QV_PLATFORM_API WaveResult wave_out_write_now(WaveOut* device, const uint8_t* data, uint32_t bytes);

// Stops and resumes playing where it stopped; queued buffers stay queued.
QV_PLATFORM_API WaveResult wave_out_pause(WaveOut* device);
QV_PLATFORM_API WaveResult wave_out_restart(WaveOut* device);

// Hands every queued buffer back unplayed, through the callback on the calling
// thread, and returns only when no completion of this device is still being
// delivered on another thread. The pause state is not changed.
QV_PLATFORM_API WaveResult wave_out_reset(WaveOut* device);

// A reset without a click: the device keeps a copy of the next `frames`
// frames of the queue (at most 20 ms), faded down to silence, plays it before
// whatever is written next, and hands every queued buffer back unplayed as
// wave_out_reset does. A paused device plays the fade once it restarts.
QV_PLATFORM_API WaveResult wave_out_fade_reset(WaveOut* device, uint32_t frames);
// The frames of sound heard since the device was opened: what the backend
// has played, less what it still holds before the speakers, followed in
// real time between the backend's takes. Stands still while paused; buffers
// handed back by a reset never count. An estimate to a few milliseconds.
QV_PLATFORM_API uint64_t wave_out_position(WaveOut* device);

// Closes the device; still_playing (and nothing closed) while buffers are queued.
QV_PLATFORM_API WaveResult wave_out_close(WaveOut* device);

// Process-wide output volume applied to what every device plays: low 16 bits
// left, high 16 bits right, 0xFFFF full (mono output uses the left half).
QV_PLATFORM_API uint32_t wave_out_get_volume();
QV_PLATFORM_API void wave_out_set_volume(uint32_t volume);

} // namespace platform
