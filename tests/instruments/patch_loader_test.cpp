/*
 * Builds patch files field by field, has korv::patch_load read them from a temporary folder, and
 * compares the resulting samples and log messages with expected values. Loading turns the stored
 * bytes into engine units at the output rate in force, so a test sets the rate or settings first
 * and loads afterwards. The sample that load_sample returns belongs to the fixture's `loaded`; the
 * next load_sample call replaces it, so earlier references must not be read after that. The
 * message log grows through a test, and loops that check for exact or absent messages clear it on
 * each round.
 */
#include "loader_fixture.h"

#include "core/control.h"
#include "core/tables.h"

#include <numeric>

namespace {

using namespace test;
using korv::PatchOptions;
using korv::PatchSample;

// Pointers do not convert to int, so the braces pick the iterator-range constructor, which widens
// each 16-bit frame to int. The result is a copy and outlives the sample.
std::vector<int> frames_of(const PatchSample& sample) {
    return {sample.pcm.data(), sample.pcm.data() + sample.pcm.size()};
}

// Counts 1, 2, ... `count`, so the value of a frame tells where it stood in the source, which the
// reverse loop test relies on.
std::vector<int> ramp(int count) {
    std::vector<int> frames(static_cast<std::size_t>(count));
    std::iota(frames.begin(), frames.end(), 1);
    return frames;
}

// A 16-bit sample of ten frames looping over frames 2..8 with `mode`.
PatchSampleSpec looped_sample(uint8_t mode) {
    PatchSampleSpec sample;
    sample.data = pcm16(ramp(10));
    // Loop points are stored in bytes, so at two bytes a frame 4 and 16 stand for frames 2 and 8.
    sample.loop_start = 4;
    sample.loop_end = 16;
    sample.mode = mode;
    return sample;
}

using PatchLoaderTest = LoaderTest;

// The expected steps agree with shifting the low six bits left by 9, 6, 3 or 0 as the top two bits
// go from 0 to 3. For 0x4A at 22050 that is 10 << 6 = 640, times 44100 / 22050 = 1280, times 22,
// times 1024 = 28835840. At 32000 the factor 22 becomes 32.
TEST_F(PatchLoaderTest, EnvelopeRatesAndLevelsInEngineUnits) {
    PatchSampleSpec spec;
    spec.env_rate = {0, 63, 0x4A, 0x85, 0xFF, 63};
    spec.env_level = {0, 1, 100, 128, 255, 0};
    // The division by the output rate drops its fraction before the last factors, which is why
    // 0x85 gives 1802240 at both rates: 40 * 44100 / 22050 = 80, times 22 is 1760, and 40 * 44100
    // / 32000 = 55, times 32 is 1760 as well.
    for (const auto& [rate, steps] :
         {std::pair{22050, std::array{0, 1453326336, 28835840, 1802240, 2838528}},
          std::pair{32000, std::array{0, 1456603136, 28901376, 1802240, 2818048}}}) {
        korv::set_output_rate(rate);
        const PatchSample& sample = load_sample({.samples = {spec}});
        // `steps` holds five values, so the bound must stay at 5 although the spec sets six rates.
        for (int stage = 0; stage < 5; ++stage)
            EXPECT_EQ(sample.env_step[stage], steps[stage]) << rate << " " << stage;
        EXPECT_EQ(sample.env_level[0], 0);
        // Levels start at bit 22, so even 255 << 22 = 1069547520 stays positive in 32 bits.
        EXPECT_EQ(sample.env_level[1], 1 << 22);
        EXPECT_EQ(sample.env_level[3], 128 << 22);
        EXPECT_EQ(sample.env_level[4], 255 << 22);
    }
}

// The numbers agree with whole-number division: the tremolo phase is 1024 * 22 * 50 * 32 / (38 *
// 22050) = 43 and the vibrato period 38 * 22050 / (40 * 64) = 327. The vibrato sweep uses the
// period already cut down, 327 * 38 * 65536 / (22050 * 20) = 1846, so a change to the period moves
// it too.
TEST_F(PatchLoaderTest, TremoloAndVibratoInControlPeriods) {
    PatchSampleSpec spec;
    spec.trem_sweep = 10;
    spec.trem_rate = 50;
    spec.trem_depth = 100;
    spec.vib_sweep = 20;
    spec.vib_rate = 40;
    spec.vib_depth = 30;
    const PatchSample& sample = load_sample({.samples = {spec}});
    EXPECT_EQ(sample.trem_sweep_step, 248);
    EXPECT_EQ(sample.trem_phase_step, 43);
    EXPECT_EQ(sample.trem_depth, 100);
    EXPECT_EQ(sample.vib_period, 327);
    EXPECT_EQ(sample.vib_sweep_step, 1846);
    EXPECT_EQ(sample.vib_depth, 30);
    EXPECT_TRUE(logged(korv::Info, 3, " * tremolo: sweep 248, phase 43, depth 100"));
    EXPECT_TRUE(logged(korv::Info, 3, " * vibrato: sweep 1846, ctl 327, depth 30"));

    korv::set_output_rate(32000);
    spec.trem_sweep = 255;
    spec.trem_rate = 255;
    spec.vib_sweep = 1;
    spec.vib_rate = 255;
    // This load replaces the instrument behind `sample`, which must not be read from here on.
    const PatchSample& fast = load_sample({.samples = {spec}});
    // 32 * 38 * 65536 / (32000 * 255) is 9.77, so the fraction is dropped, not rounded.
    EXPECT_EQ(fast.trem_sweep_step, 9);
    EXPECT_EQ(fast.trem_phase_step, 219);
    EXPECT_EQ(fast.vib_period, 74);
    EXPECT_EQ(fast.vib_sweep_step, 5758);
}

// Tremolo starts with a rate but no depth, vibrato with a depth but no rate. Either gap clears all
// three fields of that modulation, including a sweep that was given.
TEST_F(PatchLoaderTest, ModulationNeedsBothRateAndDepth) {
    PatchSampleSpec spec;
    spec.trem_sweep = 10;
    spec.trem_rate = 50;
    spec.vib_sweep = 20;
    spec.vib_depth = 30;
    const PatchSample& sample = load_sample({.samples = {spec}});
    // The OR of the three fields is 0 only when each of them is 0.
    EXPECT_EQ(sample.trem_sweep_step | sample.trem_phase_step | sample.trem_depth, 0);
    EXPECT_EQ(sample.vib_sweep_step | sample.vib_period | sample.vib_depth, 0);
    EXPECT_TRUE(logged(korv::Info, 3, " * no tremolo"));
    EXPECT_TRUE(logged(korv::Info, 3, " * no vibrato"));

    spec.trem_depth = 1;
    spec.vib_rate = 1;
    // A sweep of 0 must not be divided by: its step stays 0, while rate and depth still switch the
    // modulation on.
    spec.trem_sweep = spec.vib_sweep = 0;
    const PatchSample& unswept = load_sample({.samples = {spec}});
    EXPECT_EQ(unswept.trem_sweep_step, 0);
    EXPECT_EQ(unswept.vib_sweep_step, 0);
    EXPECT_GT(unswept.trem_phase_step, 0);
    EXPECT_GT(unswept.vib_period, 0);
}

// The nibble n becomes n * 8 + 4, the middle of one of sixteen bands, so 3 gives 28 and 15 gives
// 124.
TEST_F(PatchLoaderTest, PanningFromTheNibbleOrTheOption) {
    PatchSampleSpec spec;
    spec.panning = 3;
    EXPECT_EQ(load_sample({.samples = {spec}}).pan, 28);
    spec.panning = 15;
    EXPECT_EQ(load_sample({.samples = {spec}}).pan, 124);
    EXPECT_EQ(load_sample({.samples = {spec}}, {.pan = 10}).pan, 10);
    // The option replaces the stored panning unscaled, and 0 counts as a given value, so it cannot
    // double as "not set".
    EXPECT_EQ(load_sample({.samples = {spec}}, {.pan = 0}).pan, 0);
}

// The mode rules build on each other: LOOPING brings SUSTAIN with it, a sample without a loop
// loses sustain and envelope, and an envelope without sustain goes too. PINGPONG alone does not
// bring sustain, so its envelope is dropped.
TEST_F(PatchLoaderTest, ModeByteRules) {
    constexpr uint8_t ALL63 = 63;
    struct Case {
        uint8_t mode;
        PatchOptions options;
        bool unset_rates;
        uint8_t last_level;
        uint8_t expected;
        std::vector<std::string> notes;
    };
    // An option given as 0 differs from one left out: strip_env = 0 keeps the envelope without a
    // loop, with every rate at 63 and a last level of 200. strip_loop = 1 acts before the loop
    // check, so its case expects both notes, in that order.
    const Case cases[] = {
        {korv::MODE_LOOPING | korv::MODE_ENVELOPE,
         {},
         false,
         0,
         korv::MODE_LOOPING | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE,
         {}},
        {korv::MODE_ENVELOPE | korv::MODE_SUSTAIN,
         {},
         false,
         0,
         0,
         {" - No loop, removing sustain and envelope"}},
        {korv::MODE_PINGPONG | korv::MODE_ENVELOPE,
         {},
         false,
         0,
         korv::MODE_PINGPONG,
         {" - No sustain, removing envelope"}},
        {korv::MODE_PINGPONG | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE,
         {},
         false,
         0,
         korv::MODE_PINGPONG | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE,
         {}},
        {korv::MODE_LOOPING | korv::MODE_ENVELOPE,
         {},
         true,
         0,
         korv::MODE_LOOPING | korv::MODE_SUSTAIN,
         {" - Weirdness, removing envelope"}},
        {korv::MODE_LOOPING | korv::MODE_ENVELOPE,
         {},
         false,
         100,
         korv::MODE_LOOPING | korv::MODE_SUSTAIN,
         {" - Weirdness, removing envelope"}},
        {korv::MODE_LOOPING | korv::MODE_ENVELOPE,
         {.strip_loop = 1},
         false,
         0,
         0,
         {" - Removing loop and/or sustain", " - No loop, removing sustain and envelope"}},
        {korv::MODE_LOOPING | korv::MODE_ENVELOPE,
         {.strip_env = 1},
         false,
         0,
         korv::MODE_LOOPING | korv::MODE_SUSTAIN,
         {" - Removing envelope"}},
        {korv::MODE_LOOPING,
         {.strip_env = 1},
         false,
         0,
         korv::MODE_LOOPING | korv::MODE_SUSTAIN,
         {}},
        {korv::MODE_ENVELOPE, {.strip_env = 0}, true, 200, korv::MODE_ENVELOPE, {}},
        {korv::MODE_LOOPING | korv::MODE_ENVELOPE,
         {.strip_loop = 0, .strip_env = 0},
         false,
         0,
         korv::MODE_LOOPING | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE,
         {}},
    };
    for (const Case& c : cases) {
        // The full list of notes is compared, so those of the case before have to go first.
        log.clear();
        PatchSampleSpec spec = looped_sample(static_cast<uint8_t>(c.mode | korv::MODE_16BIT));
        // Either sign is enough to lose the envelope: every rate at 63, or a last level that is
        // not 0.
        if (c.unset_rates) spec.env_rate.fill(ALL63);
        spec.env_level[5] = c.last_level;
        const PatchSample& sample = load_sample({.samples = {spec}}, c.options);
        EXPECT_EQ(sample.mode_bits, c.expected | korv::MODE_16BIT) << "mode " << int{c.mode};
        std::vector<std::string> notes;
        // The rule notes start with " - ", which leaves out other lines of the load such as those
        // starting with " * ".
        for (const LoggedMessage& m : log.messages())
            if (m.text.starts_with(" - ")) notes.push_back(m.text);
        EXPECT_EQ(notes, c.notes) << "mode " << int{c.mode};
    }
}

// Unsigned data has its top bit flipped, and 8-bit data moves to the high byte. Unsigned 0xFF
// becomes 0x7F00; unsigned 0x1234 becomes 0x9234, which is -0x6DCC as a signed 16-bit value.
TEST_F(PatchLoaderTest, DataBecomesSixteenBitSigned) {
    struct Case {
        std::string data;
        uint8_t mode;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {pcm8({0x80, 0xFF, 0x00, 0x7F}), korv::MODE_UNSIGNED, {0, 0x7F00, -32768, -256}},
        {pcm8({0x80, 0x7F, 0x01, 0xFF}), 0, {-32768, 32512, 256, -256}},
        {pcm16({0x0000, 0xFFFF, 0x8000, 0x1234}),
         korv::MODE_16BIT | korv::MODE_UNSIGNED,
         {-32768, 32767, 0, -0x6DCC}},
        {pcm16({-32768, 32767, 0, -2}), korv::MODE_16BIT, {-32768, 32767, 0, -2}},
    };
    for (const Case& c : cases) {
        PatchSampleSpec spec;
        spec.data = c.data;
        spec.mode = c.mode;
        const PatchSample& sample = load_sample({.samples = {spec}}, {.amp = 100});
        EXPECT_EQ(frames_of(sample), c.expected) << "mode " << int{c.mode};
        // Lengths count frames with 12 fraction bits, so four frames give 4 << 12 at either width.
        EXPECT_EQ(sample.length, 4 << 12);
    }
}

TEST_F(PatchLoaderTest, EightBitLoopPointsAndFractionsInFixedPoint) {
    PatchSampleSpec spec;
    spec.data = pcm8(ramp(10));
    spec.loop_start = 2;
    spec.loop_end = 6;
    // The low nibble belongs to the loop start and the high one to the end, in sixteenths of a
    // frame: 0xA adds 0xA00 and 3 adds 0x300.
    spec.loop_fractions = 0x3A;
    spec.mode = korv::MODE_LOOPING;
    const PatchSample& sample = load_sample({.samples = {spec}});
    EXPECT_EQ(sample.length, 10 << 12);
    EXPECT_EQ(sample.loop_from, (2 << 12) | 0xA00);
    EXPECT_EQ(sample.loop_to, (6 << 12) | 0x300);
}

TEST_F(PatchLoaderTest, OddSixteenBitLengthKeepsTheNextSampleInStep) {
    PatchSampleSpec odd;
    // Seven bytes hold three frames and a spare byte. The spare must still be read past, or the
    // header of the next sample would start one byte early.
    odd.data = pcm16({1, 2, 3}) + '\x7F';
    PatchSampleSpec next;
    next.data = pcm16({-5, 6});
    const Instrument instrument = load({.samples = {odd, next}});
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->sample_count, 2);
    EXPECT_EQ(instrument->samples[0].length, 3 << 12);
    EXPECT_EQ(frames_of(instrument->samples[1]), (std::vector<int>{-5, 6}));
}

