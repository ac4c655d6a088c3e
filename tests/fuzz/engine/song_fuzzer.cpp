// A MIDI file image, read, groomed and played for its first half second
// with one generated instrument in every slot it wants: a looped, enveloped
// tone with vibrato and tremolo, and a pre-resampled drum. The last byte may
// also leave a transport command for the play loop's first look at the
// command slot. The play loop must act on every event a file can hold.
#include "core/control.h"
#include "core/output_driver.h"
#include "core/records.h"
#include "core/settings.h"
#include "instruments/patch_loader.h"
#include "midi/event_timing.h"
#include "synth/play_loop.h"

#include "fuzz_folder.h"
#include "memory_file.h"
#include "patch_builder.h"
#include "quiet_engine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace korv;

namespace {

// A low rate keeps the two seconds of decay after the song short.
constexpr int32_t RATE = 4000;
constexpr int32_t PLAYED_SAMPLES = RATE / 2;

struct Instruments {
    PatchInstrument* tone = nullptr;
    PatchInstrument* drum = nullptr;
};

std::string patch_bytes() {
    std::vector<int> frames(400);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int>(std::lround(12000 * std::sin(0.157 * double(i))));
    test::PatchSampleSpec sample;
    sample.data = test::pcm16(frames);
    sample.loop_start = 80;
    sample.loop_end = static_cast<uint32_t>(sample.data.size() - 80);
    sample.mode = MODE_16BIT | MODE_LOOPING | MODE_PINGPONG | MODE_ENVELOPE | MODE_SUSTAIN;
    sample.trem_sweep = 10, sample.trem_rate = 40, sample.trem_depth = 60;
    sample.vib_sweep = 20, sample.vib_rate = 50, sample.vib_depth = 40;
    return test::patch_file(test::PatchSpec{.samples = {sample}});
}

Instruments prepare() {
    fuzzing::format_and_drop_messages();
    fuzzing::install_silent_output(RATE);
    std::strcpy(current_filename, "fuzz.mid");
    const std::string path = fuzzing::write_scratch_file("tone.pat", patch_bytes());
    PatchOptions drum;
    drum.note = 60;
    drum.strip_loop = drum.strip_env = 1;
    return {patch_load(path.c_str(), PatchOptions{}), patch_load(path.c_str(), drum)};
}

// Every slot the song wants gets the instrument of its kind; false undoes it.
void give_instruments(const Instruments& instruments, bool give) {
    for (const bool is_drum : {false, true}) {
        PatchInstrument* instrument = is_drum ? instruments.drum : instruments.tone;
        for (PatchBank* bank : bank_table(is_drum)) {
            if (bank == nullptr) continue;
            for (PatchSlot& slot : *bank) {
                if (give && slot.instrument == WANTED_INSTRUMENT)
                    slot.instrument = instrument;
                else if (!give && slot.instrument == instrument)
                    slot.instrument = nullptr;
            }
        }
    }
}

// The events of the first half second, and the end there (or earlier).
std::vector<SongEvent> first_half_second(const Song& song) {
    std::vector<SongEvent> events;
    for (int32_t i = 0; i + 1 < song.event_count && song.events[i].time <= PLAYED_SAMPLES; ++i)
        events.push_back(song.events[i]);
    events.push_back({std::min(song.length, PLAYED_SAMPLES), 0, EndOfSong, 0, 0});
    return events;
}

// A command from the input's last byte: its low three bits pick it, the
// rest is its amount in seconds (a volume in tens of percent).
void leave_command_from(uint8_t b) {
    constexpr int32_t COMMANDS[] = {CMD_NONE, CMD_FAST_FORWARD, CMD_REWIND, CMD_SEEK,
                                    CMD_SET_VOLUME};
    const int32_t command = COMMANDS[(b & 7) % 5];
    const int32_t amount = b >> 3;
    control_state.skip_seconds = amount;
    control_state.seek_target = amount;
    control_state.volume = amount * 10;
    leave_command(command);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Instruments instruments = prepare();
    if (instruments.tone == nullptr || instruments.drum == nullptr) __builtin_trap();
    const fuzzing::MemoryFile file(data, size);
    if (file.get() == nullptr) return 0;
    if (const std::optional<Song> song = read_song(file.get())) {
        give_instruments(instruments, true);
        const std::vector<SongEvent> events = first_half_second(*song);
        settings.amplification = 70;
        leave_command_from(size > 0 ? data[size - 1] : 0);
        play_song(events.data(), static_cast<int32_t>(events.size()), events.back().time);
        leave_command(CMD_NONE);
    }
    give_instruments(instruments, false);
    return 0;
}
