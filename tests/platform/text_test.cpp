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

// Titles as songs, playlists and archives carry them. The two Japanese ones
// are meta texts of simutrans-data_48-Techno-movement.mid (tests/data/midi),
// the others French, German and Spanish titles as Latin-1 and Windows-1252
// programs write them; several read as clean Shift-JIS too. Bytes followed
// by a letter a-f are written in octal.
TEST(LegacyText, DecodesRealTitles) {
    struct Case {
        const char* bytes;
        const char16_t* expected;
    };
    const std::string dashes(50, '-');
    const std::string whole = "---- \x91S\x91\xCC\x90\xDD\x92\xE8 " + dashes;
    const std::string drum = "---- Drum \x92\xC7\x89\xC1 " + dashes;
    const std::u16string dashes16(50, u'-');
    EXPECT_EQ(legacy_text_to_utf16(whole), u"---- \u5168\u4F53\u8A2D\u5B9A " + dashes16);
    EXPECT_EQ(legacy_text_to_utf16(drum), u"---- Drum \u8FFD\u52A0 " + dashes16);
    const Case cases[] = {
        {"Technological Movement", u"Technological Movement"},
        // Latin-1
        {"Caf\xE9s de Paris", u"Caf\u00E9s de Paris"},
        {"Fr\xE8re Jacques", u"Fr\u00E8re Jacques"},
        {"Pr\xE9lude \xE0 l'apr\xE8s-midi d'un faune",
         u"Pr\u00E9lude \u00E0 l'apr\u00E8s-midi d'un faune"},
        {"\xC0 la claire fontaine", u"\u00C0 la claire fontaine"},
        {"F\xFCr Elise", u"F\u00FCr Elise"},
        {"Der Erlk\xF6nig", u"Der Erlk\u00F6nig"},
        {"Fr\xFChlingsrauschen", u"Fr\u00FChlingsrauschen"},
        {"Gro\337er Gott, wir loben dich", u"Gro\u00DFer Gott, wir loben dich"},
        {"Canci\xF3n de cuna", u"Canci\u00F3n de cuna"},
        {"\277D\xF3nde est\xE1s coraz\xF3n?", u"\u00BFD\u00F3nde est\u00E1s coraz\u00F3n?"},
        {"El ni\xF1o de la monta\361a", u"El ni\u00F1o de la monta\u00F1a"},
        // Windows-1252 with its quotes and dashes
        {"Don\x92t Stop Me Now", u"Don\u2019t Stop Me Now"},
        {"L\x92\xE9t\xE9 indien", u"L\u2019\u00E9t\u00E9 indien"},
        {"\x93La Mer\x94 \x96 Charles Trenet", u"\u201CLa Mer\u201D \u2013 Charles Trenet"},
        {"\x84Stille Nacht, heilige Nacht\x93", u"\u201EStille Nacht, heilige Nacht\u201C"},
        {"Ode \x96 An die Freude", u"Ode \u2013 An die Freude"},
        {"\223B\xE9same mucho\x94", u"\u201CB\u00E9same mucho\u201D"},
        {"Espa\361a ca\xF1\xED", u"Espa\u00F1a ca\u00F1\u00ED"},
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
