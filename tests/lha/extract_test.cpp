// Extraction to files: folders, replacing, attributes and time, and names
// that must not reach outside the destination.
#include "lzh_builder.h"

#include "lha/extract.h"
#include "temp_dir.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using test::LzhMember;

// Each test gets its own temporary folder holding two siblings: "dest", where extraction goes, and
// "outside", which must stay untouched. Both lie below folder_, so everything() sees a file that
// lands beside the destination as well as one inside it.
class Extraction : public testing::Test {
protected:
    Extraction() : destination_(folder_.path() / "dest"), outside_(folder_.path() / "outside") {
        fs::create_directories(destination_);
        fs::create_directories(outside_);
    }

    // Writes an archive of `member`, kept open in archive_; returns the
    // member's record.
    LzhHeaderInfo archive_of(const LzhMember& member) {
        // The new archive is written and opened before the assignment destroys the previous
        // ArchiveFile and closes its handle. A pointer taken from archive_->get() is therefore
        // dead after the next call of archive_of or extract.
        archive_ =
            std::make_unique<test::ArchiveFile>(folder_.write("archive.lzh", lzh_member(member)));
        LzhHeaderInfo info{};
        // EXPECT, not ASSERT: the ASSERT macros return without a value and don't compile in a
        // function that returns one.
        EXPECT_EQ(FindFirstFileFromArchive(archive_->get(), &info, nullptr, 0, nullptr), 1);
        return info;
    }

    // Extracts one stored member named `name` through the export; returns
    // Extract's result.
    int extract(const std::string& name, const std::string& content = "song",
                uint8_t attribute = 0x20, uint32_t stamp = 0) {
        // Level 0 and method "-lh0-" are LzhMember's defaults, and the unpacked size and data CRC
        // follow from the content, so the member is sound whatever text is passed.
        LzhMember member;
        member.name = name;
        member.packed = content;
        member.attribute = attribute;
        member.stamp = stamp;
        const LzhHeaderInfo info = archive_of(member);
        // The name passed on is the one the scan reported, not `name`: Extract compares it exactly
        // with the header's name, in which separators may have been rewritten.
        return Extract(archive_->get(), info.headerOffset, info.fileName,
                       destination_.u16string().c_str());
    }

