/*
 * Plays a song by alternating between two steps: dispatching the events that are due at the song
 * clock, then rendering exactly up to the next event's time. Rendered frames gather in mix_buffer
 * and go to the output as blocks; after a full block has been written, pending user commands are
 * read, and these may move the position or end the song. Event handlers change channel state first
 * and then bring the affected voices into line with it. Jumps rebuild the channel state by
 * replaying events from the start of the list without starting notes. Clock, cursor and buffer
 * position live in play_state and have to change together, which seek_to takes care of.
 */
#include "synth/play_loop.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/settings.h"
#include "core/tables.h"
#include "synth/envelope.h"
#include "synth/mix.h"
#include "synth/play_state.h"
#include "synth/resample.h"
#include "synth/voice.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace korv {
namespace {

// Applies `action` to the voices in use, from the highest number down, as
// every scan of the event handlers runs.
template <typename Action> void for_voices_down(Action action) {
    for (int i = settings.voices - 1; i >= 0; --i)
        action(voices[static_cast<std::size_t>(i)]);
}

bool sounding_or_held(const VoiceState& v) {
    return v.status == Sounding || v.status == Held;
}

// The highest-numbered sounding voice of `channel` playing `note`, if any.
VoiceState* find_sounding(int channel, int note) {
    // Held voices do not match, so a second note-off for a key already kept by the pedal finds
    // nothing to end.
    for (int i = settings.voices - 1; i >= 0; --i) {
        VoiceState& v = voices[static_cast<std::size_t>(i)];
        if (v.status == Sounding && v.channel == channel && v.note == note) return &v;
    }
    return nullptr;
}

void refresh_gain(VoiceState& v) {
    // The output levels are derived from the gains, so the gains have to be computed first.
    voice_compute_gain(v);
    voice_apply_levels(v);
}

int32_t loudness(const VoiceState& v) {
    // level_right is only written for spread voices; with other pan modes it may be left over from
    // an earlier use and must not be compared.
    return v.pan_mode == Spread ? std::max(v.level_left, v.level_right) : v.level_left;
}

// A loaded instrument of the slot, falling back to bank 0's slot.
const PatchInstrument* slot_instrument(const std::array<PatchBank*, 128>& banks, int bank,
                                       int index) {
    for (const PatchBank* b : {banks[static_cast<std::size_t>(bank & 127)], banks[0]}) {
        if (b == nullptr) continue;
        const PatchInstrument* instrument = (*b)[static_cast<std::size_t>(index & 127)].instrument;
        // An instrument without samples cannot sound; it counts as missing.
        if (is_loaded(instrument) && instrument->sample_count > 0) return instrument;
    }
    return nullptr;
}

void note_on(const SongEvent& event) {
    VoiceState* free_voice = nullptr;
    // The scan runs downwards and keeps overwriting free_voice, so the lowest-numbered idle voice
    // wins. Voices already playing this key on the channel are cut, but they turn Fading rather
    // than Idle and so do not become free for this note.
    for_voices_down([&](VoiceState& v) {
        if (v.status == Idle)
            free_voice = &v;
        else if (v.channel == event.channel && v.note == event.a)
            voice_cut(v);
    });
    if (free_voice != nullptr) {
        voice_begin(event, *free_voice);
        return;
    }
    VoiceState* quietest = nullptr;
    // Only held or releasing voices may be taken over; keys still down and voices already fading
    // are left alone. The strict comparison lets the higher-numbered voice win a tie.
    for_voices_down([&](VoiceState& v) {
        if ((v.status == Held || v.status == Releasing) &&
            (quietest == nullptr || loudness(v) < loudness(*quietest)))
            quietest = &v;
    });
    if (quietest == nullptr) {
        ++play_state.notes_lost;
        return;
    }
    // The voice is taken at once, without a fade. It has to be idle before voice_begin, which
    // returns without touching the voice when no instrument is found; otherwise the old note would
    // play on.
    quietest->status = Idle;
    ++play_state.notes_cut;
    control.report_note(voice_number(*quietest));
    voice_begin(event, *quietest);
}

void note_off(const SongEvent& event) {
    VoiceState* v = find_sounding(event.channel, event.a);
    if (v == nullptr) return;
    // With the pedal down the note goes on as Held, until the pedal's release event or an
    // all-sounds-off finds it, or a new note takes its voice.
    if (channels[event.channel].sustain != 0) {
        v->status = Held;
        control.report_note(voice_number(*v));
    } else {
        voice_release(*v);
    }
}

// Applies `update` to the sounding and held voices of a channel.
template <typename Update> void update_channel_voices(int channel, Update update) {
    for_voices_down([&](VoiceState& v) {
        if (v.channel == channel && sounding_or_held(v)) update(v);
    });
}

void report_controllers(int channel) {
    const ChannelState& cs = channels[static_cast<std::size_t>(channel)];
    control.report_volume(channel, cs.volume);
    control.report_expression(channel, cs.expression);
    control.report_sustain(channel, cs.sustain);
    control.report_pitch_bend(channel, cs.bend);
}

// The effect of an event on its channel's state alone: what both playing
// and the controller replay of a jump apply. False for events without one.
bool apply_to_channel(const SongEvent& event) {
    ChannelState& cs = channels[event.channel & 15];
    switch (event.kind) {
    case ChannelVolume:
        cs.volume = event.a;
        return true;
    case Panning:
        cs.pan = event.a;
        return true;
    case Sustain:
        cs.sustain = event.a;
        return true;
    case Expression:
        cs.expression = event.a;
        return true;
    case PitchBend:
        // The event carries the bend as a low part and a high part in units of 128: a = 0 and b =
        // 64 give 8192. Both a new bend and a new range zero bend_ratio, so no ratio from the
        // earlier pair stays behind.
        cs.bend = event.a + 128 * event.b;
        cs.bend_ratio = 0.0;
        return true;
    // On a drum channel the program selects the drum set, which voice_begin looks up through
    // cs.bank; the note itself then picks the instrument.
    case ProgramChange:
        (is_drum_channel(event.channel) ? cs.bank : cs.program) = event.a;
        return true;
    case BendRange:
        cs.bend_range = event.a;
        cs.bend_ratio = 0.0;
        return true;
    case ResetControllers:
        channel_reset_controllers(cs);
        return true;
    case ToneBank:
        cs.bank = event.a;
        return true;
    default:
        return false;
    }
}

} // namespace

