/*
 * Checks how a song's events get their times in samples and which events are kept. Apart from one
 * direct check of the tempo arithmetic, the tests build tracks in memory, read them as a MIDI file
 * and compare the song's events, count or length with worked values, or look at the instrument
 * slots it marked. Times depend on the output rate, shared state that is set before each test, and
 * some tests also change the shared bank tables. At 22050 Hz, the default tempo and a division of
 * 480, 480 ticks make 11025 samples.
 */
#include "midi_test_support.h"

#include "core/output_driver.h"
#include "core/records.h"
#include "core/settings.h"

#include "message_log.h"
#include "smf_builder.h"

#include <gtest/gtest.h>

using namespace korv;
using test::Node;
using test::smf;
using test::Track;

namespace {

class EventTimingTest : public ::testing::Test {
protected:
    // The time code test changes the rate, so each test starts by setting it again.
    void SetUp() override { set_output_rate(22050); }
    static Song convert(const std::vector<Track>& tracks, int division = 480) {
        auto song = test::read_song_bytes(smf(1, division, tracks));
        EXPECT_TRUE(song);
        return std::move(*song);
    }
};

} // namespace

TEST_F(EventTimingTest, TempoGivesSamplesPerTickInSixteenSixteen) {
    // Half a second at 22050 Hz over 480 ticks is 22.96875 samples a tick: 22 whole, and 0.96875 *
    // 65536 = 63488 as the fraction.
    const TempoState tempo = tempo_state(500000, 480);
    EXPECT_EQ(tempo.samples_per_tick, 22);
    EXPECT_EQ(tempo.fraction, 63488);
}

TEST_F(EventTimingTest, TimesCountFromTheFirstNote) {
    Track track;
    // The note starts at tick 1920, which becomes time 0. The controller before it is kept but
    // moved to 0, and the note's 480 ticks give 11025.
    track.controller(1000, 0, 7, 100).note_on(920, 0, 60, 90).note_off(480, 0, 60).end();
    const Song song = convert({track});
    EXPECT_EQ(test::song_events(song), (std::vector<Node>{{0, 0, NoEvent, 0, 0},
                                                          {0, 0, ChannelVolume, 100, 0},
                                                          {0, 0, NoteOn, 60, 90},
                                                          {11025, 0, NoteOff, 60, 64},
                                                          {11025, 0, EndOfSong, 0, 0}}));
    EXPECT_EQ(song.event_count, 5);
    EXPECT_EQ(song.length, 11025);
}

TEST_F(EventTimingTest, TempoChangesApplyToLaterEventsEvenBeforeTheFirstNote) {
    Track track;
    track.tempo(0, 250000).note_on(10, 0, 60, 90).tempo(480, 1000000).note_off(480, 0, 60).end();
    const Song song = convert({track});
    // 480 ticks at 250000 us (5512.5 samples) then 480 at 1000000 us (22050 samples).
    EXPECT_NEAR(song.length, 5512 + 22050, 1);
    EXPECT_EQ(song.event_count, 4); // tempo events are not kept
}

TEST_F(EventTimingTest, RedundantProgramAndBankChangesAreDropped) {
    Track track;
    // The repeated program 5 is dropped, and so is program 0 on channel 1, which changes nothing.
    // Bank 8 does not exist, so its change leaves a message and no event.
    track.program(0, 0, 5)
        .program(0, 0, 5)
        .program(0, 1, 0)
        .controller(0, 2, 0, 8)
        .note_on(0, 0, 60, 1)
        .end();
    test::MessageLog log;
    const Song song = convert({track});
    EXPECT_EQ(test::song_events(song), (std::vector<Node>{{0, 0, NoEvent, 0, 0},
                                                          {0, 0, ProgramChange, 5, 0},
                                                          {0, 0, NoteOn, 60, 1},
                                                          {0, 0, EndOfSong, 0, 0}}));
    EXPECT_TRUE(log.contains("Tone bank 8 is undefined"));
}

TEST_F(EventTimingTest, DrumChannelsSelectDrumSets) {
    // Set 4 is created first, so program 4 can select it on the drum channel. Program 77 has no
    // set and falls back to 0; the bank controller gives no event there.
    bank_create(true, 4);
    Track track;
    track.program(0, 9, 4).program(0, 9, 77).controller(0, 9, 0, 3).note_on(0, 9, 36, 1).end();
    test::MessageLog log;
    const Song song = convert({track});
    EXPECT_EQ(test::song_events(song), (std::vector<Node>{{0, 0, NoEvent, 0, 0},
                                                          {0, 9, ProgramChange, 4, 0},
                                                          {0, 9, ProgramChange, 0, 0},
                                                          {0, 9, NoteOn, 36, 1},
                                                          {0, 0, EndOfSong, 0, 0}}));
    EXPECT_TRUE(log.contains("Drum set 77 is undefined"));
}

