/*
 * Pins chosen entries of the precomputed tables and checks that bend_ratio multiplies a fine and a
 * coarse entry. Frequencies are in thousandths of a hertz: 440000 is 440 Hz.
 */
#include "core/tables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korv;

TEST(Tables, HoldTheirAnchors) {
    EXPECT_EQ(NOTE_FREQUENCY[0], 8176); // 8175.8 rounds up
    EXPECT_EQ(NOTE_FREQUENCY[60], 261626);
    EXPECT_EQ(NOTE_FREQUENCY[69], 440000);
    EXPECT_EQ(NOTE_FREQUENCY[127], 12543854);
    // The curve starts at 1/64, so index 0 is quiet but not zero.
    EXPECT_EQ(VOLUME_CURVE[0], 0.015625);
    EXPECT_EQ(VOLUME_CURVE[127], 1.0);
    EXPECT_EQ(BEND_RATIO_FINE[0], 1.0);
    EXPECT_DOUBLE_EQ(BEND_RATIO_FINE[255], 1.0592240705916123);
    EXPECT_EQ(BEND_RATIO_COARSE[12], 2.0);
    EXPECT_DOUBLE_EQ(BEND_RATIO_COARSE[127], 1534.2664467217226);
}

TEST(Tables, BendRatioCombinesFineAndCoarseSteps) {
    // 16382 units: fine index 255, coarse 1; just under two semitones.
    EXPECT_DOUBLE_EQ(bend_ratio(16383, 2), BEND_RATIO_FINE[255] * BEND_RATIO_COARSE[1]);
    EXPECT_NEAR(bend_ratio(16383, 2), 1.1224, 1e-3);
    // 16384 units: exactly two semitones.
    EXPECT_DOUBLE_EQ(bend_ratio(0, 2), std::pow(2.0, 2.0 / 12.0));
    // 8192 is the wheel's centre: no offset, so the range has no effect.
    EXPECT_EQ(bend_ratio(8192, 12), 1.0);
}
