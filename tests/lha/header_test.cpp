// Member headers made by hand for what real archives rarely show.
#include "lzh_builder.h"

#include "lha/file_time.h"
#include "lha/member_header.h"
#include "special_files.h"
#include "temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using test::LzhMember;

// A test builds archives as byte strings, joining members and damage freely, and checks what the
// scan makes of them.
class Headers : public testing::Test {
protected:
    // Writes `bytes` as an archive and lists its members.
    std::vector<LzhHeaderInfo> members_of(const std::string& bytes) {
        // The file is closed on return; the records are held by value and outlive it. Calls within
        // one test reuse the same file name.
        const test::ArchiveFile archive(folder_.write("archive.lzh", bytes));
        return test::list_members(archive.get());
    }

    test::TempDir folder_;
};

// The common starting point: a sound member with method "-lh0-", from which a test changes just
// the field it is about.
LzhMember stored(int level, const std::string& name, const std::string& data = "content") {
    LzhMember member;
    member.level = level;
    member.name = name;
    member.packed = data;
    return member;
}

TEST_F(Headers, EveryLevelListsItsFields) {
    for (int level = 0; level <= 2; ++level) {
        // Ten bytes that are no "-lh5-" data and an unpacked size of 4242 do no harm, as listing
        // passes no buffer and reports the header's values. The second member shows that the sizes
        // lead exactly to the next header.
        LzhMember member = stored(level, "song.mid", "0123456789");
        member.method = "-lh5-";
        member.unpacked = 4242;
        member.attribute = 0x21;
        const auto members = members_of(lzh_member(member) + lzh_member(stored(level, "next.txt")));
        ASSERT_EQ(members.size(), 2u) << "level " << level;
        EXPECT_EQ(test::name_of(members[0]), "song.mid");
        EXPECT_STREQ(members[0].method, "-lh5-");
        EXPECT_EQ(members[0].level, level);
        EXPECT_EQ(members[0].packedSize, 10u);
        EXPECT_EQ(members[0].unpackedSize, 4242u);
        EXPECT_EQ(members[0].attribute, 0x21);
        EXPECT_EQ(members[0].headerOffset, 0u);
        EXPECT_EQ(members[1].headerOffset, members[0].headerSize + 10u);
        EXPECT_EQ(test::name_of(members[1]), "next.txt");
    }
}

TEST_F(Headers, LeadingBytesAndFalseSignaturesAreSkipped) {
    // A header whose checksum does not hold, behind a self-extracting stub.
    std::string broken = lzh_member(stored(0, "broken.mid"));
    // In a level 0 header byte 0 is the size and byte 1 the checksum, so adding one breaks only
    // the checksum.
    broken[1] = static_cast<char>(broken[1] + 1);
    const std::string prefix(3000, 'M');
    const auto members = members_of(prefix + broken + lzh_member(stored(0, "real.mid")));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(test::name_of(members[0]), "real.mid");
    // The broken member is passed over whole, and the offset counts from the start of the file,
    // stub included.
    EXPECT_EQ(members[0].headerOffset, prefix.size() + broken.size());
}

// Besides the name, the base header has 22 bytes: method 5, packed size, unpacked size and stamp
// 12, attribute and level 2, name length 1, data CRC 2. A name of 231 gives 253, and the size and
// checksum bytes themselves make 255.
TEST_F(Headers, LevelZeroSizeByteAbove253IsRejected) {
    // Size byte 253 makes the largest base header, 255 bytes.
    const std::string longest = lzh_member(stored(0, std::string(231, 'n')));
    ASSERT_EQ(static_cast<unsigned char>(longest[0]), 253);
    EXPECT_EQ(members_of(longest).size(), 1u);
    for (const int size_byte : {254, 255}) {
        std::string header = lzh_member(stored(0, std::string(size_byte - 22, 'n')));
        // Checks the builder first, so that an empty list below is due to this size byte and not
        // to a badly sized header.
        ASSERT_EQ(static_cast<unsigned char>(header[0]), size_byte);
        EXPECT_TRUE(members_of(header).empty()) << size_byte;
    }
}

TEST_F(Headers, LevelTwoHeaderCrcIsChecked) {
    // A missing header CRC is accepted, since the extended header that carries it is optional; a
    // wrong one makes the whole member disappear from the list.
    for (const auto& [crc, accepted] :
         {std::pair{LzhMember::HeaderCrc::right, true}, std::pair{LzhMember::HeaderCrc::none, true},
          std::pair{LzhMember::HeaderCrc::wrong, false}}) {
        LzhMember member = stored(2, "song.mid");
        member.headerCrc = crc;
        EXPECT_EQ(members_of(lzh_member(member)).size(), accepted ? 1u : 0u);
    }
}

