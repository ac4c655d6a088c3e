// Decoding one member's packed data by its method.
#pragma once

#include "lha/sink.h"
#include "lha/sliding_window.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace lha {

// True for the eleven methods the reader decodes ("-lh0-" to "-lh7-",
// "-lzs-", "-lz4-", "-lz5-"), compared on all five characters.
bool is_known_method(const char* method);

// Decodes the member whose packed data starts at the archive's current
// position into `sink`. Stored members deliver their packed bytes (all to
// the end of the file when the packed size has all bits set); compressing
// methods deliver `unpacked` bytes, whatever the packed data holds.
DecodeResult decode_member(const char* method, std::FILE* archive, uint32_t packed_size,
                           uint32_t unpacked_size, Sink& sink);

// As decode_member into a buffer; returns the bytes delivered, at most
// `capacity`.
std::size_t decode_member_to_memory(const char* method, std::FILE* archive, uint32_t packed_size,
                                    uint32_t unpacked_size, uint8_t* buffer, std::size_t capacity);

} // namespace lha
