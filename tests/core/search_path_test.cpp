/*
 * Checks how files are found and opened by name, how input is skipped and how allocations are
 * limited. The tests judge an open by its return value, by the global current_filename and by the
 * messages a MessageLog collects. Added directories stay on the search path for later tests, so a
 * test adds its own and looks at the front of the list of tries.
 */
#include "core/control.h"
#include "core/search_path.h"

#include "message_log.h"
#include "special_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace korv;

namespace {

// Rebuilds the order of open attempts from the log. rfind at position 0 matches only a prefix, and
// 15 is the length of that prefix with its trailing space.
std::vector<std::string> tried(const test::MessageLog& log) {
    std::vector<std::string> names;
    for (const auto& m : log.messages())
        if (m.text.rfind("Trying to open ", 0) == 0) names.push_back(m.text.substr(15));
    return names;
}

} // namespace

TEST(SearchPath, TriesTheNameThenEachDirectoryNewestFirst) {
    test::TempDir older, newer;
    add_search_dir(older.path().c_str());
    add_search_dir((newer.path().string() + "/").c_str());
    // The file exists only in the older directory, so the search has to fail in the newer one
    // first.
    const std::string in_older = older.write("piano.pat", "data");
    test::MessageLog log;

    ASSERT_TRUE(open_on_search_path("piano.pat", 1));
    EXPECT_EQ(std::string(current_filename), in_older);
    const auto names = tried(log);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "piano.pat");
    EXPECT_EQ(names[1], newer.path().string() + "/piano.pat"); // no doubled separator
    EXPECT_EQ(names[2], in_older);
}

TEST(SearchPath, AbsoluteNamesAreTriedOnlyAsGiven) {
    test::TempDir dir;
    // Gives the search a directory it could wrongly combine with the absolute name; the single
    // logged try shows that it does not.
    add_search_dir(dir.path().c_str());
    test::MessageLog log;
    EXPECT_FALSE(open_on_search_path("/no/such/song.mid", 2));
    EXPECT_EQ(tried(log), std::vector<std::string>{"/no/such/song.mid"});
    EXPECT_STREQ(current_filename, "");
    EXPECT_TRUE(log.contains("/no/such/song.mid: No such file or directory"));
}

TEST(SearchPath, FailuresAreReportedOnlyAtNoiseLevelTwo) {
    test::MessageLog log;
    EXPECT_FALSE(open_on_search_path("missing-patch", 1));
    EXPECT_FALSE(log.contains("missing-patch"));
    // The nameless message comes even at level 0, once for the empty name and once for null.
    EXPECT_FALSE(open_on_search_path("", 0));
    EXPECT_FALSE(open_on_search_path(nullptr, 0));
    EXPECT_EQ(log.count("Attempted to open nameless file."), 2);
}

TEST(SearchPath, LongNamesAreCutToTheBufferAndNeverOpenedCut) {
    test::MessageLog log;
    const std::string long_name(3000, 'x');
    EXPECT_FALSE(open_on_search_path(long_name.c_str(), 0));
    // One byte of the buffer is kept for the terminator.
    for (const std::string& name : tried(log))
        EXPECT_LE(name.size(), CURRENT_FILENAME_SIZE - 1);
}

TEST(SearchPath, OnlyRegularFilesAreOpenedAndTheReasonIsTold) {
    test::TempDir dir;
    // A pipe would block the opening, a device never end, a folder read as nothing.
    for (const test::SpecialFile& special : test::make_special_files(dir, "song", ".mid")) {
        // A fresh log for each file, so that a reason logged for an earlier one cannot satisfy the
        // check.
        test::MessageLog log;
        EXPECT_FALSE(open_on_search_path(special.path.c_str(), 2)) << special.label;
        EXPECT_TRUE(
            log.contains(special.path + ": " +
                         (special.missing ? "No such file or directory" : "not a regular file")))
            << special.label;
    }
}

TEST(SkipInput, ReadsInChunksAndReportsAShortRead) {
    test::TempDir dir;
    const std::string path = dir.write("bytes", std::string(3000, 'z'));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // fopen bypasses open_on_search_path, so the name that skip_input puts before its message has
    // to be set by hand.
    std::strcpy(current_filename, "bytes");
    test::MessageLog log;
    skip_input(file, 2500);
    EXPECT_EQ(std::ftell(file), 2500);
    EXPECT_TRUE(log.messages().empty());
    skip_input(file, 2500); // 500 bytes remain: the first chunk comes up short
    EXPECT_EQ(log.count("bytes: skip"), 1);
    // A length of gigabytes past the end costs one read and one message.
    log.clear();
    skip_input(file, 0x7FFFFFFF);
    EXPECT_EQ(log.count("bytes: skip"), 1);
    std::fclose(file);
}

TEST(CheckedAlloc, AllowsTheLimitAndEndsTheProcessAboveIt) {
    std::free(checked_alloc(ALLOC_LIMIT));
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run.
    EXPECT_EXIT(checked_alloc(ALLOC_LIMIT + 1), ::testing::ExitedWithCode(ALLOC_FAILURE_EXIT_CODE),
                "");
    // An element count whose byte size wraps around is refused, not shrunk.
    EXPECT_EXIT(checked_array<int64_t>(SIZE_MAX / 4),
                ::testing::ExitedWithCode(ALLOC_FAILURE_EXIT_CODE), "");
}