TEST_F(Headers, LevelOnePackedSizeLeavesOutExtendedHeaders) {
    LzhMember member = stored(1, "song.mid", std::string(100, 'x'));
    // The type bytes are separate literals because a hex escape takes in all hex digits that
    // follow, and "abcd" would become part of it. With their size fields the two headers take 7
    // and 13 bytes, so the stored size field says 120 for 100 bytes of data.
    member.extended = {std::string("\x55") + "abcd", std::string("\x3F") + "0123456789"};
    const auto members = members_of(lzh_member(member) + lzh_member(stored(1, "next.mid")));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].packedSize, 100u);
    EXPECT_EQ(test::name_of(members[1]), "next.mid");
}

TEST_F(Headers, FoldersAreReportedWithBackslashes) {
    LzhMember level0 = stored(0, "midi\xFFsong.mid");
    LzhMember level2 = stored(2, "song.mid");
    // Extended header type 2 holds the folder, with 0xFF between levels. It ends in 0xFF here but
    // not in the folder entry below, and both must be reported with one closing backslash.
    level2.extended = {std::string("\x02") + "music\xFFold\xFF"};
    // An empty name makes the builder leave out the name header, so the entry consists of its
    // folder alone.
    LzhMember folder_entry = stored(2, "", "");
    folder_entry.method = "-lhd-";
    folder_entry.extended = {std::string("\x02") + "music"};
    const auto members =
        members_of(lzh_member(level0) + lzh_member(level2) + lzh_member(folder_entry));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(test::name_of(members[0]), "midi\\song.mid");
    EXPECT_EQ(test::name_of(members[1]), "music\\old\\song.mid");
    EXPECT_EQ(test::name_of(members[2]), "music\\");
}

TEST_F(Headers, AttributeExtendedHeaderOverridesTheAttributeByte) {
    LzhMember member = stored(2, "song.mid");
    member.attribute = 0x20;
    // The explicit length keeps the final zero byte, which would otherwise end the string. After
    // type 0x40 comes a 16-bit value, low byte first: 0x0001.
    member.extended = {std::string("\x40\x01\x00", 3)};
    const auto members = members_of(lzh_member(member));
    ASSERT_EQ(members.size(), 1u);
    // The extended value replaces the byte; combining the two would give 0x21.
    EXPECT_EQ(members[0].attribute, 0x01);
}

TEST_F(Headers, ExtendedHeaderLongerThan32768BytesRejectsTheHeader) {
    for (const std::size_t size : {32768u, 32769u}) {
        LzhMember member = stored(2, "song.mid");
        // One type byte, size - 3 bytes of filling and the 2-byte size field that the builder
        // counts in add up to `size`.
        member.extended = {std::string("\x7E") + std::string(size - 3, 'e')};
        EXPECT_EQ(members_of(lzh_member(member)).size(), size <= 32768 ? 1u : 0u) << size;
    }
}

// In the cut header 22 bytes come before the name (size, checksum, 19 fixed bytes, name length),
// so 25 bytes end after "son". The single zero byte after a member is the usual end mark and must
// not count as another.
TEST_F(Headers, ShortFilesAndTheEndHoldNoMember) {
    EXPECT_TRUE(members_of("-lh").empty());
    EXPECT_TRUE(members_of("").empty());
    // A header cut short inside its name.
    EXPECT_TRUE(members_of(lzh_member(stored(0, "song.mid")).substr(0, 25)).empty());
    const auto members = members_of(lzh_member(stored(0, "song.mid")) + std::string(1, '\0'));
    EXPECT_EQ(members.size(), 1u);
}

// Both names sit in one archive, so the choice is made for each name and not once per file. 0xE9
// could begin a Shift-JIS pair, but the "." after it cannot complete one.
TEST_F(Headers, NamesAreDecodedByTheLegacyTextRule) {
    // Shift-JIS "曲", and a Windows-1252 "é".
    const auto members =
        members_of(lzh_member(stored(0, "\x8B\xC8.mid")) + lzh_member(stored(0, "caf\xE9.mid")));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(test::name_of(members[0]), "曲.mid");
    EXPECT_EQ(test::name_of(members[1]), "café.mid");
}

