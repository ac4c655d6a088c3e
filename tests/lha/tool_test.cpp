// The lzh tool, run as a program over the committed archives.
#include "json.h"
#include "sha256.h"
#include "temp_dir.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status;
    std::string output;
};

std::string quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs lzh with `arguments`; standard output is captured, errors too when
// `with_errors`.
ToolRun lzh(const std::vector<std::string>& arguments, bool with_errors = true) {
    std::string command = quoted(LZH_TOOL);
    for (const auto& argument : arguments)
        command += " " + quoted(argument);
    if (with_errors) command += " 2>&1";
    ToolRun run{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> chunk;
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        run.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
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
    EXPECT_GE(archives, 70);
}

TEST(LzhTool, TestReportsADamagedMember) {
    std::string bytes = test::read_file(fixture("E_lha213_lh5.lzh"));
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
    EXPECT_EQ(bad.output.find('\x1b'), std::string::npos);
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
    EXPECT_EQ(lzh({"--help"}).status, 0);
    EXPECT_EQ(lzh({}).status, 2);
    EXPECT_EQ(lzh({"q", "archive"}).status, 2);
}

} // namespace
