// The work of the lzh tool, on the reader behind the exported functions:
// its member search, decoder and extraction also tell why a member or a
// header failed.
#include "lzh_options.h"

#include "lha/decoder.h"
#include "lha/extract.h"
#include "lha/file_time.h"
#include "lha/member_header.h"
#include "lzh_archive.h"
#include "platform/regular_file.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace lzh {
namespace {

using Archive = platform::RegularFile;

std::u16string member_name(const LzhHeaderInfo& info) {
    return std::u16string(info.fileName, platform::utf16_length(info.fileName, 260));
}

// A name for the terminal: control characters (C0, DEL and C1), which an
// archive could use to rewrite the screen, are shown as '?'.
std::string printable(std::u16string text) {
    // The replacement runs on UTF-16, where each of these characters is a single unit; in UTF-8 a
    // C1 character would already take two bytes. The range ends before 0xA0, so accented letters
    // stay as they are.
    std::replace_if(
        text.begin(), text.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); },
        u'?');
    return platform::utf16_to_utf8(text);
}

std::string shown_name(const LzhHeaderInfo& info) {
    return printable(member_name(info));
}

std::string shown_method(const LzhHeaderInfo& info) {
    // The method text comes from the archive just as the name does, so it passes through the same
    // filter before it reaches the terminal.
    return printable(platform::legacy_text_to_utf16(info.method));
}