TEST_F(Headers, TimeStampsBecomeFileTimes) {
    // MS-DOS stamps hold local time without a zone. Fixing the zone to UTC lets both members be
    // compared with one value.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2001-09-09 01:46:40 UTC is 1000000000 in Unix time.
    const uint64_t expected = (1'000'000'000ull + 11'644'473'600ull) * 10'000'000ull;
    LzhMember level2 = stored(2, "unix.mid");
    level2.stamp = 1'000'000'000;
    LzhMember level0 = stored(0, "dos.mid");
    // Date 2001-09-09, then hour 1, minute 46 and seconds in steps of two: 20 stands for 40. This
    // is the same moment as level2's Unix stamp.
    level0.stamp = (21u << 25 | 9u << 21 | 9u << 16) | (1u << 11 | 46u << 5 | 20u);
    const auto members = members_of(lzh_member(level2) + lzh_member(level0));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].lastWriteTime, expected);
    EXPECT_EQ(members[1].lastWriteTime, expected);
    EXPECT_EQ(lha::file_time_to_timespec(expected).tv_sec, 1'000'000'000);
}

TEST_F(Headers, ExtractNeedsTheExactNameAtTheOffset) {
    const std::string second = "Song.mid";
    const std::string bytes = lzh_member(stored(0, "first.mid")) + lzh_member(stored(0, second));
    const test::ArchiveFile archive(folder_.write("archive.lzh", bytes));
    const auto members = test::list_members(archive.get());
    ASSERT_EQ(members.size(), 2u);
    const std::u16string destination = (folder_.path() / "out").u16string();
    // Three near misses: the right offset with the name in other case, the second member's name at
    // the first one's offset, and an offset one byte into the header. Extract must not search on
    // from there for a match.
    EXPECT_EQ(Extract(archive.get(), members[1].headerOffset, u"song.mid", destination.c_str()), 0);
    EXPECT_EQ(Extract(archive.get(), members[0].headerOffset, u"Song.mid", destination.c_str()), 0);
    EXPECT_EQ(Extract(archive.get(), members[1].headerOffset + 1, u"Song.mid", destination.c_str()),
              0);
    // A failed lookup doesn't even create the destination. The successful call after it shows that
    // the same handle remains usable.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "out"));
    EXPECT_EQ(Extract(archive.get(), members[1].headerOffset, u"Song.mid", destination.c_str()), 1);
    EXPECT_EQ(test::read_file(folder_.path() / "out" / second), "content");
}

TEST_F(Headers, CheckArchiveFindsAHeaderAnywhere) {
    const std::string archive =
        folder_.write("a.lzh", std::string(10, 'x') + lzh_member(stored(1, "a")));
    // The method text alone is not enough: the bytes around it must form a valid header.
    const std::string other = folder_.write("b.txt", "-lh5- is not a header");
    EXPECT_EQ(CheckArchive(std::filesystem::path(archive).u16string().c_str()), 1);
    EXPECT_EQ(CheckArchive(std::filesystem::path(other).u16string().c_str()), 0);
    EXPECT_EQ(CheckArchive(u"/no/such/archive.lzh"), 0);
}

TEST_F(Headers, CheckArchiveRefusesSpecialFilesAtOnce) {
    for (const test::SpecialFile& special : test::make_special_files(folder_, "songs", ".lzh"))
        EXPECT_EQ(CheckArchive(std::filesystem::path(special.path).u16string().c_str()), 0)
            << special.label;
}

// The first member is looked for within the first MiB only: a large file
// of something else is given up on quickly. Later members are found behind
// any amount of damage.
TEST_F(Headers, TheFirstMemberIsLookedForWithinTheFirstMiB) {
    const std::string member = lzh_member(stored(1, "a"));
    // The header in near.lzh starts at offset 1048575, the last one within the first MiB; in
    // far.lzh it starts at 1048576, one byte too late.
    const std::string near = folder_.write("near.lzh", std::string((1 << 20) - 1, 'x') + member);
    const std::string far = folder_.write("far.lzh", std::string(1 << 20, 'x') + member);
    EXPECT_EQ(CheckArchive(std::filesystem::path(near).u16string().c_str()), 1);
    EXPECT_EQ(CheckArchive(std::filesystem::path(far).u16string().c_str()), 0);
    // Here the first member is at offset 0, and 2 MiB of filling follow it. The limit doesn't
    // apply to the search for the second.
    const test::ArchiveFile archive(
        folder_.write("gap.lzh", member + std::string(2 << 20, 'x') + member));
    EXPECT_EQ(test::list_members(archive.get()).size(), 2u);
}

} // namespace
