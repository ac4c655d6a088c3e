// The real patch set of the Debian package freepats, loaded whole.
#include "core/config_file.h"
#include "core/control.h"
#include "core/records.h"
#include "core/settings.h"
#include "instruments/banks.h"
#include "message_log.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* FREEPATS_CONFIG = "/etc/timidity/freepats.cfg";

// Runs with antialiasing off and on, as the parameter says. Banks and settings are global, so the
// destructor puts back what the test changed.
class FreepatsTest : public ::testing::TestWithParam<bool> {
protected:
    ~FreepatsTest() override {
        // Release before blanking, which would overwrite the instrument pointers.
        korv::banks_release_all();
        korv::tone_banks[0]->fill(korv::PatchSlot{});
        korv::drum_sets[0]->fill(korv::PatchSlot{});
        korv::settings.antialiasing = false;
    }

    // Marks every mapped slot of tone bank 0 and drum set 0 as wanted.
    static int want_everything() {
        int mapped = 0;
        for (korv::PatchBank* bank : {korv::tone_banks[0], korv::drum_sets[0]}) {
            for (korv::PatchSlot& slot : *bank) {
                // An empty name would count as a failed load, so unmapped slots stay unmarked.
                if (slot.name.empty()) continue;
                slot.instrument = korv::WANTED_INSTRUMENT;
                ++mapped;
            }
        }
        return mapped;
    }
};

// What playback relies on: data for the whole length, loops inside it, a
// root pitch to divide by.
void expect_playable(const korv::PatchSample& sample, const std::string& where) {
    // Lengths and loop points are fixed-point with 12 fraction bits: 409600 means 100 frames.
    EXPECT_GE(sample.pcm.size(), sample.length >> 12) << where;
    EXPECT_GT(sample.length, 0) << where;
    EXPECT_GT(sample.key_root, 0) << where;
    if (sample.mode_bits & korv::MODE_LOOPING) {
        EXPECT_LE(0, sample.loop_from) << where;
        // Strictly less, so an empty loop fails; the end may coincide with the end of the sample.
        EXPECT_LT(sample.loop_from, sample.loop_to) << where;
        EXPECT_LE(sample.loop_to, sample.length) << where;
    }
}

TEST_P(FreepatsTest, EveryMappedPatchLoads) {
    // Skips before any global setting is touched.
    if (!std::filesystem::exists(FREEPATS_CONFIG))
        GTEST_SKIP() << FREEPATS_CONFIG << " is not installed";
    // Set before loading, because the filter's cutoff depends on the output rate.
    korv::set_output_rate(22050);
    korv::settings.antialiasing = GetParam();
    ASSERT_EQ(korv::parse_config_file(FREEPATS_CONFIG), 0);
    const int mapped = want_everything();
    // Guards against a configuration that maps next to nothing, with which the checks below would
    // pass without testing much.
    EXPECT_GT(mapped, 100);

    // Level 1 leaves out the filter's level 2 progress lines, which the loop below would reject.
    // Created after the configuration is parsed, so it records the loading alone.
    test::MessageLog log(1);
    EXPECT_EQ(korv::banks_load_wanted(), 0);
    for (const test::LoggedMessage& message : log.messages()) {
        // Clipping by the filter is reported as an error but keeps the sample.
        if (GetParam() && message.text.starts_with("Saturation ")) continue;
        // Message kinds are compared by order: kinds from Error upwards fail, and of the rest just
        // the reverse loop notice is accepted.
        EXPECT_LT(message.kind, korv::Error) << message.text;
        EXPECT_TRUE(message.text.starts_with("Reverse loop in ")) << message.text;
    }

    int loaded = 0;
    for (const bool is_drum : {false, true}) {
        const korv::PatchBank& bank = *korv::bank_table(is_drum)[0];
        for (int i = 0; i < 128; ++i) {
            if (bank[i].name.empty()) continue;
            const std::string where = bank[i].name;
            // Must stop the test here, since the next lines dereference the instrument.
            ASSERT_TRUE(korv::is_loaded(bank[i].instrument)) << where;
            const korv::PatchInstrument& instrument = *bank[i].instrument;
            EXPECT_GE(instrument.sample_count, 1) << where;
            EXPECT_LE(instrument.sample_count, 32) << where;
            // Checks the samples up to the instrument's own count, naming patch and index on
            // failure.
            for (int s = 0; s < instrument.sample_count; ++s)
                expect_playable(instrument.samples[s], where + " sample " + std::to_string(s));
            ++loaded;
        }
    }
    // Ties the slots found loaded to those marked at the start, so none can drop out unnoticed.
    EXPECT_EQ(loaded, mapped);
}

// Bool() yields false and true; the lambda gives the two runs readable names in place of index
// numbers.
INSTANTIATE_TEST_SUITE_P(Antialiasing, FreepatsTest, ::testing::Bool(), [](const auto& param_info) {
    return param_info.param ? "Filtered" : "Unfiltered";
});

} // namespace