// Reversing mirrors the loop points and swaps them: bytes 100..300 are frames 50..150, which
// become 500 - 150 = 350 and 500 - 50 = 450. The REVERSE bit gives way to LOOPING.
TEST_F(PatchLoaderTest, ReverseLoopBecomesForwardOverReversedData) {
    PatchSampleSpec spec;
    spec.data = pcm16(ramp(500));
    spec.loop_start = 100;
    spec.loop_end = 300;
    spec.mode = korv::MODE_16BIT | korv::MODE_REVERSE | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE;
    // The warning names the file, so the path is kept here, where `load` would hide it.
    const std::string path = write({.samples = {spec}});
    const Instrument instrument(korv::patch_load(path.c_str(), {}));
    ASSERT_NE(instrument, nullptr);
    const PatchSample& sample = instrument->samples[0];
    EXPECT_EQ(sample.loop_from, 350 << 12);
    EXPECT_EQ(sample.loop_to, 450 << 12);
    EXPECT_EQ(sample.mode_bits,
              korv::MODE_16BIT | korv::MODE_LOOPING | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE);
    EXPECT_EQ(sample.pcm.data()[0], 500);
    EXPECT_EQ(sample.pcm.data()[499], 1);
    EXPECT_TRUE(logged(korv::Warning, 0, "Reverse loop in " + path));
}

