// What korvplay was asked to do, as parsed from its command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvplay {

struct Options {
    std::vector<std::string> files;
    std::string output;  // a WAV file, or a folder ending in '/'; empty: the sound server
    bool info = false;   // print title, copyright, length and events instead of playing
    bool lyrics = false; // print the words as they are sung (with info: all of them);
                         // with a WAV output, write an LRC file beside it
    int verbosity = -1;  // engine messages up to this level on standard error; -1: none
    std::optional<std::string> config_file;
    std::optional<int> rate, buffers, voices, volume, priority;
    std::optional<int> jobs; // songs rendered at once into a folder; none: one per online core
    bool mono = false, eight_bit = false, pan = false, antialias = false, keep_instruments = false;
    std::optional<std::pair<int, int>> reverb; // delay ms, rate percent
    std::optional<int> surround;               // rate percent
};

struct Parsed {
    std::optional<Options> options; // none: exit with `status` after printing `message`
    int status = 0;
    std::string message;
};

Parsed parse_arguments(const std::vector<std::string>& arguments);

} // namespace korvplay
