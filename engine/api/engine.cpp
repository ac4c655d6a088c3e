#include "api/engine.h"

#include "api/lyric_clock.h"
#include "core/config_file.h"
#include "core/control.h"
#include "core/output_driver.h"
#include "core/search_path.h"
#include "core/settings.h"
#include "instruments/banks.h"
#include "midi/event_timing.h"
#include "output/wave_output.h"
#include "synth/play_loop.h"

#include "platform/module_path.h"
#include "platform/text.h"
#include "platform/thread_priority.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace korv {
namespace {

constexpr int32_t MAX_BUFFERS = 64;
constexpr char DEFAULT_CONFIG_FILE[] = "korvel.cfg";

struct EngineState {
    std::atomic<int32_t> playing{0};
    std::atomic<int32_t> paused{0};
    // Held by the transport functions while they look at `playing` and act,
    // and by the player thread while it ends a song, so that no command
    // falls between the song's last look at the command slot and the
    // engine going idle. Never held while waiting for the player thread,
    // nor by the player thread while it posts. Recursive: a window that
    // acts on a notification at once calls back in on the same thread.
    std::recursive_mutex transport_mutex;
    std::mutex path_mutex; // current_path is written by the caller, read by the player thread
    std::u16string current_path;
    std::thread player;
    // A program that ends without korv_term leaves a finished thread behind;
    // it must not take the process down with it.
    ~EngineState() {
        if (player.joinable()) player.detach();
    }
};
EngineState engine;

std::string config_file_name = DEFAULT_CONFIG_FILE;

void set_current_path(const char16_t* path) {
    const std::lock_guard lock(engine.path_mutex);
    engine.current_path = path;
}

// The path as a file name of at most 259 bytes and a terminator.
std::string current_path_name() {
    std::u16string path;
    {
        const std::lock_guard lock(engine.path_mutex);
        path = engine.current_path;
    }
    char name[PATH_UNITS];
    platform::copy_to_buffer(platform::utf16_to_utf8(path), name, sizeof name);
    return name;
}

// The file name of a path; paths longer than 259 units are refused.
bool acceptable_path(const char16_t* path) {
    return path != nullptr && platform::utf16_length(path, PATH_UNITS) < PATH_UNITS;
}

// The engine goes idle after a song or a failed start, then says why (no
// notification for 0). A pause taken while the song was loading does not
// outlive it: the engine is idle, not paused. Nor does the driver keep it:
// a pause that came while no device was open (before a failed open, or
// after the close) would otherwise hold the next song's device paused
// while the engine says it plays, with the song never reaching the command
// that would stop it.
void become_idle(uint32_t notification) {
    engine.paused = 0;
    engine.playing = 0;
    set_device_paused(false);
    control_state.current_seconds = 0;
    if (notification != 0) post_notification(notification, 0);
}

uint32_t notification_for(int32_t rc) {
    if ((rc >= 0 && rc <= 3) || rc == PLAY_RESULT_SONG_END) return NOTIFY_ENDED;
    return rc == PLAY_RESULT_DEVICE_LOST ? NOTIFY_DEVICE_ERROR : 0;
}

// After a song (or a failed start, `rc` PLAY_RESULT_DEVICE_LOST): true when
// a new file was asked for, by the song's result or while the song was
// ending, and the thread plays it; otherwise the engine goes idle. A stop or
// a skip left while the song was ending was meant for it and goes with it;
// a seek or a volume change waits for the next song, as it does while
// nothing plays.
bool song_finished(int32_t rc) {
    // A new file asked for by the song's result plays on the open device.
    if (rc != CMD_PLAY_NEW_FILE) output_driver.close();
    {
        const std::lock_guard lock(engine.transport_mutex);
        const int32_t leftover = control_state.pending_command;
        if (leftover == CMD_PLAY_NEW_FILE) control_state.pending_command = CMD_NONE;
        if (rc == CMD_PLAY_NEW_FILE || leftover == CMD_PLAY_NEW_FILE) return true;
        if (leftover != CMD_SEEK && leftover != CMD_SET_VOLUME)
            control_state.pending_command = CMD_NONE;
        become_idle(0);
    }
    if (const uint32_t notification = notification_for(rc)) post_notification(notification, 0);
    return false;
}

// Plays current_path, opening the device unless the song before left it
// open; PLAY_RESULT_DEVICE_LOST when the device cannot be opened.
int32_t play_current_path() {
    control_state.total_seconds = 0;
    int32_t rc = PLAY_RESULT_DEVICE_LOST;
    if (output_driver.device_open || output_driver.open() >= 0)
        rc = play_midi_file(current_path_name().c_str());
    control_state.current_seconds = 0;
    return rc;
}

// A new file is played on this thread; `playing` stays set between the two
// songs so that no second thread can start meanwhile.
void player_thread() {
    platform::set_current_thread_priority(settings.thread_priority);
    while (song_finished(play_current_path())) {
    }
}

void toggle_pause() {
    if (!engine.playing) return;
    if (engine.paused) {
        set_device_paused(false);
        engine.paused = 0;
        post_notification(NOTIFY_PLAYING, 0);
    } else {
        set_device_paused(true);
        engine.paused = 1;
        post_notification(NOTIFY_PAUSED, 0);
    }
}

void join_player() {
    if (engine.player.joinable()) engine.player.join();
}

} // namespace

