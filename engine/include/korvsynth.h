/*
 * korvsynth: a software MIDI synthesizer that renders Standard MIDI Files
 * from Gravis UltraSound patches and plays them on its own thread.
 *
 * Texts and paths crossing this interface are UTF-16 (char16_t). Unless a
 * comment says otherwise, functions are called from one thread, the
 * program's (window) thread; the engine reports back by posting messages to
 * the KorvWindow given with korv_set_parent_wnd.
 */
#ifndef KORVSYNTH_H
#define KORVSYNTH_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(KORVSYNTH_BUILDING)
#define KORV_API __attribute__((visibility("default")))
#else
#define KORV_API
#endif

/* No exception ever leaves the engine through its exports. */
#ifdef __cplusplus
#define KORV_NOEXCEPT noexcept
#else
#define KORV_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Engine configuration, 572 bytes. The player stores every field but Volume
 * under the setting of the same name ("16Bits" for _16Bits). */
typedef struct EngineConfig {
    char16_t ConfigFile[256]; /* patch-set configuration file, zero-terminated */
    int32_t Rate;             /* output sampling rate in Hz */
    int32_t Buffers;          /* number of output buffers of 4096 frames */
    int32_t Voices;           /* polyphony, 1..48 */
    int32_t Volume;           /* amplification in percent, 0..800 */
    int32_t Stereo;           /* 0 = mono output */
    int32_t Antialiasing;     /* low-pass filter samples above the output rate */
    int32_t Pan;              /* re-pan sounding notes on pan controllers */
    int32_t FreeInstrum;      /* free all instruments after each song */
    int32_t _16Bits;          /* 16-bit output samples (else 8-bit) */
    int32_t ThreadPriority;   /* 0 (time-critical) .. 7 (idle); a hint */
    int32_t ReverbEnabled;
    int32_t ReverbDelay;      /* milliseconds */
    int32_t ReverbRate;       /* feedback in percent */
    int32_t SurroundEnabled;
    int32_t SurroundRate;     /* strength in percent */
} EngineConfig;

#ifdef __cplusplus
static_assert(sizeof(EngineConfig) == 572, "EngineConfig must be 572 bytes");
#else
_Static_assert(sizeof(EngineConfig) == 572, "EngineConfig must be 572 bytes");
#endif

/* Notifications posted to the parent window; lparam is always 0. */
enum {
    NOTIFY_PLAYING = 2048,
    NOTIFY_PAUSED = 2049,
    NOTIFY_ENDED = 2050,
    NOTIFY_TOTAL_TIME = 2051,   /* wparam: total seconds (length + 2) */
    NOTIFY_CURRENT_TIME = 2052, /* wparam: current second */
    NOTIFY_DEVICE_ERROR = 2053,
    NOTIFY_FILE_LOADING = 2054,
    NOTIFY_INSTRUMENTS_LOADING = 2055
};

/* The receiver of notifications. `post` is called from the engine's threads
 * and must not block; it typically queues the message for the window's own
 * thread. `context` is the receiver's own. */
typedef struct KorvWindow {
    void (*post)(struct KorvWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam);
    void* context;
} KorvWindow;

/* Reads the title (first track name) and copyright of a MIDI file without
 * loading the song. Each buffer holds 256 units and may be NULL; a given
 * buffer always receives a string, empty when the text was not found.
 * Any thread, at any time. */
KORV_API void korv_get_mid_info(const char16_t* path, char16_t* title,
                                char16_t* copyright) KORV_NOEXCEPT;

/* As korv_get_mid_info, on a MIDI file image of `size` bytes in memory.
 * Any thread, at any time. */
KORV_API void korv_get_mid_info_from_buff(const void* data, int32_t size, char16_t* title,
                                          char16_t* copyright) KORV_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KORVSYNTH_H */
