#include "korvsynth.h"

#include "smf_builder.h"
#include "special_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <platform/text.h>

using test::Track;

namespace {

struct Info {
    std::u16string title, copyright;
};

Info from_memory(const std::string& bytes) {
    char16_t title[256] = u"stale", copyright[256] = u"stale";
    korv_get_mid_info_from_buff(bytes.data(), static_cast<int32_t>(bytes.size()), title, copyright);
    return {title, copyright};
}

// The name matters as well as the bytes: a .kar ending alone makes the reader accept karaoke
// titles. The folder lives until the function returns, so the file is there during the call.
Info from_file(const std::string& bytes, const std::string& name = "song.mid") {
    test::TempDir dir;
    const std::u16string path = platform::utf8_to_utf16(dir.write(name, bytes));
    char16_t title[256] = u"stale", copyright[256] = u"stale";
    korv_get_mid_info(path.c_str(), title, copyright);
    return {title, copyright};
}

// The second track has a name of its own, so a search that runs past the first track shows up as a
// wrong title.
std::string song(const Track& first) {
    Track second;
    second.meta(0, 3, "Second track").end();
    return test::smf(1, 96, {first, second});
}

} // namespace

TEST(MidInfo, FindsTheLeadingTextsOfTheFirstTrack) {
    struct Case {
        Track track;
        const char16_t* title;
        const char16_t* copyright;
    };
    const Case cases[] = {
        {Track().meta(0, 3, "Hello").meta(0, 2, "Notice").end(), u"Hello", u"Notice"},
        {Track().tempo(0, 500000).meta(0, 3, "After tempo").end(), u"After tempo", u""},
        {Track().note_on(0, 0, 60, 1).meta(0, 3, "Too late").end(), u"", u""},
        {Track().meta(0, 3, "First").meta(0, 3, "Second").end(), u"First", u""},
        {Track().meta(0, 3, "").meta(0, 3, "Filled later").end(), u"Filled later", u""},
        {Track().meta(10, 3, "Not at zero").end(), u"", u""},
        {Track().meta(0, 2, "\xA9 1997 Seth").end(), u"", u"\u00A9 1997 Seth"},
        {Track().meta(0, 3, "\x83\x65\x83\x58\x83\x67").end(), u"\u30C6\u30B9\u30C8", u""},
    };
    for (const Case& c : cases) {
        for (const Info& info : {from_memory(song(c.track)), from_file(song(c.track))}) {
            EXPECT_EQ(info.title, c.title);
            EXPECT_EQ(info.copyright, c.copyright);
        }
    }
}

TEST(MidInfo, BadInputGivesEmptyTexts) {
    const std::string valid = song(Track().meta(0, 3, "Hello").end());
    // The last case is cut inside the name: 14 bytes of file header, 8 of track header and 4
    // before the text make 26, so 30 bytes end after "Hell", and no partial title may come out.
    const std::string cases[] = {"", "MTrk", std::string(1000, 'x'), valid.substr(0, 30)};
    for (const std::string& bytes : cases) {
        const Info info = from_memory(bytes);
        EXPECT_EQ(info.title, u"");
        EXPECT_EQ(info.copyright, u"");
    }
    char16_t title[256] = u"stale";
    korv_get_mid_info(u"/no/such/file.mid", title, nullptr);
    EXPECT_EQ(std::u16string(title), u"");
    korv_get_mid_info_from_buff(nullptr, 100, title, nullptr);
    EXPECT_EQ(std::u16string(title), u"");
    // A path that names an endless device: the search for the first track
    // gives up after the first MiB.
    std::copy_n(u"stale", 6, title);
    // The buffer holds "stale" again, six units with the terminator, so the empty text left by the
    // call before cannot satisfy this check.
    korv_get_mid_info(u"/dev/zero", title, nullptr);
    EXPECT_EQ(std::u16string(title), u"");
}

TEST(MidInfo, ReadsTheSongInsideAnRmidFile) {
    const std::string bytes = test::rmid(song(Track().meta(0, 3, "T").meta(0, 2, "C").end()));
    EXPECT_EQ(from_file(bytes).title, u"T");
    EXPECT_EQ(from_memory(bytes).copyright, u"C");
}

TEST(MidInfo, SpecialFilesGiveEmptyTextsAtOnce) {
    test::TempDir dir;
    // The buffer is filled anew for each file, and the label tells which kind failed.
    for (const test::SpecialFile& special : test::make_special_files(dir, "song", ".mid")) {
        char16_t title[256] = u"stale";
        korv_get_mid_info(platform::utf8_to_utf16(special.path).c_str(), title, nullptr);
        EXPECT_EQ(std::u16string(title), u"") << special.label;
    }
}

TEST(MidInfo, EitherBufferMayBeMissing) {
    const std::string bytes = song(Track().meta(0, 3, "T").meta(0, 2, "C").end());
    char16_t title[256] = u"stale";
    korv_get_mid_info_from_buff(bytes.data(), static_cast<int32_t>(bytes.size()), title, nullptr);
    EXPECT_EQ(std::u16string(title), u"T");
    char16_t copyright[256] = u"stale";
    korv_get_mid_info_from_buff(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr,
                                copyright);
    EXPECT_EQ(std::u16string(copyright), u"C");
}

// A karaoke file's "@T" text names a song whose first track names nothing;
// a track name still wins, and other files' "@T" texts are just texts.
TEST(MidInfo, OffersTheKaraokeTitleWhenThereIsNoTrackName) {
    Track header, words;
    header.meta(0, 1, "@KMIDI KARAOKE FILE").tempo(0, 500000).note_on(0, 0, 60, 1).end(96);
    // The first of the two "@T" texts is the title; the second and the "@L" text must not be taken
    // for it.
    words.meta(0, 1, "@LENGL").meta(0, 1, "@TSilent Night").meta(0, 1, "@TFranz Gruber");
    words.meta(0, 1, "\\Si").end(96);
    const std::string karaoke = test::smf(1, 96, {header, words});
    for (const Info& info : {from_memory(karaoke), from_file(karaoke)})
        EXPECT_EQ(info.title, u"Silent Night");

    const Track named = Track().meta(0, 3, "Track name").meta(0, 1, "@KMIDI KARAOKE FILE").end();
    EXPECT_EQ(from_memory(test::smf(1, 96, {named, words})).title, u"Track name");

    // The same words track is used, but nothing in the first track marks the file as karaoke. Only
    // the name song.kar makes the title count, which a reader of plain memory could not know.
    Track unmarked;
    unmarked.note_on(0, 0, 60, 1).end(96);
    const std::string plain = test::smf(1, 96, {unmarked, words});
    EXPECT_EQ(from_memory(plain).title, u"");
    EXPECT_EQ(from_file(plain).title, u"");
    EXPECT_EQ(from_file(plain, "song.kar").title, u"Silent Night") << "karaoke by its name";
}
