/*
 * Checks the MIDI file reader itself: how it merges tracks, keeps running status, turns messages
 * into event nodes, reports texts and oddities, and refuses broken files. The tests build files
 * byte by byte or with the track builder, read them into a node list and compare it, or look for
 * messages in a log. Times here are in ticks, since no tempo is applied yet. The running status
 * and the parameter numbers last from one file to the next, so the order of reads matters within
 * some tests.
 */
#include "midi_test_support.h"

#include "message_log.h"
#include "patch_builder.h"
#include "smf_builder.h"

#include <gtest/gtest.h>

#include <random>

using namespace korv;
using test::Node;
using test::smf;
using test::Track;

namespace {
const Node PLACEHOLDER{0, 0, NoEvent, 0, 0};
}

TEST(SmfReader, FormatZeroReadsOneTrackWhateverTheCount) {
    Track track;
    track.note_on(0, 0, 60, 100).note_off(96, 0, 60).end();
    const auto nodes = test::read_nodes(smf(0, 96, {track, track, track}, 3));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(*nodes,
              (std::vector<Node>{PLACEHOLDER, {0, 0, NoteOn, 60, 100}, {96, 0, NoteOff, 60, 64}}));
}

TEST(SmfReader, FormatOneMergesTracksByTime) {
    Track first, second;
    first.note_on(0, 0, 60, 1).note_on(10, 0, 62, 1).end();
    second.note_on(0, 1, 70, 2).note_on(10, 1, 72, 2).note_on(5, 1, 74, 2).end();
    const auto nodes = test::read_nodes(smf(1, 96, {first, second}));
    ASSERT_TRUE(nodes);
    // A later track's event goes before earlier tracks' events of the same time.
    EXPECT_EQ(*nodes, (std::vector<Node>{PLACEHOLDER,
                                         {0, 1, NoteOn, 70, 2},
                                         {0, 0, NoteOn, 60, 1},
                                         {10, 1, NoteOn, 72, 2},
                                         {10, 0, NoteOn, 62, 1},
                                         {15, 1, NoteOn, 74, 2}}));
}

// Random tracks merge exactly as inserting every event into one list does:
// from the head for each track, moving forward while the next event is
// earlier than the new one.
TEST(SmfReader, TracksMergeAsInsertingEachEventWouldPlaceThem) {
    std::mt19937 random(5);
    for (int file = 0; file < 50; ++file) {
        const int track_count = 1 + static_cast<int>(random() % 40);
        std::vector<Track> tracks(static_cast<std::size_t>(track_count));
        std::vector<Node> inserted = {PLACEHOLDER};
        for (int t = 0; t < track_count; ++t) {
            int32_t time = 0;
            std::size_t position = 0;
            for (int e = static_cast<int>(random() % 30); e > 0; --e) {
                // At least a third of the deltas are about zero and the others stay below 50, so
                // events of equal time, where the merge order shows, come up often.
                const auto delta = static_cast<uint32_t>(random() % 3 == 0 ? 0 : random() % 50);
                time += static_cast<int32_t>(delta);
                // The note counts down within the track and the velocity tells the track, so
                // events of equal time can still be told apart.
                const Node node{time, t % 16, NoteOn, e, 1 + t};
                tracks[static_cast<std::size_t>(t)].note_on(delta, node.channel, node.a, node.b);
                // The strict comparison stops before events of the same time, so a later track
                // goes ahead of earlier ones. The position stays on the track's own last event,
                // and inserting one past it keeps equal events of one track in file order.
                while (position + 1 < inserted.size() && inserted[position + 1].time < node.time)
                    ++position;
                inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(++position), node);
            }
            tracks[static_cast<std::size_t>(t)].end();
        }
        const auto nodes = test::read_nodes(smf(1, 96, tracks));
        ASSERT_TRUE(nodes);
        EXPECT_EQ(*nodes, inserted) << "file " << file;
    }
}

TEST(SmfReader, FormatTwoPlaysTracksOneAfterTheOther) {
    Track first, second;
    // The first track ends at tick 1400, yet the second one's note lands at 1000: it follows on
    // from the last event, at 900, and not from the end of track.
    first.note_on(900, 0, 60, 1).end(500);
    second.note_on(100, 0, 62, 1).end();
    const auto nodes = test::read_nodes(smf(2, 96, {first, second}));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->back(), (Node{1000, 0, NoteOn, 62, 1}));
}

