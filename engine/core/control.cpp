/*
 * Carries commands into the play loop and reports out of it. A command code waits in one atomic
 * slot until read_command takes it and works out its amount from the shared values; times go back
 * through the same shared state and are posted to the parent window. Engine messages take a
 * separate path to an installed sink, unless their thread is silenced. The engine reaches these
 * functions through the `control` record, which is filled during static initialisation and can be
 * reset later.
 */
#include "core/control.h"

#include "core/output_driver.h"
#include "core/settings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace korv {

ControlState control_state;

namespace {

struct SinkSlot {
    std::atomic<MessageSink> sink{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> max_level{-1};
};
SinkSlot message_sink;
// Per thread, so that silencing one leaves the messages of the others alone.
thread_local bool messages_silenced = false;

int control_open(int, int) {
    control.opened = 1;
    return 0;
}

void control_close() {
    std::fflush(stdout);
    std::fflush(stderr);
    control.opened = 0;
}

// Amounts are in samples; a huge skip saturates rather than wrapping around.
int32_t seconds_to_samples(int32_t seconds) {
    // Multiplied in 64 bits: 100000 seconds at rate 22050 are 2205000000 samples, more than an
    // int32_t holds, and become INT32_MAX.
    const int64_t samples = int64_t{output_driver.rate} * seconds;
    return static_cast<int32_t>(std::clamp<int64_t>(samples, INT32_MIN, INT32_MAX));
}

int32_t read_command(int32_t* amount) {
    // Taking and emptying are one atomic step, so a command left just afterwards waits for the
    // next call instead of being wiped.
    const int32_t code = control_state.pending_command.exchange(CMD_NONE);
    switch (code) {
    case CMD_FAST_FORWARD:
    case CMD_REWIND:
        *amount = seconds_to_samples(control_state.skip_seconds);
        break;
    case CMD_SEEK:
        *amount = seconds_to_samples(control_state.seek_target);
        break;
    // The amount is a change, not a level: volume 70 with amplification 50 gives 20.
    case CMD_SET_VOLUME:
        *amount = control_state.volume - settings.amplification;
        break;
    default:
        break;
    }
    return code;
}

int message(int kind, int level, const char* format, ...) {
    // Loaded once, so that the pointer tested is the one called.
    const MessageSink sink = message_sink.sink;
    if (sink == nullptr || messages_silenced || level > message_sink.max_level) return 0;
    // Longer texts are cut to 2047 bytes and the terminator.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(message_sink.context, kind, level, text);
    return 0;
}

void nothing() {}
void nothing_with_name(const char*) {}
void nothing_with_value(int) {}
void nothing_with_channel(int, int) {}

void report_total_time(int32_t samples) {
    // Whole seconds plus 2: 441000 samples at rate 22050 are reported as 22.
    control_state.total_seconds = samples / output_driver.rate + 2;
    post_notification(NOTIFY_TOTAL_TIME, static_cast<uintptr_t>(control_state.total_seconds));
}

void report_current_time(int32_t samples) {
    const int32_t seconds = samples / output_driver.rate;
    // Posts only when the whole second changes, in either direction, however often it is called.
    if (seconds == control_state.current_seconds) return;
    control_state.current_seconds = seconds;
    post_notification(NOTIFY_CURRENT_TIME, static_cast<uintptr_t>(seconds));
}

ControlInterface prepared_interface() {
    ControlInterface ci{};
    ci.name = "libkorvsynth.so";
    ci.letter = 'w';
    ci.verbosity = 1;
    ci.trace = 0;
    ci.opened = 0;
    ci.open = control_open;
    ci.close = control_close;
    ci.read_command = read_command;
    ci.message = message;
    // Hooks without work get empty functions, so callers need no null check.
    ci.refresh = nothing;
    ci.reset = nothing;
    ci.report_file_name = nothing_with_name;
    ci.report_total_time = report_total_time;
    ci.report_current_time = report_current_time;
    ci.report_note = nothing_with_value;
    ci.report_master_volume = nothing_with_value;
    ci.report_program = nothing_with_channel;
    ci.report_volume = nothing_with_channel;
    ci.report_expression = nothing_with_channel;
    ci.report_panning = nothing_with_channel;
    ci.report_sustain = nothing_with_channel;
    ci.report_pitch_bend = nothing_with_channel;
    return ci;
}

} // namespace

// Ready from the start, so that engine code may report before initialisation.
ControlInterface control = prepared_interface();

void control_prepare() {
    control = prepared_interface();
}

// Store the skip, seek target or volume before the code, because read_command looks them up when
// it takes the command.
void leave_command(int32_t code) {
    control_state.pending_command = code;
}

void post_notification(uint32_t message_number, uintptr_t wparam) {
    KorvWindow* window = control_state.parent_window;
    if (window != nullptr && window->post != nullptr)
        window->post(window, message_number, wparam, 0);
}

void set_message_sink(MessageSink sink, void* context, int max_level) {
    // Null goes in first and the new sink last, so a message that loads the sink in between is
    // dropped.
    message_sink.sink = nullptr;
    message_sink.context = context;
    message_sink.max_level = max_level;
    message_sink.sink = sink;
}

// Keeps the earlier state, so that the end of a nested silence does not lift the outer one.
MessageSilence::MessageSilence() : was_silent_(messages_silenced) {
    messages_silenced = true;
}

MessageSilence::~MessageSilence() {
    messages_silenced = was_silent_;
}

} // namespace korv
