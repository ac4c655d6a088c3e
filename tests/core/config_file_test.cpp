/*
 * Checks the configuration parser by writing small files to a temporary folder, parsing them and
 * looking at three things: the return code, the exact text on stderr, and the slots left in
 * tone_banks and drum_sets. Those tables are global and the fixture does not clear them, so one
 * parse can see what an earlier one stored. A test that expects a bank to be null therefore needs
 * a number that no other test here fills, as 5 and 77 are now.
 */
#include "core/config_file.h"
#include "core/records.h"
#include "core/search_path.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korv;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// The result is 0 for a clean parse, -1 when the top file itself is missing, and -2 when an error
// was reported on the way, even if reading went on after it.
struct Parsed {
    int result;
    std::string errors;
};

Parsed parse(const std::string& path) {
    CaptureStderr();
    // The parse has to finish between the two capture calls, so its result is kept in a local
    // before the text is fetched. GoogleTest allows one stderr capture at a time.
    const int result = parse_config_file(path.c_str());
    return {result, GetCapturedStderr()};
}

class ConfigFileTest : public ::testing::Test {
protected:
    Parsed parse_text(const std::string& text) { return parse(dir.write("test.cfg", text)); }
    std::string path() const { return (dir.path() / "test.cfg").string(); }
    test::TempDir dir;
};

} // namespace

TEST_F(ConfigFileTest, FillsASlotWithItsOptions) {
    const Parsed p = parse_text("bank 0\n0 acpiano amp=120 pan=left\n");
    ASSERT_EQ(p.result, 0) << p.errors;
    // The bank is reached through a pointer that stays null until a file selects it, hence the
    // check of the result first. Options not given read -1, which keeps them apart from pan=left,
    // stored as 0.
    const PatchSlot& slot = (*tone_banks[0])[0];
    EXPECT_EQ(slot.name, "acpiano");
    EXPECT_EQ(slot.amp, 120);
    EXPECT_EQ(slot.pan, 0);
    EXPECT_EQ(slot.note, -1);
    EXPECT_EQ(slot.strip_loop, -1);
    EXPECT_EQ(slot.strip_env, -1);
    EXPECT_EQ(slot.strip_tail, -1);
}

TEST_F(ConfigFileTest, TheLargestAmplificationAndNoteAreAccepted) {
    // Both values are the top of their range; 801 and 128 are refused in the table of errors
    // below.
    const Parsed p = parse_text("bank 0\n1 x amp=800 note=127\n");
    ASSERT_EQ(p.result, 0) << p.errors;
    EXPECT_EQ((*tone_banks[0])[1].amp, 800);
    EXPECT_EQ((*tone_banks[0])[1].note, 127);
}

TEST_F(ConfigFileTest, ReassigningASlotResetsItsOptions) {
    ASSERT_EQ(parse_text("drumset 7\n35 kick note=30 strip=tail keep=loop\n").result, 0);
    // The reference is read again after the second parse, so this also relies on the slot staying
    // in place when it is reassigned. strip= stores 1 and keep= stores 0 in the matching field.
    const PatchSlot& slot = (*drum_sets[7])[35];
    EXPECT_EQ(slot.note, 30);
    EXPECT_EQ(slot.strip_tail, 1);
    EXPECT_EQ(slot.strip_loop, 0);
    ASSERT_EQ(parse_text("drumset 7\n35 other strip=env keep=env\n").result, 0);
    EXPECT_EQ(slot.name, "other");
    EXPECT_EQ(slot.note, -1);
    EXPECT_EQ(slot.strip_tail, -1);
    EXPECT_EQ(slot.strip_env, 0); // a later option of the same kind wins
}

TEST_F(ConfigFileTest, PanningValues) {
    const std::pair<const char*, int> cases[] = {
        {"center", 64}, {"right", 127}, {"0", 63}, {"-100", 0}, {"100", 127}};
    // The number 0 and the word center are not the same: they store 63 and 64. The ends -100 and
    // 100 map to 0 and 127.
    for (const auto& [value, stored] : cases) {
        ASSERT_EQ(parse_text(std::string("bank 0\n9 p pan=") + value + "\n").result, 0) << value;
        EXPECT_EQ((*tone_banks[0])[9].pan, stored) << value;
    }
}

