// Decoders on hand-made and damaged input: single-symbol blocks, code
// tables that must not be built, buffers smaller than the member, and
// packed data that lies about its sizes.
#include "lzh_builder.h"

#include "huffman_table.h"
#include "lha/decoder.h"
#include "temp_dir.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>

namespace {

// Writes bit fields, first bit the highest of the first byte.
class BitWriter {
public:
    void put(unsigned value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1));
            if (++used_ == 8) flush();
        }
    }
    std::string bytes() {
        while (used_ != 0)
            put(0, 1);
        return out_;
    }

private:
    void flush() {
        out_ += static_cast<char>(current_);
        current_ = 0;
        used_ = 0;
    }
    std::string out_;
    uint8_t current_ = 0;
    unsigned used_ = 0;
};

class Decoders : public testing::Test {
protected:
    // Decodes `packed` as a member of `method` into a buffer of `capacity`.
    std::string decode(const char* method, const std::string& packed, uint32_t unpacked,
                       std::size_t capacity) {
        const std::string path = folder_.write("packed.bin", packed);
        const test::ArchiveFile archive(path);
        std::string buffer(capacity, '\0');
        const std::size_t n = lha::decode_member_to_memory(
            method, archive.get(), static_cast<uint32_t>(packed.size()), unpacked,
            reinterpret_cast<uint8_t*>(buffer.data()), capacity);
        buffer.resize(n);
        return buffer;
    }

    test::TempDir folder_;
};

TEST_F(Decoders, SingleSymbolBlockUsesZeroLengthCodes) {
    BitWriter bits;
    bits.put(5, 16); // symbols in the block
    bits.put(0, 5);  // auxiliary code: one symbol...
    bits.put(0, 5);
    bits.put(0, 9); // character code: one symbol, 'A'
    bits.put('A', 9);
    bits.put(0, 4); // position code: one symbol
    bits.put(0, 4);
    EXPECT_EQ(decode("-lh5-", bits.bytes(), 5, 64), "AAAAA");
}

TEST_F(Decoders, ZeroByteMemberDeliversNothing) {
    for (const char* method :
         {"-lh0-", "-lzs-", "-lz5-", "-lh1-", "-lh2-", "-lh3-", "-lh5-", "-lh7-"})
        EXPECT_EQ(decode(method, "", 0, 64), "") << method;
}

TEST_F(Decoders, UnknownMethodDeliversNothing) {
    EXPECT_EQ(decode("-lhd-", "abc", 3, 64), "");
    EXPECT_EQ(decode("-lh8-", "abc", 3, 64), "");
    EXPECT_EQ(decode("-LH5-", "abc", 3, 64), "");
    EXPECT_FALSE(lha::is_known_method("-lh5"));
}

TEST_F(Decoders, StoredMemberIsCopiedToItsPackedSizeOrTheEnd) {
    const std::string data(70000, 'd');
    EXPECT_EQ(decode("-lh0-", data, 70000, 80000), data);
    EXPECT_EQ(decode("-lz4-", data, 70000, 1000), data.substr(0, 1000));
    // All bits set: copy to the end of the file.
    const std::string path = folder_.write("stored.bin", data);
    const test::ArchiveFile archive(path);
    std::string buffer(80000, '\0');
    EXPECT_EQ(lha::decode_member_to_memory("-lh0-", archive.get(), 0xFFFFFFFF, 0,
                                           reinterpret_cast<uint8_t*>(buffer.data()),
                                           buffer.size()),
              data.size());
}

TEST_F(Decoders, MemoryStopsExactlyAtCapacity) {
    const test::ArchiveFile archive(test::data_dir() / "lha" / "A_lh5_L1.lzh");
    const auto members = test::list_members(archive.get());
    ASSERT_GE(members.size(), 2u);
    const LzhHeaderInfo& big = members[1]; // licenses.txt, 130810 bytes
    ASSERT_EQ(big.unpackedSize, 130810u);
    const std::string whole = test::decode_through_file(archive.get(), big);
    for (const unsigned long capacity : {1ul, 2048ul, 8192ul, 8193ul, 100000ul, 200000ul}) {
        std::string buffer(capacity, '\0');
        unsigned long decoded = 0;
        fseeko(archive.get(), big.headerOffset, SEEK_SET);
        LzhHeaderInfo info{};
        ASSERT_EQ(FindNextFileFromArchive(archive.get(), &info,
                                          reinterpret_cast<unsigned char*>(buffer.data()), capacity,
                                          &decoded),
                  1);
        EXPECT_EQ(decoded, std::min<unsigned long>(capacity, whole.size()));
        EXPECT_EQ(buffer.substr(0, decoded), whole.substr(0, decoded)) << capacity;
    }
}

