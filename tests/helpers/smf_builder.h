// Writes Standard MIDI File bytes for tests, event by event.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

std::string vlq(uint32_t value);
std::string be16(uint16_t value);
std::string be32(uint32_t value);

// An RMID file: `smf` in the "data" chunk of a RIFF form "RMID", behind a
// chunk of odd length and its pad byte.
std::string rmid(const std::string& smf);

// One track's events; each call appends one event after `delta` ticks.
class Track {
public:
    Track& raw(std::initializer_list<int> bytes);
    Track& raw(const std::string& bytes);
    Track& event(uint32_t delta, std::initializer_list<int> bytes);
    Track& note_on(uint32_t delta, int channel, int note, int velocity);
    Track& note_off(uint32_t delta, int channel, int note, int velocity = 64);
    Track& controller(uint32_t delta, int channel, int number, int value);
    Track& program(uint32_t delta, int channel, int program);
    Track& pitch_bend(uint32_t delta, int channel, int value);
    Track& meta(uint32_t delta, int type, const std::string& data);
    Track& tempo(uint32_t delta, uint32_t microseconds_per_quarter);
    Track& end(uint32_t delta = 0);

    // The track's chunk: "MTrk", its length and its events.
    std::string chunk() const;
    const std::string& events() const { return bytes_; }

private:
    std::string bytes_;
};

// The header chunk and the tracks; `declared_tracks` < 0 declares as many as given.
std::string smf(int format, int division, const std::vector<Track>& tracks,
                int declared_tracks = -1);

} // namespace test
