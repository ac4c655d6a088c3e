#include "core/config_file.h"

#include "core/records.h"
#include "core/search_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace korv {
namespace {

constexpr int MAX_WORDS = 10;
constexpr int LINE_BUFFER = 1024; // lines of at most 1023 bytes, line end included
constexpr int MAX_AMP = 800;

int source_depth = 0;
int sourced_files = 0;       // since the top-level parse began
bool sourced_failed = false; // a sourced file failed since the top-level parse began

struct Line {
    const char* path;
    int number;
};

struct Words {
    int count = 0;
    const char* word[MAX_WORDS] = {};
};

// Splits `text` in place on blanks, keeping at most MAX_WORDS words.
Words split_words(char* text) {
    Words words;
    char* save = nullptr;
    for (char* w = strtok_r(text, " \t\r\n", &save); w && words.count < MAX_WORDS;
         w = strtok_r(nullptr, " \t\r\n", &save))
        words.word[words.count++] = w;
    return words;
}

constexpr long NUMBER_LIMIT = 1L << 20;

// The usual decimal conversion (12abc is 12, abc is 0), limited to the int
// range so that absurd numbers are simply out of every allowed range and
// arithmetic on them cannot overflow.
int to_number(const char* text) {
    return static_cast<int>(
        std::clamp(std::strtol(text, nullptr, 10), -NUMBER_LIMIT, NUMBER_LIMIT));
}

// An option value that must be a whole decimal number: "5x", "1e9", "" and
// "xyz" are none, where the leading-digits rule would read 5, 1, 0 and 0.
bool whole_number(const char* text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE) return false;
    value = static_cast<int>(std::clamp(number, -NUMBER_LIMIT, NUMBER_LIMIT));
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Writes "PATH: line N: " and the message to the standard error stream.
__attribute__((format(printf, 2, 3))) int fail(const Line& line, const char* format, ...) {
    std::fprintf(stderr, "%s: line %d: ", line.path, line.number);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    return -2;
}

bool parse_pan(const char* value, int32_t& pan) {
    if (std::strcmp(value, "center") == 0) return pan = 64, true;
    if (std::strcmp(value, "left") == 0) return pan = 0, true;
    if (std::strcmp(value, "right") == 0) return pan = 127, true;
    int number = 0;
    if (!whole_number(value, number) || number < -100 || number > 100) return false;
    pan = ((number + 100) * 100) / 157;
    return true;
}

// Applies one "key=value" option to the slot; 0 or -2 after the message.
int apply_option(const Line& line, const char* option, PatchSlot& slot) {
    const char* equals = std::strchr(option, '=');
    if (equals == nullptr) return fail(line, "bad patch option %s\n", option);
    const std::string_view key(option, static_cast<std::size_t>(equals - option));
    const char* value = equals + 1;
    int number = 0;
    if (key == "amp") {
        if (!is_digit(value[0]) || !whole_number(value, number) || number > MAX_AMP)
            return fail(line, "amplification must be between 0 and %d\n", MAX_AMP);
        slot.amp = number;
    } else if (key == "note") {
        if (!is_digit(value[0]) || !whole_number(value, number) || number > 127)
            return fail(line, "note must be between 0 and 127\n");
        slot.note = number;
    } else if (key == "pan") {
        if (!parse_pan(value, slot.pan))
            return fail(line, "panning must be left, right, center, or between -100 and 100\n");
    } else if (key == "keep") {
        if (std::strcmp(value, "env") == 0)
            slot.strip_env = 0;
        else if (std::strcmp(value, "loop") == 0)
            slot.strip_loop = 0;
        else
            return fail(line, "keep must be env or loop\n");
    } else if (key == "strip") {
        if (std::strcmp(value, "env") == 0)
            slot.strip_env = 1;
        else if (std::strcmp(value, "loop") == 0)
            slot.strip_loop = 1;
        else if (std::strcmp(value, "tail") == 0)
            slot.strip_tail = 1;
        else
            return fail(line, "strip must be env, loop, or tail\n");
    } else {
        return fail(line, "bad patch option %.*s\n", static_cast<int>(key.size()), key.data());
    }
    return 0;
}

int assign_slot(const Line& line, const Words& words, PatchBank* bank) {
    if (words.count < 2 || !is_digit(words.word[0][0])) return fail(line, "syntax error\n");
    const int program = to_number(words.word[0]);
    if (program < 0 || program > 127) return fail(line, "Program must be between 0 and 127\n");
    if (bank == nullptr)
        return fail(line, "Must specify tone bank or drum set before assignment\n");
    PatchSlot& slot = (*bank)[program];
    slot.name = words.word[1];
    slot.note = slot.amp = slot.pan = -1;
    slot.strip_loop = slot.strip_env = slot.strip_tail = -1;
    for (int i = 2; i < words.count; ++i) {
        if (apply_option(line, words.word[i], slot) != 0) return -2;
    }
    return 0;
}

// "drumset N" or "bank N": selects that bank, creating it when needed.
int select_bank(const Line& line, const Words& words, bool is_drum, PatchBank*& bank) {
    if (words.count < 2)
        return fail(line, is_drum ? "No drum set number given\n" : "No bank number given\n");
    const int number = to_number(words.word[1]);
    if (number < 0 || number > 127)
        return fail(line, is_drum ? "Drum set must be between 0 and 127\n"
                                  : "Tone bank must be between 0 and 127\n");
    bank = &bank_create(is_drum, number);
    return 0;
}

int parse_file(const char* path, const Line* sourced_from);

int parse_line(const Line& line, const Words& words, PatchBank*& bank) {
    const std::string_view first = words.word[0];
    if (first == "dir") {
        if (words.count < 2) return fail(line, "No directory given\n");
        std::string directory = words.word[1];
        for (int i = 2; i < words.count; ++i)
            (directory += ' ') += words.word[i];
        add_search_dir(directory.c_str());
    } else if (first == "source") {
        if (words.count < 2) return fail(line, "No file name given\n");
        // A sourced file that fails leaves this one going on, but the
        // whole parse is reported as faulty.
        for (int i = 1; i < words.count; ++i) {
            ++source_depth;
            if (parse_file(words.word[i], &line) != 0) sourced_failed = true;
            --source_depth;
        }
    } else if (first == "default") {
        if (words.count != 2) return fail(line, "Must specify exactly one patch name\n");
    } else if (first == "drumset") {
        return select_bank(line, words, true, bank);
    } else if (first == "bank") {
        return select_bank(line, words, false, bank);
    } else {
        return assign_slot(line, words, bank);
    }
    return 0;
}

// Reads the next line into `text`; false at the end of the file. A line
// that does not fit is read to its end and marked `too_long`, so that no
// part of it is ever taken for a line of its own.
bool read_line(std::FILE* file, char (&text)[LINE_BUFFER], bool& too_long) {
    if (std::fgets(text, sizeof text, file) == nullptr) return false;
    too_long = false;
    if (std::strchr(text, '\n') != nullptr) return true;
    for (int c = std::getc(file); c != EOF && c != '\n'; c = std::getc(file))
        too_long = true;
    return true;
}

int parse_file(const char* path, const Line* sourced_from) {
    if (source_depth == 0) {
        sourced_files = 0;
        sourced_failed = false;
    } else {
        ++sourced_files;
    }
    if (source_depth > MAX_SOURCE_DEPTH || sourced_files > MAX_SOURCED_FILES) {
        std::fputs("Probable source loop in configuration files\n", stderr);
        return -1;
    }
    const platform::RegularFile opened = open_on_search_path(path, 2);
    if (!opened) {
        if (sourced_from != nullptr)
            fail(*sourced_from, "cannot read %s: %s\n", path,
                 platform::open_failure_text(last_open_failure));
        return -1;
    }
    std::FILE* file = opened.get();
    // The selected bank belongs to this file; a sourced file starts with none.
    PatchBank* bank = nullptr;
    char text[LINE_BUFFER];
    bool too_long = false;
    Line line{path, 0};
    while (read_line(file, text, too_long)) {
        ++line.number;
        if (too_long) return fail(line, "line longer than %d bytes\n", LINE_BUFFER - 1);
        const Words words = split_words(text);
        if (words.count == 0 || words.word[0][0] == '#') continue;
        if (parse_line(line, words, bank) != 0) return -2;
    }
    if (std::ferror(file) != 0) {
        std::fprintf(stderr, "Can't read %s\n", path);
        return -2;
    }
    return source_depth == 0 && sourced_failed ? -2 : 0;
}

} // namespace

int parse_config_file(const char* path) {
    return parse_file(path, nullptr);
}

} // namespace korv
