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

Info from_file(const std::string& bytes) {
    test::TempDir dir;
    const std::u16string path = platform::utf8_to_utf16(dir.write("song.mid", bytes));
    char16_t title[256] = u"stale", copyright[256] = u"stale";
    korv_get_mid_info(path.c_str(), title, copyright);
    return {title, copyright};
}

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
