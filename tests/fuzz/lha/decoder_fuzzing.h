// The shared body of the decoder fuzz targets. An input is one byte that
// picks the method, three bytes of unpacked size (little-endian, taken
// below 1 MiB so that runs stay quick) and the packed data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace fuzzing {

void decode_input(const uint8_t* data, std::size_t size,
                  std::initializer_list<const char*> methods);

} // namespace fuzzing
