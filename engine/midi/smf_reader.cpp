#include "midi/smf_reader.h"

#include "core/control.h"

#include <algorithm>
#include <array>
#include <string>

namespace korv {
namespace {

// Reader state that persists from file to file, as the running status and
// the parameter numbers of a MIDI stream do.
struct PersistentState {
    uint8_t status_kind = 0;
    uint8_t status_channel = 0;
    bool registered = true; // parameter-number mode, one for all channels
    uint8_t p[16] = {};     // controllers 101 and 98 write P
    uint8_t q[16] = {};     // controllers 100 and 99 write Q
};
PersistentState persistent;

struct Reader {
    std::FILE* file;
    int32_t time = 0;
    std::vector<LyricText>* lyric_texts = nullptr;
};

// A hostile file may hold millions of texts; the words of a song need far
// fewer, and the rest are left out.
constexpr std::size_t MAX_LYRIC_TEXTS = 16384;
constexpr std::size_t MAX_LYRIC_TEXT_BYTES = 256;

void keep_lyric_text(Reader& reader, int type, const std::string& text) {
    if ((type != 1 && type != 5) || reader.lyric_texts->size() >= MAX_LYRIC_TEXTS) return;
    reader.lyric_texts->push_back(
        {reader.time, static_cast<uint8_t>(type), text.substr(0, MAX_LYRIC_TEXT_BYTES)});
}

// The outcome of reading one event.
enum class Step { Node, EndOfTrack, Failed };

bool read_bytes(std::FILE* file, unsigned char* out, std::size_t n) {
    return std::fread(out, 1, n, file) == n;
}

bool read_be32(std::FILE* file, uint32_t& value) {
    unsigned char b[4];
    if (!read_bytes(file, b, 4)) return false;
    value = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    return true;
}

bool read_le32(std::FILE* file, uint32_t& value) {
    unsigned char b[4];
    if (!read_bytes(file, b, 4)) return false;
    value = uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
    return true;
}

bool read_be16(std::FILE* file, uint16_t& value) {
    unsigned char b[2];
    if (!read_bytes(file, b, 2)) return false;
    value = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

// A number cut by the end of the file ends there. Values stop growing at 28
// bits worth of input so that a run of continuation bytes cannot overflow.
uint32_t read_variable_length(std::FILE* file) {
    uint32_t value = 0;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
        if (value < (1u << 25)) value = (value << 7) | (static_cast<uint32_t>(c) & 0x7F);
        if ((c & 0x80) == 0) break;
    }
    return value;
}

const char* text_label(int type) {
    static const char* const labels[] = {"Text: ",  "Copyright: ", "Track name: ", "Instrument: ",
                                         "Lyric: ", "Marker: ",    "Cue point: "};
    return type <= 7 ? labels[type - 1] : "Text event: ";
}

// Reads a text meta event, keeps it for the lyrics and passes it on as a
// message; a text cut short by the end of the file is dropped. The text grows
// only as its bytes arrive, so a false length costs nothing.
void read_text(Reader& reader, int type, uint32_t length) {
    std::FILE* file = reader.file;
    std::string text;
    char chunk[4096];
    while (text.size() < length) {
        const std::size_t want = std::min<std::size_t>(sizeof chunk, length - text.size());
        const std::size_t got = std::fread(chunk, 1, want, file);
        text.append(chunk, got);
        if (got < want) return;
    }
    keep_lyric_text(reader, type, text);
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7F) c = '.';
    }
    control.message(Text, 1, "%s%s", text_label(type), text.c_str());
}

void make_node(EventNode& node, const Reader& reader, uint8_t kind, uint8_t channel, uint8_t a,
               uint8_t b) {
    node = EventNode{reader.time, channel, kind, a, b, nullptr};
}

