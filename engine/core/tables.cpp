/*
 * Fills the pitch, volume and bend tables during static initialisation; a bend's frequency ratio
 * is then the product of two lookups instead of a power.
 */
#include "core/tables.h"

#include <cmath>
#include <cstdlib>

namespace korv {
namespace {

template <typename T, std::size_t N, typename F> std::array<T, N> tabulate(F rule) {
    std::array<T, N> table{};
    for (std::size_t i = 0; i < N; ++i)
        table[i] = rule(static_cast<double>(i));
    return table;
}

} // namespace

const std::array<int32_t, 128> NOTE_FREQUENCY = tabulate<int32_t, 128>([](double i) {
    return static_cast<int32_t>(std::lround(440000.0 * std::pow(2.0, (i - 69.0) / 12.0)));
});
const std::array<double, 128> VOLUME_CURVE =
    tabulate<double, 128>([](double i) { return std::pow(2.0, 6.0 * i / 127.0 - 6.0); });
const std::array<double, 256> BEND_RATIO_FINE =
    tabulate<double, 256>([](double i) { return std::pow(2.0, i / 3072.0); });
const std::array<double, 128> BEND_RATIO_COARSE =
    tabulate<double, 128>([](double i) { return std::pow(2.0, i / 12.0); });

double bend_ratio(int32_t bend, int32_t bend_range) {
    // In units of 1/8192 semitone: bits 13 and up select whole semitones, the 8 bits below them
    // 1/256 steps. Bend 12288 with range 2 gives 8192, so fine index 0 and coarse index 1.
    const int32_t amount = std::abs(bend - 8192) * bend_range;
    return BEND_RATIO_FINE[(amount >> 5) & 255] * BEND_RATIO_COARSE[(amount >> 13) & 127];
}

} // namespace korv
