// Global synthesis settings, set by library initialisation and replaced from
// the engine configuration only while no song plays.
#pragma once

#include <atomic>
#include <cstdint>

namespace korv {

constexpr int32_t MAX_VOICES = 128;
constexpr int32_t MAX_AMPLIFICATION = 800;
constexpr int32_t DRUM_CHANNEL = 9;

struct EngineSettings {
    int32_t voices = 32; // polyphony: voice table entries in use, 1..MAX_VOICES
    // Percent 0..MAX_AMPLIFICATION: a volume command changes it while a
    // song plays, and the configuration is read meanwhile.
    std::atomic<int32_t> amplification{70};
    int32_t control_period = 22;  // output samples between envelope updates: rate / 1000
    bool antialiasing = false;    // low-pass samples above the output rate at load
    bool immediate_pan = false;   // pan controllers also re-pan sounding voices
    bool free_instruments = true; // free every instrument after each song
    uint32_t drum_channel_mask = 1u << DRUM_CHANNEL;
    int32_t thread_priority = 3; // 0 time-critical .. 7 idle
    bool reverb_enabled = false;
    int32_t reverb_delay = 150; // milliseconds
    int32_t reverb_rate = 40;   // percent
    bool surround_enabled = false;
    int32_t surround_rate = 50; // percent
};
extern EngineSettings settings;

// Sets the output rate and the control period that follows from it. The rate
// is limited to MIN_RATE..MAX_RATE so that the control period is never 0.
constexpr int32_t MIN_RATE = 1000;
constexpr int32_t MAX_RATE = 192000;
void set_output_rate(int32_t rate);

// Sets the polyphony, limited to 1..MAX_VOICES so the voice table is never
// indexed beyond its entries.
void set_polyphony(int32_t count);

inline bool is_drum_channel(int channel) {
    return (settings.drum_channel_mask >> channel) & 1u;
}

} // namespace korv
