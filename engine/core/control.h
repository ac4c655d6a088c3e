// The engine's one channel to the world outside the rendering code: the
// command slot that the exported functions fill and the play loop empties,
// the times and volume they share, the engine's diagnostic messages, and the
// notifications posted to the parent window.
#pragma once

#include "korvsynth.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace korv {

enum MessageKind : int { Info = 0, Warning = 1, Error = 2, Fatal = 3, Text = 8 };

// Commands left in the command slot; the play loop's results share the space.
enum : int32_t {
    CMD_NONE = 0,
    CMD_STOP = 1,
    CMD_SKIP_TO_END = 2,
    CMD_FAST_FORWARD = 4,
    CMD_REWIND = 5,
    CMD_SEEK = 6,
    CMD_PLAY_NEW_FILE = 11,
    CMD_SET_VOLUME = 12,
};
enum : int32_t {
    PLAY_RESULT_ERROR = -1,
    PLAY_RESULT_MOVED = 6,
    PLAY_RESULT_SONG_END = 14,
};

// Words shared by the caller's thread and the player thread, each read and
// written whole without a lock.
struct ControlState {
    std::atomic<int32_t> pending_command{CMD_NONE};
    std::atomic<int32_t> skip_seconds{1};
    std::atomic<int32_t> seek_target{0};
    std::atomic<int32_t> total_seconds{0};
    std::atomic<int32_t> current_seconds{0};
    std::atomic<int32_t> volume{70};
    std::atomic<KorvWindow*> parent_window{nullptr};
};
extern ControlState control_state;

struct ControlInterface {
    std::string name;
    char letter;
    int32_t verbosity;
    int32_t trace;
    int32_t opened;
    int (*open)(int use_stdout, int use_stderr);
    void (*close)();
    int32_t (*read_command)(int32_t* amount);
    int (*message)(int kind, int verbosity, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void (*refresh)();
    void (*reset)();
    void (*report_file_name)(const char* name);
    void (*report_total_time)(int32_t samples);
    void (*report_current_time)(int32_t samples);
    void (*report_note)(int voice);
    void (*report_master_volume)(int amplification);
    void (*report_program)(int channel, int value);
    void (*report_volume)(int channel, int value);
    void (*report_expression)(int channel, int value);
    void (*report_panning)(int channel, int value);
    void (*report_sustain)(int channel, int value);
    void (*report_pitch_bend)(int channel, int value);
};
extern ControlInterface control;

// Prepares the control interface record (done by library initialisation).
void control_prepare();

// Leaves a command for the play loop; a newer command replaces one not yet taken.
void leave_command(int32_t code);

// Posts a notification to the parent window, if one is set; never blocks.
void post_notification(uint32_t message, uintptr_t wparam);

// Receives every engine message at or below `max_level` with its kind, level
// and formatted text. Without a sink, messages are discarded unformatted.
using MessageSink = void (*)(void* context, int kind, int level, const char* text);
void set_message_sink(MessageSink sink, void* context, int max_level);

// While one lives, the messages of its thread are dropped unformatted: a
// probe that reads a song beside playback must not reach the sink or read the
// player's file name from another thread.
class MessageSilence {
public:
    MessageSilence();
    ~MessageSilence();
    MessageSilence(const MessageSilence&) = delete;
    MessageSilence& operator=(const MessageSilence&) = delete;

private:
    bool was_silent_;
};

} // namespace korv