TEST(SmfReader, RunningStatusSurvivesMetaEvents) {
    Track track;
    // The raw bytes are a delta and two data bytes without a status, so they are read under the
    // note on for channel 3 that came before the text.
    track.note_on(0, 3, 0x3C, 0x40).meta(0, 1, "text").raw({0, 0x3E, 0x40}).end();
    const auto nodes = test::read_nodes(smf(0, 96, {track}));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->back(), (Node{0, 3, NoteOn, 0x3E, 0x40}));
}

// The engine's songs share the running status from file to file; a length
// probe between them keeps a state of its own.
TEST(SmfReader, ALengthProbeLeavesTheSongsRunningStatusAlone) {
    Track sets_note_on, sets_program, continues;
    sets_note_on.note_on(0, 0, 0x3C, 0x40).end();
    // The probe's file ends on a program change for channel 5. Had that status leaked, the next
    // file's 0x3E would be read as a program number and not as a note.
    sets_program.note_on(0, 5, 0x3C, 0x40).program(10, 5, 7).end();
    continues.raw({0, 0x3E, 0x40}).end(); // data bytes under the running status
    ASSERT_TRUE(test::read_nodes(smf(0, 96, {sets_note_on})));
    EXPECT_GT(test::song_milliseconds(smf(0, 96, {sets_program})), 0);
    const auto nodes = test::read_nodes(smf(0, 96, {continues}));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->back(), (Node{0, 0, NoteOn, 0x3E, 0x40}));
}

TEST(SmfReader, VariableLengthDeltasGiveTheirTicks) {
    // Each byte gives 7 bits, high ones first, with the top bit set on all but the last: 0x81 0x00
    // is 1 * 128 + 0. Strings holding a zero byte need an explicit length.
    const std::pair<std::string, int32_t> cases[] = {
        {std::string(1, '\0'), 0},
        {"\x7F", 127},
        {std::string("\x81\x00", 2), 128},
        {"\xFF\x7F", 16383},
        {"\xFF\xFF\xFF\x7F", (1 << 28) - 1},
        {std::string("\x81\x80\x80\x80\x00", 5), 1 << 28}, // five bytes: read on, pinned there
    };
    for (const auto& [delta, tick] : cases) {
        Track track;
        track.raw(delta).raw({0x90, 60, 1}).end();
        const auto nodes = test::read_nodes(smf(0, 96, {track}));
        ASSERT_TRUE(nodes);
        EXPECT_EQ(nodes->back().time, tick) << tick;
    }
}

TEST(SmfReader, ControllersBecomeEvents) {
    Track track;
    // Controller 64 turns on at 64, so 63 gives 0. The bend 0x2001 splits into its low 7 bits,
    // 0x01, and its high 7, 0x40. Controllers 91 and 32 and the channel pressure 0xD2 give no
    // event; the two controllers leave messages.
    track.controller(0, 2, 0, 8)
        .controller(0, 2, 7, 100)
        .controller(0, 2, 10, 30)
        .controller(0, 2, 11, 90)
        .controller(0, 2, 64, 64)
        .controller(0, 2, 64, 63)
        .controller(0, 2, 120, 0)
        .controller(0, 2, 121, 0)
        .controller(0, 2, 123, 0)
        .controller(0, 2, 91, 40)
        .controller(0, 2, 32, 1)
        .pitch_bend(0, 2, 0x2001)
        .program(0, 2, 5)
        .event(0, {0xD2, 9})
        .event(0, {0xA2, 60, 70})
        .end();
    test::MessageLog log;
    const auto nodes = test::read_nodes(smf(0, 96, {track}));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(*nodes, (std::vector<Node>{PLACEHOLDER,
                                         {0, 2, ToneBank, 8, 0},
                                         {0, 2, ChannelVolume, 100, 0},
                                         {0, 2, Panning, 30, 0},
                                         {0, 2, Expression, 90, 0},
                                         {0, 2, Sustain, 1, 0},
                                         {0, 2, Sustain, 0, 0},
                                         {0, 2, AllSoundsOff, 0, 0},
                                         {0, 2, ResetControllers, 0, 0},
                                         {0, 2, AllNotesOff, 0, 0},
                                         {0, 2, PitchBend, 0x01, 0x40},
                                         {0, 2, ProgramChange, 5, 0},
                                         {0, 2, KeyPressure, 60, 70}}));
    EXPECT_TRUE(log.contains("(Control 91: 40)"));
    EXPECT_TRUE(log.contains("(Strange: tone bank change 0x01)"));
}