void dispatch_event(const SongEvent& event) {
    const int ch = event.channel & 15;
    const ChannelState& cs = channels[static_cast<std::size_t>(ch)];
    // A note-on with velocity 0 counts as a note-off and takes the path below.
    if (event.kind == NoteOn && event.b != 0) return note_on(event);
    if (event.kind == NoteOn || event.kind == NoteOff) return note_off(event);
    if (event.kind == KeyPressure) {
        if (VoiceState* v = find_sounding(ch, event.a)) {
            v->velocity = event.b;
            refresh_gain(*v);
        }
        return;
    }
    if (event.kind == AllSoundsOff) {
        for_voices_down([&](VoiceState& v) {
            // Fading voices are skipped because voice_cut has already reported them.
            if (v.channel == ch && v.status != Idle && v.status != Fading) voice_cut(v);
        });
        return;
    }
    if (event.kind == AllNotesOff) {
        control.message(Info, 3, "All notes off on channel %d", ch);
        for_voices_down([&](VoiceState& v) {
            if (v.channel != ch || v.status != Sounding) return;
            if (cs.sustain != 0) {
                v.status = Held;
                control.report_note(voice_number(v));
            } else {
                voice_release(v);
            }
        });
        return;
    }
    // The channel state has to change before the voices are refreshed below, since
    // voice_compute_gain reads volume and expression from the channel. Kinds that end in the
    // default case, such as a tone bank, touch no voice here.
    if (!apply_to_channel(event)) return;
    switch (event.kind) {
    case ChannelVolume:
    case Expression:
        update_channel_voices(ch, refresh_gain);
        (event.kind == Expression ? control.report_expression : control.report_volume)(ch, event.a);
        break;
    case Panning:
        // Without immediate_pan only the channel's pan changes, and voices already playing keep
        // theirs.
        if (settings.immediate_pan)
            update_channel_voices(ch, [&](VoiceState& v) {
                v.pan = event.a;
                refresh_gain(v);
            });
        control.report_panning(ch, event.a);
        break;
    case Sustain:
        if (event.a == 0) {
            for_voices_down([&](VoiceState& v) {
                if (v.channel == ch && v.status == Held) voice_release(v);
            });
        }
        control.report_sustain(ch, event.a);
        break;
    case PitchBend:
        // Unlike the volume changes, a bend also reaches releasing and fading voices, so their
        // pitch does not stay behind while they die away.
        for_voices_down([&](VoiceState& v) {
            if (v.channel == ch && v.status != Idle) voice_update_pitch(v);
        });
        control.report_pitch_bend(ch, cs.bend);
        break;
    case ProgramChange:
        control.report_program(ch, event.a);
        break;
    case ResetControllers:
        report_controllers(ch);
        break;
    default:
        break;
    }
}