// An amp is a percentage, 120 giving 1.2. Without one the gain is 32768 over the largest absolute
// frame, here 32768 / 16384 = 2.0.
TEST_F(PatchLoaderTest, GainFromAmpOrVolumeCompensation) {
    EXPECT_DOUBLE_EQ(load_sample(one_sample({100, -200}), {.amp = 120}).gain, 1.2);
    EXPECT_DOUBLE_EQ(load_sample(one_sample({100, -16384, 3000})).gain, 2.0);
    EXPECT_TRUE(logged(korv::Info, 3, " * volume comp: 2.000000"));
    // -32768 never counts as the loudest frame.
    EXPECT_DOUBLE_EQ(load_sample(one_sample({-32768, 8192})).gain, 4.0);
    // Silence has no loudest frame: the gain stays neutral.
    EXPECT_DOUBLE_EQ(load_sample(one_sample({0, 0, 0})).gain, 1.0);
    // No frame counts as the loudest here, so the result is the same as for silence.
    EXPECT_DOUBLE_EQ(load_sample(one_sample({-32768, -32768})).gain, 1.0);
}

// Rate and pitches are not rescaled to the output rate, and without a note option fixed_note is 0.
TEST_F(PatchLoaderTest, PitchFieldsAsStored) {
    PatchSampleSpec spec;
    spec.rate_hz = 32000;
    spec.key_low = 100000;
    spec.key_high = 900000;
    spec.key_root = 440000;
    const PatchSample& sample = load_sample({.samples = {spec}});
    EXPECT_EQ(sample.rate_hz, 32000);
    EXPECT_EQ(sample.key_low, 100000);
    EXPECT_EQ(sample.key_high, 900000);
    EXPECT_EQ(sample.key_root, 440000);
    EXPECT_EQ(sample.fixed_note, 0);
}