TEST(SmfReader, ParameterNumbersPersistAcrossFilesAndShareTheirBytes) {
    test::MessageLog log;
    Track rpn;
    rpn.controller(0, 0, 101, 0).controller(0, 0, 100, 0).controller(0, 0, 6, 12).end();
    auto nodes = test::read_nodes(smf(0, 96, {rpn}));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->back(), (Node{0, 0, BendRange, 12, 0}));

    Track nrpn;
    // Controllers 99 and 98 choose a non-registered parameter instead; its data entry is reported
    // but adds no event, leaving the placeholder alone.
    nrpn.controller(0, 0, 99, 1).controller(0, 0, 98, 8).controller(0, 0, 6, 3).end();
    nodes = test::read_nodes(smf(0, 96, {nrpn}));
    EXPECT_EQ(nodes->size(), 1u);
    EXPECT_TRUE(log.contains("(Data entry (MSB) for NRPN 01,08: 3)"));

    Track entry_only; // still non-registered from the previous file
    entry_only.controller(0, 0, 6, 4).end();
    EXPECT_EQ(test::read_nodes(smf(0, 96, {entry_only}))->size(), 1u);
    EXPECT_TRUE(log.contains("(Data entry (MSB) for NRPN 01,08: 4)"));

    Track reset; // 127,127 also sets the range, always to 2
    // After 127,127 the entry of 9 still gives a range of 2. Changing controller 100 to 5 keeps
    // the 127 of controller 101, so the second entry goes to 05,7f and adds no event.
    reset.controller(0, 0, 101, 127)
        .controller(0, 0, 100, 127)
        .controller(0, 0, 6, 9)
        .controller(0, 0, 100, 5)
        .controller(0, 0, 6, 9)
        .end();
    nodes = test::read_nodes(smf(0, 96, {reset}));
    EXPECT_EQ(nodes->size(), 2u);
    EXPECT_EQ(nodes->back(), (Node{0, 0, BendRange, 2, 0}));
    EXPECT_TRUE(log.contains("(Data entry (MSB) for RPN 05,7f: 9)"));
}

TEST(SmfReader, TextsBecomeMessagesWithTheirLabels) {
    Track track;
    // The tab and the byte 0xA9 show as dots. Type 12 is reported as a plain text event, while
    // 0x7F is reported by type and length without its contents.
    track.meta(0, 5, "la\tla")
        .meta(0, 2, "\xA9 me")
        .meta(0, 3, "Song")
        .meta(0, 12, "x")
        .meta(0, 0x7F, "abc")
        .end();
    test::MessageLog log;
    ASSERT_TRUE(test::read_nodes(smf(0, 96, {track})));
    EXPECT_TRUE(log.contains("Lyric: la.la"));
    EXPECT_TRUE(log.contains("Copyright: . me"));
    EXPECT_TRUE(log.contains("Track name: Song"));
    EXPECT_TRUE(log.contains("Text event: x"));
    EXPECT_TRUE(log.contains("(Meta event type 0x7f, length 3)"));
}

TEST(SmfReader, HeaderVariants) {
    Track track;
    track.note_on(0, 0, 60, 1).end();
    test::MessageLog log;
    // The two bytes past the usual six must be skipped, or xy would be taken for the start of a
    // track chunk.
    std::string long_header = "MThd" + test::be32(8) + test::be16(0) + test::be16(1) +
                              test::be16(96) + "xy" + track.chunk();
    ASSERT_TRUE(test::read_nodes(long_header));
    EXPECT_TRUE(log.contains("test.mid: MIDI file header size 8 bytes"));
    ASSERT_TRUE(test::read_nodes(smf(1, 0xE728, {track})));
    EXPECT_TRUE(log.contains("Format: 1  Tracks: 1  Divisions: 1000"));
}

TEST(SmfReader, BadFilesFailWithTheirMessage) {
    Track good;
    good.note_on(0, 0, 60, 1).end();
    Track unended;
    unended.note_on(0, 0, 60, 1);
    const std::string valid = smf(0, 96, {good});
    // The file that declares two tracks but holds one fails at the missing header. Cutting two
    // bytes off the valid file removes part of its end event, so it fails like a track without
    // one.
    const std::pair<std::string, std::string> cases[] = {
        {"", "test.mid: Not a MIDI file!"},
        {"MThd", "test.mid: Not a MIDI file!"},
        {"RIFF" + test::be32(6) + std::string(6, '\0'), "test.mid: Not a MIDI file!"},
        {"MThd" + test::be32(5) + std::string(5, '\0'), "test.mid: Not a MIDI file!"},
        {smf(3, 96, {good}), "test.mid: Unknown MIDI file format 3"},
        {smf(1, 96, {good}, 2), "test.mid: Can't read track header."},
        {"MThd" + test::be32(6) + test::be16(0) + test::be16(1) + test::be16(96) + "MTrx" +
             test::be32(0),
         "test.mid: Corrupt MIDI file."},
        {smf(0, 96, {unended}), "test.mid: read_midi_event: the file ends inside an event"},
        {valid.substr(0, valid.size() - 2),
         "test.mid: read_midi_event: the file ends inside an event"},
        {"RIFF" + test::le32(12) + "RMIDLIST" + test::le32(0), "test.mid: Not a MIDI file!"},
    };
    for (const auto& [bytes, message] : cases) {
        // A fresh log for each case keeps the message of an earlier one from counting.
        test::MessageLog log;
        EXPECT_FALSE(test::read_nodes(bytes)) << message;
        EXPECT_TRUE(log.contains(message)) << message;
    }
}

