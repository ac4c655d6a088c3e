/*
 * Exercises the control object against a fake window, then the rate, polyphony and message sink.
 * The fixture gives its tests a known start: rate 22050, zero elapsed seconds and a window that
 * records posts. This state is global to the process, so the rate and polyphony tests end by
 * setting 22050 and 32.
 */
#include "core/control.h"
#include "core/output_driver.h"
#include "core/settings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korv;

namespace {

struct Posted {
    uint32_t message;
    uintptr_t wparam;
};

struct RecordingWindow {
    // context holds the object's own address, through which post finds the vector; a copied
    // RecordingWindow would still post into the original.
    KorvWindow window{&RecordingWindow::post, this};
    std::vector<Posted> posted;
    static void post(KorvWindow* self, uint32_t message, uintptr_t wparam, intptr_t) {
        static_cast<RecordingWindow*>(self->context)->posted.push_back({message, wparam});
    }
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        control_prepare();
        set_output_rate(22050);
        control_state.current_seconds = 0;
        control_state.parent_window = &window.window;
    }
    // The window dies with the fixture while control_state lives on, so a pointer left here would
    // dangle.
    void TearDown() override { control_state.parent_window = nullptr; }
    RecordingWindow window;
};

} // namespace

TEST_F(ControlTest, TotalTimeAddsTheTwoSecondTail) {
    // 661500 / 22050 = 30 seconds, plus the tail of 2 makes 32.
    control.report_total_time(661500);
    EXPECT_EQ(control_state.total_seconds, 32);
    ASSERT_EQ(window.posted.size(), 1u);
    EXPECT_EQ(window.posted[0].message, uint32_t{NOTIFY_TOTAL_TIME});
    EXPECT_EQ(window.posted[0].wparam, 32u);
}

TEST_F(ControlTest, CurrentTimeIsPostedOncePerSecond) {
    // Steps of 4096 first reach second 1 at sample 24576 and second 2 at 45056. Second 0 brings no
    // post, as it equals the current_seconds set in SetUp.
    for (int32_t samples = 0; samples < 3 * 22050; samples += 4096)
        control.report_current_time(samples);
    ASSERT_EQ(window.posted.size(), 2u);
    EXPECT_EQ(window.posted[0].wparam, 1u);
    EXPECT_EQ(window.posted[1].wparam, 2u);
}

TEST_F(ControlTest, NothingIsPostedWithoutAParentWindow) {
    control_state.parent_window = nullptr;
    control.report_total_time(22050);
    control.report_current_time(44100);
    EXPECT_EQ(control_state.total_seconds, 3);
    EXPECT_EQ(control_state.current_seconds, 2);
    EXPECT_TRUE(window.posted.empty());
}

TEST_F(ControlTest, ReadCommandTakesTheLatestCommandWithItsAmount) {
    int32_t amount = 0;
    EXPECT_EQ(control.read_command(&amount), CMD_NONE);

    control_state.skip_seconds = 10;
    // The slot holds one command: the second replaces the first, and reading empties it. The
    // amount is in samples, 10 * 22050 = 220500.
    leave_command(CMD_STOP);
    leave_command(CMD_FAST_FORWARD);
    EXPECT_EQ(control.read_command(&amount), CMD_FAST_FORWARD);
    EXPECT_EQ(amount, 220500);
    EXPECT_EQ(control.read_command(&amount), CMD_NONE);

    settings.amplification = 70;
    control_state.volume = 100;
    // For a volume the amount is the change from the current amplification: 100 - 70 = 30.
    leave_command(CMD_SET_VOLUME);
    EXPECT_EQ(control.read_command(&amount), CMD_SET_VOLUME);
    EXPECT_EQ(amount, 30);

    control_state.seek_target = 29;
    leave_command(CMD_SEEK);
    EXPECT_EQ(control.read_command(&amount), CMD_SEEK);
    EXPECT_EQ(amount, 29 * 22050);
}

TEST_F(ControlTest, HugeSkipsSaturateInsteadOfWrapping) {
    int32_t amount = 0;
    // Times the rate this exceeds int32_t, so the amount must stop at INT32_MAX.
    control_state.skip_seconds = INT32_MAX;
    leave_command(CMD_REWIND);
    EXPECT_EQ(control.read_command(&amount), CMD_REWIND);
    EXPECT_EQ(amount, INT32_MAX);
}

TEST(Settings, RateSetsTheControlPeriodAndStaysUsable) {
    struct Case {
        int32_t rate, expected_rate, period;
    };
    // The period is rate / 1000 rounded down, 44 for 44100, and must be 1, not 0, for rates raised
    // to MIN_RATE.
    for (const Case c : {Case{8000, 8000, 8}, Case{44100, 44100, 44}, Case{0, MIN_RATE, 1},
                         Case{-5, MIN_RATE, 1}, Case{10'000'000, MAX_RATE, MAX_RATE / 1000}}) {
        set_output_rate(c.rate);
        EXPECT_EQ(output_driver.rate, c.expected_rate);
        EXPECT_EQ(settings.control_period, c.period);
    }
    set_output_rate(22050);
}

TEST(Settings, PolyphonyStaysWithinTheVoiceTable) {
    for (const auto& [given, kept] :
         {std::pair{0, 1}, {-3, 1}, {32, 32}, {49, 49}, {128, 128}, {129, 128}}) {
        set_polyphony(given);
        EXPECT_EQ(settings.voices, kept);
    }
    set_polyphony(32);
}

TEST(Messages, ReachTheSinkUpToItsLevelFormatted) {
    struct Received {
        int kind, level;
        std::string text;
    };
    std::vector<Received> received;
    set_message_sink(
        [](void* context, int kind, int level, const char* text) {
            static_cast<std::vector<Received>*>(context)->push_back({kind, level, text});
        },
        &received, 2);
    control.message(Warning, 1, "Drum set %d is undefined", 3);
    control.message(Info, 3, "too detailed");
    // The sink must go before received leaves scope, or later messages would be pushed into a dead
    // vector.
    set_message_sink(nullptr, nullptr, -1);
    control.message(Error, 0, "discarded");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, Warning);
    EXPECT_EQ(received[0].level, 1);
    EXPECT_EQ(received[0].text, "Drum set 3 is undefined");
}
