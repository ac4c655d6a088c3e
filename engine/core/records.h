// The records that the instrument loader, the play loop, the envelopes, the
// resampler and the mixer share: samples, instruments, banks, MIDI channels
// and voices, and the two work buffers. All are process-wide and touched only
// by the player thread while a song plays.
//
// Fixed point: positions, loop points, lengths and steps carry 12 fraction
// bits (frame n is n << 12); pitches are milli-hertz; envelope levels are
// byte << 22; voice output levels are 0..8191.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/search_path.h"
#include "core/settings.h"

namespace korv {

enum SampleMode : uint8_t {
    MODE_16BIT = 1,
    MODE_UNSIGNED = 2,
    MODE_LOOPING = 4,
    MODE_PINGPONG = 8,
    MODE_REVERSE = 16,
    MODE_SUSTAIN = 32,
    MODE_ENVELOPE = 64,
};

// Frames of a sample, allocated with zero frames before and after them so
// that interpolators reading neighbours of the first and last frame never
// leave the allocation (the vector ones read 16 frames further ahead).
class SampleFrames {
public:
    static constexpr int32_t MARGIN_BEFORE = 1;
    static constexpr int32_t MARGIN_AFTER = 3 + 16;

    SampleFrames() = default;
    // Zero-filled; memory from checked_alloc.
    explicit SampleFrames(int32_t frames);

    int16_t* data() { return frames_; }
    const int16_t* data() const { return frames_; }
    int32_t size() const { return size_; }
    explicit operator bool() const { return frames_ != nullptr; }

private:
    CheckedPtr<int16_t[]> storage_;
    int16_t* frames_ = nullptr;
    int32_t size_ = 0;
};

struct PatchSample {
    int32_t loop_from = 0;
    int32_t loop_to = 0;
    int32_t length = 0;
    int32_t rate_hz = 0;  // 0: pre-resampled to the output rate for its fixed note
    int32_t key_low = 0;  // mHz
    int32_t key_high = 0; // mHz
    int32_t key_root = 0; // mHz
    int32_t env_step[6] = {};
    int32_t env_level[6] = {};
    double gain = 1.0;
    SampleFrames pcm; // length >> 12 signed 16-bit frames
    int32_t trem_sweep_step = 0;
    int32_t trem_phase_step = 0;
    int32_t vib_sweep_step = 0;
    int32_t vib_period = 0;
    uint8_t trem_depth = 0;
    uint8_t vib_depth = 0;
    uint8_t mode_bits = 0;
    uint8_t pan = 64;
    uint8_t fixed_note = 0; // 0: play at the note's pitch
};

struct PatchInstrument {
    int32_t sample_count = 0;
    std::unique_ptr<PatchSample[]> samples;
};

// Marks a slot whose instrument the song needs and that is not loaded yet:
// the address of an instrument that never plays.
inline PatchInstrument wanted_instrument_marker;
inline PatchInstrument* const WANTED_INSTRUMENT = &wanted_instrument_marker;

// Ready to play: neither empty nor only wanted.
inline bool is_loaded(const PatchInstrument* instrument) {
    return instrument != nullptr && instrument != WANTED_INSTRUMENT;
}

struct PatchSlot {
    std::string name;                      // empty: nothing mapped
    PatchInstrument* instrument = nullptr; // owned when loaded; or WANTED_INSTRUMENT
    int32_t note = -1;
    int32_t amp = -1;
    int32_t pan = -1;
    int32_t strip_loop = -1;
    int32_t strip_env = -1;
    int32_t strip_tail = -1;
};

using PatchBank = std::array<PatchSlot, 128>;

// Bank tables: entry 0 always exists; others are created by the patch-set
// configuration and live as long as the library.
extern std::array<PatchBank*, 128> tone_banks;
extern std::array<PatchBank*, 128> drum_sets;

// The bank `number` of the tone banks or drum sets, created empty if needed.
PatchBank& bank_create(bool is_drum, int number);
inline std::array<PatchBank*, 128>& bank_table(bool is_drum) {
    return is_drum ? drum_sets : tone_banks;
}

struct ChannelState {
    int32_t bank = 0;
    int32_t program = 0;
    int32_t volume = 90;
    int32_t sustain = 0;
    int32_t pan = -1;
    int32_t bend = 8192;
    int32_t expression = 127;
    int32_t bend_range = 2;
    double bend_ratio = 0.0; // 0: recompute from bend and bend_range
};
extern std::array<ChannelState, 16> channels;

// Controller reset: what controller 121 restores (pan, bank, program and
// bend range are not touched).
void channel_reset_controllers(ChannelState& channel);

enum VoiceStatus : uint8_t { Idle = 0, Sounding = 1, Held = 2, Releasing = 3, Fading = 4 };
enum PanMode : int32_t { Spread = 0, LeftOnly = 1, RightOnly = 2, Centre = 3 };

struct VoiceState {
    uint8_t status = Idle;
    uint8_t channel = 0;
    uint8_t note = 0;
    uint8_t velocity = 0;
    const PatchSample* wave = nullptr;
    int32_t base_pitch = 0;
    int32_t pitch = 0;
    int32_t pos = 0;
    int32_t step = 0;
    int32_t env_level = 0;
    int32_t env_goal = 0;
    int32_t env_step = 0;
    int32_t trem_sweep_step = 0;
    int32_t trem_sweep_pos = 0;
    int32_t trem_phase = 0;
    int32_t trem_phase_step = 0;
    int32_t vib_sweep_step = 0;
    int32_t vib_sweep_pos = 0;
    int32_t level_left = 0;
    int32_t level_right = 0;
    double gain_left = 0.0;
    double gain_right = 0.0;
    double trem_gain = 1.0;
    int32_t vib_step_cache[32] = {};
    int32_t vib_phase = 0;
    int32_t vib_period = 0;
    int32_t vib_countdown = 0;
    int32_t env_stage = 0;
    int32_t ctl_countdown = 0;
    int32_t pan = 64;
    int32_t pan_mode = Spread;
};

// Every voice the polyphony setting may ask for; the scans stop at the
// setting, and nothing is allocated while a song plays.
constexpr int VOICE_TABLE_SIZE = MAX_VOICES;
extern std::array<VoiceState, VOICE_TABLE_SIZE> voices;

constexpr int32_t BLOCK_FRAMES = 4096;
// 4096 frames of interleaved left and right accumulators (or 4096 mono ones).
// Each sums 16-bit samples times levels 0..8191; 64 bits wide so that many
// loud voices never wrap around: the output conversion limits the sum.
using MixValue = int64_t;
extern std::array<MixValue, 2 * std::size_t{BLOCK_FRAMES}> mix_buffer;
// One voice's resampled output before it is mixed.
extern std::array<int16_t, BLOCK_FRAMES> voice_scratch;

} // namespace korv