// Every step computation divides by the root pitch.
TEST_F(PatchLoaderTest, MissingRootPitchIsTakenAsMiddleC) {
    // The root is a signed field, so a negative pitch has to be caught as well as 0.
    for (const int32_t root : {0, -5}) {
        PatchSampleSpec spec;
        spec.key_root = root;
        EXPECT_EQ(load_sample({.samples = {spec}}).key_root, korv::NOTE_FREQUENCY[60]);
    }
    // The log is not cleared between the two roots, so one message for each makes two.
    EXPECT_EQ(
        log.count(dir.path().string() + "/test.pat: sample 0 has no root pitch, taking middle C"),
        2);
}

TEST_F(PatchLoaderTest, LoopsArePlayableOrDropped) {
    struct Case {
        uint32_t start, end;
        uint8_t fractions;
        bool looped;
        int32_t from, to;
    };
    // Ten 16-bit frames: 20 bytes.
    const Case cases[] = {
        {4, 16, 0, true, 2 << 12, 8 << 12},
        {4, 400, 0, true, 2 << 12, 10 << 12},                     // end beyond the data: cut to it
        {4, 20, 0xF0, true, 2 << 12, 10 << 12},                   // fraction past the last frame
        {8, 8, 0, false, 4 << 12, 4 << 12},                       // encloses nothing
        {16, 4, 0, false, 8 << 12, 2 << 12},                      // backwards
        {400, 900, 0, false, 10 << 12, 10 << 12},                 // wholly beyond the data
        {8, 8, 0x21, true, (4 << 12) | 0x100, (4 << 12) | 0x200}, // a fraction of a frame
    };
    for (const Case& c : cases) {
        // A warning left from an earlier case would break the check that a playable loop logs
        // none.
        log.clear();
        PatchSampleSpec spec = looped_sample(korv::MODE_16BIT | korv::MODE_LOOPING |
                                             korv::MODE_PINGPONG | korv::MODE_ENVELOPE);
        spec.loop_start = c.start;
        spec.loop_end = c.end;
        spec.loop_fractions = c.fractions;
        const PatchSample& sample = load_sample({.samples = {spec}});
        EXPECT_EQ(sample.loop_from, c.from) << c.start << ".." << c.end;
        EXPECT_EQ(sample.loop_to, c.to) << c.start << ".." << c.end;
        // A dropped loop still has its points, so the mode bits alone tell that it is off.
        EXPECT_EQ((sample.mode_bits & korv::MODE_LOOPING) != 0, c.looped)
            << c.start << ".." << c.end;
        EXPECT_EQ((sample.mode_bits & korv::MODE_PINGPONG) != 0, c.looped)
            << c.start << ".." << c.end;
        EXPECT_EQ(log.contains(dir.path().string() +
                               "/test.pat: sample 0 has an empty loop, playing it unlooped"),
                  !c.looped);
    }
}