// An RMID file: a RIFF form "RMID" whose "data" chunk holds the song,
// here behind a chunk of odd length and its pad byte.
TEST(SmfReader, ReadsTheSongInsideAnRmidFile) {
    Track track;
    track.note_on(0, 0, 60, 1).end();
    const std::string song = smf(0, 96, {track});
    EXPECT_EQ(test::read_nodes(test::rmid(song)), test::read_nodes(song));
}

// A song whose event array would pass what may be allocated is refused
// as malformed, counting every track, and the program goes on.
TEST(SmfReader, TooManyEventsAreRefused) {
    Track four;
    four.note_on(0, 0, 60, 1).note_off(1, 0, 60).note_on(0, 0, 62, 1).note_off(1, 0, 62).end();
    for (const int format : {0, 1, 2}) {
        const std::string one = smf(format, 96, {four});
        // Format 0 reads a single track, so the file of two tracks uses format 1 there. Its eight
        // events and the placeholder make nine, one past the limit of 8, though neither track
        // passes it alone.
        const std::string two = smf(format == 0 ? 1 : format, 96, {four, four});
        EXPECT_TRUE(test::read_nodes(one, 5)) << format; // the first node and four events
        test::MessageLog log;
        EXPECT_FALSE(test::read_nodes(one, 4)) << format;
        EXPECT_FALSE(test::read_nodes(two, 8)) << format;
        EXPECT_EQ(log.count("test.mid: too many events"), 2) << format;
    }
}

TEST(SmfReader, TracksEndAtTheirEndEventNotTheirLength) {
    Track track;
    track.note_on(0, 0, 60, 1).note_on(0, 0, 62, 1).end();
    // The chunk length says 4 bytes, fewer than the track has, so stopping there would lose the
    // second note.
    const std::string short_length = "MThd" + test::be32(6) + test::be16(0) + test::be16(1) +
                                     test::be16(96) + "MTrk" + test::be32(4) + track.events();
    const auto nodes = test::read_nodes(short_length);
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->back(), (Node{0, 0, NoteOn, 62, 1}));

    // Without its end event a track reads the next chunk's header as events,
    // and the end of the file then fails the reading.
    Track unended, second;
    unended.note_on(0, 0, 60, 1);
    second.note_on(0, 0, 62, 1).end();
    test::MessageLog log;
    EXPECT_FALSE(test::read_nodes(smf(1, 96, {unended, second})));
    EXPECT_TRUE(log.contains("test.mid: read_midi_event: the file ends inside an event"));
}

TEST(SmfReader, StrayStatusBytesAndSystemExclusiveAreSteppedOver) {
    Track track;
    // The system exclusive's length byte, 3, covers 1, 2 and 0xF7. The stray 0xF3 is reported by
    // its parts: 7 from the three bits below the top one, and channel 3 from the low four.
    track.event(0, {0xF0, 3, 1, 2, 0xF7}).event(0, {0xF3, 1}).event(0, {0x92, 60, 1}).end();
    test::MessageLog log;
    const auto nodes = test::read_nodes(smf(0, 96, {track}));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->back(), (Node{0, 2, NoteOn, 60, 1}));
    EXPECT_TRUE(log.contains("*** Can't happen: status 0x07, channel 0x03"));
}

TEST(SmfReader, FalseLengthsCostNothing) {
    Track track;
    // A text claiming 256 MiB and a system exclusive of the same size, both cut off.
    track.note_on(0, 0, 60, 1).raw({0, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'h', 'i'});
    EXPECT_FALSE(test::read_nodes(smf(0, 96, {track})));
    Track sysex;
    // These four bytes give the largest four byte length, 2^28 - 1. The file ends long before
    // that, so the reading must fail.
    sysex.raw({0, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_FALSE(test::read_nodes(smf(0, 96, {sysex})));
}
