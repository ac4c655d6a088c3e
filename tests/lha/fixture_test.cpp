// Every member of the committed real archives lists with the values of
// their manifest and decodes to its SHA-256, through the file sink and the
// memory sink.
#include "lzh_builder.h"

#include "json.h"
#include "sha256.h"
#include "temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Parsed on first use and kept for the whole run, so the references that archive_entry and the
// tests hold into it stay valid. It is already needed while the test names are built, before a
// test runs.
const test::Json& manifest() {
    static const test::Json parsed =
        test::Json::parse(test::read_file(test::data_dir() / "lha" / "MANIFEST.json"));
    return parsed;
}

// The tests are parameterised by index rather than by manifest entry, so the parameter stays a
// plain number and archive_entry looks the entry up when needed.
std::vector<std::size_t> archive_indexes() {
    std::vector<std::size_t> indexes(manifest()["archives"].items().size());
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    return indexes;
}

const test::Json& archive_entry(std::size_t index) {
    return manifest()["archives"].items()[index];
}

// Works on its own copy. Reported names separate folders with backslashes, the manifest with
// slashes.
std::string slashed(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The member decoded into a buffer through the exported scan, which finds
// it again at its own header offset.
std::string decode_through_memory(std::FILE* archive, const LzhHeaderInfo& member,
                                  unsigned long capacity) {
    std::string buffer(capacity, '\0');
    LzhHeaderInfo found{};
    unsigned long decoded = 0;
    // The scan starts from the file position, so seeking to the header makes this member the next
    // one found. The offset check below catches a scan that passed it over and reported a later
    // one.
    fseeko(archive, member.headerOffset, SEEK_SET);
    EXPECT_EQ(FindNextFileFromArchive(archive, &found,
                                      reinterpret_cast<unsigned char*>(buffer.data()), capacity,
                                      &decoded),
              1);
    EXPECT_EQ(found.headerOffset, member.headerOffset);
    // Cut to the reported count, so a member decoded too short differs from the expected content
    // instead of being padded with zeros.
    buffer.resize(decoded);
    return buffer;
}

class FixtureArchive : public testing::TestWithParam<std::size_t> {};

TEST_P(FixtureArchive, ListsAndDecodesAsItsManifestSays) {
    const test::Json& entry = archive_entry(GetParam());
    const test::ArchiveFile archive(test::data_dir() / "lha" / entry["file"].str());
    const std::vector<LzhHeaderInfo> members = test::list_members(archive.get());
    const auto& expected = entry["members"].items();
    // ASSERT, because the loop below indexes `expected` by the position in `members`.
    ASSERT_EQ(members.size(), expected.size());
    EXPECT_EQ(members.front().headerOffset, entry["first_header_offset"].integer());

    for (std::size_t i = 0; i < members.size(); ++i) {
        const LzhHeaderInfo& member = members[i];
        const test::Json& want = expected[i];
        SCOPED_TRACE(want["displayed_name"].str());
        EXPECT_EQ(slashed(test::name_of(member)), want["displayed_name"].str());
        EXPECT_STREQ(member.method, want["method"].str().c_str());
        EXPECT_EQ(member.level, want["header_level"].integer());
        EXPECT_EQ(member.headerOffset, want["header_offset"].integer());
        EXPECT_EQ(member.headerSize, want["header_size"].integer());
        EXPECT_EQ(member.packedSize, want["packed_size"].integer());
        EXPECT_EQ(member.unpackedSize, want["unpacked_size"].integer());
        // Without a digest only the header fields are compared, and nothing is decoded.
        if (want["sha256"].is_null()) continue;

        // Once it matches the digest, this content serves as the reference for both memory
        // decodes.
        const std::string content = test::decode_through_file(archive.get(), member);
        EXPECT_EQ(test::sha256_hex(content), want["sha256"].str());
        // One byte more than the member needs must still return exactly the member. The 2048-byte
        // buffer returns its beginning: 2048 bytes of a 5000-byte member, but all 300 of a
        // 300-byte one, as substr stops at the end.
        EXPECT_EQ(decode_through_memory(archive.get(), member, member.unpackedSize + 1), content);
        EXPECT_EQ(decode_through_memory(archive.get(), member, 2048), content.substr(0, 2048));
    }
}

INSTANTIATE_TEST_SUITE_P(Manifest, FixtureArchive, testing::ValuesIn(archive_indexes()),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so "a-1.lzh" becomes "a_1_lzh". The results must also be
                             // unique, so two archive names may not differ in punctuation alone.
                             std::string name = archive_entry(param.param)["file"].str();
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) {
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return name;
                         });

} // namespace
