/*
 * Turns the command line into an Options value, or into a message and exit status that end the
 * program. One pass from left to right tries each argument against the option forms in turn; what
 * matches none of them and does not look like an option becomes an input file. The first bad
 * argument or a help request ends the pass. Limits on a value, and on how files and output go
 * together, are checked after it, so there the order of options and files does not matter.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace korvplay {
namespace {

constexpr char USAGE[] = R"(Usage: korvplay [options] FILE...
Plays MIDI files through the sound server, or renders them to WAV files.

  -o FILE.wav          render to a WAV file instead of playing
  -o DIR/              with several files: render each to DIR/NAME.wav
  -j N                 with -o DIR/: render N files at once (default: one per core)
  --info               print title, copyright, length and event count, play nothing
  --lyrics             print each line of the words as it is sung; with --info the
                       whole text; with -o also write NAME.lrc beside the WAV file
  -c FILE              patch-set configuration file (default: korvel.cfg beside the library)
  -r HZ                output rate (default 22050)
  -b N                 number of output buffers of 4096 frames (default 4)
  -p N                 polyphony, 1..128 voices (default 32)
  -A PERCENT           amplification, 0..800 (default 70)
  --priority N         player thread priority, 0 (highest) .. 7 (idle), default 3
  --mono               mono output
  --8bit               8-bit output
  --pan                pan controllers also move notes already sounding
  --antialias          low-pass samples recorded above the output rate
  --keep-instruments   keep instruments loaded from song to song
  --reverb[=DELAY,RATE]  reverb: delay in ms (150), feedback in percent (40)
  --surround[=RATE]    stereo widening in percent (50)
  -v                   print the engine's messages; repeat for more detail (-vvvv)
  -h, --help           show this help

Keys while playing on a terminal: space pause/resume, left/right rewind/forward
10 s, n next file, q quit.
)";

constexpr int MAX_VOICES = 128; // what the engine sounds at once

// The whole text must be one decimal number that fits an int: "12" and "-5" pass, while "", "+5",
// " 5" and "12x" fail. "12x" still stores 12 in `value`, so the value counts only when the result
// is true.
bool to_int(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// With no options in the result, main prints the message on standard error and exits with status
// 2.
Parsed usage_error(const std::string& message) {
    return {std::nullopt, 2, "korvplay: " + message + "\nTry 'korvplay --help'.\n"};
}

} // namespace

Parsed parse_arguments(const std::vector<std::string>& arguments) {
    Options options;
    // Both tables point into the local `options`, so a match writes straight to its field, and a
    // repeated number option keeps its last value.
    const std::map<std::string, std::optional<int>*> numbers = {
        {"-r", &options.rate},   {"-b", &options.buffers},          {"-p", &options.voices},
        {"-A", &options.volume}, {"--priority", &options.priority}, {"-j", &options.jobs}};
    const std::map<std::string, bool*> flags = {{"--mono", &options.mono},
                                                {"--8bit", &options.eight_bit},
                                                {"--pan", &options.pan},
                                                {"--antialias", &options.antialias},
                                                {"--keep-instruments", &options.keep_instruments},
                                                {"--info", &options.info},
                                                {"--lyrics", &options.lyrics}};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Moves `i` on as well, so the loop does not read the value as an option of its own: "-o
        // --mono" names a file "--mono".
        const auto next = [&]() -> const std::string* {
            return i + 1 < arguments.size() ? &arguments[++i] : nullptr;
        };
        if (arg == "-h" || arg == "--help") return {std::nullopt, 0, USAGE};
        // The size test keeps a lone "-" out, as the search from index 1 finds nothing wrong there
        // either.
        if (arg.size() > 1 && arg.find_first_not_of('v', 1) == std::string::npos && arg[0] == '-') {
            // The level starts at -1 and is lifted to 0 before adding: -v gives 1, -vvvv gives 4,
            // and -v -vv gives 3.
            options.verbosity = std::max(options.verbosity, 0) + static_cast<int>(arg.size()) - 1;
        } else if (auto number = numbers.find(arg); number != numbers.end()) {
            const std::string* value = next();
            int n = 0;
            if (value == nullptr || !to_int(*value, n)) return usage_error(arg + " needs a number");
            *number->second = n;
        } else if (auto flag = flags.find(arg); flag != flags.end()) {
            *flag->second = true;
        } else if (arg == "-o" || arg == "-c") {
            const std::string* value = next();
            if (value == nullptr) return usage_error(arg + " needs a file name");
            (arg == "-o" ? options.output : options.config_file.emplace()) = *value;
        } else if (arg.rfind("--reverb", 0) == 0) {
            std::pair<int, int> reverb{150, 40};
            if (arg.size() > 8) {
                // Once "=" is given, both numbers are needed: "200,30" splits at index 3 into 200
                // and 30, while "200" and "200," are refused.
                const std::string value = arg.substr(arg[8] == '=' ? 9 : 8);
                const auto comma = value.find(',');
                if (arg[8] != '=' || comma == std::string::npos ||
                    !to_int(value.substr(0, comma), reverb.first) ||
                    !to_int(value.substr(comma + 1), reverb.second))
                    return usage_error("--reverb takes =DELAY,RATE");
            }
            options.reverb = reverb;
        } else if (arg.rfind("--surround", 0) == 0) {
            int rate = 50;
            // A bare --surround is 10 characters long and keeps the 50; "--surround=" fails
            // because empty text is no number.
            if (arg.size() > 10 && (arg[10] != '=' || !to_int(arg.substr(11), rate)))
                return usage_error("--surround takes =RATE");
            options.surround = rate;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // Must follow the known forms, since it refuses whatever else starts with a dash. A
            // lone "-" goes on to the files, where it stands for standard input.
            return usage_error("unknown option " + arg);
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.voices && (*options.voices < 1 || *options.voices > MAX_VOICES))
        return usage_error("-p takes 1 to " + std::to_string(MAX_VOICES) + " voices");
    if (options.files.empty()) return usage_error("no MIDI file given");
    if (options.jobs && *options.jobs < 1) return usage_error("-j needs at least 1");
    // back() needs at least one character, hence the empty test before it. A single file may go to
    // a WAV file or a folder.
    if (options.files.size() > 1 && !options.output.empty() && options.output.back() != '/')
        return usage_error("with several files, -o takes a folder ending in '/'");
    return {options, 0, {}};
}

} // namespace korvplay