void engine_init() {
    control_prepare();
    output_install();
    const std::string folder = platform::module_folder(reinterpret_cast<const void*>(&engine_init));
    if (!folder.empty()) {
        char directory[256];
        platform::copy_to_buffer(folder, directory, sizeof directory);
        add_search_dir(directory);
    }
    set_output_rate(22050);
    output_driver.buffer_count = 4;
    output_driver.encoding &= ~OUT_MONO;
    settings.antialiasing = false;
    settings.immediate_pan = false;
    set_polyphony(32);
    settings.amplification = 70;
    control_state.volume = 70;
    settings.free_instruments = true;
    settings.reverb_enabled = false;
    settings.reverb_delay = 150;
    settings.reverb_rate = 40;
    settings.surround_enabled = false;
    settings.surround_rate = 50;
}

void engine_term() {
    engine_stop();
    // The player thread ends at its next command check; it must not outlive
    // the library's state.
    join_player();
    control.close();
}

int32_t engine_set_configuration(const EngineConfig& config) {
    if (engine.playing) return 1;
    // Loaded instruments were converted for the old rate and filter, and a
    // new patch set may map their slots to other files: load them afresh.
    banks_release_all();
    set_output_rate(config.Rate);
    output_driver.buffer_count = std::clamp(config.Buffers, 1, MAX_BUFFERS);
    set_polyphony(config.Voices);
    settings.amplification = std::clamp(config.Volume, 0, MAX_AMPLIFICATION);
    control_state.volume = settings.amplification.load();
    if (config.Stereo)
        output_driver.encoding &= ~OUT_MONO;
    else
        output_driver.encoding |= OUT_MONO;
    settings.antialiasing = config.Antialiasing != 0;
    settings.immediate_pan = config.Pan != 0;
    settings.free_instruments = config.FreeInstrum != 0;
    if (config._16Bits)
        output_driver.encoding |= OUT_16BIT;
    else
        output_driver.encoding &= ~OUT_16BIT;
    settings.thread_priority = std::clamp(config.ThreadPriority, 0, 7);
    settings.reverb_enabled = config.ReverbEnabled != 0;
    settings.reverb_delay = config.ReverbDelay;
    settings.reverb_rate = config.ReverbRate;
    settings.surround_enabled = config.SurroundEnabled != 0;
    settings.surround_rate = config.SurroundRate;

    const std::u16string path(config.ConfigFile, platform::utf16_length(config.ConfigFile, 256));
    const std::size_t slash = path.rfind(u'/');
    if (slash != std::u16string::npos && slash >= 1) {
        char folder[PATH_UNITS];
        platform::copy_to_buffer(platform::utf16_to_utf8(path.substr(0, slash)), folder,
                                 sizeof folder);
        add_search_dir(folder);
    }
    char name[256];
    platform::copy_to_buffer(platform::utf16_to_utf8(path), name, sizeof name);
    config_file_name = name;
    return parse_config_file(config_file_name.c_str());
}

int32_t engine_get_configuration(EngineConfig& config) {
    config.Rate = output_driver.rate;
    config.Buffers = output_driver.buffer_count;
    config.Voices = settings.voices;
    config.Volume = settings.amplification;
    config.Stereo = (output_driver.encoding & OUT_MONO) ? 0 : 1;
    config.Antialiasing = settings.antialiasing;
    config.Pan = settings.immediate_pan;
    config.FreeInstrum = settings.free_instruments;
    config._16Bits = (output_driver.encoding & OUT_16BIT) ? 1 : 0;
    config.ThreadPriority = settings.thread_priority;
    config.ReverbEnabled = settings.reverb_enabled;
    config.ReverbDelay = settings.reverb_delay;
    config.ReverbRate = settings.reverb_rate;
    config.SurroundEnabled = settings.surround_enabled;
    config.SurroundRate = settings.surround_rate;
    return static_cast<int32_t>(platform::copy_to_buffer(platform::utf8_to_utf16(config_file_name),
                                                         config.ConfigFile, 256));
}