// Controller `number` with `value` on `channel`; false when it yields no node.
bool controller_event(EventNode& node, const Reader& reader, uint8_t channel, uint8_t number,
                      uint8_t value) {
    uint8_t kind = NoEvent;
    uint8_t a = value;
    switch (number) {
    case 0:
        kind = ToneBank;
        break;
    case 7:
        kind = ChannelVolume;
        break;
    case 10:
        kind = Panning;
        break;
    case 11:
        kind = Expression;
        break;
    case 64:
        kind = Sustain, a = value >= 64 ? 1 : 0;
        break;
    case 120:
        kind = AllSoundsOff;
        break;
    case 121:
        kind = ResetControllers;
        break;
    case 123:
        kind = AllNotesOff;
        break;
    case 32:
        if (value != 0) control.message(Info, 3, "(Strange: tone bank change 0x%02x)", value);
        return false;
    case 98:
        persistent.registered = false, persistent.p[channel] = value;
        return false;
    case 99:
        persistent.registered = false, persistent.q[channel] = value;
        return false;
    case 100:
        persistent.registered = true, persistent.q[channel] = value;
        return false;
    case 101:
        persistent.registered = true, persistent.p[channel] = value;
        return false;
    case 6: {
        const uint8_t p = persistent.p[channel];
        const uint8_t q = persistent.q[channel];
        const long v = value;
        if (!persistent.registered) {
            control.message(Info, 3, "(Data entry (MSB) for NRPN %02x,%02x: %ld)", q, p, v);
            return false;
        }
        if (p == 0 && q == 0)
            kind = BendRange;
        else if (p == 127 && q == 127)
            kind = BendRange, a = 2;
        else {
            control.message(Info, 3, "(Data entry (MSB) for RPN %02x,%02x: %ld)", q, p, v);
            return false;
        }
        break;
    }
    default:
        control.message(Info, 3, "(Control %d: %d)", number, value);
        return false;
    }
    make_node(node, reader, kind, channel, a, 0);
    return true;
}

Step fail_event() {
    control.message(Error, 0, "%s: read_midi_event: the file ends inside an event",
                    current_filename);
    return Step::Failed;
}

// Reads events until one yields a node (or the track ends, or reading fails).
Step read_event(Reader& reader, EventNode& node) {
    std::FILE* file = reader.file;
    for (;;) {
        const uint32_t delta = read_variable_length(file);
        reader.time =
            static_cast<int32_t>(std::min<int64_t>(int64_t{reader.time} + delta, INT32_MAX));
        const int byte = std::getc(file);
        if (byte == EOF) return fail_event();
        if (byte == 0xF0 || byte == 0xF7) {
            skip_input(file, static_cast<long>(read_variable_length(file)));
            continue;
        }
        if (byte == 0xFF) {
            const int type = std::getc(file);
            if (type == EOF) return fail_event();
            const uint32_t length = read_variable_length(file);
            if (type >= 1 && type <= 15) {
                read_text(reader, type, length);
            } else if (type == 0x2F) {
                return Step::EndOfTrack;
            } else if (type == 0x51) {
                unsigned char t[3];
                if (!read_bytes(file, t, 3)) return fail_event();
                make_node(node, reader, Tempo, t[2], t[0], t[1]);
                return Step::Node;
            } else {
                control.message(Info, 3, "(Meta event type 0x%02x, length %ld)", type,
                                static_cast<long>(length));
                skip_input(file, static_cast<long>(length));
            }
            continue;
        }
        int first = byte;
        if (byte & 0x80) {
            persistent.status_channel = byte & 0x0F;
            persistent.status_kind = (byte >> 4) & 0x07;
            if ((first = std::getc(file)) == EOF) return fail_event();
        }
        const auto a = static_cast<uint8_t>(first & 0x7F);
        const uint8_t channel = persistent.status_channel;
        switch (persistent.status_kind) {
        case 0:
        case 1:
        case 2:
        case 6: {
            const int second = std::getc(file);
            if (second == EOF) return fail_event();
            static const uint8_t kinds[] = {NoteOff, NoteOn, KeyPressure, 0, 0, 0, PitchBend};
            make_node(node, reader, kinds[persistent.status_kind], channel, a,
                      static_cast<uint8_t>(second & 0x7F));
            return Step::Node;
        }
        case 4:
            make_node(node, reader, ProgramChange, channel, a, 0);
            return Step::Node;
        case 5:
            continue; // channel pressure is not used
        case 3: {
            const int value = std::getc(file);
            if (value == EOF) return fail_event();
            if (controller_event(node, reader, channel, a, static_cast<uint8_t>(value & 0x7F)))
                return Step::Node;
            continue;
        }
        default:
            control.message(Error, 0, "*** Can't happen: status 0x%02X, channel 0x%02X", 7,
                            channel);
            continue;
        }
    }
}

