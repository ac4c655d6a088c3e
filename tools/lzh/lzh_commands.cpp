// The work of the lzh tool. Members are found through the exported
// functions; testing, printing and extraction use the decoder and the
// extraction behind them, which also tell why a member failed.
#include "lzh_options.h"

#include "lha/crc16.h"
#include "lha/decoder.h"
#include "lha/extract.h"
#include "lha/file_time.h"
#include "lha/member_header.h"
#include "lzh_archive.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace lzh {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using Archive = std::unique_ptr<std::FILE, FileCloser>;

// Computes the CRC-16 and length of what is decoded.
class CrcSink final : public lha::Sink {
public:
    bool take(const uint8_t* bytes, std::size_t count) override {
        crc_ = lha::crc16_update(crc_, bytes, count);
        length_ += count;
        return true;
    }
    uint16_t crc() const { return crc_; }
    uint64_t length() const { return length_; }

private:
    uint16_t crc_ = 0;
    uint64_t length_ = 0;
};

std::u16string member_name(const LzhHeaderInfo& info) {
    return std::u16string(info.fileName, platform::utf16_length(info.fileName, 260));
}

// A name for the terminal: control characters (C0, DEL and C1), which an
// archive could use to rewrite the screen, are shown as '?'.
std::string printable(std::u16string text) {
    std::replace_if(
        text.begin(), text.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); },
        u'?');
    return platform::utf16_to_utf8(text);
}

std::string shown_name(const LzhHeaderInfo& info) {
    return printable(member_name(info));
}

std::string shown_method(const LzhHeaderInfo& info) {
    return printable(platform::legacy_text_to_utf16(info.method));
}