    // Every file and folder below the test's own folder but the archive.
    std::vector<std::string> everything() const {
        // Paths are taken relative to folder_ and sorted, because directory iteration has no fixed
        // order and two snapshots are compared with ==. The archive is left out since each
        // extract() writes it, which would make the snapshots differ.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path()))
            if (entry.path().filename() != "archive.lzh")
                found.push_back(fs::relative(entry.path(), folder_.path()).string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Declaration order matters: destination_ and outside_ are initialised from folder_, so it
    // must come first. archive_ comes last and is destroyed first, which closes the file before
    // folder_ goes away.
    test::TempDir folder_;
    fs::path destination_;
    fs::path outside_;
    std::unique_ptr<test::ArchiveFile> archive_;
};

TEST_F(Extraction, OneMissingFolderLevelIsCreatedTwoAreNot) {
    EXPECT_EQ(extract("midi\\song.mid", "one level"), 1);
    EXPECT_EQ(test::read_file(destination_ / "midi" / "song.mid"), "one level");
    // Extract returns 1 here although nothing is written, so the check on the folder is what
    // carries this case: both "a" and "b" are missing, and not even "a" may appear.
    EXPECT_EQ(extract("a/b/song.mid"), 1);
    EXPECT_FALSE(fs::exists(destination_ / "a"));
    // With its parent in place, the last level is made.
    EXPECT_EQ(extract("midi\\old\\song.mid", "nested"), 1);
    EXPECT_EQ(test::read_file(destination_ / "midi" / "old" / "song.mid"), "nested");
}

TEST_F(Extraction, MissingDestinationIsTheLastLevel) {
    // The destination itself doesn't exist now. The name has no folder part, so this is the single
    // missing level that may be made.
    destination_ = folder_.path() / "new";
    EXPECT_EQ(extract("song.mid"), 1);
    EXPECT_EQ(test::read_file(destination_ / "song.mid"), "song");
}

TEST_F(Extraction, ExistingFileIsReplaced) {
    // The old content is longer on purpose: writing "new" over it without cutting the file would
    // leave a tail and fail the comparison. The temporary stream closes at the end of the
    // statement, so the text is on disk before extract() runs.
    std::ofstream(destination_ / "song.mid") << "an older and longer content";
    EXPECT_EQ(extract("song.mid", "new"), 1);
    EXPECT_EQ(test::read_file(destination_ / "song.mid"), "new");
}

// Attribute 0x21 is the read-only bit 0x01 plus the archive bit 0x20. In the stamp the year counts
// from 1980, so 21 means 2001, followed by month 9 and day 9; the low 16 bits hold the time and
// are 0 for midnight.
TEST_F(Extraction, ReadOnlyMemberLosesWritePermissionAndKeepsItsTime) {
    // 2001-09-09 00:00:00 local time as an MS-DOS stamp.
    EXPECT_EQ(extract("ro.mid", "x", 0x21, 21u << 25 | 9u << 21 | 9u << 16), 1);
    struct stat info {};
    // `info` starts zeroed, and a mode of 0 would pass the write-bit check below, so a failed stat
    // has to end the test.
    ASSERT_EQ(::stat((destination_ / "ro.mid").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);
    std::tm day{};
    // tm_year counts from 1900 and tm_mon from 0, so 101 and 8 mean September 2001. With tm_isdst
    // at -1, mktime works out daylight saving itself, as the stamp is local time.
    day.tm_year = 101, day.tm_mon = 8, day.tm_mday = 9, day.tm_isdst = -1;
    EXPECT_EQ(info.st_mtime, std::mktime(&day));

    EXPECT_EQ(extract("rw.mid", "x", 0x20), 1);
    ASSERT_EQ(::stat((destination_ / "rw.mid").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u);
    // A read-only file is replaced as well.
    EXPECT_EQ(extract("ro.mid", "again", 0x21), 1);
    EXPECT_EQ(test::read_file(destination_ / "ro.mid"), "again");
}

TEST_F(Extraction, SymbolicLinksAreNotFollowed) {
    // Two traps: the output name is already a link to a file outside, and a folder in the member's
    // name is a link to the outside folder.
    std::ofstream(outside_ / "victim") << "keep";
    fs::create_symlink(outside_ / "victim", destination_ / "song.mid");
    fs::create_directory_symlink(outside_, destination_ / "linked");
    EXPECT_EQ(extract("song.mid", "new"), 1);
    EXPECT_EQ(extract("linked\\evil.mid"), 1);
    EXPECT_EQ(test::read_file(outside_ / "victim"), "keep");
    // Reading song.mid would give "new" through a followed link too. Only this check shows that
    // the link itself gave way to a regular file.
    EXPECT_FALSE(fs::is_symlink(destination_ / "song.mid"));
    EXPECT_EQ(test::read_file(destination_ / "song.mid"), "new");
    EXPECT_FALSE(fs::exists(outside_ / "evil.mid"));
}

TEST_F(Extraction, NamesLeavingTheDestinationWriteNothing) {
    // The snapshot also covers folders, so a name that is refused only after its "midi" or "a"
    // folder was made fails the test too.
    const auto before = everything();
    for (const std::string name :
         {"..\\outside\\evil.mid", "../evil.mid", "midi\\..\\..\\evil.mid", "a/../b.mid", "..",
          "\\outside\\evil.mid", "/tmp/evil.mid", "\377tmp\377evil.mid"}) {
        // Refused names still return 1. "a/../b.mid" would end up inside the destination and is
        // refused all the same. Octal 377 is the byte 0xFF, which headers use as a folder
        // separator.
        EXPECT_EQ(extract(name), 1) << name;
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(Extraction, OutputPathOf260CharactersIsRefused) {
    // `room` is the name length that brings destination, one separator and name to 259 characters:
    // a destination of 29 gives 229, and 29 + 1 + 229 = 259. too_long makes it 260.
    const std::size_t room = 259 - destination_.u16string().size() - 1;
    const std::string fits(room, 'f');
    const std::string too_long(room + 1, 'l');
    // The character at index 200 is swapped for a separator, which keeps the total length and
    // makes two shorter components. This needs a destination of at most 56 characters, or nothing
    // is left after index 201.
    EXPECT_EQ(extract(too_long.substr(0, 200) + "\\" + too_long.substr(201)), 1);
    EXPECT_EQ(extract(fits.substr(0, 200) + "\\" + fits.substr(201)), 1);
    EXPECT_TRUE(fs::exists(destination_ / fits.substr(0, 200) / fits.substr(201)));
    EXPECT_FALSE(fs::exists(destination_ / too_long.substr(0, 200)));
    // 200 + 59 is only 259; the separator between folder and name makes it 260.
    EXPECT_EQ(lha::check_output_path(std::u16string(200, u'd'), std::u16string(59, u'n')),
              lha::ExtractStatus::path_too_long);
}

TEST_F(Extraction, FolderEntryMakesOnlyTheFolder) {
    LzhMember member;
    member.method = "-lhd-";
    member.name = "midi\\";
    const LzhHeaderInfo info = archive_of(member);
    // extract_to_folder is called directly because its status tells a made folder from a written
    // file, which Extract's plain number does not.
    EXPECT_EQ(lha::extract_to_folder(archive_->get(), test::member_at(archive_->get(), info),
                                     destination_.u16string(), lha::FolderCreation::last_level),
              lha::ExtractStatus::folder_made);
    EXPECT_TRUE(fs::is_directory(destination_ / "midi"));
}

TEST_F(Extraction, UnknownMethodLeavesNoFile) {
    LzhMember member;
    member.method = "-lh9-";
    member.name = "odd.bin";
    member.packed = "packed";
    const LzhHeaderInfo info = archive_of(member);
    // The archive holds one member with nothing before it, so its header offset is 0.
    EXPECT_EQ(Extract(archive_->get(), 0, info.fileName, destination_.u16string().c_str()), 1);
    EXPECT_FALSE(fs::exists(destination_ / "odd.bin"));
}

// Members whose data does not match their header: each is reported, and
// neither a file nor a buffer passes it on as good.
TEST_F(Extraction, DamagedMembersAreNeitherWrittenNorDelivered) {
    struct Case {
        const char* label;
        LzhMember member;
    };
    // An empty optional leaves the field to the builder, which derives the right value from
    // `packed`. Each case thus breaks one thing: with 4 bytes packed and 63 announced, the CRC
    // still fits the 4 bytes.
    const auto stored = [](std::string packed, std::optional<uint32_t> unpacked,
                           std::optional<uint16_t> crc) {
        LzhMember m;
        m.name = "song.mid";
        m.packed = std::move(packed);
        m.unpacked = unpacked;
        m.dataCrc = crc;
        return m;
    };
    LzhMember bomb;
    bomb.method = "-lh5-";
    bomb.name = "song.mid";
    bomb.unpacked = 0xFFFFFFFF;
    bomb.dataCrc = 0;
    const std::vector<Case> cases = {
        {"bad data CRC", stored("MThd song", std::nullopt, 0x1234)},
        {"data missing", stored("MThd", 63, std::nullopt)},
        {"no data, 4 GiB announced", bomb},
    };
    for (const Case& c : cases) {
        const LzhHeaderInfo info = archive_of(c.member);
        EXPECT_EQ(Extract(archive_->get(), 0, info.fileName, destination_.u16string().c_str()), 0)
            << c.label;
        EXPECT_FALSE(fs::exists(destination_ / "song.mid")) << c.label;
        unsigned char buffer[2048];
        // 99 is a marker: a scan that left the count alone would fail the check for 0.
        unsigned long decoded = 99;
        LzhHeaderInfo again{};
        EXPECT_EQ(
            FindFirstFileFromArchive(archive_->get(), &again, buffer, sizeof buffer, &decoded), 1);
        // Only a member that fits the buffer whole can be checked there.
        if (again.unpackedSize <= sizeof buffer) {
            EXPECT_EQ(decoded, 0u) << c.label;
        }
    }
}

// Three levels are missing here, which last_level would refuse, as "a/b/song.mid" shows in the
// first test.
TEST_F(Extraction, EveryLevelPolicyMakesAllFolders) {
    LzhMember member;
    member.name = "a\\b\\c\\song.mid";
    member.packed = "deep";
    const LzhHeaderInfo info = archive_of(member);
    EXPECT_EQ(lha::extract_to_folder(archive_->get(), test::member_at(archive_->get(), info),
                                     destination_.u16string(), lha::FolderCreation::every_level),
              lha::ExtractStatus::written);
    EXPECT_EQ(test::read_file(destination_ / "a" / "b" / "c" / "song.mid"), "deep");
}

} // namespace
