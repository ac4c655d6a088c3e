// Reading generated MIDI bytes through the engine's reader.
#pragma once

#include "midi/event_timing.h"
#include "midi/smf_reader.h"

#include <optional>
#include <string>
#include <vector>

namespace test {

struct Node {
    int32_t time;
    int channel, kind, a, b;
    bool operator==(const Node&) const = default;
};

// The reader's list for `bytes`, placeholder included; none when it fails.
std::optional<std::vector<Node>> read_nodes(const std::string& bytes);
std::optional<std::vector<Node>> read_nodes(const std::string& bytes, int32_t max_events);
// The song read from `bytes` as the file `name`.
std::optional<korv::Song> read_song_bytes(const std::string& bytes, const char* name = "test.mid");
std::vector<Node> song_events(const korv::Song& song);

} // namespace test
