#include "synth_test_support.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/settings.h"
#include "synth/play_loop.h"
#include "synth/play_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace korv;
using namespace test;

namespace {

// Counts what the play loop hands to the output driver.
struct OutputLog {
    int64_t frames_written = 0;
    int writes = 0, drains = 0, discards = 0, fades = 0;
    std::vector<MixValue> left; // the left value of every frame written
};
OutputLog output_log;

class PlayLoopTest : public SynthTest {
protected:
    void SetUp() override {
        SynthTest::SetUp();
        output_log = {};
        saved_ = {output_driver.write, output_driver.drain, output_driver.discard,
                  output_driver.fade_out};
        output_driver.write = [](const MixValue* mix, int32_t frames) {
            for (int32_t i = 0; i < frames; ++i)
                output_log.left.push_back(mix[2 * std::ptrdiff_t{i}]);
            output_log.frames_written += frames;
            ++output_log.writes;
            return 0;
        };
        output_driver.drain = [] { ++output_log.drains; };
        output_driver.discard = [] { ++output_log.discards; };
        output_driver.fade_out = [] { ++output_log.fades; };
        instrument_.sample_count = 1;
        instrument_.samples = std::make_unique<PatchSample[]>(1);
        instrument_.samples[0] = sample_of(std::vector<int16_t>(50000, 3000));
        set_loop(instrument_.samples[0], 0, 50000);
        instrument_.samples[0].mode_bits |= MODE_ENVELOPE | MODE_SUSTAIN;
        for (int i = 0; i < 6; ++i) {
            instrument_.samples[0].env_level[i] = (i < 3 ? 250 : 10 * (5 - i)) << 22;
            instrument_.samples[0].env_step[i] = 1 << 20;
        }
        (*tone_banks[0])[0].instrument = &instrument_;
        while (control.read_command(&unused_) != CMD_NONE) {
        }
    }
    void TearDown() override {
        (*tone_banks[0])[0].instrument = nullptr;
        std::tie(output_driver.write, output_driver.drain, output_driver.discard,
                 output_driver.fade_out) = saved_;
        SynthTest::TearDown();
    }
    void start(std::vector<SongEvent> events) {
        events_ = std::move(events);
        play_state.event_list = events_.data();
        play_state.song_length = events_.back().time;
        seek_to(0);
    }
    static int sounding(int status) {
        int n = 0;
        for (const VoiceState& v : voices)
            n += v.status == status;
        return n;
    }
    PatchInstrument instrument_;
    std::vector<SongEvent> events_;
    int32_t unused_ = 0;
    std::tuple<decltype(output_driver.write), decltype(output_driver.drain),
               decltype(output_driver.discard), decltype(output_driver.fade_out)>
        saved_;
};

SongEvent note_on(int32_t time, int note, int channel = 0) {
    return {time, uint8_t(channel), NoteOn, uint8_t(note), 100};
}
SongEvent note_off(int32_t time, int note, int channel = 0) {
    return {time, uint8_t(channel), NoteOff, uint8_t(note), 0};
}
SongEvent event(int32_t time, uint8_t kind, int a, int b = 0, int channel = 0) {
    return {time, uint8_t(channel), kind, uint8_t(a), uint8_t(b)};
}
SongEvent end_at(int32_t time) {
    return {time, 0, EndOfSong, 0, 0};
}

// Plays a song to its end and gives the play loop's result.
int32_t play(const std::vector<SongEvent>& events) {
    return play_song(events.data(), static_cast<int32_t>(events.size()), events.back().time);
}

} // namespace

TEST_F(PlayLoopTest, ASongRendersItsLengthAndTwoSecondsOfDecay) {
    const std::vector<SongEvent> song = {event(0, NoEvent, 0), note_on(0, 60), note_off(10000, 60),
                                         end_at(30000)};
    EXPECT_EQ(play(song), PLAY_RESULT_SONG_END);
    EXPECT_EQ(output_log.frames_written, 30000 + 2 * 44100);
    EXPECT_EQ(output_log.drains, 1);
    EXPECT_EQ(output_log.discards, 0);
}