void engine_play(const char16_t* path) {
    if (!acceptable_path(path)) return;
    set_current_path(path);
    {
        const std::lock_guard lock(engine.transport_mutex);
        if (engine.playing) {
            if (engine.paused) toggle_pause();
            leave_command(CMD_PLAY_NEW_FILE);
            interrupt_write();
            return;
        }
        // Set here rather than by the thread, so that a second call before
        // the thread runs asks for a new file instead of starting a second
        // thread.
        engine.playing = 1;
    }
    join_player();
    try {
        engine.player = std::thread(player_thread);
    } catch (const std::system_error&) {
        // No thread to play on: as for a device that cannot be opened.
        const std::lock_guard lock(engine.transport_mutex);
        become_idle(NOTIFY_DEVICE_ERROR);
    }
}

void engine_play_blocking(const char16_t* path) {
    if (!acceptable_path(path)) return;
    set_current_path(path);
    if (engine.playing) return;
    if (output_driver.open() < 0) return;
    engine.playing = 1;
    post_notification(NOTIFY_PLAYING, 0);
    control_state.total_seconds = 0;
    play_midi_file(current_path_name().c_str());
    output_driver.close();
    become_idle(NOTIFY_ENDED);
}

void engine_pause() {
    const std::lock_guard lock(engine.transport_mutex);
    toggle_pause();
}

void engine_stop() {
    const std::lock_guard lock(engine.transport_mutex);
    if (!engine.playing) return;
    if (engine.paused) {
        reset_device();
        engine.paused = 0;
    }
    leave_command(CMD_STOP);
}

void engine_fast_forward(int32_t seconds) {
    const std::lock_guard lock(engine.transport_mutex);
    control_state.skip_seconds = seconds > 0 ? seconds : 1;
    if (!engine.playing) return;
    const bool past_end =
        control_state.skip_seconds > control_state.total_seconds - control_state.current_seconds;
    leave_command(past_end ? CMD_SKIP_TO_END : CMD_FAST_FORWARD);
}

void engine_rewind(int32_t seconds) {
    const std::lock_guard lock(engine.transport_mutex);
    control_state.skip_seconds = seconds > 0 ? seconds : 1;
    if (engine.playing) leave_command(CMD_REWIND);
}

void engine_seek(int32_t seconds) {
    // Unsigned, so that a negative target never qualifies.
    if (static_cast<uint32_t>(seconds) < static_cast<uint32_t>(control_state.total_seconds - 2))
        control_state.seek_target = seconds;
    leave_command(CMD_SEEK);
}

void engine_set_volume(int32_t volume) {
    const std::lock_guard lock(engine.transport_mutex);
    control_state.volume = volume;
    if (engine.playing)
        leave_command(CMD_SET_VOLUME);
    else
        settings.amplification = std::clamp(volume, 0, MAX_AMPLIFICATION);
}

int32_t engine_status() {
    return engine.paused ? 2 : engine.playing ? 1 : 0;
}

int32_t play_midi_file(const char* name) {
    publish_lyrics({});
    post_notification(NOTIFY_FILE_LOADING, 0);
    control.message(Info, 1, "MIDI file: %s", name);
    const bool from_stdin = std::string_view(name) == "-";
    platform::RegularFile opened;
    if (from_stdin) {
        platform::copy_to_buffer("(stdin)", current_filename, CURRENT_FILENAME_SIZE);
    } else if (!(opened = open_on_search_path(name, 2))) {
        return PLAY_RESULT_ERROR;
    }
    control.report_file_name(current_filename);
    std::optional<Song> song = read_song(from_stdin ? stdin : opened.get());
    opened.reset();
    if (!song) return PLAY_RESULT_ERROR;
    publish_lyrics(song->lyrics);
    control.message(Info, 2, "%d supported events, %d samples", song->event_count, song->length);
    control.report_total_time(song->length);
    control.report_master_volume(settings.amplification);
    post_notification(NOTIFY_INSTRUMENTS_LOADING, 0);
    banks_load_wanted();
    post_notification(NOTIFY_PLAYING, 0);
    int32_t rc = 0;
    {
        const LyricClock lyric_clock(song->lyrics);
        rc = play_song(song->events.get(), song->event_count, song->length);
    }
    if (settings.free_instruments) banks_release_all();
    return rc;
}

} // namespace korv