namespace {

void reset_channels_and_voices() {
    for (ChannelState& cs : channels) {
        channel_reset_controllers(cs);
        cs.pan = -1;
        cs.bend_range = 2;
        cs.program = 0;
        cs.bank = 0;
    }
    // The voices fall silent at once, with no fade and no report for each; seek_to follows up with
    // control.reset().
    for (VoiceState& v : voices)
        v.status = Idle;
}

void change_amplification(int32_t amount) {
    const int32_t amplification = settings.amplification;
    // The amount is relative. At 70, a change of -80 gives 0 instead of -10, and a change of +30
    // gives 100, or MAX_AMPLIFICATION if that is lower.
    settings.amplification = (amount <= 0 && amplification <= -amount)
                                 ? 0
                                 : std::min(amplification + amount, MAX_AMPLIFICATION);
    // voice_compute_gain multiplies by master_gain, so this has to come before the voices are
    // refreshed.
    master_gain_update();
    for (VoiceState& v : voices)
        if (v.status != Idle) refresh_gain(v);
    control.report_master_volume(settings.amplification);
}

// Writes the buffered frames as one block and starts the buffer afresh; 0,
// or the play result the output gives (its device or file has ended).
int32_t write_buffered() {
    PlayState& ps = play_state;
    const int32_t frames = ps.buffered_frames;
    // The buffer counts as empty before the write, so its state is consistent even when the write
    // fails. The frames themselves stay in place until the next render.
    ps.mix_write_pos = mix_buffer.data();
    ps.buffered_frames = 0;
    // The clock already stands behind the buffered frames, so subtracting them gives the time of
    // the block's first frame: a clock of 5000 with 1024 frames buffered gives 3976.
    output_driver.block_song_time = ps.song_clock - frames;
    const int32_t rc = output_driver.write(mix_buffer.data(), frames);
    return rc < 0 ? PLAY_RESULT_DEVICE_LOST : rc;
}

// Renders `count` frames at the write position and keeps them buffered.
void render_buffered(int32_t count) {
    // The frames must fit in what is left of the block. render_block cuts a larger request short,
    // but the bookkeeping here advances by the full count.
    PlayState& ps = play_state;
    render_block(count);
    ps.buffered_frames += count;
    ps.mix_write_pos += static_cast<std::ptrdiff_t>(count) * output_channels();
}

// Scales `frames` frames at `start` linearly down to silence: frame i keeps
// (frames - 1 - i) / frames of its value, so the last one is silent.
void fade_to_silence(MixValue* start, int32_t frames) {
    const int32_t channels = output_channels();
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c) {
            MixValue& value = start[i * channels + c];
            // Multiplying before dividing keeps the precision; the 64-bit value leaves room for
            // it. Over four frames, a steady 1000 becomes 750, 500, 250 and 0.
            value = value * (frames - 1 - i) / frames;
        }
}

} // namespace

void voice_cut(VoiceState& voice) {
    // Only marks the voice. The next voice_mix plays its short fade and sets it to Idle, so the
    // slot stays occupied until then.
    voice.status = Fading;
    control.report_note(voice_number(voice));
}

void voice_pick_sample(VoiceState& voice, const PatchInstrument& instrument) {
    const PatchSample* samples = instrument.samples.get();
    voice.wave = &samples[0];
    if (instrument.sample_count == 1) return;
    // base_pitch must be set by now. The first sample whose range contains it wins, so the order
    // of the samples matters where ranges overlap.
    for (int32_t i = 0; i < instrument.sample_count; ++i) {
        if (samples[i].key_low <= voice.base_pitch && voice.base_pitch <= samples[i].key_high) {
            voice.wave = &samples[i];
            return;
        }
    }
    // No range fits, so the sample whose root is closest in plain frequency difference is taken;
    // on a tie the earlier one stays.
    int64_t nearest = INT64_MAX;
    for (int32_t i = 0; i < instrument.sample_count; ++i) {
        const int64_t distance = std::llabs(int64_t{samples[i].key_root} - voice.base_pitch);
        if (distance < nearest) {
            nearest = distance;
            voice.wave = &samples[i];
        }
    }
}