TEST_F(PlayLoopTest, VoicesStillSoundingFadeOutOverTheTailsLast20Ms) {
    // A key held through the end on a constant sample: a steady level until
    // the fade. The second song's fade would straddle a block boundary.
    for (int32_t end : {30000, 30700}) {
        output_log = {};
        play({event(0, NoEvent, 0), note_on(0, 60), end_at(end)});
        const std::vector<MixValue>& left = output_log.left;
        ASSERT_EQ(std::ssize(left), end + 2 * 44100) << end;
        constexpr int32_t FADE = 882; // 20 ms at 44100 Hz
        const auto fade_start = left.end() - FADE;
        const MixValue steady = *(fade_start - 1);
        EXPECT_GT(steady, 0);
        EXPECT_EQ(*(fade_start - 1000), steady) << end;
        for (int32_t i = 0; i < FADE; ++i)
            ASSERT_EQ(fade_start[i], steady * (FADE - 1 - i) / FADE) << end << ", frame " << i;
        EXPECT_EQ(left.back(), 0);
    }
}

TEST_F(PlayLoopTest, CommandsActBetweenBlocks) {
    const std::vector<SongEvent> song = {event(0, NoEvent, 0), note_on(0, 60), end_at(441000)};
    struct Case {
        int32_t command;
        int32_t skip_or_target;
        int32_t result;
        int discards;
        int fades;
    };
    const Case cases[] = {
        {CMD_STOP, 0, CMD_STOP, 1, 0},
        {CMD_SKIP_TO_END, 0, CMD_SKIP_TO_END, 1, 0},
        {CMD_PLAY_NEW_FILE, 0, CMD_PLAY_NEW_FILE, 0, 1}, // the queued sound goes at once
        {CMD_FAST_FORWARD, 20, CMD_SKIP_TO_END, 0, 0},   // past the end: no discard
        {CMD_SEEK, 30, CMD_SKIP_TO_END, 1, 0},           // past the end: discarded first
    };
    for (const Case& c : cases) {
        output_log = {};
        control_state.skip_seconds = c.skip_or_target;
        control_state.seek_target = c.skip_or_target;
        leave_command(c.command);
        EXPECT_EQ(play(song), c.result) << c.command;
        EXPECT_EQ(output_log.frames_written, BLOCK_FRAMES) << c.command;
        EXPECT_EQ(output_log.discards, c.discards) << c.command;
        EXPECT_EQ(output_log.fades, c.fades) << c.command;
    }
}

TEST_F(PlayLoopTest, RewindingPastTheStartJumpsToZero) {
    const std::vector<SongEvent> song = {event(0, NoEvent, 0), note_on(0, 60), end_at(20000)};
    control_state.skip_seconds = 100;
    leave_command(CMD_REWIND);
    EXPECT_EQ(play(song), PLAY_RESULT_SONG_END);
    // One block, then from the start again: the whole song and its decay.
    EXPECT_EQ(output_log.frames_written, BLOCK_FRAMES + 20000 + 2 * 44100);
}

TEST_F(PlayLoopTest, VolumeCommandsKeepTheAmplificationInRange) {
    const std::vector<SongEvent> song = {event(0, NoEvent, 0), note_on(0, 60), end_at(5000)};
    for (const auto& [change, expected] : {std::pair{-100, 0}, {900, 800}, {30, 100}}) {
        settings.amplification = 70;
        control_state.volume = 70 + change;
        leave_command(CMD_SET_VOLUME);
        play(song);
        EXPECT_EQ(settings.amplification, expected) << change;
    }
}