TEST_F(PatchLoaderTest, OverlongSampleIsCutAndTheRestSkipped) {
    // 524287 << 12 is 2147479552, just under the signed 32-bit limit of 2147483647; one more frame
    // would overflow the length.
    constexpr int FRAMES = korv::MAX_SAMPLE_FRAMES + 100;
    PatchSampleSpec longest;
    longest.data = pcm16(std::vector<int>(FRAMES, 7));
    longest.loop_start = 1000;
    // In bytes, so this is frame FRAMES, 100 past the cut, and it has to come down to the new
    // length.
    longest.loop_end = 2 * FRAMES;
    longest.mode = korv::MODE_16BIT | korv::MODE_LOOPING;
    PatchSampleSpec next;
    next.data = pcm16({9, 10});
    const Instrument instrument = load({.samples = {longest, next}});
    ASSERT_NE(instrument, nullptr);
    const PatchSample& cut = instrument->samples[0];
    EXPECT_EQ(cut.pcm.size(), korv::MAX_SAMPLE_FRAMES);
    EXPECT_EQ(cut.length, korv::MAX_SAMPLE_FRAMES << 12);
    EXPECT_EQ(cut.loop_to, cut.length);
    EXPECT_EQ(cut.pcm.data()[korv::MAX_SAMPLE_FRAMES - 1], 7);
    // The 100 frames cut off must still be skipped in the file, or this sample would be read from
    // the middle of them.
    EXPECT_EQ(frames_of(instrument->samples[1]), (std::vector<int>{9, 10}));
    EXPECT_TRUE(log.contains(dir.path().string() +
                             "/test.pat: sample 0 is longer than 524287 frames, cut to that"));
}

