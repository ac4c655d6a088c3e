/*
 * Checks that opening a file for reading accepts regular files, directly or through a symbolic
 * link, and turns down anything else with a reason the caller can tell apart.
 */
#include "platform/regular_file.h"

#include "special_files.h"
#include "temp_dir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(OpenRegularFile, RefusesAtOnceWhatIsNotARegularFile) {
    test::TempDir dir;
    for (const test::SpecialFile& special : test::make_special_files(dir, "song", ".mid")) {
        int failure = 0;
        EXPECT_FALSE(platform::open_regular_file(special.path.c_str(), &failure)) << special.label;
        // A path that leads nowhere keeps the system's ENOENT, while something that exists but is
        // of the wrong kind gets the separate code.
        EXPECT_EQ(failure, special.missing ? ENOENT : platform::NOT_REGULAR_FILE) << special.label;
    }
    EXPECT_STREQ(platform::open_failure_text(platform::NOT_REGULAR_FILE), "not a regular file");
}

TEST(OpenRegularFile, ReadsARegularFileAlsoThroughALink) {
    test::TempDir dir;
    const std::string target = dir.write("song.mid", "MThd");
    const std::string link = (dir.path() / "link.mid").string();
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    for (const std::string& path : {target, link}) {
        const platform::RegularFile file = platform::open_regular_file(path.c_str());
        ASSERT_TRUE(file) << path;
        // The fifth byte stays zero and ends the string for the comparison.
        char bytes[5] = {};
        // Reading blocks again as usual: the non-blocking opening is undone.
        EXPECT_EQ(std::fread(bytes, 1, 4, file.get()), 4u);
        EXPECT_STREQ(bytes, "MThd");
    }
}

} // namespace