TEST_F(PlayLoopTest, JumpsReplayTheControllersAndTheLastEvent) {
    bank_create(false, 3);
    const std::vector<SongEvent> song = {
        event(0, NoEvent, 0),    event(0, ProgramChange, 5),    event(100, ChannelVolume, 50),
        event(200, Panning, 20), event(300, Expression, 90),    event(400, PitchBend, 0, 80),
        event(500, ToneBank, 3), event(600, Sustain, 1),        event(700, BendRange, 7),
        note_on(800, 60),        event(2000, ProgramChange, 9), end_at(5000)};
    start(song);
    seek_to(1000);
    const ChannelState& cs = channels[0];
    EXPECT_EQ(cs.program, 5);
    EXPECT_EQ(cs.volume, 50);
    EXPECT_EQ(cs.pan, 20);
    EXPECT_EQ(cs.expression, 90);
    EXPECT_EQ(cs.bend, 80 * 128);
    EXPECT_EQ(cs.bank, 3);
    EXPECT_EQ(cs.sustain, 1);
    EXPECT_EQ(cs.bend_range, 7);
    EXPECT_EQ(sounding(Sounding), 0); // no note is started by the replay
    EXPECT_EQ(play_state.song_clock, 1000);
    EXPECT_EQ(play_state.event_cursor->kind, NoteOn); // played again by the loop
    seek_to(0);
    EXPECT_EQ(channels[0].program, 0);
    EXPECT_EQ(channels[0].pan, -1);
    EXPECT_EQ(play_state.event_cursor, play_state.event_list);
}

TEST_F(PlayLoopTest, VoicesAreFoundStolenOrLost) {
    // Keys spread over three channels, so that even 128 voices find notes.
    const auto key = [](int n, int32_t time = 0) { return note_on(time, 20 + n % 64, n / 64); };
    for (int32_t count : {4, 48, 128}) {
        settings.voices = count;
        std::vector<SongEvent> song = {event(0, NoEvent, 0)};
        for (int n = 0; n <= count; ++n)
            song.push_back(key(n));
        song.push_back(end_at(1));
        EXPECT_EQ(play(song), PLAY_RESULT_SONG_END);
        // Every key down, the one beyond the count finds no voice.
        EXPECT_EQ(play_state.notes_lost, 1) << count;
        EXPECT_EQ(play_state.notes_cut, 0) << count;

        song = {event(0, NoEvent, 0)};
        for (int n = 0; n < count; ++n)
            song.push_back(key(n));
        song.push_back(note_off(5000, 21)); // released once its envelope has risen
        song.push_back(key(count, 5000));   // takes the released voice
        song.push_back(end_at(5001));
        play(song);
        EXPECT_EQ(play_state.notes_cut, 1) << count;
        EXPECT_EQ(play_state.notes_lost, 0) << count;
    }
}

TEST_F(PlayLoopTest, SustainHoldsReleasedKeysUntilThePedalIsUp) {
    instrument_.samples[0].mode_bits &= ~MODE_ENVELOPE; // released voices keep sounding
    start({event(0, NoEvent, 0), end_at(100000)});
    dispatch_event(event(0, Sustain, 1));
    dispatch_event(note_on(0, 60));
    dispatch_event(note_on(0, 62));
    dispatch_event(note_off(0, 60));
    EXPECT_EQ(sounding(Held), 1);
    dispatch_event(event(0, ResetControllers, 0)); // leaves held voices held
    EXPECT_EQ(sounding(Held), 1);
    dispatch_event(event(0, Sustain, 1));
    dispatch_event(event(0, AllNotesOff, 0)); // sounding keys become held, held ones stay
    EXPECT_EQ(sounding(Held), 2);
    dispatch_event(event(0, Sustain, 0));
    EXPECT_EQ(sounding(Held), 0);
    EXPECT_EQ(sounding(Releasing), 2);
}

TEST_F(PlayLoopTest, ARepeatedNoteCutsTheFirst) {
    start({event(0, NoEvent, 0), end_at(100000)});
    dispatch_event(note_on(0, 60));
    dispatch_event(note_on(0, 60));
    EXPECT_EQ(sounding(Fading), 1);
    EXPECT_EQ(sounding(Sounding), 1);
    dispatch_event(event(0, AllSoundsOff, 0));
    EXPECT_EQ(sounding(Fading), 2);
}
