// A patch-set configuration file and up to three files it may source as
// "part1.cfg" to "part3.cfg": the input's parts, separated by form feeds.
// The main file may also source itself ("main.cfg") to nest deeply.
#include "core/config_file.h"
#include "core/control.h"
#include "core/search_path.h"

#include "fuzz_folder.h"
#include "quiet_engine.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr char SEPARATOR = '\f';
constexpr int SOURCED_PARTS = 3;

// Directories are never taken off the search path, so over millions of
// inputs "dir" lines would make every open try ever more folders. After a
// budget of them the word is spelt differently and the parser sees a
// syntax error instead.
int dir_budget = 50;

std::string spend_dir_budget(std::string text) {
    for (std::size_t at = text.find("dir"); at != std::string::npos;
         at = text.find("dir", at + 3)) {
        if (dir_budget > 0)
            --dir_budget;
        else
            text[at + 1] = 'I';
    }
    return text;
}

struct Prepared {
    std::string main_path;
    std::FILE* quiet = nullptr; // where the parser's syntax errors go meanwhile
};

Prepared prepare() {
    fuzzing::format_and_drop_messages();
    korv::add_search_dir(fuzzing::scratch_folder().c_str());
    return {fuzzing::scratch_folder() + "/main.cfg", std::fopen("/dev/null", "w")};
}

// Writes the parts; a part the input does not have is absent, so sourcing
// it fails to open.
void write_parts(std::string_view input) {
    bool present = true;
    for (int part = 0; part <= SOURCED_PARTS; ++part) {
        const std::string name = part == 0 ? "main.cfg" : "part" + std::to_string(part) + ".cfg";
        if (!present) {
            std::remove((fuzzing::scratch_folder() + "/" + name).c_str());
            continue;
        }
        const std::size_t end =
            part == SOURCED_PARTS ? std::string_view::npos : input.find(SEPARATOR);
        fuzzing::write_scratch_file(name, spend_dir_budget(std::string(input.substr(0, end))));
        present = end != std::string_view::npos;
        if (present) input.remove_prefix(end + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Prepared prepared = prepare();
    write_parts(std::string_view(reinterpret_cast<const char*>(data), size));
    std::FILE* const saved_stderr = stderr;
    if (prepared.quiet != nullptr) stderr = prepared.quiet;
    const int result = korv::parse_config_file(prepared.main_path.c_str());
    stderr = saved_stderr;
    if (result != 0 && result != -1 && result != -2) __builtin_trap();
    return 0;
}
