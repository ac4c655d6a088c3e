/*
 * Checks when lyric and karaoke texts are sung, how they break into lines and paragraphs, and how
 * their bytes become UTF-16. The tests build tracks in memory, read them as a song and compare its
 * lyric entries, mostly reduced to time, flags and text, with the expected ones. A shared set of
 * tracks with tempo changes ties the times of words to those of notes, and a wordless twin shows
 * that words leave the music alone. Times assume the 22050 Hz set before each test.
 */
#include "midi_test_support.h"

#include "core/settings.h"

#include "smf_builder.h"

#include <gtest/gtest.h>

using namespace korv;
using test::smf;
using test::Track;

namespace {

struct Sung {
    int32_t time;
    uint32_t flags;
    std::u16string text;
    bool operator==(const Sung&) const = default;
};

std::vector<Sung> sung(const Song& song) {
    std::vector<Sung> out;
    for (const LyricEntry& e : song.lyrics.entries)
        out.push_back({e.time, e.flags, e.text});
    return out;
}

class LyricsTest : public ::testing::Test {
protected:
    void SetUp() override { set_output_rate(22050); }
};

// Syllables at known ticks, in their own track, beside a track with a note at
// each of those ticks and tempo changes between them: each syllable is sung
// when its note starts.
struct TimedSong {
    Track music, words;
    Track unsung; // the words track with its words taken out
    // Ticks are absolute here, while the tracks take deltas, so each loop subtracts the tick of
    // the event before.
    std::vector<uint32_t> ticks = {0, 240, 960, 1000, 2400};
    TimedSong() {
        music.tempo(0, 500000);
        uint32_t at = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            music.note_on(ticks[i] - at, 0, 60 + static_cast<int>(i), 100);
            at = ticks[i];
            // The tempo changes fall on the ticks of the second and third notes, so each gap
            // between notes runs at one tempo.
            if (i == 1) music.tempo(0, 250000);
            if (i == 2) music.tempo(0, 1200000);
        }
        music.note_off(480, 0, 64).end();
        at = 0;
        const char* texts[] = {"Hap", "py ", "birth", "day\r", "to you"};
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            words.meta(ticks[i] - at, 5, texts[i]);
            at = ticks[i];
        }
        words.meta(4800, 5, "after the end").end(); // sung after the last note, at the end
        // Ends at tick 7200 like the words track. The latest end of track decides the song's
        // length, so an earlier end here would change it.
        unsung.end(ticks.back() + 4800);
    }
};

} // namespace

TEST_F(LyricsTest, LyricEventsAreSungWhenTheNoteAtTheirTickStarts) {
    const TimedSong file;
    const auto song = test::read_song_bytes(smf(1, 480, {file.music, file.words}));
    ASSERT_TRUE(song);
    std::vector<int32_t> note_times;
    for (const auto& e : test::song_events(*song))
        if (e.kind == NoteOn) note_times.push_back(e.time);
    ASSERT_EQ(note_times.size(), 5u);
    // 240 ticks at 120 bpm (5512.5), 720 at 240 (8268.75), 40 at 50 (2205).
    EXPECT_EQ(note_times[1], 5512);
    // 5512.5 + 8268.75 is 13781.25; adding the truncated parts would give 13780.
    EXPECT_EQ(note_times[2], 13781); // the fractions carry
    EXPECT_EQ(note_times[3], 13781 + 2205);
    // The carriage return after "day" is not text: it puts the new line flag on the next entry.
    // The last entry's time is taken from the song itself here and checked below.
    EXPECT_EQ(sung(*song),
              (std::vector<Sung>{{note_times[0], 0, u"Hap"},
                                 {note_times[1], 0, u"py "},
                                 {note_times[2], 0, u"birth"},
                                 {note_times[3], 0, u"day"},
                                 {note_times[4], LYRIC_NEW_LINE, u"to you"},
                                 {song->lyrics.entries[5].time, 0, u"after the end"}}));
    EXPECT_EQ(song->lyrics.entries[5].time, song->length);
    EXPECT_FALSE(song->lyrics.karaoke);
}