// A member cut short is damaged: its first part may be looked at, but
// decoding it whole delivers nothing.
TEST_F(Decoders, TruncatedMemberIsNotDelivered) {
    const std::string original = test::read_file(test::data_dir() / "lha" / "E_lha213_lh5.lzh");
    std::string whole;
    {
        const test::ArchiveFile archive(test::data_dir() / "lha" / "E_lha213_lh5.lzh");
        whole = test::decode_through_file(archive.get(), test::list_members(archive.get()).at(0));
    }
    const test::ArchiveFile cut(folder_.write("cut.lzh", original.substr(0, original.size() / 2)));
    LzhHeaderInfo info{};
    std::string buffer(20000, '\0');
    unsigned long decoded = 0;
    ASSERT_EQ(FindFirstFileFromArchive(cut.get(), &info,
                                       reinterpret_cast<unsigned char*>(buffer.data()),
                                       buffer.size(), &decoded),
              1);
    ASSERT_GT(buffer.size(), info.unpackedSize);
    EXPECT_EQ(decoded, 0u);
    ASSERT_EQ(FindFirstFileFromArchive(cut.get(), &info,
                                       reinterpret_cast<unsigned char*>(buffer.data()), 1000,
                                       &decoded),
              1);
    EXPECT_EQ(decoded, 1000u);
    EXPECT_EQ(buffer.substr(0, 1000), whole.substr(0, 1000));
}

// A member announcing 4 GiB with no packed data (the shape of an archive
// bomb) stops within a few KiB for every compressing method, where it
// used to decode to 4 GiB of nothing.
TEST_F(Decoders, NoMemberDecodesFarPastItsPackedData) {
    for (const char* method :
         {"-lzs-", "-lz5-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-", "-lh7-"}) {
        for (const std::string& packed : {std::string(), std::string(4, '\0')}) {
            const std::string path = folder_.write("bomb.bin", packed);
            const test::ArchiveFile archive(path);
            lha::CheckedSink counted;
            EXPECT_EQ(lha::decode_member(method, archive.get(), 0xFFFFFFFF, 0xFFFFFFFF, counted),
                      lha::DecodeResult::overrun)
                << method;
            EXPECT_LT(counted.length(), 1u << 20) << method;
        }
    }
}

// Random bytes as packed data of every method: each decoder delivers at
// most the announced size, stops only when its packed data is used up,
// and stays inside its tables (the sanitizer build checks the latter).
TEST_F(Decoders, GarbageDecodesAtMostToTheAnnouncedSize) {
    std::mt19937 random(1234);
    for (const char* method :
         {"-lzs-", "-lz5-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-", "-lh7-"}) {
        for (int round = 0; round < 20; ++round) {
            std::string packed(1 + random() % 3000, '\0');
            for (char& c : packed)
                c = static_cast<char>(random());
            const uint32_t unpacked = 1 + random() % 100000;
            const test::ArchiveFile archive(folder_.write("garbage.bin", packed));
            lha::CheckedSink counted;
            const lha::DecodeResult result = lha::decode_member(
                method, archive.get(), static_cast<uint32_t>(packed.size()), unpacked, counted);
            EXPECT_LE(counted.length(), unpacked) << method;
            EXPECT_EQ(result, counted.length() == unpacked ? lha::DecodeResult::complete
                                                           : lha::DecodeResult::overrun)
                << method;
        }
    }
}

TEST(DecodeTable, IncompleteOrOverfullCodesLeaveTheTableAlone) {
    lha::HuffmanTree tree;
    std::array<uint16_t, 256> table;
    const std::array<uint8_t, 4> complete = {1, 2, 3, 3};
    ASSERT_TRUE(lha::build_decode_table(4, complete.data(), 8, table.data(), tree));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[0x80], 1);
    EXPECT_EQ(table[0xC0], 2);
    EXPECT_EQ(table[0xE0], 3);

    const std::array<uint16_t, 256> before = table;
    const std::vector<std::vector<uint8_t>> bad = {
        {1, 2, 3},    // incomplete
        {1, 1, 1, 1}, // twice too full: wraps to "complete" in 16 bits
        {1, 17, 17},  // longer than 16 bits
        {0, 0, 0, 0}, // no code at all
    };
    for (const auto& lengths : bad) {
        EXPECT_FALSE(lha::build_decode_table(static_cast<unsigned>(lengths.size()), lengths.data(),
                                             8, table.data(), tree));
        EXPECT_EQ(table, before);
    }
}

TEST_F(Decoders, LongCodesContinueThroughTheTree) {
    // Symbol 0 is "0"; symbols 1 to 256 are "1" and 8 more bits, beyond a
    // 4-bit table.
    std::vector<uint8_t> lengths(257, 9);
    lengths[0] = 1;
    lha::HuffmanTree tree;
    std::array<uint16_t, 16> table{};
    ASSERT_TRUE(lha::build_decode_table(257, lengths.data(), 4, table.data(), tree));
    EXPECT_EQ(table[0], 0);
    EXPECT_GE(table[8], 257); // a tree node

    BitWriter bits;
    bits.put(0, 1);
    bits.put(0b100000000, 9);
    bits.put(0b111111111, 9);
    bits.put(0b101010101, 9);
    const test::ArchiveFile archive(folder_.write("codes.bin", bits.bytes()));
    lha::BitReader in(archive.get(), 5);
    for (const unsigned expected : {0u, 1u, 256u, 0b01010101u + 1})
        EXPECT_EQ(lha::decode_symbol<4>(in, table.data(), lengths.data(), 257, tree), expected);
}

} // namespace