TEST_F(PatchLoaderTest, StripTailEndsTheDataAtTheLoopEnd) {
    const PatchSample& sample = load_sample(
        {.samples = {looped_sample(korv::MODE_16BIT | korv::MODE_LOOPING)}}, {.strip_tail = 1});
    EXPECT_EQ(sample.length, 8 << 12);
    EXPECT_TRUE(logged(korv::Info, 3, " - Stripping tail"));
}

// The note equals the root, so only the rate changes the size: 100 frames at 44100 become 50 at
// 22050. A rate_hz of 0 marks the sample as converted.
TEST_F(PatchLoaderTest, FixedNoteSamplesWithoutLoopArePreResampled) {
    PatchSampleSpec spec;
    spec.data = pcm16(ramp(100));
    spec.key_root = korv::NOTE_FREQUENCY[64];
    const PatchSample& drum = load_sample({.samples = {spec}}, {.note = 64});
    EXPECT_EQ(drum.fixed_note, 64);
    EXPECT_EQ(drum.rate_hz, 0);
    EXPECT_EQ(drum.length, 50 << 12);

    // A looped sample takes the fixed note but is not converted, so its rate stays. This load also
    // ends the use of `drum`.
    const PatchSample& looped = load_sample(
        {.samples = {looped_sample(korv::MODE_16BIT | korv::MODE_LOOPING)}}, {.note = 64});
    EXPECT_EQ(looped.fixed_note, 64);
    EXPECT_EQ(looped.rate_hz, 44100);
}

