// The lzh tool, run as a program over the committed archives.
#include "json.h"
#include "lzh_builder.h"
#include "sha256.h"
#include "special_files.h"
#include "temp_dir.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The exit code and the captured text of one run. The status is -1 when the pipe could not be
// opened or the command did not exit normally, so it cannot equal the 0, 1 or 2 that the tests
// expect.
struct ToolRun {
    int status;
    std::string output;
};

// Wraps a word for the shell that popen starts, so spaces, backslashes and control characters
// reach the tool unchanged. A single quote cannot stand inside single quotes, so each one closes
// the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs lzh with `arguments`; standard output is captured, errors too when
// `with_errors`. A run that hangs is ended after a minute (status 124).
ToolRun lzh(const std::vector<std::string>& arguments, bool with_errors = true) {
    std::string command = "timeout 60 " + quoted(LZH_TOOL);
    for (const auto& argument : arguments)
        command += " " + quoted(argument);
    // The redirection is added unquoted, since the shell must act on it and not hand it to the
    // tool as an argument.
    if (with_errors) command += " 2>&1";
    ToolRun run{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> chunk;
    // Appending by count keeps zero bytes, which a member written by the p command may hold.
    // Reading to the end before pclose lets the tool finish writing instead of finding the pipe
    // closed.
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        run.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code, so the code has to be taken out of it. An end
    // by timeout is an ordinary exit and arrives here as 124.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

fs::path fixture(const std::string& name) {
    return test::data_dir() / "lha" / name;
}

TEST(LzhTool, TestPassesOnEveryFixtureArchive) {
    int archives = 0;
    for (const auto& entry : fs::directory_iterator(test::data_dir() / "lha")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".json" || extension == ".md") continue;
        const ToolRun run = lzh({"t", entry.path().string()});
        EXPECT_EQ(run.status, 0) << entry.path() << "\n" << run.output;
        ++archives;
    }
    // A lower bound on the count keeps the test from passing on an empty or half-filled folder.
    EXPECT_GE(archives, 70);
}

TEST(LzhTool, TestReportsADamagedMember) {
    std::string bytes = test::read_file(fixture("E_lha213_lh5.lzh"));
    // Flips four bits of the middle byte and leaves the length as it was, so it is the CRC that
    // has to catch the change.
    bytes[bytes.size() / 2] ^= 0x55;
    const test::TempDir folder;
    const ToolRun run = lzh({"t", folder.write("damaged.lzh", bytes)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("CRC mismatch"), std::string::npos) << run.output;
}

TEST(LzhTool, ListShowsEveryMember) {
    const ToolRun run = lzh({"l", fixture("A_multi_mixed.lzh").string()});
    EXPECT_EQ(run.status, 0);
    for (const char* expected :
         {"docs\\GPL-1.txt", "midi\\train.mid", "-lz5-", "曲.mid", " 16096 "})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
}

TEST(LzhTool, PrintWritesTheMemberWithEitherSeparator) {
    const std::string expected = "f935d8ccf870cf1f55c717fc48d895c99e54d08150eee4bbc9120f0fc895eca4";
    for (const char* name : {"midi/train.mid", "midi\\train.mid"}) {
        // Errors are left out of the output here, because the digest must cover the member's bytes
        // and nothing else.
        const ToolRun run = lzh({"p", fixture("A_multi_mixed.lzh").string(), name}, false);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(test::sha256_hex(run.output), expected);
    }
    EXPECT_EQ(lzh({"p", fixture("A_multi_mixed.lzh").string(), "nothing.mid"}).status, 1);
}

TEST(LzhTool, ExtractWritesEveryMemberAndRefusesUnsafeNames) {
    const test::TempDir folder;
    const fs::path destination = folder.path() / "out";
    const ToolRun run =
        lzh({"x", fixture("E_explzh_723_h2_subdir.lzh").string(), destination.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::read_file(destination / "subdir" / "subdir2" / "hello.txt"), "hello world\n");

    // Two missing folder levels are made by the tool.
    EXPECT_EQ(lzh({"x", fixture("E_lharc113_subdir.lzh").string(), destination.string()}).status,
              0);
    EXPECT_TRUE(fs::exists(destination / "SUBDIR" / "SUBDIR2" / "HELLO.TXT"));

    // An absolute name holding terminal control characters.
    const ToolRun bad =
        lzh({"x", fixture("E_regression_badterm.lzh").string(), destination.string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("unsafe name"), std::string::npos) << bad.output;
    // The refused name is reported, but its escape byte must not reach the terminal through the
    // message.
    EXPECT_EQ(bad.output.find('\x1b'), std::string::npos);
    // An absolute name followed as it stands would put the file here, outside the destination.
    EXPECT_FALSE(fs::exists("/tmp/\x1b]2;malicious\a\n"));
}

TEST(LzhTool, BadArchivesAndUsageHaveClearMessages) {
    const test::TempDir folder;
    const ToolRun missing = lzh({"l", (folder.path() / "missing.lzh").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos);
    const ToolRun text = lzh({"t", folder.write("text.lzh", "just some text")});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.output.find("not an LHA archive"), std::string::npos);
    // Status 0 is for help, 1 for an archive that fails, and 2 for a wrong command line: no
    // arguments at all, or an unknown command letter.
    EXPECT_EQ(lzh({"--help"}).status, 0);
    EXPECT_EQ(lzh({}).status, 2);
    EXPECT_EQ(lzh({"q", "archive"}).status, 2);
}

TEST(LzhTool, EveryCommandEndsAtOnceOnASpecialFile) {
    const test::TempDir folder;
    for (const test::SpecialFile& special : test::make_special_files(folder, "songs", ".lzh")) {
        for (const char* command : {"l", "t", "x"}) {
            std::vector<std::string> arguments = {command, special.path};
            if (std::string(command) == "x") arguments.push_back((folder.path() / "out").string());
            const ToolRun run = lzh(arguments);
            // A run that blocked on opening or reading the file would be ended by timeout with
            // 124, so a status of 1 also shows that the tool ended by itself.
            EXPECT_EQ(run.status, 1) << special.label << " " << command;
            const char* reason = special.missing ? "No such file" : "not a regular file";
            EXPECT_NE(run.output.find(reason), std::string::npos)
                << special.label << " " << command << "\n"
                << run.output;
        }
    }
}

// Every cut of an archive: what extraction writes is always a member whole
// and intact, and a cut through a member's data fails the run. (A cut
// between members or through a header leaves an archive of fewer members.)
TEST(LzhTool, ExtractionOfACutArchiveNeverPassesOffAPart) {
    for (const char* name : {"E_regression_multiple.lzh", "E_unlha32_lh2.lzh"}) {
        const std::string whole = test::read_file(fixture(name));
        std::vector<LzhHeaderInfo> members;
        {
            const test::ArchiveFile archive(fixture(name));
            members = test::list_members(archive.get());
        }
        const test::TempDir folder;
        const fs::path complete = folder.path() / "complete";
        ASSERT_EQ(lzh({"x", fixture(name).string(), complete.string()}).status, 0);
        // A larger archive is cut at 1, 30, 59 and so on to keep the number of runs low; one of up
        // to 500 bytes is cut at each length.
        const std::size_t stride = whole.size() > 500 ? 29 : 1;
        for (std::size_t cut = 1; cut < whole.size(); cut += stride) {
            const fs::path out = folder.path() / "out";
            // Files left by the previous cut would otherwise be taken for output of this one.
            fs::remove_all(out);
            const ToolRun run =
                lzh({"x", folder.write("cut.lzh", whole.substr(0, cut)), out.string()});
            for (const auto& entry : fs::directory_iterator(complete)) {
                const fs::path written = out / entry.path().filename();
                // A member may be absent after a cut, but one that is present must equal the
                // complete copy byte for byte.
                if (fs::exists(written)) {
                    EXPECT_EQ(test::read_file(written), test::read_file(entry.path()))
                        << name << " cut at " << cut;
                }
            }
            // Both ends are excluded. With data starting at 30 and 10 packed bytes, cuts of 31 to
            // 39 count, while 40 leaves the member whole and 30 holds none of its data.
            const bool through_data = std::any_of(members.begin(), members.end(), [&](auto& m) {
                const std::size_t data = m.headerOffset + m.headerSize;
                return cut > data && cut < data + m.packedSize;
            });
            if (through_data) {
                EXPECT_EQ(run.status, 1) << name << " cut at " << cut << "\n" << run.output;
            }
        }
    }
}

TEST(LzhTool, DamagedMembersAndHeadersAreNamed) {
    const test::TempDir folder;
    test::LzhMember good;
    good.name = "song.mid";
    good.packed = "MThd and a song";
    test::LzhMember bad_crc = good;
    // The stored CRC is replaced while the data stay as they were, so the mismatch is the one
    // thing wrong with the archive.
    bad_crc.dataCrc = 0x1234;
    const std::string damaged = folder.write("damaged.lzh", test::lzh_member(bad_crc));
    const ToolRun print = lzh({"p", damaged, "song.mid"});
    EXPECT_EQ(print.status, 1);
    EXPECT_NE(print.output.find("song.mid: CRC mismatch"), std::string::npos) << print.output;
    const ToolRun extract = lzh({"x", damaged, (folder.path() / "out").string()});
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(extract.output.find("damaged"), std::string::npos) << extract.output;
    EXPECT_FALSE(fs::exists(folder.path() / "out" / "song.mid"));

    test::LzhMember nameless = good;
    nameless.name.clear();
    const ToolRun empty = lzh({"x", folder.write("nameless.lzh", test::lzh_member(nameless)),
                               (folder.path() / "out").string()});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.output.find("not written: empty name"), std::string::npos) << empty.output;

    // A header whose CRC is wrong, alone or before an intact member.
    test::LzhMember bad_header = good;
    bad_header.level = 2;
    bad_header.headerCrc = test::LzhMember::HeaderCrc::wrong;
    const std::string only_bad = folder.write("bad_header.lzh", test::lzh_member(bad_header));
    const ToolRun alone = lzh({"t", only_bad});
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.output.find("header CRC error"), std::string::npos) << alone.output;
    const std::string bad_then_good =
        folder.write("bad_then_good.lzh", test::lzh_member(bad_header) + test::lzh_member(good));
    for (const char* command : {"t", "x"}) {
        std::vector<std::string> arguments = {command, bad_then_good};
        if (std::string(command) == "x") arguments.push_back((folder.path() / "out2").string());
        const ToolRun run = lzh(arguments);
        // The intact member does not make up for the skipped header: the run reports the count and
        // still fails.
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.output.find("1 damaged member header(s) skipped"), std::string::npos)
            << command << "\n"
            << run.output;
    }
}

} // namespace
