#include "core/config_file.h"

#include "core/records.h"
#include "core/search_path.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace korv {
namespace {

constexpr int MAX_WORDS = 10;
constexpr int LINE_PIECE = 1024; // pieces of at most 1023 bytes
constexpr int MAX_AMP = 800;

int source_depth = 0;
int sourced_files = 0; // since the top-level parse began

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

// The usual decimal conversion (12abc is 12, abc is 0), limited to the int
// range so that absurd numbers are simply out of every allowed range and
// arithmetic on them cannot overflow.
int to_number(const char* text) {
    constexpr long LIMIT = 1L << 20;
    return static_cast<int>(std::clamp(std::strtol(text, nullptr, 10), -LIMIT, LIMIT));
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
    const int computed = ((to_number(value) + 100) * 100) / 157;
    if (computed < 0 || computed > 127) return false;
    if (computed == 0 && value[0] != '-' && !is_digit(value[0])) return false;
    pan = computed;
    return true;
}

// Applies one "key=value" option to the slot; 0 or -2 after the message.
int apply_option(const Line& line, const char* option, PatchSlot& slot) {
    const char* equals = std::strchr(option, '=');
    if (equals == nullptr) return fail(line, "bad patch option %s\n", option);
    const std::string_view key(option, static_cast<std::size_t>(equals - option));
    const char* value = equals + 1;
    if (key == "amp") {
        const int amp = to_number(value);
        if (!is_digit(value[0]) || amp < 0 || amp > MAX_AMP)
            return fail(line, "amplification must be between 0 and %d\n", MAX_AMP);
        slot.amp = amp;
    } else if (key == "note") {
        const int note = to_number(value);
        if (!is_digit(value[0]) || note < 0 || note > 127)
            return fail(line, "note must be between 0 and 127\n");
        slot.note = note;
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
        for (int i = 1; i < words.count; ++i) {
            ++source_depth;
            parse_config_file(words.word[i]);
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

} // namespace

int parse_config_file(const char* path) {
    if (source_depth == 0)
        sourced_files = 0;
    else
        ++sourced_files;
    if (source_depth > MAX_SOURCE_DEPTH || sourced_files > MAX_SOURCED_FILES) {
        std::fputs("Probable source loop in configuration files", stderr);
        return -1;
    }
    std::FILE* file = open_on_search_path(path, 2);
    if (file == nullptr) return -1;
    // The selected bank belongs to this file; a sourced file starts with none.
    PatchBank* bank = nullptr;
    char text[LINE_PIECE];
    Line line{path, 0};
    while (std::fgets(text, sizeof text, file) != nullptr) {
        ++line.number;
        const Words words = split_words(text);
        if (words.count == 0 || words.word[0][0] == '#') continue;
        if (parse_line(line, words, bank) != 0) {
            close_opened_file(file);
            return -2;
        }
    }
    const bool failed = std::ferror(file) != 0;
    close_opened_file(file);
    if (failed) {
        std::fprintf(stderr, "Can't read %s\n", path);
        return -2;
    }
    return 0;
}

} // namespace korv
