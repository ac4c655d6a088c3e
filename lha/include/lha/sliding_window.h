// The output loop every compressing method shares: a ring-buffer
// dictionary filled by literals and by matches copied from earlier output,
// handed to the sink each time it is full and once at the end.
#pragma once

#include "lha/sink.h"

#include <algorithm>
#include <cstdint>

namespace lha {

enum class DecodeResult {
    complete,       // every byte delivered
    stopped,        // the sink took no more (buffer full, write failed)
    unknown_method, // nothing delivered
    no_memory,      // the dictionary could not be allocated; nothing delivered
    overrun,        // the packed data ended long before the output: damaged
};

// `Source` gives symbols (below 256 a literal, else a match of
// s - Source::MATCH_BASE bytes) and, after a match symbol, its distance back
// from the current index: position(bytes decoded before the match, current
// index). `size` is a power of two. The sink receives
// exactly `unpacked` bytes: a corrupt last match that runs past the end is
// not delivered beyond it. Decoding stops once `input` (the source's packed
// data) reports that it has been read past its end.
template <class Source, class Input>
DecodeResult run_output_loop(Source& source, const Input& input, uint8_t* window, unsigned size,
                             uint32_t unpacked, Sink& sink) {
    const unsigned mask = size - 1;
    uint64_t undelivered = unpacked;
    auto deliver = [&](unsigned count) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(count, undelivered));
        undelivered -= n;
        return n == 0 || sink.take(window, n);
    };
    uint64_t decoded = 0;
    unsigned index = 0;
    while (decoded < unpacked) {
        const unsigned s = source.symbol();
        if (input.overrun()) return DecodeResult::overrun;
        if (s < 256) {
            window[index] = static_cast<uint8_t>(s);
            ++decoded;
            if (++index == size) {
                if (!deliver(size)) return DecodeResult::stopped;
                index = 0;
            }
            continue;
        }
        unsigned length = s - Source::MATCH_BASE;
        // The count excludes this match, as "-lh2-" encoders count when
        // they grow their position code.
        unsigned from = (index - source.position(decoded, index) - 1) & mask;
        decoded += length;
        for (; length > 0; --length) {
            window[index] = window[from];
            from = (from + 1) & mask;
            if (++index == size) {
                if (!deliver(size)) return DecodeResult::stopped;
                index = 0;
            }
        }
    }
    return deliver(index) ? DecodeResult::complete : DecodeResult::stopped;
}

} // namespace lha
