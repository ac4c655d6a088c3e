// A dictionary that cannot be allocated fails the member cleanly: nothing
// delivered, no file left behind. The decoders allocate their dictionary
// with the non-throwing array new, which this program replaces.
#include "lzh_builder.h"

#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>

namespace {
bool fail_allocations = false;
} // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return fail_allocations ? nullptr : std::malloc(size);
}
void operator delete[](void* pointer) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    std::free(pointer);
}

namespace {

TEST(AllocationFailure, MemberIsNotDeliveredAndNoFileIsLeft) {
    const test::ArchiveFile archive(test::data_dir() / "lha" / "E_lha213_lh5.lzh");
    const test::TempDir folder;
    LzhHeaderInfo info{};
    unsigned char buffer[2048];
    unsigned long decoded = 1234;
    fail_allocations = true;
    EXPECT_EQ(FindFirstFileFromArchive(archive.get(), &info, buffer, sizeof buffer, &decoded), 1);
    EXPECT_EQ(decoded, 0u);
    EXPECT_EQ(
        Extract(archive.get(), info.headerOffset, info.fileName, folder.path().u16string().c_str()),
        1);
    fail_allocations = false;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "GPL-2"));
    EXPECT_EQ(
        Extract(archive.get(), info.headerOffset, info.fileName, folder.path().u16string().c_str()),
        1);
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "GPL-2"), info.unpackedSize);
}

} // namespace
