#include "midi/event_timing.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/records.h"
#include "core/settings.h"

#include <algorithm>

namespace korv {
namespace {

struct ChannelGrooming {
    int program = 0;
    int drum_set = 0;
    int tone_bank = 0;
};

void mark_wanted(PatchSlot& slot) {
    if (slot.instrument == nullptr) slot.instrument = WANTED_INSTRUMENT;
}

// Makes bank `node.a` of `banks` the channel's `current` one, an undefined
// bank becoming 0; false when that changes nothing (the event is dropped).
bool select_bank(EventNode& node, const std::array<PatchBank*, 128>& banks, int& current,
                 const char* what) {
    if (banks[node.a] == nullptr) {
        control.message(Warning, 1, "%s %d is undefined", what, node.a);
        node.a = 0;
    }
    if (node.a == current) return false;
    current = node.a;
    return true;
}

// Decides whether the node is kept, updating the channel's grooming state;
// the node's value may be replaced (undefined banks become 0).
bool retain(EventNode& node, ChannelGrooming& channel) {
    if (node.kind == Tempo) return false; // its channel byte holds tempo data
    const bool drum = is_drum_channel(node.channel);
    switch (node.kind) {
    case NoteOn:
        if (drum)
            mark_wanted((*drum_sets[channel.drum_set])[node.a]);
        else
            mark_wanted((*tone_banks[channel.tone_bank])[channel.program]);
        return true;
    case ProgramChange:
        if (drum) return select_bank(node, drum_sets, channel.drum_set, "Drum set");
        if (node.a == channel.program) return false;
        channel.program = node.a;
        return true;
    case ToneBank:
        return !drum && select_bank(node, tone_banks, channel.tone_bank, "Tone bank");
    default:
        return true;
    }
}

// Samples per tick times 65536, truncated into 16.16.
TempoState fixed_tempo(double value) {
    const auto fixed = static_cast<int64_t>(value);
    TempoState tempo{fixed >> 16, fixed & 0xFFFF};
    control.message(Info, 3, "Samples per delta-t: %d (correction %d)",
                    static_cast<int>(tempo.samples_per_tick), static_cast<int>(tempo.fraction));
    return tempo;
}

// The speed a song starts at: the default tempo, or a time code's own.
TempoState starting_tempo(const MidiFile& midi) {
    return midi.ticks_per_second > 0.0 ? time_code_tempo(midi.ticks_per_second)
                                       : tempo_state(500000, midi.division);
}

} // namespace

TempoState tempo_state(int32_t microseconds_per_quarter, int32_t division) {
    // A division of 0 would divide by zero; such a file plays one tick per quarter.
    return fixed_tempo(static_cast<double>(microseconds_per_quarter) * output_driver.rate *
                       0.065536 / std::max(division, 1));
}

TempoState time_code_tempo(double ticks_per_second) {
    return fixed_tempo(output_driver.rate * 65536.0 / ticks_per_second);
}

Song convert_events(const MidiFile& midi) {
    TempoState tempo = starting_tempo(midi);
    // Lyrics are timed as an event at their tick would be, without taking
    // part in the sum, so that the events' times stay exactly as they were.
    const std::vector<LyricText>& texts = midi.lyric_texts;
    std::vector<int32_t> lyric_times;
    lyric_times.reserve(texts.size());
    Song song;
    song.events = checked_array<SongEvent>(static_cast<std::size_t>(midi.events.count()) + 1);
    // 64-bit so that huge deltas and tempos saturate instead of wrapping around.
    int64_t sample_time = 0;
    int64_t accumulator = 0;
    int32_t previous_tick = 0;
    enum { Waiting, FirstNote, Done } first_note = Waiting;
    const auto advance = [&](int64_t delta) {
        if (delta <= 0) return;
        accumulator += tempo.fraction * delta;
        sample_time += tempo.samples_per_tick * delta + (accumulator >> 16);
        accumulator &= 0xFFFF;
        sample_time = std::min<int64_t>(sample_time, MAX_SONG_SAMPLES);
    };
    ChannelGrooming grooming[16];
    int32_t count = 0;
    auto time_at = [&](int32_t tick) {
        if (first_note != Done) return static_cast<int32_t>(sample_time);
        const int64_t delta = std::max<int64_t>(0, int64_t{tick} - previous_tick);
        const int64_t time = sample_time + tempo.samples_per_tick * delta +
                             ((accumulator + tempo.fraction * delta) >> 16);
        return static_cast<int32_t>(std::min<int64_t>(time, MAX_SONG_SAMPLES));
    };
    auto time_lyrics_before = [&](int64_t tick) {
        while (lyric_times.size() < texts.size() && texts[lyric_times.size()].tick < tick)
            lyric_times.push_back(time_at(texts[lyric_times.size()].tick));
    };
    for (EventNode* node = midi.events.head(); node != nullptr; node = node->next) {
        time_lyrics_before(node->time);
        control.message(Info, 4, "%6d: ch %2d: event %d (%d,%d)", node->time, node->channel + 1,
                        node->kind, node->a, node->b);
        // A tempo node's channel byte is tempo data; the mask keeps the index in range.
        const bool retained = retain(*node, grooming[node->channel & 15]);
        if (node->kind == NoteOn && first_note == Waiting) first_note = FirstNote;
        if (first_note == Done) advance(int64_t{node->time} - previous_tick);
        if (first_note == FirstNote) first_note = Done;
        if (node->kind == Tempo && midi.ticks_per_second == 0.0)
            tempo = tempo_state(node->a << 16 | node->b << 8 | node->channel, midi.division);
        if (retained)
            song.events[count++] = SongEvent{static_cast<int32_t>(sample_time), node->channel,
                                             node->kind, node->a, node->b};
        previous_tick = node->time;
    }
    time_lyrics_before(INT64_MAX);
    song.lyrics = make_lyrics(texts, lyric_times, karaoke_name(current_filename));
    // An end of track after the last event keeps the song's closing rest.
    if (first_note == Done) advance(int64_t{midi.end_tick} - previous_tick);
    song.events[count++] = SongEvent{static_cast<int32_t>(sample_time), 0, EndOfSong, 0, 0};
    song.event_count = count;
    song.length = static_cast<int32_t>(sample_time);
    return song;
}

std::optional<Song> read_song(std::FILE* file) {
    std::optional<MidiFile> midi = read_midi_file(file);
    if (!midi) return std::nullopt;
    return convert_events(*midi);
}

} // namespace korv