void voice_begin(const SongEvent& event, VoiceState& voice) {
    const ChannelState& cs = channels[event.channel & 15];
    const bool drum = is_drum_channel(event.channel);
    const PatchInstrument* instrument = drum ? slot_instrument(drum_sets, cs.bank, event.a)
                                             : slot_instrument(tone_banks, cs.bank, cs.program);
    if (instrument == nullptr) return;
    const PatchSample& first = instrument->samples[0];
    // A fixed note in the first sample replaces the key played, and does so for the whole
    // instrument, whichever sample is picked afterwards.
    const int32_t pitch =
        NOTE_FREQUENCY[first.fixed_note != 0 ? first.fixed_note & 127 : event.a & 127];
    // voice_pick_sample reads this to choose the sample, so it has to be set before that call.
    voice.base_pitch = pitch;
    if (drum) {
        if (instrument->sample_count != 1)
            control.message(Warning, 1, "Strange: percussion instrument with %d samples!",
                            instrument->sample_count);
        voice.wave = &first;
    } else {
        voice_pick_sample(voice, *instrument);
    }
    voice_start(voice, *voice.wave, event, pitch);
    control.report_note(voice_number(voice));
}

void seek_to(int32_t time) {
    PlayState& ps = play_state;
    if (time < ps.song_clock) ps.song_clock = 0;
    reset_channels_and_voices();
    ps.buffered_frames = 0;
    ps.mix_write_pos = mix_buffer.data();
    ps.event_cursor = ps.event_list;
    if (time != 0) {
        // Replays only the channel effects of the skipped events; notes among them are not
        // started. The list is walked from its beginning even for a forward jump, because the
        // channels were just reset.
        for (; ps.event_cursor->time < time; ++ps.event_cursor) {
            if (ps.event_cursor->kind == EndOfSong) break;
            apply_to_channel(*ps.event_cursor);
        }
        // The target lies beyond the end event, so the clock stops at that event's time and
        // play_song goes on with the decay.
        if (ps.event_cursor->kind == EndOfSong && ps.event_cursor->time < time) {
            ps.song_clock = ps.event_cursor->time;
        } else {
            ps.song_clock = time;
            // The last event before the target plays again, so a note that
            // starts just before it is heard.
            if (ps.event_cursor != ps.event_list) --ps.event_cursor;
        }
    }
    control.reset();
}

int32_t check_commands() {
    PlayState& ps = play_state;
    bool moved = false;
    // Reads until no command is waiting, so several moves add up: two fast-forwards of 100 from
    // 1000 arrive at 1200. Commands that return at once leave later ones unread for the next call.
    for (;;) {
        int32_t amount = 0;
        const int32_t command = control.read_command(&amount);
        switch (command) {
        case CMD_NONE:
            return moved ? PLAY_RESULT_MOVED : 0;
        case CMD_STOP:
        case CMD_SKIP_TO_END:
            output_driver.discard();
            return command;
        case CMD_PLAY_NEW_FILE:
            // The next song is wanted now: the old one's queued sound goes.
            output_driver.fade_out();
            return command;
        case CMD_FAST_FORWARD: {
            // Summed in 64 bits so that a large amount cannot wrap around before it is compared
            // with the song length.
            const int64_t target = int64_t{ps.song_clock} + amount;
            if (target >= ps.song_length) return CMD_SKIP_TO_END;
            seek_to(static_cast<int32_t>(target));
            moved = true;
            break;
        }
        case CMD_REWIND:
            seek_to(ps.song_clock <= amount ? 0 : ps.song_clock - amount);
            moved = true;
            break;
        case CMD_SEEK:
            // Discards before the range check, so the queued sound also goes when the target lies
            // past the end.
            output_driver.discard();
            if (amount >= ps.song_length) return CMD_SKIP_TO_END;
            seek_to(amount);
            return PLAY_RESULT_MOVED;
        case CMD_SET_VOLUME:
            change_amplification(amount);
            break;
        default:
            break;
        }
    }
}

