// The wave output driver: plays the engine's mixed blocks through the
// platform's wave output with a ring of `buffer_count` prepared buffers of
// 4096 frames. The device starts only once every buffer is queued, pauses
// itself when it runs dry, and is primed again before it restarts.
#pragma once

#include <cstdint>

namespace korv {

// Fills the operations of output_driver (player thread only):
// - open: 0, or -1 when there is no device (no message), the format is
//   refused ("Format not supported!") or the device cannot be opened
//   ("Can't open audio device") or given its buffers.
// - write (mix, frames 1..4096): converts the block to the output format,
//   applies surround and reverb and queues it, first waiting for a free
//   buffer. 0, or -1 once the device has stopped playing (see below).
// - drain: lets every queued buffer play, then pauses the device; discard
//   does exactly the same.
// - fade_out: hands back every queued buffer unplayed at once, the device
//   playing a 10 ms fade of what was to come next, and keeps the device
//   running so that the next song's first block plays as soon as it comes.
// - close: returns every buffer, closes the device, switches the effects off.
//
// A write or drain waits without limit while the user holds the device
// paused. Otherwise a device that hands no buffer back for five seconds
// beyond the length of one buffer (its sound server went away, its file
// blocks), or that fails a write, has stopped: "Audio device stopped
// playing" is reported, that write returns -1, and every later write and
// drain returns at once until the next open.
void output_install();

// The user's pause (any thread): while set, the device stays paused even when
// the driver would start it; cleared, the device plays again if the driver
// does not hold it (not yet primed, or drained).
void set_device_paused(bool paused);

// Makes the write waiting for a buffer, or else the next write, return at
// once without playing its block (any thread): a new song is asked for and
// the play loop is to see it now rather than once a buffer has played.
void interrupt_write();

// Stops a song at once (any thread): every queued buffer is handed back
// unplayed, the device stays paused, the user's pause is cleared and a write
// waiting for a buffer continues.
void reset_device();

// The song sample being heard now (any thread): where the device is in the
// sound it was given, mapped back to the song through the part of the song
// each buffer held, so that it follows jumps as they reach the speakers.
// -1 while no device is open or nothing has been written.
int64_t heard_song_sample();

} // namespace korv