// Reads one track, starting at tick `start_time`, into a chain of its own
// (its texts for the lyrics into the file's); `end_time` is the tick of its
// end-of-track event, and `room` how many more events the song may take.
bool read_track(std::FILE* file, MidiFile& midi, int32_t start_time, int32_t room,
                EventChain& chain, int32_t& end_time) {
    EventList& list = midi.events;
    unsigned char id[4];
    uint32_t length = 0;
    if (!read_bytes(file, id, 4) || !read_be32(file, length)) {
        control.message(Error, 0, "%s: Can't read track header.", current_filename);
        return false;
    }
    if (std::string_view(reinterpret_cast<char*>(id), 4) != "MTrk") {
        control.message(Error, 0, "%s: Corrupt MIDI file.", current_filename);
        return false;
    }
    Reader reader{file, start_time, &midi.lyric_texts};
    for (;;) {
        EventNode* node = list.allocate();
        const Step step = read_event(reader, *node);
        if (step == Step::Failed) return false;
        if (step == Step::EndOfTrack) {
            end_time = reader.time;
            return true;
        }
        if (chain.count >= room) {
            control.message(Error, 0, "%s: too many events", current_filename);
            return false;
        }
        (chain.last != nullptr ? chain.last->next : chain.first) = node;
        chain.last = node;
        ++chain.count;
    }
}

// Merges two chains by time. On equal times the events of `later` (from
// later tracks) come first: an event goes after every event of the earlier
// tracks whose time is less than its own and before those of the same or a
// later time; each chain keeps its own order.
EventChain merge(const EventChain& earlier, const EventChain& later) {
    EventNode start{};
    EventNode* tail = &start;
    EventNode* a = earlier.first;
    EventNode* b = later.first;
    while (a != nullptr && b != nullptr) {
        EventNode*& taken = b->time <= a->time ? b : a;
        tail = tail->next = taken;
        taken = taken->next;
    }
    tail->next = a != nullptr ? a : b;
    return {start.next, a != nullptr ? earlier.last : later.last, earlier.count + later.count};
}

// Merges the tracks of a file whose tracks all start at tick 0, as they are
// read. Slot k holds the merge of 2^k tracks, the earlier tracks in the
// higher slots, as a binary counter holds its carries: each event takes part
// in about log2(tracks) merges, where inserting every track into one list
// would walk each later track past the events before it, for minutes on a
// file of many tracks.
class TrackMerger {
public:
    void add(EventChain track) {
        if (track.first == nullptr) return;
        for (std::size_t k = 0;; ++k) {
            // The last slot takes what reaches it (more than 65535 tracks).
            if (slots_[k].first == nullptr || k + 1 == slots_.size()) {
                slots_[k] = merge(slots_[k], track);
                return;
            }
            track = merge(slots_[k], track);
            slots_[k] = {};
        }
    }

    EventChain merged() const {
        EventChain all;
        for (const EventChain& slot : slots_)
            all = merge(slot, all);
        return all;
    }

private:
    std::array<EventChain, 17> slots_{};
};

// A division with its top bit set is a time code: the negative frame rate in
// the high byte (-29 standing for 29.97 drop-frame), the ticks per frame in
// the low byte.
bool is_time_code(uint16_t field) {
    return (field & 0x8000) != 0;
}

int32_t division_of(uint16_t field) {
    if (!is_time_code(field)) return field;
    const int frames_per_second = -static_cast<int8_t>(field >> 8);
    return frames_per_second * (field & 0xFF);
}

