/*
 * Turns fuzz input into one decoding run: byte 0 picks the method, bytes 1 to 3 the unpacked size,
 * and the rest is packed data.
 */
#include "decoder_fuzzing.h"

#include "lha/decoder.h"
#include "memory_file.h"

#include <vector>

namespace fuzzing {

void decode_input(const uint8_t* data, std::size_t size,
                  std::initializer_list<const char*> methods) {
    constexpr std::size_t PREFIX = 4;
    if (size < PREFIX) return;
    const char* method = methods.begin()[data[0] % methods.size()];
    // Little-endian, masked to 1048575 bytes: 0x10, 0x00, 0x01 gives 65552.
    const uint32_t unpacked = (data[1] | data[2] << 8 | data[3] << 16) & 0xFFFFF;
    const MemoryFile packed(data + PREFIX, size - PREFIX);
    if (packed.get() == nullptr) return;
    // The spare byte lets a decoder that delivers too much show up as delivered > unpacked.
    std::vector<uint8_t> buffer(unpacked + 1);
    lha::MemorySink sink(buffer.data(), buffer.size());
    const lha::DecodeResult result = lha::decode_member(
        method, packed.get(), static_cast<uint32_t>(size - PREFIX), unpacked, sink);
    // Compressing methods deliver the announced size, or less only when
    // the packed data ran out long before it.
    const std::size_t delivered = sink.delivered();
    // method[3] is the digit, the '1' in "-lh1-".
    if (lha::is_known_method(method) && method[3] != '0' && method[3] != '4' &&
        (delivered > unpacked || (delivered < unpacked && result != lha::DecodeResult::overrun)))
        __builtin_trap();
}

} // namespace fuzzing