std::string shown_time(uint64_t file_time) {
    if (file_time == 0) return "-";
    const timespec stamp = lha::file_time_to_timespec(file_time);
    std::tm local{};
    char text[32] = "-";
    if (localtime_r(&stamp.tv_sec, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool is_folder_entry(const LzhHeaderInfo& info) {
    return std::strcmp(info.method, "-lhd-") == 0;
}

Archive open_archive(const std::string& path) {
    Archive archive(std::fopen(path.c_str(), "rbe"));
    if (!archive)
        std::fprintf(stderr, "lzh: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return archive;
}

// Calls `visit` for every member, jumping from one to the next by the sizes
// in its header. False (with a message) when the file holds no member.
bool for_each_member(std::FILE* archive, const std::string& path,
                     const std::function<void(const LzhHeaderInfo&)>& visit) {
    LzhHeaderInfo info{};
    if (!FindFirstFileFromArchive(archive, &info, nullptr, 0, nullptr)) {
        std::fprintf(stderr, "lzh: %s: not an LHA archive (no member header found)\n",
                     path.c_str());
        return false;
    }
    do {
        visit(info);
        const off_t next =
            static_cast<off_t>(info.headerOffset) + info.headerSize + info.packedSize;
        if (fseeko(archive, next, SEEK_SET) != 0) break;
    } while (FindNextFileFromArchive(archive, &info, nullptr, 0, nullptr));
    return true;
}

int list(std::FILE* archive, const Options& options) {
    std::printf("%10s %10s %-6s %3s %-19s %10s  %s\n", "packed", "size", "method", "lvl", "time",
                "offset", "name");
    const bool found = for_each_member(archive, options.archive, [](const LzhHeaderInfo& info) {
        std::printf("%10u %10u %-6s %3u %-19s %10u  %s\n", info.packedSize, info.unpackedSize,
                    shown_method(info).c_str(), info.level, shown_time(info.lastWriteTime).c_str(),
                    info.headerOffset, shown_name(info).c_str());
    });
    return found ? 0 : 1;
}

// Decodes one member and compares it with its header. Returns the verdict
// printed in front of the name; `ok` tells whether it passed.
std::string test_member(std::FILE* archive, const LzhHeaderInfo& info, bool& ok) {
    ok = false;
    lha::Member member;
    if (fseeko(archive, static_cast<off_t>(info.headerOffset), SEEK_SET) != 0 ||
        !lha::parse_member_header(archive, member))
        return "unreadable header";
    if (is_folder_entry(info)) {
        ok = true;
        return "folder";
    }
    if (!lha::is_known_method(info.method)) return "unknown method " + shown_method(info);
    CrcSink sink;
    if (lha::decode_member(info.method, archive, info.packedSize, info.unpackedSize, sink) ==
        lha::DecodeResult::no_memory)
        return "out of memory";
    char verdict[96];
    if (sink.length() != info.unpackedSize) {
        std::snprintf(verdict, sizeof verdict, "length mismatch (header %u, decoded %llu)",
                      info.unpackedSize, static_cast<unsigned long long>(sink.length()));
    } else if (sink.crc() != member.dataCrc) {
        std::snprintf(verdict, sizeof verdict, "CRC mismatch (header %04x, decoded %04x)",
                      member.dataCrc, sink.crc());
    } else {
        ok = true;
        return "OK";
    }
    return verdict;
}

int test(std::FILE* archive, const Options& options) {
    int members = 0;
    int failures = 0;
    const bool found = for_each_member(archive, options.archive, [&](const LzhHeaderInfo& info) {
        bool ok = false;
        const std::string verdict = test_member(archive, info, ok);
        std::printf("%-8s %s\n", verdict.c_str(), shown_name(info).c_str());
        ++members;
        failures += ok ? 0 : 1;
    });
    if (!found) return 1;
    std::printf("%d members, %d failed\n", members, failures);
    return failures == 0 ? 0 : 1;
}

int extract(std::FILE* archive, const Options& options) {
    std::error_code error;
    std::filesystem::create_directories(options.destination, error);
    const std::u16string destination = platform::utf8_to_utf16(options.destination);
    int failures = 0;
    const bool found = for_each_member(archive, options.archive, [&](const LzhHeaderInfo& info) {
        if (!is_folder_entry(info) && !lha::is_known_method(info.method)) {
            std::printf("not written: unknown method %s  %s\n", shown_method(info).c_str(),
                        shown_name(info).c_str());
            ++failures;
            return;
        }
        const lha::ExtractStatus status =
            lha::extract_to_folder(archive, info, destination, lha::FolderCreation::every_level);
        const bool ok =
            status == lha::ExtractStatus::written || status == lha::ExtractStatus::folder_made;
        failures += ok ? 0 : 1;
        std::printf("%s  %s\n", lha::status_text(status), shown_name(info).c_str());
    });
    return found && failures == 0 ? 0 : 1;
}

// Names compare with '/' and '\' alike.
std::u16string comparable(std::u16string name) {
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return name;
}

int print(std::FILE* archive, const Options& options) {
    const std::u16string wanted = comparable(platform::utf8_to_utf16(options.member));
    LzhHeaderInfo match{};
    bool matched = false;
    const bool found = for_each_member(archive, options.archive, [&](const LzhHeaderInfo& info) {
        if (!matched && comparable(member_name(info)) == wanted) {
            match = info;
            matched = true;
        }
    });
    if (!found) return 1;
    if (!matched) {
        std::fprintf(stderr, "lzh: %s: no member %s\n", options.archive.c_str(),
                     printable(platform::utf8_to_utf16(options.member)).c_str());
        return 1;
    }
    if (!lha::is_known_method(match.method)) {
        std::fprintf(stderr, "lzh: %s: unknown method %s\n", shown_name(match).c_str(),
                     shown_method(match).c_str());
        return 1;
    }
    std::fflush(stdout);
    lha::FileSink sink(1);
    const off_t data = static_cast<off_t>(match.headerOffset) + match.headerSize;
    if (fseeko(archive, data, SEEK_SET) != 0 ||
        lha::decode_member(match.method, archive, match.packedSize, match.unpackedSize, sink) !=
            lha::DecodeResult::complete) {
        std::fprintf(stderr, "lzh: %s: cannot decode or write the member\n",
                     shown_name(match).c_str());
        return 1;
    }
    return 0;
}

} // namespace

int run(const Options& options) {
    const Archive archive = open_archive(options.archive);
    if (!archive) return 1;
    switch (options.command) {
    case Command::list:
        return list(archive.get(), options);
    case Command::test:
        return test(archive.get(), options);
    case Command::extract:
        return extract(archive.get(), options);
    case Command::print:
        return print(archive.get(), options);
    case Command::help:
        break;
    }
    return 0;
}

} // namespace lzh
