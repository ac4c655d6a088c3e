/*
 * Looks up a member's method id in a table and decodes its packed data into a sink. Stored methods
 * are copied through in chunks. The others get a dictionary of the size in their table row, and
 * run_output_loop fills it with the symbols and distances that the family's decoder class reads
 * from the packed input. Dictionary, reader and decoder live for one call only.
 */
#include "lha/decoder.h"

#include "adaptive_huffman.h"
#include "larc.h"
#include "packed_input.h"
#include "static_huffman.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace lha {
namespace {

enum class Family { stored, lzs, lz5, lh1, lh2, lh3, blocks };

struct Method {
    const char* id;
    Family family;
    // The dictionary holds 1 << dictionaryBits bytes, 8192 for 13, which keeps the size a power of
    // two as run_output_loop's index mask requires.
    unsigned dictionaryBits;
    unsigned positionCodes; // "-lh4-" to "-lh7-"
    unsigned countBits;     // width of the position code's count field
};

constexpr std::array<Method, 11> METHODS = {{
    {"-lh0-", Family::stored, 0, 0, 0},
    {"-lz4-", Family::stored, 0, 0, 0},
    {"-lzs-", Family::lzs, 11, 0, 0},
    {"-lz5-", Family::lz5, 12, 0, 0},
    {"-lh1-", Family::lh1, 12, 0, 0},
    {"-lh2-", Family::lh2, 13, 0, 0},
    {"-lh3-", Family::lh3, 13, 0, 0},
    {"-lh4-", Family::blocks, 12, 14, 4},
    {"-lh5-", Family::blocks, 13, 14, 4},
    {"-lh6-", Family::blocks, 15, 16, 5},
    {"-lh7-", Family::blocks, 16, 17, 5},
}};

constexpr uint32_t TO_END_OF_FILE = 0xFFFFFFFF;
constexpr std::size_t STORED_CHUNK = 32768;

const Method* find_method(const char* id) {
    for (const Method& method : METHODS) {
        // Comparing six characters takes in the terminating zero, so an id that merely starts with
        // a known method does not match.
        if (std::strncmp(method.id, id, 6) == 0) return &method;
    }
    return nullptr;
}

DecodeResult copy_stored(std::FILE* archive, uint32_t packed_size, Sink& sink) {
    std::array<uint8_t, STORED_CHUNK> chunk;
    const bool to_end = packed_size == TO_END_OF_FILE;
    // Counts down only when the size is known: 70000 bytes are read as 32768, 32768 and 4464. When
    // copying to the end of the file it may wrap, but is not consulted.
    uint64_t remaining = packed_size;
    while (to_end || remaining > 0) {
        const std::size_t wanted =
            to_end ? chunk.size() : std::min<uint64_t>(remaining, chunk.size());
        const std::size_t count = std::fread(chunk.data(), 1, wanted, archive);
        // End of file or a read error also ends as complete; a short member shows only in the
        // length and CRC that CheckedDecode::intact compares.
        if (count == 0) break;
        remaining -= count;
        if (!sink.take(chunk.data(), count)) return DecodeResult::stopped;
    }
    return DecodeResult::complete;
}

DecodeResult decode_compressed(const Method& method, std::FILE* archive, uint32_t packed_size,
                               uint32_t unpacked_size, Sink& sink) {
    const unsigned size = 1u << method.dictionaryBits;
    std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[size]);
    if (!window) return DecodeResult::no_memory;
    if (method.family == Family::lz5) {
        Lz5Decoder::fill_initial_dictionary(window.get());
        PackedInput in(archive, packed_size);
        Lz5Decoder source(in);
        return run_output_loop(source, in, window.get(), size, unpacked_size, sink);
    }
    // Matches may reach back to positions not yet written, so the dictionary needs defined
    // contents before the first symbol.
    std::memset(window.get(), ' ', size);
    BitReader in(archive, packed_size);
    switch (method.family) {
    case Family::lzs: {
        LzsDecoder source(in);
        return run_output_loop(source, in, window.get(), size, unpacked_size, sink);
    }
    case Family::lh1:
    case Family::lh2: {
        AdaptiveHuffman source(in, method.family == Family::lh2
                                       ? AdaptiveHuffman::Positions::growing
                                       : AdaptiveHuffman::Positions::fixed);
        return run_output_loop(source, in, window.get(), size, unpacked_size, sink);
    }
    case Family::lh3: {
        Lh3Huffman source(in);
        return run_output_loop(source, in, window.get(), size, unpacked_size, sink);
    }
    // Only Family::blocks arrives here: stored members never enter this function and lz5 has
    // returned above.
    default: {
        BlockHuffman source(in, method.positionCodes, method.countBits);
        return run_output_loop(source, in, window.get(), size, unpacked_size, sink);
    }
    }
}

} // namespace

bool is_known_method(const char* method) {
    return find_method(method) != nullptr;
}

DecodeResult decode_member(const char* method, std::FILE* archive, uint32_t packed_size,
                           uint32_t unpacked_size, Sink& sink) {
    const Method* found = find_method(method);
    if (found == nullptr) return DecodeResult::unknown_method;
    if (found->family == Family::stored) return copy_stored(archive, packed_size, sink);
    return decode_compressed(*found, archive, packed_size, unpacked_size, sink);
}

std::size_t decode_member_to_memory(const char* method, std::FILE* archive, uint32_t packed_size,
                                    uint32_t unpacked_size, uint8_t* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    MemorySink sink(buffer, capacity);
    // The result is dropped because a full buffer is a normal stop; after a failure the count
    // covers what was delivered before it.
    decode_member(method, archive, packed_size, unpacked_size, sink);
    return sink.delivered();
}

} // namespace lha
