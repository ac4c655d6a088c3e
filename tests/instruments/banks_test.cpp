/*
 * Follows bank slots from marked to loaded to released. The banks are global: wanted() names and
 * marks a slot, the load functions replace the mark with an instrument or null and return the
 * number of failures, and the fixture's destructor blanks the slots again so that tests don't
 * affect each other. The expected log lines are checked as well, since some outcomes show nowhere
 * else.
 */
#include "instruments/banks.h"

#include "core/control.h"
#include "loader_fixture.h"

namespace {

using namespace test;
using korv::PatchSlot;
using korv::WANTED_INSTRUMENT;

class BanksTest : public LoaderTest {
protected:
    BanksTest() {
        PatchSampleSpec sample;
        sample.data = pcm16(std::vector<int>(100, 1000));
        // Loop points are bytes: the 100 frames take 200 bytes, and the loop runs from frame 10 to
        // 90.
        sample.loop_start = 20;
        sample.loop_end = 180;
        sample.mode = korv::MODE_16BIT | korv::MODE_LOOPING | korv::MODE_ENVELOPE;
        patch = dir.write("drum.pat", patch_file({.samples = {sample}}));
    }

    ~BanksTest() override {
        // Release comes first, because blanking a slot overwrites the instrument pointer that the
        // release works from. Release leaves the names in place, so the fill is needed as well.
        korv::banks_release_all();
        for (bool is_drum : {false, true})
            for (korv::PatchBank* bank : korv::bank_table(is_drum))
                if (bank != nullptr) bank->fill(PatchSlot{});
    }

    static PatchSlot& slot(bool is_drum, int bank, int index) {
        // Tests also read slots through this after loading, so a repeated bank_create must hand
        // back the existing bank.
        return korv::bank_create(is_drum, bank)[index];
    }

    PatchSlot& wanted(bool is_drum, int bank, int index, const std::string& name) const {
        PatchSlot& s = slot(is_drum, bank, index);
        s.name = name;
        s.instrument = WANTED_INSTRUMENT;
        return s;
    }

