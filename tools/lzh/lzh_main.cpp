// lzh: lists, tests, extracts and prints the members of LHA archives.
// This file only turns the command line into Options.
#include "lzh_options.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr const char* USAGE =
    "Usage: lzh COMMAND ARCHIVE [ARGUMENT]\n"
    "\n"
    "  lzh l ARCHIVE          list the members: packed and unpacked size, method,\n"
    "                         header level, time, header offset and name\n"
    "  lzh t ARCHIVE          decode every member and check it against the CRC-16\n"
    "                         of its header\n"
    "  lzh x ARCHIVE [DIR]    extract every member into DIR (default: the current\n"
    "                         folder); names that are absolute or hold '..' are\n"
    "                         not written\n"
    "  lzh p ARCHIVE MEMBER   write one member to standard output; MEMBER as\n"
    "                         'lzh l' shows it, '/' or '\\' between folders\n"
    "  lzh --help             show this text\n"
    "\n"
    "Exit status: 0 success, 1 a member or the archive failed, 2 bad usage.\n";

// Returns nothing for bad usage, which main turns into status 2. Options start out with the help
// command, so --help can return them untouched, whatever follows it.
std::optional<lzh::Options> parse(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view word = argv[1];
    lzh::Options options;
    if (word == "--help" || word == "-h") return options;
    // Every other command needs an archive, and argv[2] may be read only after this check. The
    // count includes the program name: "lzh x a.lzh out" has argc 4.
    if (argc < 3) return std::nullopt;
    options.archive = argv[2];
    if (word == "l" && argc == 3) {
        options.command = lzh::Command::list;
    } else if (word == "t" && argc == 3) {
        options.command = lzh::Command::test;
    } else if (word == "x" && argc <= 4) {
        options.command = lzh::Command::extract;
        // Without DIR the default "." from Options stays in force.
        if (argc == 4) options.destination = argv[3];
    } else if (word == "p" && argc == 4) {
        options.command = lzh::Command::print;
        options.member = argv[3];
    } else {
        // A known command with the wrong number of arguments ends here too, such as "lzh p a.lzh"
        // without a member.
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<lzh::Options> options = parse(argc, argv);
    if (!options) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (options->command == lzh::Command::help) {
        // Help that was asked for is regular output with status 0, while the same text after bad
        // usage goes to the error stream.
        std::fputs(USAGE, stdout);
        return 0;
    }
    return lzh::run(*options);
}