int32_t render_span(int32_t count) {
    PlayState& ps = play_state;
    // A count of 0 is a flush: it writes the partly filled block, then drains the output if that
    // succeeded.
    if (count == 0) {
        const int32_t rc = ps.buffered_frames > 0 ? write_buffered() : 0;
        if (rc == 0) output_driver.drain();
        return rc;
    }
    // Only full blocks are written; the remainder stays buffered for the next span. With 300
    // frames missing from the block, a count of 500 fills and writes it and leaves 200 buffered.
    while (ps.buffered_frames + count >= BLOCK_FRAMES) {
        const int32_t rest = BLOCK_FRAMES - ps.buffered_frames;
        render_buffered(rest);
        count -= rest;
        if (const int32_t rc = write_buffered()) return rc;
        control.report_current_time(ps.song_clock);
        // A non-zero result drops the rest of the span. After a move this is essential, as that
        // count was measured from the old position.
        if (const int32_t rc = check_commands()) return rc;
    }
    if (count > 0) render_buffered(count);
    return 0;
}

namespace {

// The two seconds after the end event, for the voices to decay. Voices
// still sounding at its end fade out over its last 20 ms instead of
// stopping dead. The fade is rendered in one piece: when the block has too
// little room left for it, the block goes out early, shorter.
int32_t render_tail() {
    PlayState& ps = play_state;
    // 20 ms are a fiftieth of the rate: at 44100 Hz the fade takes 882 frames, and the span before
    // it 88200 - 882 = 87318.
    const int32_t fade = std::clamp(output_driver.rate / 50, 1, BLOCK_FRAMES);
    if (const int32_t rc = render_span(2 * output_driver.rate - fade)) return rc;
    if (ps.buffered_frames + fade > BLOCK_FRAMES) {
        if (const int32_t rc = write_buffered()) return rc;
    }
    // Taken after the possible early write, which resets the position, and before rendering, which
    // moves it on. The faded frames stay buffered until play_song flushes them.
    MixValue* start = ps.mix_write_pos;
    render_buffered(fade);
    fade_to_silence(start, fade);
    return 0;
}

} // namespace

// The event count is not used: the list must finish with an EndOfSong event, as both this loop and
// the replay in seek_to rely on it to stop.
int32_t play_song(const SongEvent* events, int32_t, int32_t song_length) {
    PlayState& ps = play_state;
    master_gain_update();
    ps.song_length = song_length;
    ps.event_list = events;
    ps.notes_cut = ps.notes_lost = 0;
    // Needs event_list to be set already, since the cursor is taken from it.
    seek_to(0);
    for (;;) {
        while (ps.event_cursor->time <= ps.song_clock && ps.event_cursor->kind != EndOfSong)
            dispatch_event(*ps.event_cursor++);
        if (ps.event_cursor->time <= ps.song_clock) {
            // The end event. A command that moves the position during the
            // decay goes on playing from there, a new file is played; any
            // other command just cuts the decay short.
            const int32_t rc = render_tail();
            // seek_to has already placed the clock and the cursor, so the loop simply resumes with
            // the events due there.
            if (rc == PLAY_RESULT_MOVED) continue;
            if (rc == CMD_PLAY_NEW_FILE || rc == PLAY_RESULT_DEVICE_LOST) return rc;
            break;
        }
        // Due events were handled above, so this count is above 0 and cannot be mistaken for the
        // flush request.
        const int32_t rc = render_span(ps.event_cursor->time - ps.song_clock);
        control.refresh();
        // After a move the loop carries on from the new position. Other results leave at once,
        // skipping the final flush and the closing messages.
        if (rc != 0 && rc != PLAY_RESULT_MOVED) return rc;
    }
    // Writes what the tail left buffered and waits for the output.
    if (render_span(0) == PLAY_RESULT_DEVICE_LOST) return PLAY_RESULT_DEVICE_LOST;
    control.message(Info, 1, "Playing time: ~%d seconds", ps.song_clock / output_driver.rate + 2);
    control.message(Info, 1, "Notes cut: %d", ps.notes_cut);
    control.message(Info, 1, "Notes lost totally: %d", ps.notes_lost);
    return PLAY_RESULT_SONG_END;
}

} // namespace korv