std::string shown_time(uint64_t file_time) {
    // Zero counts as no time recorded. The same dash remains in the buffer below when localtime_r
    // cannot convert the stamp.
    if (file_time == 0) return "-";
    const timespec stamp = lha::file_time_to_timespec(file_time);
    std::tm local{};
    char text[32] = "-";
    if (localtime_r(&stamp.tv_sec, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool is_folder_entry(const LzhHeaderInfo& info) {
    // This method marks a directory entry, which carries no file data. The callers ask here first,
    // so that such an entry is not taken for a file with an unknown method.
    return std::strcmp(info.method, "-lhd-") == 0;
}

Archive open_archive(const std::string& path) {
    int failure = 0;
    Archive archive = platform::open_regular_file(path.c_str(), &failure);
    if (!archive)
        std::fprintf(stderr, "lzh: cannot open %s: %s\n", path.c_str(),
                     platform::open_failure_text(failure));
    return archive;
}

// What a walk through the archive met.
struct Walk {
    bool found = false; // at least one member
    int damaged = 0;    // damaged headers skipped
};

// Calls `visit` for every member, jumping from one to the next by the sizes
// in its header. Tells (on the error stream) when the file holds no member
// and when damaged headers were skipped.
Walk for_each_member(std::FILE* archive, const std::string& path,
                     const std::function<void(const lha::Member&)>& visit) {
    Walk walk;
    lha::Member member;
    // Only the first search is bounded. Once a member has been found the file counts as an
    // archive, and later searches may go on past damaged stretches of whatever length.
    uint64_t limit = lha::FIRST_MEMBER_SEARCH_LIMIT;
    while (lha::find_member(archive, member, limit, &walk.damaged)) {
        walk.found = true;
        limit = lha::NO_SEARCH_LIMIT;
        visit(member);
        const LzhHeaderInfo& info = member.info;
        // The next position comes from the header alone, not from where the file stands, because
        // the visitor may have read from the same stream. A header at offset 100 with size 40 and
        // 1000 packed bytes leads to 1140. The cast on the first operand makes the whole sum run
        // in off_t instead of the narrower header fields.
        const off_t next =
            static_cast<off_t>(info.headerOffset) + info.headerSize + info.packedSize;
        if (fseeko(archive, next, SEEK_SET) != 0) break;
    }
    if (!walk.found && walk.damaged > 0)
        std::fprintf(stderr, "lzh: %s: header CRC error (no intact member header)\n", path.c_str());
    else if (!walk.found)
        std::fprintf(stderr, "lzh: %s: not an LHA archive (no member header found)\n",
                     path.c_str());
    else if (walk.damaged > 0)
        std::fprintf(stderr, "lzh: %s: %d damaged member header(s) skipped\n", path.c_str(),
                     walk.damaged);
    return walk;
}

// The verdict on a member decoded and checked against its header.
std::string verdict_of(const lha::Member& member, const lha::CheckedDecode& decoded) {
    // The decoder's own failures come first, since length and CRC mean little when decoding did
    // not finish. Length is compared before CRC because it says more: with 500 in the header and
    // 480 bytes decoded, the length mismatch is told even if the CRC differs too.
    const LzhHeaderInfo& info = member.info;
    char verdict[96];
    if (decoded.result == lha::DecodeResult::no_memory) return "out of memory";
    if (decoded.result == lha::DecodeResult::stopped) return "cannot write";
    if (decoded.result == lha::DecodeResult::overrun)
        return "damaged data (decoding ran past the packed data)";
    if (decoded.length != info.unpackedSize) {
        std::snprintf(verdict, sizeof verdict, "length mismatch (header %u, decoded %llu)",
                      info.unpackedSize, static_cast<unsigned long long>(decoded.length));
    } else if (decoded.crc != member.dataCrc) {
        std::snprintf(verdict, sizeof verdict, "CRC mismatch (header %04x, decoded %04x)",
                      member.dataCrc, decoded.crc);
    } else {
        return "OK";
    }
    return verdict;
}

// Works from the headers alone and decodes nothing. One member found is enough for status 0;
// skipped headers are reported by the walk but do not change the status, unlike in test and
// extract.
int list(std::FILE* archive, const Options& options) {
    std::printf("%10s %10s %-6s %3s %-19s %10s  %s\n", "packed", "size", "method", "lvl", "time",
                "offset", "name");
    const Walk walk = for_each_member(archive, options.archive, [](const lha::Member& member) {
        const LzhHeaderInfo& info = member.info;
        std::printf("%10u %10u %-6s %3u %-19s %10u  %s\n", info.packedSize, info.unpackedSize,
                    shown_method(info).c_str(), info.level, shown_time(info.lastWriteTime).c_str(),
                    info.headerOffset, shown_name(info).c_str());
    });
    return walk.found ? 0 : 1;
}

// Decodes one member and compares it with its header. Returns the verdict
// printed in front of the name; `ok` tells whether it passed.
std::string test_member(std::FILE* archive, const lha::Member& member, bool& ok) {
    const LzhHeaderInfo& info = member.info;
    // A folder entry passes without decoding. For every other member this leaves `ok` false, which
    // is already the right answer for the early return on an unknown method.
    ok = is_folder_entry(info);
    if (ok) return "folder";
    if (!lha::is_known_method(info.method)) return "unknown method " + shown_method(info);
    // No sink is given: the data is decoded only for its length and CRC, and nothing is written.
    const lha::CheckedDecode decoded = lha::decode_checked(archive, member, nullptr);
    ok = decoded.intact(member);
    return verdict_of(member, decoded);
}

int test(std::FILE* archive, const Options& options) {
    int members = 0;
    int failures = 0;
    const Walk walk = for_each_member(archive, options.archive, [&](const lha::Member& member) {
        bool ok = false;
        const std::string verdict = test_member(archive, member, ok);
        std::printf("%-8s %s\n", verdict.c_str(), shown_name(member.info).c_str());
        ++members;
        failures += ok ? 0 : 1;
    });
    if (!walk.found) return 1;
    std::printf("%d members, %d failed\n", members, failures);
    // Skipped headers count against the archive although they are not in the printed totals. Three
    // good members and one damaged header give "3 members, 0 failed" and status 1.
    return failures == 0 && walk.damaged == 0 ? 0 : 1;
}

int extract(std::FILE* archive, const Options& options) {
    std::error_code error;
    // A folder that exists already is no error, and the error_code overload does not throw on
    // failure.
    std::filesystem::create_directories(options.destination, error);
    const std::u16string destination = platform::utf8_to_utf16(options.destination);
    int failures = 0;
    const Walk walk = for_each_member(archive, options.archive, [&](const lha::Member& member) {
        const LzhHeaderInfo& info = member.info;
        // Unknown methods are turned away before extraction starts, so that the message can name
        // the method. Returning here leaves only this member out; the walk goes on with the next
        // one.
        if (!is_folder_entry(info) && !lha::is_known_method(info.method)) {
            std::printf("not written: unknown method %s  %s\n", shown_method(info).c_str(),
                        shown_name(info).c_str());
            ++failures;
            return;
        }
        const lha::ExtractStatus status =
            lha::extract_to_folder(archive, member, destination, lha::FolderCreation::every_level);
        // A folder entry ends in folder_made and a file in written; every other status counts as a
        // failure.
        const bool ok =
            status == lha::ExtractStatus::written || status == lha::ExtractStatus::folder_made;
        failures += ok ? 0 : 1;
        std::printf("%s  %s\n", lha::status_text(status), shown_name(info).c_str());
    });
    return walk.found && failures == 0 && walk.damaged == 0 ? 0 : 1;
}

// Names compare with '/' and '\' alike.
std::u16string comparable(std::u16string name) {
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return name;
}

int print(std::FILE* archive, const Options& options) {
    // Both sides of the comparison go through comparable, so songs/a.mid finds a member stored as
    // songs\a.mid. Upper and lower case still differ.
    const std::u16string wanted = comparable(platform::utf8_to_utf16(options.member));
    lha::Member matched_member;
    bool matched = false;
    const Walk walk = for_each_member(archive, options.archive, [&](const lha::Member& member) {
        // The first of several members with the same name wins. It has to be copied, because the
        // walk reuses one Member object for every visit. Decoding waits until the walk is over, so
        // its messages about damaged headers come before any output.
        if (!matched && comparable(member_name(member.info)) == wanted) {
            matched_member = member;
            matched = true;
        }
    });
    if (!walk.found) return 1;
    const LzhHeaderInfo& match = matched_member.info;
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
    // The sink is given descriptor 1 and not the stdio stream, so text still buffered in stdout
    // must go out first to keep its place.
    std::fflush(stdout);
    lha::FileSink sink(1);
    const lha::CheckedDecode decoded = lha::decode_checked(archive, matched_member, &sink);
    if (!decoded.intact(matched_member)) {
        // What was printed already cannot be taken back: the failure is told.
        std::fprintf(stderr, "lzh: %s: %s\n", shown_name(match).c_str(),
                     verdict_of(matched_member, decoded).c_str());
        return 1;
    }
    return 0;
}

} // namespace

int run(const Options& options) {
    // The Archive object stays alive until the command has returned; the commands only borrow the
    // FILE pointer from it.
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
    // main answers help itself and does not call run for it; the case is here so that the switch
    // names every Command.
    case Command::help:
        break;
    }
    return 0;
}

} // namespace lzh
