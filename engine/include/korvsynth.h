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
    int32_t ReverbDelay; /* milliseconds */
    int32_t ReverbRate;  /* feedback in percent */
    int32_t SurroundEnabled;
    int32_t SurroundRate; /* strength in percent */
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
    NOTIFY_INSTRUMENTS_LOADING = 2055,
    /* Extension: wparam is the number of the song's lyric entries heard so
     * far, so entry wparam - 1 is being sung (0: none yet). Posted when it
     * changes, timed by what the output has played, not by what the engine
     * has rendered: it stands still while paused and follows seeks, fast
     * forward and rewind as they are heard. */
    NOTIFY_LYRIC = 2056
};

/* The receiver of notifications. `post` is called from the engine's threads
 * and must not block; it typically queues the message for the window's own
 * thread. `context` is the receiver's own. */
typedef struct KorvWindow {
    void (*post)(struct KorvWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam);
    void* context;
} KorvWindow;

/* Prepares the engine and sets the default configuration; call it first.
 * Program thread. */
KORV_API void korv_init(void) KORV_NOEXCEPT;

/* Stops a playing song and waits for the player thread to end; call it last.
 * Program thread. */
KORV_API void korv_term(void) KORV_NOEXCEPT;

/* Applies a configuration and reads its patch-set configuration file.
 * Returns 0; -1 when the file is not found or sources nest too deeply (or
 * are too many); -2 on a syntax or read error; 1 while a song plays (nothing changed). Program
 * thread. */
KORV_API int32_t korv_set_configuration(const EngineConfig* config) KORV_NOEXCEPT;

/* Fills `config` with the current configuration; returns the UTF-16 units
 * written to ConfigFile, terminator included. Program thread. */
KORV_API int32_t korv_get_configuration(EngineConfig* config) KORV_NOEXCEPT;

/* Plays a MIDI file (at most 259 units; longer paths are refused) on the
 * engine's player thread; while a song plays, switches to the new file at
 * once. A player thread that cannot be started gives NOTIFY_DEVICE_ERROR.
 * Program thread. */
KORV_API void korv_play(const char16_t* path) KORV_NOEXCEPT;

/* Plays a MIDI file on the calling thread and returns when it has ended;
 * returns at once while a song plays. Any one thread that may block that
 * long (not the one that must take the NOTIFY_* messages meanwhile); the
 * transport functions, called from the program thread, act on the song,
 * but a new file asked for is not played. */
KORV_API void korv_play_blocking(const char16_t* path) KORV_NOEXCEPT;

/* Pauses a playing song, or resumes a paused one. Program thread. */
KORV_API void korv_pause(void) KORV_NOEXCEPT;

/* Stops the song; NOTIFY_ENDED follows. Program thread. */
KORV_API void korv_stop(void) KORV_NOEXCEPT;

/* Skips forward or back by `seconds` (at least 1) while playing. Program thread. */
KORV_API void korv_ff(int32_t seconds) KORV_NOEXCEPT;
KORV_API void korv_rew(int32_t seconds) KORV_NOEXCEPT;

/* Jumps to `seconds`; targets in the last two seconds keep the previous target.
 * Program thread. */
KORV_API void korv_seek(int32_t seconds) KORV_NOEXCEPT;

/* Sets the window that receives the NOTIFY_* messages (NULL: none); returns it.
 * Program thread. */
KORV_API KorvWindow* korv_set_parent_wnd(KorvWindow* window) KORV_NOEXCEPT;

/* 0 stopped, 1 playing (also while loading), 2 paused. Any thread. */
KORV_API int32_t korv_get_status(void) KORV_NOEXCEPT;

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

/* Length of the song in seconds plus the two-second tail; 0 before it is read.
 * Any thread. */
KORV_API int32_t korv_get_totaltime(void) KORV_NOEXCEPT;

/* Playing position in whole seconds. Any thread. */
KORV_API int32_t korv_get_currenttime(void) KORV_NOEXCEPT;

/* The engine volume (amplification in percent, 0..800). Program thread. */
KORV_API int32_t korv_get_volume(void) KORV_NOEXCEPT;
KORV_API void korv_set_volume(int32_t volume) KORV_NOEXCEPT;

/* Extensions, after the engine's own functions. */

/* Chooses the sound output: "sdl" (the sound server), "null" (silent, in
 * real time) or "wav:PATH" (a WAV file, as fast as possible). Returns 0, or
 * -1 for an unknown spec. Without a call the environment variable
 * KORV_OUTPUT decides, else "sdl". Program thread, while nothing plays. */
KORV_API int32_t korv_set_output(const char16_t* spec) KORV_NOEXCEPT;

/* Receives the engine's messages up to verbosity `max_level` (0 always ..
 * 4 most detailed) with their kind (0 info, 1 warning, 2 error, 3 fatal,
 * 8 text) and text; NULL discards them (the default). The handler is called
 * on the engine's threads and must not block. Program thread, while nothing
 * plays: the player thread reads the handler without a lock. */
typedef void (*KorvMessageHandler)(void* context, int32_t kind, int32_t level,
                                   const char16_t* text);
KORV_API void korv_set_message_handler(KorvMessageHandler handler, void* context,
                                       int32_t max_level) KORV_NOEXCEPT;

/* One entry of a song's lyrics: a syllable (or a word, or a line, as the
 * file has it) and when it is sung. */
typedef struct KorvLyric {
    int32_t time;  /* output sample (at the configured Rate) from the song's start,
                      on the clock of its events: the first note is at 0 */
    int32_t flags; /* KORV_LYRIC_NEW_LINE, KORV_LYRIC_NEW_PARAGRAPH */
} KorvLyric;
enum {
    KORV_LYRIC_NEW_LINE = 1,     /* the entry starts a line */
    KORV_LYRIC_NEW_PARAGRAPH = 2 /* the entry starts a paragraph (and a line) */
};

/* The lyrics of the song last read: its Lyric events, or the syllables of a
 * karaoke file (a ".kar" name, or a Text event "@KMIDI KARAOKE FILE"), texts
 * decoded like the other texts of MIDI files. They change just before
 * NOTIFY_TOTAL_TIME, and are empty while a file loads and for a song
 * without words. Returns the number of entries; *karaoke (may be NULL)
 * becomes 1 for a karaoke file, else 0. Any thread. */
KORV_API int32_t korv_get_lyric_count(int32_t* karaoke) KORV_NOEXCEPT;

/* Entry `index` of those lyrics: fills *entry (may be NULL) and copies the
 * text into `text` (`units` UTF-16 units, always terminated, cut to fit;
 * may be NULL). Returns the text's full length in units without the
 * terminator, or -1 when there is no such entry. Any thread. */
KORV_API int32_t korv_get_lyric(int32_t index, KorvLyric* entry, char16_t* text,
                                int32_t units) KORV_NOEXCEPT;

/* The song's own length in milliseconds (korv_get_totaltime without the tail),
 * read from the file without playing it; -1 when it is not a playable MIDI
 * file. Any thread, also while a song plays; it sends no message. */
KORV_API int32_t korv_get_song_length(const char16_t* path) KORV_NOEXCEPT;

/* As korv_get_song_length, on a MIDI file image (an RMID file too) of `size`
 * bytes in memory; -1 also for no data. Any thread, also while a song plays;
 * it sends no message. */
KORV_API int32_t korv_get_song_length_from_buff(const void* data, int32_t size) KORV_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KORVSYNTH_H */