    std::string patch;
};

TEST_F(BanksTest, DrumSlotsDefaultToFixedNoteWithoutLoopOrEnvelope) {
    const PatchSlot& plain = wanted(true, 0, 40, patch);
    PatchSlot& kept = wanted(true, 0, 41, patch);
    // An explicit 0 differs from the default: on a drum slot the default strips loop and envelope,
    // as `plain` shows.
    kept.strip_loop = 0;
    kept.strip_env = 0;
    EXPECT_EQ(korv::bank_load_wanted(true, 0), 0);

    ASSERT_TRUE(korv::is_loaded(plain.instrument));
    const korv::PatchSample& drum = plain.instrument->samples[0];
    // The fixed note is the slot's own index.
    EXPECT_EQ(drum.fixed_note, 40);
    EXPECT_EQ(drum.mode_bits, korv::MODE_16BIT);
    EXPECT_EQ(drum.rate_hz, 0); // pre-resampled

    ASSERT_TRUE(korv::is_loaded(kept.instrument));
    const korv::PatchSample& looped = kept.instrument->samples[0];
    EXPECT_EQ(looped.fixed_note, 41);
    // The patch file does not set MODE_SUSTAIN; loading adds it to a looped sample.
    EXPECT_EQ(looped.mode_bits,
              korv::MODE_16BIT | korv::MODE_LOOPING | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE);
    // A fixed note alone does not cause pre-resampling: the sample that keeps its loop keeps its
    // rate.
    EXPECT_EQ(looped.rate_hz, 44100);
}

TEST_F(BanksTest, ToneSlotsTakeThePatchAsItIs) {
    const PatchSlot& plain = wanted(false, 0, 0, patch);
    PatchSlot& pitched = wanted(false, 0, 1, patch);
    pitched.note = 50;
    pitched.strip_loop = 1;
    // A percentage: 50 becomes a gain of 0.5.
    pitched.amp = 50;
    pitched.pan = 100;
    EXPECT_EQ(korv::bank_load_wanted(false, 0), 0);

    const korv::PatchSample& tone = plain.instrument->samples[0];
    // Zero stands for no fixed note.
    EXPECT_EQ(tone.fixed_note, 0);
    EXPECT_EQ(tone.mode_bits,
              korv::MODE_16BIT | korv::MODE_LOOPING | korv::MODE_SUSTAIN | korv::MODE_ENVELOPE);
    EXPECT_EQ(tone.rate_hz, 44100);
    const korv::PatchSample& fixed = pitched.instrument->samples[0];
    EXPECT_EQ(fixed.fixed_note, 50);
    // With a note set and the loop stripped, a tone is pre-resampled just like a drum.
    EXPECT_EQ(fixed.rate_hz, 0);
    EXPECT_DOUBLE_EQ(fixed.gain, 0.5);
    EXPECT_EQ(fixed.pan, 100);
}

TEST_F(BanksTest, UnmappedSlotsFallBackToBankZero) {
    // Named but not marked, so it gets loaded only if the empty slot in bank 5 falls back to it.
    wanted(false, 0, 3, patch).instrument = nullptr; // mapped, not used by the song
    wanted(false, 5, 3, "");
    wanted(true, 0, 7, "");
    // Both unmapped slots count as failures, even the one that bank 0 can stand in for.
    EXPECT_EQ(korv::banks_load_wanted(), 2);

    EXPECT_EQ(slot(false, 5, 3).instrument, nullptr);
    EXPECT_TRUE(korv::is_loaded(slot(false, 0, 3).instrument));
    EXPECT_EQ(slot(true, 0, 7).instrument, nullptr);
    EXPECT_TRUE(logged(korv::Warning, 1, "No instrument mapped to tone bank 5, program 3"));
    EXPECT_TRUE(logged(
        korv::Warning, 0,
        "No instrument mapped to drum set 0, program 7 - this instrument will not be heard"));
}

TEST_F(BanksTest, LoadedInstrumentsStayAndFailuresAreCounted) {
    PatchSlot& loaded_slot = wanted(false, 0, 10, patch);
    korv::bank_load_wanted(false, 0);
    korv::PatchInstrument* const first = loaded_slot.instrument;
    wanted(true, 0, 35, (dir.path() / "missing").string());
    // The second pass meets the loaded slot again; the 1 is the missing file alone, and the
    // unchanged pointer shows that nothing was loaded twice.
    EXPECT_EQ(korv::banks_load_wanted(), 1);
    EXPECT_EQ(loaded_slot.instrument, first);
    // A failed load leaves null, not the wanted mark.
    EXPECT_EQ(slot(true, 0, 35).instrument, nullptr);
    EXPECT_TRUE(logged(korv::Error, 0,
                       "Couldn't load instrument " + (dir.path() / "missing").string() +
                           " (drum set 0, program 35)"));
}

TEST_F(BanksTest, MissingBanksAreReported) {
    // A missing bank is no failed instrument: the result stays 0 and the log tells of it.
    EXPECT_EQ(korv::bank_load_wanted(true, 99), 0);
    EXPECT_EQ(korv::bank_load_wanted(false, 98), 0);
    EXPECT_EQ(korv::bank_load_wanted(false, 128), 0);
    EXPECT_TRUE(
        logged(korv::Error, 0, "Huh. Tried to load instruments in non-existent drumset 99"));
    EXPECT_TRUE(
        logged(korv::Error, 0, "Huh. Tried to load instruments in non-existent tone bank 98"));
}

TEST_F(BanksTest, ReleaseFreesInstrumentsAndClearsMarkers) {
    const PatchSlot& tone = wanted(false, 2, 0, patch);
    const PatchSlot& drum = wanted(true, 0, 36, patch);
    korv::banks_load_wanted();
    ASSERT_TRUE(korv::is_loaded(tone.instrument));
    // Marked after the load, so the release meets a marker that is no real instrument and must
    // still reset it to null.
    const PatchSlot& marked = wanted(false, 2, 1, patch);
    korv::bank_release(false, 2);
    EXPECT_EQ(tone.instrument, nullptr);
    EXPECT_EQ(marked.instrument, nullptr);
    // Releasing one bank leaves the others loaded.
    EXPECT_TRUE(korv::is_loaded(drum.instrument));
    korv::banks_release_all();
    EXPECT_EQ(drum.instrument, nullptr);
    // The mapping outlives the release, so the bank can be marked and loaded again.
    EXPECT_EQ(tone.name, patch);
}

} // namespace
