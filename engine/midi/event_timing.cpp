#include "midi/event_timing.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/records.h"
#include "core/settings.h"

#include <algorithm>
#include <tuple>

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
    return TempoState{fixed >> 16, fixed & 0xFFFF};
}

void report_tempo(const TempoState& tempo) {
    control.message(Info, 3, "Samples per delta-t: %d (correction %d)",
                    static_cast<int>(tempo.samples_per_tick), static_cast<int>(tempo.fraction));
}

} // namespace

TempoState tempo_state(int32_t microseconds_per_quarter, int32_t division, int32_t rate) {
    // A division of 0 would divide by zero; such a file plays one tick per quarter.
    return fixed_tempo(static_cast<double>(microseconds_per_quarter) * rate * 0.065536 /
                       std::max(division, 1));
}

TempoState time_code_tempo(double ticks_per_second, int32_t rate) {
    return fixed_tempo(rate * 65536.0 / ticks_per_second);
}

TempoState starting_tempo(const MidiFile& midi, int32_t rate) {
    return midi.ticks_per_second > 0.0 ? time_code_tempo(midi.ticks_per_second, rate)
                                       : tempo_state(500000, midi.division, rate);
}

SongTimer::SongTimer(const MidiFile& midi, int32_t rate, int64_t limit)
    : midi_(midi), rate_(rate), limit_(limit), tempo_(starting_tempo(midi, rate)) {}

std::pair<int64_t, int64_t> SongTimer::after(int64_t delta) const {
    if (first_note_ != Done || delta <= 0) return {sample_time_, accumulator_};
    // At fine rates a huge delta at a slow tempo would overflow the product.
    if (tempo_.samples_per_tick > 0 && delta > limit_ / tempo_.samples_per_tick)
        return {limit_, accumulator_};
    const int64_t sum = accumulator_ + tempo_.fraction * delta;
    const int64_t time = sample_time_ + tempo_.samples_per_tick * delta + (sum >> 16);
    return {std::min(time, limit_), sum & 0xFFFF};
}

int64_t SongTimer::step(const EventNode& node) {
    if (node.kind == NoteOn && first_note_ == Waiting) first_note_ = FirstNote;
    std::tie(sample_time_, accumulator_) = after(int64_t{node.time} - previous_tick_);
    if (first_note_ == FirstNote) first_note_ = Done;
    if (node.kind == Tempo && midi_.ticks_per_second == 0.0)
        tempo_ = tempo_state(node.a << 16 | node.b << 8 | node.channel, midi_.division, rate_);
    previous_tick_ = node.time;
    return sample_time_;
}

int64_t SongTimer::time_at(int64_t tick) const {
    return after(tick - previous_tick_).first;
}

Song convert_events(const MidiFile& midi) {
    SongTimer timer(midi, output_driver.rate, MAX_SONG_SAMPLES);
    report_tempo(timer.tempo());
    // Lyrics are timed as an event at their tick would be, without taking
    // part in the sum, so that the events' times stay exactly as they were.
    const std::vector<LyricText>& texts = midi.lyric_texts;
    std::vector<int32_t> lyric_times;
    lyric_times.reserve(texts.size());
    const auto time_lyrics_before = [&](int64_t tick) {
        while (lyric_times.size() < texts.size() && texts[lyric_times.size()].tick < tick)
            lyric_times.push_back(
                static_cast<int32_t>(timer.time_at(texts[lyric_times.size()].tick)));
    };
    Song song;
    song.events = checked_array<SongEvent>(static_cast<std::size_t>(midi.events.count()) + 1);
    ChannelGrooming grooming[16];
    int32_t count = 0;
    for (EventNode* node = midi.events.head(); node != nullptr; node = node->next) {
        time_lyrics_before(node->time);
        control.message(Info, 4, "%6d: ch %2d: event %d (%d,%d)", node->time, node->channel + 1,
                        node->kind, node->a, node->b);
        // A tempo node's channel byte is tempo data; the mask keeps the index in range.
        const bool retained = retain(*node, grooming[node->channel & 15]);
        const auto time = static_cast<int32_t>(timer.step(*node));
        if (node->kind == Tempo && midi.ticks_per_second == 0.0) report_tempo(timer.tempo());
        if (retained)
            song.events[count++] = SongEvent{time, node->channel, node->kind, node->a, node->b};
    }
    time_lyrics_before(INT64_MAX);
    song.lyrics = make_lyrics(texts, lyric_times, karaoke_name(current_filename));
    song.length = static_cast<int32_t>(timer.end());
    song.events[count++] = SongEvent{song.length, 0, EndOfSong, 0, 0};
    song.event_count = count;
    return song;
}

std::optional<Song> read_song(std::FILE* file) {
    std::optional<MidiFile> midi = read_midi_file(file);
    if (!midi) return std::nullopt;
    return convert_events(*midi);
}

int32_t song_milliseconds(std::FILE* file) {
    const MessageSilence silence;
    StreamState stream;
    const std::optional<MidiFile> midi = read_midi_file(file, stream);
    if (!midi) return -1;
    // Timed in microseconds with the engine's own arithmetic: its 16.16
    // truncation then costs far less than the millisecond given.
    constexpr int32_t MICROSECONDS = 1000000;
    SongTimer timer(*midi, MICROSECONDS, int64_t{INT32_MAX} * 1000);
    for (const EventNode* node = midi->events.head(); node != nullptr; node = node->next)
        timer.step(*node);
    return static_cast<int32_t>((timer.end() + 500) / 1000);
}

} // namespace korv