TEST_F(PatchLoaderTest, AntialiasingFollowsTheSetting) {
    const PatchSpec patch = one_sample(ramp(40));
    load_sample(patch);
    EXPECT_FALSE(log.contains("Antialiasing: Fsample=44KHz"));
    // The setting takes effect at load time, so the same patch is loaded again to be filtered. The
    // 50% in the message agrees with 22050 / 44100.
    korv::settings.antialiasing = true;
    const PatchSample& filtered = load_sample(patch);
    EXPECT_TRUE(logged(korv::Info, 2, "Antialiasing: cutoff=50.000000%"));
    EXPECT_NE(frames_of(filtered), ramp(40));
}

TEST_F(PatchLoaderTest, HeaderVariantsThatLoad) {
    PatchSpec patch = one_sample({1, 2});
    patch.magic = "GF1PATCH100";
    // Counts of 0 are accepted, unlike the 2 instruments and 3 layers in FailuresAreReported.
    patch.instruments = 0;
    patch.layers = 0;
    EXPECT_NE(load(patch), nullptr);
    // The name is also tried with ".pat" added.
    dir.write("piano.pat", patch_file(one_sample({1, 2})));
    // The temporary path lives until the end of the full expression, so its c_str() stays valid
    // during the load.
    const Instrument found(korv::patch_load((dir.path() / "piano").c_str(), {}));
    EXPECT_NE(found, nullptr);
    EXPECT_TRUE(log.contains("Loading instrument " + (dir.path() / "piano.pat").string()));
}

TEST_F(PatchLoaderTest, FailuresAreReported) {
    const auto with = [](auto change) {
        // Each variant starts from a patch that loads and gets one change, so its failure has a
        // single cause.
        PatchSpec patch = one_sample({1, 2, 3, 4});
        change(patch);
        return patch_file(patch);
    };
    const std::string good = with([](PatchSpec&) {});
    struct Case {
        std::string content;
        std::string message;
    };
    // The header takes 239 bytes: a file cut to 238 is no instrument, while 239 + 50 gets past the
    // header and stops inside sample 0.
    const Case cases[] = {
        {good.substr(0, 238), "%s: not an instrument"},
        {with([](PatchSpec& p) { p.magic = "GF1PATCH120"; }), "%s: not an instrument"},
        {with([](PatchSpec& p) { p.id = "ID#000003"; }), "%s: not an instrument"},
        {with([](PatchSpec& p) { p.instruments = 2; }), "Can't handle patches with 2 instruments"},
        {with([](PatchSpec& p) { p.layers = 3; }), "Can't handle instruments with 3 layers"},
        {with([](PatchSpec& p) { p.samples.clear(); }), "%s: instrument has no samples"},
        {with([](PatchSpec& p) { p.declared_samples = 2; }), "Error reading sample 1"},
        {good.substr(0, 239 + 50), "Error reading sample 0"},
        {good.substr(0, good.size() - 1), "Error reading sample 0"},
        // A length far beyond the file fails the read instead of the allocation.
        {with([](PatchSpec& p) { p.samples[0].data_bytes = 0xFFFFFFF0u; }),
         "Error reading sample 0"},
        {with([](PatchSpec& p) {
             // Unlike 0xFFFFFFF0, this length stays positive as a signed 32-bit number, and mode 0
             // makes each byte a frame.
             p.samples[0].data_bytes = 0x7FFFFFFEu;
             p.samples[0].mode = 0;
         }),
         "Error reading sample 0"},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::string path = dir.write("bad.pat", c.content);
        EXPECT_EQ(korv::patch_load(path.c_str(), {}), nullptr) << c.message;
        std::string expected = c.message;
        // The path is known only after the file is written, so messages that begin with it carry
        // "%s" in the table.
        if (expected.starts_with("%s")) expected.replace(0, 2, path);
        EXPECT_TRUE(logged(korv::Error, 0, expected)) << expected;
    }
    EXPECT_EQ(korv::patch_load((dir.path() / "absent").c_str(), {}), nullptr);
    EXPECT_TRUE(logged(korv::Error, 0,
                       "Instrument `" + (dir.path() / "absent").string() + "' can't be found."));
    // A null or empty name must give null, not a crash.
    EXPECT_EQ(korv::patch_load(nullptr, {}), nullptr);
    EXPECT_EQ(korv::patch_load("", {}), nullptr);
}

} // namespace
