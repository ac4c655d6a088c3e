// Texts of unknown encoding: the decoded result is valid UTF-16 (no lone
// surrogate), no longer than the input (every byte or byte pair gives at
// most one unit), and its UTF-8 form says the same.
#include "platform/text.h"
#include "utf16_check.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = platform::legacy_text_to_utf16(bytes);
    if (!fuzzing::valid_utf16(text.data(), text.size()) || text.size() > size) __builtin_trap();
    const std::string utf8 = platform::legacy_text_to_utf8(bytes);
    if (!platform::is_valid_utf8(utf8) || platform::utf8_to_utf16(utf8) != text) __builtin_trap();
    // Valid UTF-8 is taken as it is.
    if (platform::is_valid_utf8(bytes) && utf8 != bytes) __builtin_trap();
    return 0;
}
