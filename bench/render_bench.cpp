// render_block with 32 sounding voices at 44100 Hz (the argument; 128, the
// most the engine sounds, where marked): of freepats instruments, and for
// each kernel (output layout and pan mode, with and without control updates)
// and each resampling walk. Items are voice-samples: voices times 4096 frames
// a block.
#include "core/config_file.h"
#include "core/output_driver.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/tables.h"
#include "instruments/banks.h"
#include "synth/envelope.h"
#include "synth/mix.h"
#include "synth/play_loop.h"
#include "synth/play_state.h"
#include "synth/voice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

using namespace korv;

namespace {

constexpr int VOICES = 32;
constexpr int MOST_VOICES = VOICE_TABLE_SIZE;
constexpr int32_t FRAMES = 8000;

struct Scenario {
    bool mono;
    int32_t pan;  // 64 centre, 0 left, 127 right, else spread
    bool tremolo; // needs control updates
    bool pingpong;
    int32_t vib_period; // 0: no vibrato
};

// Two seconds' worth of a harmonic tone at 44100 Hz (root 440 Hz), looped
// over its second half.
PatchSample make_sample(const Scenario& scenario) {
    PatchSample sample;
    sample.pcm = SampleFrames(FRAMES);
    for (int32_t i = 0; i < FRAMES; ++i) {
        const double phase = 2.0 * std::numbers::pi * 440.0 * i / 44100.0;
        sample.pcm.data()[i] =
            static_cast<int16_t>(20000.0 * std::sin(phase) + 6000.0 * std::sin(3.0 * phase));
    }
    sample.length = FRAMES << 12;
    sample.loop_from = (FRAMES / 2) << 12;
    sample.loop_to = (FRAMES - 1) << 12;
    sample.rate_hz = 44100;
    sample.key_root = 440000;
    sample.mode_bits =
        MODE_16BIT | MODE_LOOPING | MODE_SUSTAIN | (scenario.pingpong ? MODE_PINGPONG : 0);
    sample.pan = static_cast<uint8_t>(scenario.pan);
    if (scenario.tremolo) {
        sample.trem_phase_step = 140;
        sample.trem_depth = 100;
    }
    sample.vib_period = scenario.vib_period;
    sample.vib_depth = 60;
    return sample;
}

// Notes a semitone apart from C1 (up to 80 of them, then again), all key down.
void start_voices(const PatchSample& sample, int count) {
    for (int number = 0; number < count; ++number) {
        const auto key = static_cast<uint8_t>(24 + number % 80);
        voice_start(voices[static_cast<std::size_t>(number)], sample,
                    SongEvent{0, 0, NoteOn, key, 100}, NOTE_FREQUENCY[key]);
    }
}

void render(benchmark::State& state, Scenario scenario) {
    const auto count = static_cast<int>(state.range(0));
    set_output_rate(44100);
    output_driver.encoding = OUT_SIGNED | OUT_16BIT | (scenario.mono ? OUT_MONO : 0);
    settings.voices = count;
    master_gain_update();
    channels.fill(ChannelState{});
    const PatchSample sample = make_sample(scenario);
    start_voices(sample, count);
    for (auto _ : state) {
        play_state.mix_write_pos = mix_buffer.data();
        render_block(BLOCK_FRAMES);
        benchmark::DoNotOptimize(mix_buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * count * BLOCK_FRAMES);
    state.SetLabel("items: voice-samples");
}

constexpr char FREEPATS[] = "/etc/timidity/freepats.cfg";

// Sixteen freepats programs on sixteen channels, the same number of keys
// held on each: the notes of a real song, envelopes and all. A note whose
// sample has run out is struck again, so that every voice keeps sounding.
void render_freepats(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    if (!std::filesystem::exists(FREEPATS)) {
        state.SkipWithError("freepats is not installed");
        return;
    }
    set_output_rate(44100);
    output_driver.encoding = OUT_SIGNED | OUT_16BIT;
    settings.voices = count;
    settings.drum_channel_mask = 0;
    parse_config_file(FREEPATS);
    std::vector<SongEvent> notes;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        const auto program = static_cast<uint8_t>(channel * 5);
        (*tone_banks[0])[program].instrument = WANTED_INSTRUMENT;
        notes.push_back({0, channel, ProgramChange, program, 0});
        for (int k = 0; k < count / 16; ++k)
            notes.push_back({0, channel, NoteOn, static_cast<uint8_t>(40 + channel + 7 * k), 100});
    }
    banks_load_wanted();
    SongEvent end{0, 0, EndOfSong, 0, 0};
    play_state.event_list = play_state.event_cursor = &end;
    seek_to(0);
    master_gain_update();
    for (const SongEvent& note : notes)
        dispatch_event(note);
    for (auto _ : state) {
        for (const SongEvent& note : notes)
            if (note.kind == NoteOn &&
                std::none_of(voices.begin(), voices.begin() + count, [&](const VoiceState& v) {
                    return v.status == Sounding && v.channel == note.channel && v.note == note.a;
                }))
                dispatch_event(note);
        play_state.mix_write_pos = mix_buffer.data();
        render_block(BLOCK_FRAMES);
        benchmark::DoNotOptimize(mix_buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * count * BLOCK_FRAMES);
    state.SetLabel("items: voice-samples");
    banks_release_all();
    settings.drum_channel_mask = 1u << DRUM_CHANNEL;
}

} // namespace

// Real instruments: freepats patches with their envelopes.
BENCHMARK(render_freepats)->Arg(VOICES)->Arg(MOST_VOICES);

// Kernels, on the forward-loop walk.
BENCHMARK_CAPTURE(render, spread_plain, Scenario{false, 40, false, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, spread_updating, Scenario{false, 40, true, false, 0})
    ->Arg(VOICES)
    ->Arg(MOST_VOICES);
BENCHMARK_CAPTURE(render, centre_plain, Scenario{false, 64, false, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, centre_updating, Scenario{false, 64, true, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, left_plain, Scenario{false, 0, false, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, left_updating, Scenario{false, 0, true, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, right_plain, Scenario{false, 127, false, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, right_updating, Scenario{false, 127, true, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, mono_plain, Scenario{true, 40, false, false, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, mono_updating, Scenario{true, 40, true, false, 0})->Arg(VOICES);
// Walks, with the spread kernel.
BENCHMARK_CAPTURE(render, pingpong, Scenario{false, 40, false, true, 0})->Arg(VOICES);
BENCHMARK_CAPTURE(render, forward_vibrato, Scenario{false, 40, false, false, 44})->Arg(VOICES);
BENCHMARK_CAPTURE(render, pingpong_vibrato, Scenario{false, 40, false, true, 44})->Arg(VOICES);

BENCHMARK_MAIN();