TEST_F(ConfigFileTest, ErrorsNameTheFileAndLineAndStopTheFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"5 piano", "Must specify tone bank or drum set before assignment"},
        {"dir", "No directory given"},
        {"source", "No file name given"},
        {"default a b", "Must specify exactly one patch name"},
        {"drumset", "No drum set number given"},
        {"drumset 128", "Drum set must be between 0 and 127"},
        {"bank", "No bank number given"},
        {"bank -1", "Tone bank must be between 0 and 127"},
        {"piano 5", "syntax error"},
        {"7", "syntax error"},
        {"bank 0\n200 x", "Program must be between 0 and 127"},
        {"bank 0\n1 x loud", "bad patch option loud"},
        {"bank 0\n1 x volume=3", "bad patch option volume"},
        {"bank 0\n1 x amp=801", "amplification must be between 0 and 800"},
        {"bank 0\n1 x amp=x5", "amplification must be between 0 and 800"},
        {"bank 0\n1 x note=128", "note must be between 0 and 127"},
        {"bank 0\n1 x pan=-102", "panning must be left, right, center, or between -100 and 100"},
        {"bank 0\n1 x keep=tail", "keep must be env or loop"},
        {"bank 0\n1 x strip=all", "strip must be env, loop, or tail"},
    };
    for (const auto& [text, message] : cases) {
        // "bank 5" follows each faulty line, so a parser that carried on would create that bank
        // and fail the check after the loop.
        const Parsed p = parse_text(text + "\nbank 5\n");
        EXPECT_EQ(p.result, -2) << text;
        const int line = text.find('\n') == std::string::npos ? 1 : 2;
        EXPECT_EQ(p.errors, path() + ": line " + std::to_string(line) + ": " + message + "\n")
            << text;
    }
    EXPECT_EQ(tone_banks[5], nullptr); // the lines after an error are not read
}

TEST_F(ConfigFileTest, KeepsWhatWasStoredBeforeAnError) {
    // Options are applied from left to right as they are read: the name and amp=120 are stored,
    // note=200 stops the file, and pan=5 is not reached, so pan stays -1.
    const Parsed p = parse_text("bank 0\n3 good\n4 bad amp=120 note=200 pan=5\n");
    EXPECT_EQ(p.result, -2);
    EXPECT_EQ((*tone_banks[0])[3].name, "good");
    EXPECT_EQ((*tone_banks[0])[4].name, "bad");
    EXPECT_EQ((*tone_banks[0])[4].amp, 120);
    EXPECT_EQ((*tone_banks[0])[4].pan, -1);
}

TEST_F(ConfigFileTest, CommentsBlanksAndExtraWords) {
    const Parsed p = parse_text("#bank 3\n\n   \t\r\nbank 3 # comment\n2 x # not-a-comment-here\n");
    EXPECT_EQ(p.result, -2);
    EXPECT_EQ(p.errors, path() + ": line 5: bad patch option #\n");
    EXPECT_NE(tone_banks[3], nullptr);
    EXPECT_EQ(parse_text("bank 3\n1 a b=1 c d e f g h i j k\n").errors,
              path() + ": line 2: bad patch option b\n");
    // Only ten words count: the eleventh, bad, option is never looked at.
    EXPECT_EQ(
        parse_text("bank 3\n1 a amp=1 amp=2 amp=3 amp=4 amp=5 amp=6 amp=7 amp=8 bad\n").result, 0);
    // The number, the name and eight amp options make up the ten words, and the last amp wins.
    EXPECT_EQ((*tone_banks[3])[1].amp, 8);
}

TEST_F(ConfigFileTest, NumbersReadAsTheirLeadingDigits) {
    // Bank and program numbers stop at the first character that is not a digit, so these read as
    // 12 and 1. Option values are stricter, see OptionValuesMustBeWholeNumbers.
    ASSERT_EQ(parse_text("bank 12abc\n1x one\n").result, 0);
    EXPECT_EQ((*tone_banks[12])[1].name, "one");
}

TEST_F(ConfigFileTest, DirectoryNamesKeepTheirBlanks) {
    dir.write("My Patches/inner.cfg", "bank 0\n77 found\n");
    // The folder has one blank in its name and the line has three: the words are joined again with
    // single blanks. The bare name inner.cfg is then found through that folder.
    ASSERT_EQ(parse_text("dir " + dir.path().string() + "/My   Patches\nsource inner.cfg\n").result,
              0);
    EXPECT_EQ((*tone_banks[0])[77].name, "found");
}

TEST_F(ConfigFileTest, SourcedFilesHaveTheirOwnBankSelection) {
    add_search_dir(dir.path().c_str());
    dir.write("drums.cfg", "drumset 0\n40 snare\n");
    // The drumset chosen inside drums.cfg must not leak out: 41 still goes to tone bank 0.
    const Parsed p = parse_text("bank 0\nsource drums.cfg\n41 piano\n");
    ASSERT_EQ(p.result, 0) << p.errors;
    EXPECT_EQ((*drum_sets[0])[40].name, "snare");
    EXPECT_EQ((*tone_banks[0])[41].name, "piano");
    // With no bank chosen in the outer file, the selection made by the sourced one does not help
    // the next line.
    EXPECT_EQ(parse_text("source drums.cfg\n42 x\n").errors,
              path() + ": line 2: Must specify tone bank or drum set before assignment\n");
}

