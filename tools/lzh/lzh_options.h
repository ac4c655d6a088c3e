// What one run of the lzh tool is asked to do.
#pragma once

#include <string>

namespace lzh {

enum class Command { help, list, test, extract, print };

struct Options {
    Command command = Command::help;
    std::string archive;
    std::string destination = "."; // extract
    std::string member;            // print: the name as `lzh l` shows it
};

// Runs the command; returns the exit status (0 success, 1 failure).
int run(const Options& options);

} // namespace lzh
