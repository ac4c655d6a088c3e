#include "instruments/patch_loader.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/search_path.h"
#include "core/settings.h"
#include "core/tables.h"
#include "instruments/antialias.h"
#include "instruments/patch_file.h"
#include "instruments/pre_resample.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace korv {
namespace {

constexpr const char* PATCH_EXTENSIONS[] = {".pat"};
constexpr uint8_t ANY_LOOP = MODE_LOOPING | MODE_PINGPONG | MODE_REVERSE;
// A sample without a root pitch is taken to sound at its own rate at middle C.
constexpr int MISSING_ROOT_NOTE = 60;

using PatchFile = platform::RegularFile;

// Unit conversions from patch bytes to engine units, in 32-bit integer
// arithmetic with truncating division. R is the output rate and K the
// control period, at least 1000 and 1, so no divisor is ever 0.
int32_t envelope_rate(uint8_t b) {
    const int32_t per_second = ((b & 63) << (3 * (3 - (b >> 6)))) * 44100;
    return ((per_second / output_driver.rate) * settings.control_period) << 10;
}

int32_t tremolo_sweep(uint8_t sweep) {
    if (sweep == 0) return 0;
    return (settings.control_period * 38 * 65536) / (output_driver.rate * sweep);
}

int32_t tremolo_rate(uint8_t rate) {
    return ((rate * settings.control_period) << 15) / (output_driver.rate * 38);
}

int32_t vibrato_period(uint8_t rate) {
    return (output_driver.rate * 38) / (rate * 64);
}

int32_t vibrato_sweep(uint8_t sweep, int32_t period) {
    if (sweep == 0) return 0;
    return static_cast<int32_t>(period * 38.0 * 65536.0 / (sweep * output_driver.rate));
}

PatchFile open_patch(const char* name) {
    if (PatchFile file = open_on_search_path(name, 1)) return file;
    for (const char* extension : PATCH_EXTENSIONS) {
        const std::string candidate = std::string(name) + extension;
        if (candidate.size() >= CURRENT_FILENAME_SIZE) continue;
        if (PatchFile file = open_on_search_path(candidate.c_str(), 1)) return file;
    }
    return nullptr;
}

// A stored rate of 0 is kept: with no rate to convert from, the data plays
// frame by frame at the output rate, as pre-resampled data does.
void set_pitch(const SampleHeader& header, const char* name, int index, PatchSample& sample) {
    sample.rate_hz = header.rate_hz;
    sample.key_low = header.key_low;
    sample.key_high = header.key_high;
    sample.key_root = header.key_root;
    // Every step computation divides by the root pitch.
    if (sample.key_root <= 0) {
        control.message(Warning, 1, "%s: sample %d has no root pitch, taking middle C", name,
                        index);
        sample.key_root = NOTE_FREQUENCY[MISSING_ROOT_NOTE];
    }
}

void set_tremolo(const SampleHeader& header, PatchSample& sample) {
    if (header.trem_rate == 0 || header.trem_depth == 0) {
        control.message(Info, 3, " * no tremolo");
        return;
    }
    sample.trem_sweep_step = tremolo_sweep(header.trem_sweep);
    sample.trem_phase_step = tremolo_rate(header.trem_rate);
    sample.trem_depth = header.trem_depth;
    control.message(Info, 3, " * tremolo: sweep %d, phase %d, depth %d", sample.trem_sweep_step,
                    sample.trem_phase_step, sample.trem_depth);
}

void set_vibrato(const SampleHeader& header, PatchSample& sample) {
    if (header.vib_rate == 0 || header.vib_depth == 0) {
        control.message(Info, 3, " * no vibrato");
        return;
    }
    sample.vib_period = vibrato_period(header.vib_rate);
    sample.vib_sweep_step = vibrato_sweep(header.vib_sweep, sample.vib_period);
    sample.vib_depth = header.vib_depth;
    control.message(Info, 3, " * vibrato: sweep %d, ctl %d, depth %d", sample.vib_sweep_step,
                    sample.vib_period, sample.vib_depth);
}

// The mode byte after the slot's loop and envelope options and the rules
// that drop envelopes a patch cannot use.
uint8_t apply_mode_rules(const SampleHeader& header, const PatchOptions& options) {
    constexpr uint8_t LOOP_AND_SUSTAIN = ANY_LOOP | MODE_SUSTAIN;
    uint8_t mode = header.mode;
    if (mode & MODE_LOOPING) mode |= MODE_SUSTAIN;
    if (options.strip_loop == 1 && (mode & LOOP_AND_SUSTAIN)) {
        control.message(Info, 3, " - Removing loop and/or sustain");
        mode &= ~LOOP_AND_SUSTAIN;
    }
    if (options.strip_env == 1) {
        if (mode & MODE_ENVELOPE) control.message(Info, 3, " - Removing envelope");
        mode &= ~MODE_ENVELOPE;
    } else if (options.strip_env == -1) {
        const bool rates_unset = std::all_of(header.env_rate.begin(), header.env_rate.end(),
                                             [](uint8_t rate) { return rate == 63; });
        if (!(mode & ANY_LOOP)) {
            mode &= ~(MODE_SUSTAIN | MODE_ENVELOPE);
            control.message(Info, 3, " - No loop, removing sustain and envelope");
        } else if (rates_unset || header.env_level[5] >= 100) {
            mode &= ~MODE_ENVELOPE;
            control.message(Info, 3, " - Weirdness, removing envelope");
        } else if (!(mode & MODE_SUSTAIN)) {
            mode &= ~MODE_ENVELOPE;
            control.message(Info, 3, " - No sustain, removing envelope");
        }
    }
    return mode;
}

void set_envelope(const SampleHeader& header, PatchSample& sample) {
    for (int stage = 0; stage < 6; ++stage) {
        sample.env_step[stage] = envelope_rate(header.env_rate[stage]);
        sample.env_level[stage] = header.env_level[stage] << 22;
    }
}

// Length and loop points in bytes of the widened 16-bit data, before the
// fixed-point conversion.
struct ByteExtent {
    int64_t length;
    int64_t loop_start;
    int64_t loop_end;
};

// The extent of the data as read: 8-bit data counts double, data cut to
// MAX_SAMPLE_FRAMES ends at the cut, and loop points beyond the end are
// moved to it so that no later step can point outside the data.
ByteExtent data_extent(const SampleHeader& header, int32_t frames, const char* name, int index) {
    const int64_t widening = header.mode & MODE_16BIT ? 1 : 2;
    ByteExtent extent{header.data_bytes * widening, header.loop_start * widening,
                      header.loop_end * widening};
    if (extent.length / 2 > frames) {
        control.message(Warning, 1, "%s: sample %d is longer than %d frames, cut to that", name,
                        index, frames);
        extent.length = int64_t{2} * frames;
    }
    extent.loop_start = std::min(extent.loop_start, extent.length);
    extent.loop_end = std::min(extent.loop_end, extent.length);
    return extent;
}

// A reverse loop becomes a forward loop over the reversed data.
void reverse_sample(PatchSample& sample, ByteExtent& extent, const char* name) {
    control.message(Warning, 0, "Reverse loop in %s", name);
    std::reverse(sample.pcm.data(), sample.pcm.data() + sample.pcm.size());
    extent = {extent.length, extent.length - extent.loop_end, extent.length - extent.loop_start};
    sample.mode_bits = static_cast<uint8_t>((sample.mode_bits & ~MODE_REVERSE) | MODE_LOOPING);
}

// The gain that brings the loudest frame to full scale. -32768 never counts
// as the loudest. Silent data has no such gain and keeps 1.0.
double volume_compensation(const SampleFrames& pcm) {
    int32_t loudest = 0;
    for (int32_t i = 0; i < pcm.size(); ++i) {
        const int32_t frame = pcm.data()[i];
        loudest = std::max(loudest, frame == INT16_MIN ? 0 : std::abs(frame));
    }
    const double gain = loudest == 0 ? 1.0 : 32768.0 / loudest;
    control.message(Info, 3, " * volume comp: %f", gain);
    return gain;
}

void to_fixed_point(const ByteExtent& extent, uint8_t fractions, PatchSample& sample) {
    const auto frames = [](int64_t bytes) { return static_cast<int32_t>(bytes / 2) << 12; };
    sample.length = frames(extent.length);
    sample.loop_from = frames(extent.loop_start) | ((fractions & 15) << 8);
    sample.loop_to = frames(extent.loop_end) | ((fractions >> 4) << 8);
}

// Playback needs 0 <= loop_from < loop_to <= length. A loop end whose
// fraction reaches past the last frame ends at the data's end; a loop that
// encloses nothing could never be left, so the sample plays unlooped.
void fit_loop(const char* name, int index, PatchSample& sample) {
    sample.loop_from = std::min(sample.loop_from, sample.length);
    sample.loop_to = std::min(sample.loop_to, sample.length);
    if ((sample.mode_bits & MODE_LOOPING) && sample.loop_from >= sample.loop_to) {
        control.message(Warning, 1, "%s: sample %d has an empty loop, playing it unlooped", name,
                        index);
        sample.mode_bits &= ~(MODE_LOOPING | MODE_PINGPONG);
    }
}

bool load_sample(std::FILE* file, const char* name, int index, const PatchOptions& options,
                 PatchSample& sample) {
    SampleHeader header;
    if (!read_sample_header(file, header)) return false;
    set_pitch(header, name, index, sample);
    sample.pan =
        static_cast<uint8_t>((options.pan != -1 ? options.pan : header.panning * 8 + 4) & 127);
    set_tremolo(header, sample);
    set_vibrato(header, sample);
    sample.fixed_note =
        static_cast<uint8_t>(options.note >= 0 && options.note <= 127 ? options.note : 0);
    sample.mode_bits = apply_mode_rules(header, options);
    set_envelope(header, sample);

    if (!read_sample_data(file, header, MAX_SAMPLE_FRAMES, sample.pcm)) return false;
    ByteExtent extent = data_extent(header, sample.pcm.size(), name, index);
    if (sample.mode_bits & MODE_REVERSE) reverse_sample(sample, extent, name);
    if (settings.antialiasing) sample_antialias(sample, output_driver.rate);
    sample.gain = options.amp != -1 ? options.amp * 0.01 : volume_compensation(sample.pcm);
    to_fixed_point(extent, header.loop_fractions, sample);
    fit_loop(name, index, sample);
    if (sample.fixed_note != 0 && !(sample.mode_bits & MODE_LOOPING)) sample_pre_resample(sample);
    if (options.strip_tail == 1) {
        control.message(Info, 3, " - Stripping tail");
        sample.length = sample.loop_to;
    }
    return true;
}

bool check_patch_header(std::FILE* file, const char* name, PatchHeader& header) {
    if (!read_patch_header(file, header)) {
        control.message(Error, 0, "%s: not an instrument", name);
    } else if (header.instruments > 1) {
        control.message(Error, 0, "Can't handle patches with %d instruments", header.instruments);
    } else if (header.layers > 1) {
        control.message(Error, 0, "Can't handle instruments with %d layers", header.layers);
    } else if (header.samples == 0) {
        // Playing a note needs a sample to choose.
        control.message(Error, 0, "%s: instrument has no samples", name);
    } else {
        return true;
    }
    return false;
}

} // namespace

PatchInstrument* patch_load(const char* name, const PatchOptions& options) {
    if (name == nullptr || *name == '\0') return nullptr;
    const PatchFile file = open_patch(name);
    if (!file) {
        control.message(Error, 0, "Instrument `%s' can't be found.", name);
        return nullptr;
    }
    control.message(Info, 2, "Loading instrument %s", current_filename);

    PatchHeader header;
    if (!check_patch_header(file.get(), name, header)) return nullptr;
    auto instrument = std::make_unique<PatchInstrument>();
    instrument->sample_count = header.samples;
    instrument->samples = std::make_unique<PatchSample[]>(static_cast<std::size_t>(header.samples));
    for (int i = 0; i < header.samples; ++i) {
        if (!load_sample(file.get(), name, i, options, instrument->samples[i])) {
            control.message(Error, 0, "Error reading sample %d", i);
            return nullptr;
        }
    }
    return instrument.release();
}

void instrument_free(PatchInstrument* instrument) {
    if (is_loaded(instrument)) delete instrument;
}

} // namespace korv
