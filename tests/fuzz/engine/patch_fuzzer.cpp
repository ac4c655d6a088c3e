// A patch file of arbitrary bytes, loaded with the slot options that its
// last byte picks, then played: a few notes over the whole keyboard, bent
// both ways and released, on a tone and a drum channel. What the loader
// accepts must be safe for the play loop to render.
#include "core/control.h"
#include "core/output_driver.h"
#include "core/records.h"
#include "core/settings.h"
#include "instruments/patch_loader.h"
#include "synth/play_loop.h"

#include "fuzz_folder.h"
#include "quiet_engine.h"

#include <cstdint>
#include <string_view>
#include <vector>

using namespace korv;

namespace {

// A low rate keeps the two seconds of decay after the song short.
constexpr int32_t RATE = 8000;

bool prepare() {
    fuzzing::format_and_drop_messages();
    fuzzing::install_silent_output(RATE);
    return true;
}

int32_t option(unsigned bits) {
    return bits == 1 ? 0 : bits == 2 ? 1 : -1;
}

// Options and the anti-aliasing setting from the last byte, so that every
// input is still a plain patch file.
PatchOptions options_from(uint8_t b) {
    PatchOptions options;
    options.strip_loop = option(b & 3);
    options.strip_env = option((b >> 2) & 3);
    options.strip_tail = (b & 16) ? 1 : -1;
    options.note = (b & 32) ? 60 : -1; // a fixed note: unlooped samples are pre-resampled
    options.amp = (b & 64) ? 100 : -1;
    settings.antialiasing = (b & 128) != 0;
    return options;
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// A looped sample's loop lies inside the data and encloses something.
void check_instrument(const PatchInstrument& instrument) {
    check(instrument.sample_count >= 1 && instrument.samples != nullptr);
    for (int32_t i = 0; i < instrument.sample_count; ++i) {
        const PatchSample& s = instrument.samples[i];
        check(s.length >= 0 && s.key_root > 0);
        if (s.mode_bits & MODE_LOOPING)
            check(0 <= s.loop_from && s.loop_from < s.loop_to && s.loop_to <= s.length);
    }
}

SongEvent at(int32_t time, uint8_t channel, uint8_t kind, uint8_t a = 0, uint8_t b = 0) {
    return {time, channel, kind, a, b};
}

void play(PatchInstrument& instrument) {
    PatchSlot& tone = (*tone_banks[0])[0];
    PatchSlot& drum = (*drum_sets[0])[60];
    tone.instrument = drum.instrument = &instrument;
    const std::vector<SongEvent> song = {
        at(0, 0, NoEvent),
        at(0, 0, NoteOn, 60, 127),
        at(0, 0, NoteOn, 0, 100),
        at(0, 0, NoteOn, 127, 100),
        at(0, 9, NoteOn, 60, 127),
        at(400, 0, BendRange, 24),
        at(800, 0, PitchBend, 127, 127),
        at(1600, 0, PitchBend, 0, 0),
        at(2000, 0, NoteOff, 60),
        at(2400, 0, NoteOff, 0),
        at(2800, 0, AllNotesOff),
        at(3200, 0, EndOfSong),
    };
    play_song(song.data(), static_cast<int32_t>(song.size()), song.back().time);
    tone.instrument = drum.instrument = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = prepare();
    if (!prepared) return 0;
    const std::string path = fuzzing::write_scratch_file(
        "fuzz.pat", std::string_view(reinterpret_cast<const char*>(data), size));
    PatchInstrument* instrument =
        patch_load(path.c_str(), options_from(size > 0 ? data[size - 1] : 0));
    if (instrument != nullptr) {
        check_instrument(*instrument);
        play(*instrument);
        instrument_free(instrument);
    }
    return 0;
}
