// The CRC-16 of the LHA format (reflected polynomial 0xA001, CRC-16/ARC):
// it guards level-2 headers and the decoded data of every member.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lha {

constexpr std::array<uint16_t, 256> make_crc16_table() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = i;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? (v >> 1) ^ 0xA001 : v >> 1;
        table[i] = static_cast<uint16_t>(v);
    }
    return table;
}

// Built at compile time, so no call has to fill it first.
inline constexpr std::array<uint16_t, 256> CRC16_TABLE = make_crc16_table();

inline uint16_t crc16_update(uint16_t crc, const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>(CRC16_TABLE[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

} // namespace lha
