// A MIDI file image, read into the merged event list and groomed into the
// song's event array. Beyond not crashing, the array must have the shape the
// play loop relies on.
#include "core/control.h"
#include "core/records.h"
#include "core/settings.h"
#include "midi/event_timing.h"

#include "memory_file.h"
#include "quiet_engine.h"

#include <cstdint>
#include <cstring>

using namespace korv;

namespace {

bool prepare() {
    fuzzing::format_and_drop_messages();
    set_output_rate(22050);
    std::strcpy(current_filename, "fuzz.mid");
    return true;
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Placeholder first, times never decreasing, channels in range, no tempo
// events left, and the end event last at the song's length.
void check_song(const Song& song) {
    check(song.event_count >= 2);
    const SongEvent* events = song.events.get();
    check(events[0].kind == NoEvent && events[0].time == 0);
    for (int32_t i = 1; i < song.event_count; ++i) {
        check(events[i].time >= events[i - 1].time);
        check(events[i].channel < 16 && events[i].kind != Tempo);
        check((events[i].kind == EndOfSong) == (i == song.event_count - 1));
    }
    check(events[song.event_count - 1].time == song.length);
    check(song.length >= 0 && song.length <= MAX_SONG_SAMPLES);
}

// Grooming marks the instruments a song needs; unmarking them lets every
// input start from the same banks.
void clear_wanted_marks() {
    for (auto* table : {&tone_banks, &drum_sets})
        for (PatchBank* bank : *table)
            if (bank != nullptr)
                for (PatchSlot& slot : *bank)
                    if (slot.instrument == WANTED_INSTRUMENT) slot.instrument = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = prepare();
    const fuzzing::MemoryFile file(data, size);
    if (!prepared) return 0;
    if (file.get() == nullptr) return 0;
    if (const std::optional<Song> song = read_song(file.get())) check_song(*song);
    clear_wanted_marks();
    return 0;
}
