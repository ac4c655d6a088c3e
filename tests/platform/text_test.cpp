#include "platform/module_path.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;

TEST(Utf, RoundTripsEveryPlane) {
    const std::u16string text = u"Grüße \u3053\u3093 \U0001F3B5";
    EXPECT_EQ(utf8_to_utf16(utf16_to_utf8(text)), text);
    EXPECT_EQ(utf16_to_utf8(u"\u00A9"), "\xC2\xA9");
}

TEST(Utf, ReplacesBrokenSequences) {
    EXPECT_EQ(utf8_to_utf16("a\xC3"), u"a\uFFFD");                   // cut at the end
    EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");           // overlong
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD"); // surrogate
    EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(LegacyText, ChoosesTheEncodingByTheRule) {
    struct Case {
        const char* bytes;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"plain ascii", u"plain ascii"},
        {"\xC2\xA9 2003 caf\xC3\xA9", u"\u00A9 2003 caf\u00E9"}, // valid UTF-8 stays
        {"\x83\x65\x83\x58\x83\x67", u"\u30C6\u30B9\u30C8"},     // Shift-JIS "tesuto"
        {"(\xA9) 1997 Seth", u"(\u00A9) 1997 Seth"},             // lone Latin-1 copyright sign
        {"\x80 \x81 \x9F", u"\u20AC \u0081 \u0178"},             // Windows-1252, undefined kept
        {"\x83", u"\u0192"},                                     // lead byte without trail
        {"\x81\x79\x83\x65\x81\x7A", u"\u3010\u30C6\u3011"},     // lead byte 0x81: 【テ】
        {"\xFA\x40\x83\x65", u"\u2170\u30C6"},                   // lead byte 0xFA (NEC-IBM)
    };
    for (const Case& c : cases)
        EXPECT_EQ(legacy_text_to_utf16(c.bytes), c.expected) << c.bytes;
}

TEST(CopyToBuffer, TerminatesAndNeverSplitsACharacter) {
    char16_t wide[4];
    EXPECT_EQ(copy_to_buffer(u"abcdef", wide, 4), 4u);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(copy_to_buffer(u"ab\U0001F3B5", wide, 4), 3u); // the pair does not fit
    EXPECT_EQ(std::u16string(wide), u"ab");

    char narrow[4];
    EXPECT_EQ(copy_to_buffer("a\xC3\xA9\xC3\xA9", narrow, 4), 4u);
    EXPECT_EQ(std::string(narrow), "a\xC3\xA9");
    EXPECT_EQ(copy_to_buffer("ab\xE3\x81\x82", narrow, 4), 3u);
    EXPECT_EQ(std::string(narrow), "ab");
    EXPECT_EQ(copy_to_buffer("x", narrow, 0), 0u);
}

TEST(ModulePath, FindsTheFolderOfThisProgram) {
    const std::string folder = module_folder(reinterpret_cast<const void*>(&module_folder));
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "libquaverly-platform.so"));
}