TEST_F(EventTimingTest, NotesMarkTheInstrumentsTheyNeed) {
    // The banks are global, so the slots are blanked before reading for the marks to come from
    // this song, and the marked ones again at the end for later tests.
    bank_create(false, 6);
    (*tone_banks[6])[3] = PatchSlot{};
    (*drum_sets[0])[38] = PatchSlot{};
    (*tone_banks[0])[9] = PatchSlot{};
    Track track;
    track.controller(0, 0, 0, 6)
        .program(0, 0, 3)
        .note_on(0, 0, 60, 0) // velocity 0 marks too
        .note_on(0, 9, 38, 100)
        .program(0, 1, 9)
        .end(); // no note: not marked
    convert({track});
    EXPECT_EQ((*tone_banks[6])[3].instrument, WANTED_INSTRUMENT);
    EXPECT_EQ((*drum_sets[0])[38].instrument, WANTED_INSTRUMENT);
    EXPECT_EQ((*tone_banks[0])[9].instrument, nullptr);
    (*tone_banks[6])[3] = PatchSlot{};
    (*drum_sets[0])[38] = PatchSlot{};
}

TEST_F(EventTimingTest, ASongWithoutNotesEndsAtTimeZero) {
    Track track;
    track.controller(100, 0, 7, 1).meta(500, 3, "name").controller(900, 0, 10, 2).end();
    const Song song = convert({track});
    EXPECT_EQ(test::song_events(song), (std::vector<Node>{{0, 0, NoEvent, 0, 0},
                                                          {0, 0, ChannelVolume, 1, 0},
                                                          {0, 0, Panning, 2, 0},
                                                          {0, 0, EndOfSong, 0, 0}}));
}

TEST_F(EventTimingTest, HugeSongsSaturateInsteadOfWrapping) {
    Track track; // the slowest tempo and a division of 1 with the largest deltas
    // One of the deltas below is 2^28 - 1 ticks of about 16.8 seconds each, near 10^14 samples,
    // far past what 32 bits hold.
    track.tempo(0, 0xFFFFFF).note_on(0, 0, 60, 1);
    for (int i = 0; i < 8; ++i)
        track.note_off(0x0FFFFFFF, 0, 60);
    track.end();
    const Song song = convert({track}, 1);
    EXPECT_EQ(song.length, MAX_SONG_SAMPLES);
    for (int32_t i = 1; i < song.event_count; ++i)
        EXPECT_GE(song.events[i].time, song.events[i - 1].time);
}

TEST_F(EventTimingTest, ADivisionOfZeroStillPlays) {
    Track track;
    track.note_on(0, 0, 60, 1).note_off(2, 0, 60).end();
    const Song song = convert({track}, 0);
    // Two ticks give two half seconds, so a division of 0 works like one tick per quarter note.
    EXPECT_EQ(song.length, 2 * 11025);
}

TEST_F(EventTimingTest, TimeCodeFilesCountAbsoluteTimeWhateverTheTempo) {
    struct Case {
        int division;
        int32_t rate;
        int32_t ticks;
        int32_t samples;
    };
    // The high byte is the negated frame rate and the low byte the ticks per frame: 0xE728 is -25
    // and 40.
    const Case cases[] = {
        {0xE728, 22050, 1000, 22050},   // 25 frames of 40 ticks: 1000 ticks a second
        {0xE728, 44100, 500, 22050},    //
        {0xE20A, 44100, 300, 44100},    // 30 frames of 10 ticks
        {0xE350, 22050, 23976, 220500}, // 29.97 drop-frame of 80 ticks: ten seconds
        {0xE800, 22050, 3, 66150},      // no ticks per frame: one tick a second
    };
    for (const Case& c : cases) {
        set_output_rate(c.rate);
        Track track; // a tempo event halfway, which a time code ignores
        // Subtracting the first half instead of halving twice keeps the total right for odd
        // counts: 3 ticks become 1 and 2.
        track.note_on(0, 0, 60, 1)
            .tempo(c.ticks / 2, 250000)
            .note_off(c.ticks - c.ticks / 2, 0, 60)
            .end();
        const Song song = convert({track}, c.division);
        EXPECT_NEAR(song.length, c.samples, 1)
            << std::hex << c.division << std::dec << " at " << c.rate;
    }
}

TEST_F(EventTimingTest, ASongLastsUntilItsLatestEndOfTrack) {
    struct Case {
        const char* name;
        uint32_t first_end, second_end; // deltas of the end events after each track's last event
        int32_t length;
    };
    // The first track's last event is at tick 480, the second's at 240.
    const Case cases[] = {
        {"no rest", 0, 0, 11025},
        {"a rest in the first track", 960, 0, 3 * 11025},
        {"the second track ends last", 0, 1200, 3 * 11025},
        {"an end before the other track's last event", 0, 120, 11025},
    };
    for (const Case& c : cases) {
        Track notes, other;
        // The later end decides the length: 480 + 960 and 240 + 1200 both make 1440 ticks, or 3 *
        // 11025 samples. In the last case 240 + 120 is 360, so the first track's 480 decides.
        notes.note_on(0, 0, 60, 90).note_off(480, 0, 60).end(c.first_end);
        other.controller(240, 1, 7, 100).end(c.second_end);
        EXPECT_EQ(convert({notes, other}).length, c.length) << c.name;
    }
    // Without notes nothing plays, however long the rest.
    Track silent;
    silent.controller(0, 0, 7, 100).end(5000);
    EXPECT_EQ(convert({silent}).length, 0);
}
