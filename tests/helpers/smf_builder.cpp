/*
 * Assembles MIDI files from the inside out: events become a delta time and raw bytes in a Track,
 * chunk() puts their length in front, and smf() joins the chunks behind a header. Values are not
 * checked, so malformed files can be built too. An end-of-track event is written only when the
 * caller asks for it with end().
 */
#include "smf_builder.h"

#include "patch_builder.h"

namespace test {

// Seven bits a byte, highest group first, with the top bit set on all bytes but the last: 200
// becomes 81 48. Zero still yields one byte.
std::string vlq(uint32_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while ((value >>= 7) != 0)
        out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

std::string be16(uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

std::string be32(uint32_t value) {
    return be16(static_cast<uint16_t>(value >> 16)) + be16(static_cast<uint16_t>(value));
}

std::string rmid(const std::string& smf) {
    // The length 3 leaves out the pad byte. RIFF sizes are little-endian, unlike those inside the
    // MIDI data.
    const std::string chunks =
        "INFO" + le32(3) + "abc" + '\0' + "data" + le32(static_cast<uint32_t>(smf.size())) + smf;
    // The 4 counts the form type "RMID", but not the eight bytes of "RIFF" and the size itself.
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "RMID" + chunks;
}

Track& Track::raw(std::initializer_list<int> bytes) {
    for (const int b : bytes)
        bytes_ += static_cast<char>(b);
    return *this;
}

Track& Track::raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}

Track& Track::event(uint32_t delta, std::initializer_list<int> bytes) {
    bytes_ += vlq(delta);
    return raw(bytes);
}

Track& Track::note_on(uint32_t delta, int channel, int note, int velocity) {
    return event(delta, {0x90 | channel, note, velocity});
}

Track& Track::note_off(uint32_t delta, int channel, int note, int velocity) {
    // The channel must be 0 to 15: 16 would turn 0x80 into 0x90, a note on.
    return event(delta, {0x80 | channel, note, velocity});
}

Track& Track::controller(uint32_t delta, int channel, int number, int value) {
    return event(delta, {0xB0 | channel, number, value});
}

Track& Track::program(uint32_t delta, int channel, int program) {
    return event(delta, {0xC0 | channel, program});
}

Track& Track::pitch_bend(uint32_t delta, int channel, int value) {
    // Low seven bits first: the centre, 8192, is sent as 0, 64.
    return event(delta, {0xE0 | channel, value & 0x7F, (value >> 7) & 0x7F});
}

Track& Track::meta(uint32_t delta, int type, const std::string& data) {
    event(delta, {0xFF, type});
    bytes_ += vlq(static_cast<uint32_t>(data.size()));
    bytes_ += data;
    return *this;
}

Track& Track::tempo(uint32_t delta, uint32_t microseconds_per_quarter) {
    const uint32_t t = microseconds_per_quarter;
    // Three bytes, highest first: 500000 is 07 A1 20.
    return event(delta, {0xFF, 0x51, 3, static_cast<int>(t >> 16) & 0xFF,
                         static_cast<int>(t >> 8) & 0xFF, static_cast<int>(t) & 0xFF});
}

Track& Track::end(uint32_t delta) {
    return event(delta, {0xFF, 0x2F, 0});
}

std::string Track::chunk() const {
    return "MTrk" + be32(static_cast<uint32_t>(bytes_.size())) + bytes_;
}

std::string smf(int format, int division, const std::vector<Track>& tracks, int declared_tracks) {
    const int count = declared_tracks < 0 ? static_cast<int>(tracks.size()) : declared_tracks;
    std::string out = "MThd" + be32(6) + be16(static_cast<uint16_t>(format)) +
                      be16(static_cast<uint16_t>(count)) + be16(static_cast<uint16_t>(division));
    for (const Track& track : tracks)
        out += track.chunk();
    return out;
}

} // namespace test
