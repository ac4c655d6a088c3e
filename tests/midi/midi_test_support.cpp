/*
 * Feeds MIDI bytes held in memory to the engine's readers through a temporary file, and flattens
 * the results into plain nodes that tests can compare. The reader's linked list and the finished
 * song's event array take the same form.
 */
#include "midi_test_support.h"

#include <cstdio>
#include <cstring>

namespace test {
namespace {

template <typename Read>
auto read_memory(const std::string& bytes, Read read, const char* name = "test.mid") {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    // The name is shared engine state that messages start with, and the reader is handed the
    // stream alone, so the name must be set before reading.
    std::snprintf(korv::current_filename, korv::CURRENT_FILENAME_SIZE, "%s", name);
    auto result = read(file);
    std::fclose(file);
    return result;
}

} // namespace

std::optional<std::vector<Node>> read_nodes(const std::string& bytes) {
    return read_nodes(bytes, korv::MAX_SONG_EVENTS);
}

std::optional<std::vector<Node>> read_nodes(const std::string& bytes, int32_t max_events) {
    auto midi =
        read_memory(bytes, [&](std::FILE* file) { return korv::read_midi_file(file, max_events); });
    if (!midi) return std::nullopt;
    std::vector<Node> nodes;
    // Starting at the head keeps the placeholder as the first node.
    for (const korv::EventNode* n = midi->events.head(); n != nullptr; n = n->next)
        nodes.push_back({n->time, n->channel, n->kind, n->a, n->b});
    return nodes;
}

std::optional<korv::Song> read_song_bytes(const std::string& bytes, const char* name) {
    return read_memory(bytes, korv::read_song, name);
}

std::vector<Node> song_events(const korv::Song& song) {
    std::vector<Node> events;
    for (int32_t i = 0; i < song.event_count; ++i) {
        const korv::SongEvent& e = song.events[i];
        events.push_back({e.time, e.channel, e.kind, e.a, e.b});
    }
    return events;
}

} // namespace test
