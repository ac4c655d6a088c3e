// A MIDI file image, probed for its title and copyright through both
// exported probes: from memory and from a file of the same bytes. Both must
// find the same texts, each a terminated string within its buffer.
#include "korvsynth.h"

#include "fuzz_folder.h"

#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::size_t UNITS = 256;
constexpr char16_t UNTOUCHED = u'\uFFFF';

struct Texts {
    char16_t title[UNITS];
    char16_t copyright[UNITS];
    Texts() {
        std::fill(std::begin(title), std::end(title), UNTOUCHED);
        std::fill(std::begin(copyright), std::end(copyright), UNTOUCHED);
    }
};

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::u16string_view terminated(const char16_t* text) {
    const char16_t* end = std::find(text, text + UNITS, u'\0');
    check(end != text + UNITS);
    return {text, static_cast<std::size_t>(end - text)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    Texts memory;
    korv_get_mid_info_from_buff(data, static_cast<int32_t>(size), memory.title, memory.copyright);
    const std::string path = fuzzing::write_scratch_file(
        "probe.mid", std::string_view(reinterpret_cast<const char*>(data), size));
    Texts file;
    korv_get_mid_info(platform::utf8_to_utf16(path).c_str(), file.title, file.copyright);
    check(terminated(memory.title) == terminated(file.title));
    check(terminated(memory.copyright) == terminated(file.copyright));
    // A buffer not given is left alone; the other one is still filled.
    Texts title_only;
    korv_get_mid_info_from_buff(data, static_cast<int32_t>(size), title_only.title, nullptr);
    check(terminated(title_only.title) == terminated(memory.title));
    return 0;
}