TEST_F(ConfigFileTest, ASourceLoopIsCutAfterFiftyLevels) {
    // Written empty first to learn its full path, then again with a line that sources that path.
    const std::string self = dir.write("loop.cfg", "");
    dir.write("loop.cfg", "source " + self + "\nbank 9\n");
    const Parsed p = parse(self);
    EXPECT_EQ(p.result, -2); // reported, but the outer levels go on
    // The message appears once, from the level that is refused; the levels above pass on only the
    // code.
    EXPECT_EQ(p.errors, "Probable source loop in configuration files\n");
    EXPECT_NE(tone_banks[9], nullptr);
}

// Sourcing itself twice on one line would read the file 2^50 times; the
// parse ends after a thousand sourced files instead.
TEST_F(ConfigFileTest, ASourceTreeIsCutAfterAThousandFiles) {
    const std::string self = dir.write("tree.cfg", "");
    // The slot is filled before the source line, so it is stored however early the limit cuts the
    // tree.
    dir.write("tree.cfg", "bank 9\n1 leaf\nsource " + self + " " + self + "\n");
    const Parsed p = parse(self);
    EXPECT_EQ(p.result, -2);
    EXPECT_NE(p.errors.find("Probable source loop in configuration files\n"), std::string::npos);
    EXPECT_EQ((*tone_banks[9])[1].name, "leaf");
    // The limit counts the files of one top-level parse only.
    const std::string inner = dir.write("inner.cfg", "bank 10\n2 after\n");
    EXPECT_EQ(parse_text("source " + inner + "\n").result, 0);
    EXPECT_EQ((*tone_banks[10])[2].name, "after");
}

TEST_F(ConfigFileTest, MissingAndUnreadableSourcedFilesAreReported) {
    EXPECT_EQ(parse((dir.path() / "absent.cfg").string()).result, -1);
    const std::string folder = (dir.path() / "folder.cfg").string();
    std::filesystem::create_directory(folder);
    const std::string absent = (dir.path() / "absent.cfg").string();
    // Unlike a syntax error, a sourced file that cannot be read does not stop the file naming it:
    // both lines are reported and bank 11 is still selected.
    const Parsed p = parse_text("source " + absent + "\nsource " + folder + "\nbank 11\n");
    EXPECT_EQ(p.result, -2);
    EXPECT_EQ(p.errors, path() + ": line 1: cannot read " + absent +
                            ": No such file or directory\n" + path() + ": line 2: cannot read " +
                            folder + ": not a regular file\n");
    EXPECT_NE(tone_banks[11], nullptr); // the file went on
}

// A line too long for the buffer is refused whole: its tail is never run
// as a command (a long comment ending in "source" would open that file).
TEST_F(ConfigFileTest, ALongLineIsRefusedNotReadInPieces) {
    const std::string evil = dir.write("evil.cfg", "bank 77\n");
    // With "#" the first 1023 bytes end just before " source", so a reader working in pieces would
    // run the rest as a command. The blanks test a long line that does not begin as a comment.
    for (const std::string& prefix : {std::string("#"), std::string(1020, ' ')}) {
        std::string line = prefix;
        line.append(1022, 'x').append(" source ").append(evil).append("\n");
        const Parsed p = parse_text("bank 0\n" + line + "1 piano\n");
        EXPECT_EQ(p.result, -2);
        // The line break is not counted in the limit: the check after the loop pads the 7 bytes of
        // "1 piano" with 1016 blanks, 1023 in all, and passes.
        EXPECT_EQ(p.errors, path() + ": line 2: line longer than 1023 bytes\n");
        EXPECT_EQ(tone_banks[77], nullptr);
    }
    // 1023 bytes still fit.
    EXPECT_EQ(parse_text("bank 0\n1 piano" + std::string(1023 - 7, ' ') + "\n").result, 0);
}

TEST_F(ConfigFileTest, OptionValuesMustBeWholeNumbers) {
    for (const char* option :
         {"pan=xyz", "pan=", "pan=-101", "pan=5x", "amp=5x", "amp=1e9", "amp=", "note=5x"}) {
        const Parsed p = parse_text(std::string("bank 0\n1 piano ") + option + "\n");
        EXPECT_EQ(p.result, -2) << option;
        // Searching backwards from position 0 tests only whether the text starts with the prefix;
        // the wording differs by option and is checked in the table of errors.
        EXPECT_EQ(p.errors.rfind(path() + ": line 2: ", 0), 0u) << option << ": " << p.errors;
    }
}

TEST(FreepatsConfig, ParsesWithoutError) {
    const char* cfg = "/etc/timidity/freepats.cfg";
    // This reads a system file, and where it is absent parse would give -1, so the test is
    // skipped.
    if (!std::filesystem::exists(cfg)) GTEST_SKIP() << "freepats is not installed";
    const Parsed p = parse(cfg);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.errors, "");
    EXPECT_EQ((*tone_banks[0])[0].name, "Tone_000/000_Acoustic_Grand_Piano.pat");
    EXPECT_EQ((*drum_sets[0])[35].name, "Drum_000/035_Kick_1.pat");
    EXPECT_EQ((*drum_sets[0])[35].amp, 100);
}