// An RMID file wraps a Standard MIDI File in the "data" chunk of a RIFF
// form of type "RMID". Leaves the file at the wrapped file's first byte;
// false when there is no such chunk.
bool enter_rmid_data(std::FILE* file) {
    unsigned char form[4];
    if (!read_bytes(file, form, 4) || std::string_view(reinterpret_cast<char*>(form), 4) != "RMID")
        return false;
    unsigned char id[4];
    uint32_t length = 0;
    while (read_bytes(file, id, 4) && read_le32(file, length)) {
        if (std::string_view(reinterpret_cast<char*>(id), 4) == "data") return true;
        // Chunks are padded to an even length.
        if (fseeko(file, static_cast<off_t>(length) + (length & 1), SEEK_CUR) != 0) return false;
    }
    return false;
}

// A time code of no ticks per frame would make ticks last forever; such a
// file plays one tick a second.
double ticks_per_second_of(uint16_t field) {
    if (!is_time_code(field)) return 0.0;
    const int frames = -static_cast<int8_t>(field >> 8);
    const double frames_per_second = frames == 29 ? 30000.0 / 1001.0 : frames;
    return std::max(frames_per_second * (field & 0xFF), 1.0);
}

bool read_header(std::FILE* file, uint16_t& format, uint16_t& tracks, uint16_t& division_field) {
    unsigned char id[4];
    uint32_t length = 0;
    bool read = read_bytes(file, id, 4) && read_be32(file, length);
    if (read && std::string_view(reinterpret_cast<char*>(id), 4) == "RIFF" && enter_rmid_data(file))
        read = read_bytes(file, id, 4) && read_be32(file, length);
    if (!read) {
        if (std::ferror(file))
            control.message(Error, 0, "%s", current_filename);
        else
            control.message(Error, 0, "%s: Not a MIDI file!", current_filename);
        return false;
    }
    if (std::string_view(reinterpret_cast<char*>(id), 4) != "MThd" || length < 6 ||
        !read_be16(file, format) || !read_be16(file, tracks) || !read_be16(file, division_field)) {
        control.message(Error, 0, "%s: Not a MIDI file!", current_filename);
        return false;
    }
    if (length > 6) {
        control.message(Warning, 0, "%s: MIDI file header size %ld bytes", current_filename,
                        static_cast<long>(length));
        skip_input(file, static_cast<long>(length - 6));
    }
    if (format > 2) {
        control.message(Error, 0, "%s: Unknown MIDI file format %d", current_filename, format);
        return false;
    }
    control.message(Info, 1, "Format: %d  Tracks: %d  Divisions: %d", format, tracks,
                    division_of(division_field));
    return true;
}

} // namespace

std::optional<MidiFile> read_midi_file(std::FILE* file, int32_t max_events) {
    uint16_t format = 0;
    uint16_t tracks = 0;
    uint16_t division = 0;
    if (!read_header(file, format, tracks, division)) return std::nullopt;
    MidiFile midi{EventList{}, division_of(division), ticks_per_second_of(division), 0, {}};
    const int track_count = format == 0 ? 1 : tracks;
    TrackMerger merger;
    int32_t events_read = 0; // of tracks not yet in the list
    for (int i = 0; i < track_count; ++i) {
        // Format 2 plays its songs one after the other: each starts at the end of the last.
        EventChain track;
        const int32_t room = max_events - midi.events.count() - events_read;
        int32_t end_time = 0;
        if (!read_track(file, midi, format == 2 ? midi.events.tail()->time : 0, room, track,
                        end_time))
            return std::nullopt;
        if (format != 2) events_read += track.count;
        midi.end_tick = std::max(midi.end_tick, end_time);
        if (format == 2)
            midi.events.append(track);
        else
            merger.add(track);
    }
    midi.events.append(merger.merged());
    // Tracks are read one after the other; the words go in the order they are sung.
    std::stable_sort(midi.lyric_texts.begin(), midi.lyric_texts.end(),
                     [](const LyricText& a, const LyricText& b) { return a.tick < b.tick; });
    return midi;
}

} // namespace korv