TEST_F(LyricsTest, WordsLeaveTheEventsAndTheLengthAsTheyWere) {
    const TimedSong file;
    const auto with_words = test::read_song_bytes(smf(1, 480, {file.music, file.words}));
    const auto without = test::read_song_bytes(smf(1, 480, {file.music, file.unsung}));
    ASSERT_TRUE(with_words && without);
    EXPECT_EQ(test::song_events(*with_words), test::song_events(*without));
    EXPECT_EQ(with_words->length, without->length);
    EXPECT_TRUE(without->lyrics.entries.empty());
}

TEST_F(LyricsTest, KaraokeTextsGiveSyllablesBreaksAndTitle) {
    Track header, words, music;
    header.meta(0, 1, "@KMIDI KARAOKE FILE").meta(0, 1, "@V0100").end();
    // Texts starting with @ are not sung; the first @T gives the title and the second leaves it
    // alone. A backslash starts a paragraph and a slash a line, and a backslash alone passes its
    // break to the next text. The break before the very first syllable sets no flag.
    words.meta(0, 1, "@LENGL")
        .meta(0, 1, "@TSilent Night")
        .meta(0, 1, "@TTraditional")
        .meta(0, 1, "\\Si")
        .meta(100, 1, "lent ")
        .meta(100, 1, "night")
        .meta(100, 1, "/Ho")
        .meta(100, 1, "ly ")
        .meta(100, 1, "\\")
        .meta(0, 1, "All is calm")
        .meta(0, 5, "a lyric event is not sung twice")
        .end();
    music.note_on(0, 0, 60, 100).note_off(1000, 0, 60).end();
    const auto song = test::read_song_bytes(smf(1, 480, {header, words, music}));
    ASSERT_TRUE(song);
    EXPECT_TRUE(song->lyrics.karaoke);
    EXPECT_EQ(song->lyrics.title, u"Silent Night");
    const int32_t t = 100 * 22050 / 960; // 100 ticks at 120 bpm, truncated
    // Each time is truncated from its exact value, not built from t: 200 ticks are 4593.75, so
    // 4593, where twice t would be 4592.
    std::vector<Sung> expected = {
        {0, 0, u"Si"},       {2296, 0, u"lent "},
        {4593, 0, u"night"}, {6890, LYRIC_NEW_LINE, u"Ho"},
        {9187, 0, u"ly "},   {11484, LYRIC_NEW_PARAGRAPH, u"All is calm"}};
    EXPECT_EQ(t, 2296);
    EXPECT_EQ(sung(*song), expected);
}

TEST_F(LyricsTest, KaraokeByNameAloneAndPlainTextsOtherwise) {
    Track track;
    track.meta(0, 1, "Hel").meta(10, 1, "lo").note_on(0, 0, 60, 100).end(480);
    const std::string bytes = smf(0, 480, {track});
    // The bytes have no karaoke header, so the file extension decides, in capitals too.
    const auto karaoke = test::read_song_bytes(bytes, "/music/SONG.KAR");
    ASSERT_TRUE(karaoke);
    EXPECT_TRUE(karaoke->lyrics.karaoke);
    EXPECT_EQ(karaoke->lyrics.entries.size(), 2u);
    const auto plain = test::read_song_bytes(bytes, "/music/song.mid");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->lyrics.karaoke);
    EXPECT_TRUE(plain->lyrics.entries.empty()) << "Text events of other files are not words";
}

TEST_F(LyricsTest, LegacyTextIsDecodedForTheWholeSong) {
    Track track;
    // "さくら" in Shift-JIS, a syllable per kana, and "café" in Windows-1252.
    track.meta(0, 5, "\x82\xb3").meta(0, 5, "\x82\xad").meta(0, 5, "\x82\xe7\n");
    track.note_on(0, 0, 60, 100).end(480);
    const auto song = test::read_song_bytes(smf(0, 480, {track}));
    ASSERT_TRUE(song);
    EXPECT_EQ(sung(*song), (std::vector<Sung>{{0, 0, u"さ"}, {0, 0, u"く"}, {0, 0, u"ら"}}));

    Track western;
    // The accented letter stands in the second syllable, and the tab after it comes out as a
    // space.
    western.meta(0, 5, "caf").meta(0, 5, "\xe9\tau lait").note_on(0, 0, 60, 100).end(480);
    const auto cafe = test::read_song_bytes(smf(0, 480, {western}));
    ASSERT_TRUE(cafe);
    EXPECT_EQ(cafe->lyrics.entries.at(1).text, u"é au lait");
}
