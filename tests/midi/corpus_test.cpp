// Every song of the committed corpus reads, and reads the same way twice.
#include "midi_test_support.h"

#include "core/output_driver.h"
#include "core/settings.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace korv;

namespace {

struct CorpusSong {
    const char* file;
    int32_t events;                  // retained events plus the end event
    int32_t samples;                 // at 22050 Hz, from the first note
    double first_note_s, last_end_s; // from CATALOGUE.md (to the last end of track); 0: none
};

const CorpusSong CORPUS[] = {
    {"mma_trunc.mid", 32, 88200, 0.50, 4.50},
    {"mma_drum.mid", 38, 95923, 3.99, 8.34},
    {"freedink-data_dance.mid", 331, 471980, 0.01, 21.41},
    {"mma_tempo.mid", 1475, 679497, 0.50, 31.32},
    {"kobodeluxe-data_test2.mid", 8603, 1111320, 2.40, 52.80},
    {"openttd-openmsx_busy_schedule.mid", 6647, 2902802, 0.00, 131.65},
    {"openttd-openmsx_keep_on_rolling.mid", 13482, 4325190, 0.00, 196.15},
    {"simutrans-data_45-Misty-Forest.mid", 13566, 4487278, 2.47, 205.98},
    {"simutrans-data_10-Easy-driving.mid", 14705, 4939200, 0.00, 224.00},
    {"simutrans-data_05-Boring-afternoon.mid", 23731, 6391243, 0.00, 289.85},
    {"freedink-data_104.mid", 3865, 6415751, 0.00, 290.96},
    {"planetblupi-music-midi_music004.mid", 24603, 13229467, 0.06, 600.04},
    {"simutrans-data_48-Techno-movement.mid", 15135, 3567772, 0.0, 0.0}, // not in the catalogue
};

} // namespace

TEST(Corpus, EverySongReadsTheSameTwice) {
    set_output_rate(22050);
    for (const CorpusSong& c : CORPUS) {
        const std::string bytes = test::read_file(test::data_dir() / "midi" / c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        const auto first = test::read_song_bytes(bytes);
        const auto second = test::read_song_bytes(bytes);
        ASSERT_TRUE(first && second) << c.file;
        EXPECT_EQ(test::song_events(*first), test::song_events(*second)) << c.file;
        EXPECT_EQ(first->event_count, c.events) << c.file;
        EXPECT_EQ(first->length, c.samples) << c.file;
        // The song lasts from its first note to its last end of track.
        if (c.last_end_s > 0) {
            EXPECT_NEAR(first->length / 22050.0, c.last_end_s - c.first_note_s, 0.01) << c.file;
        }
    }
}
