// Thousands of random transport commands and queries from a second thread
// while songs play on the null output. The engine must never deadlock (a
// command that does not return, or a stop that never ends the song, is
// reported and ends the test), the thread sanitizer must find nothing in
// its build, and after a final stop the engine is idle and still plays.
#include "engine_fixture.h"

#include "platform/text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int COMMANDS = 10000;
constexpr auto COMMAND_LIMIT = 10s; // no single command may take longer

class CommandStorm : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(korv_set_output(u"null"), 0);
        songs_ = {song_file("long", 30), song_file("short", 2),
                  write_song("bad.mid", "MThd and nothing else"),
                  platform::utf8_to_utf16((dir.path() / "missing.mid").string()),
                  std::u16string(300, u'x')};
    }

    // One random command or query. The raw output of the generator keeps
    // the sequence the same everywhere.
    void issue(std::mt19937& random) {
        const auto pick = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
        switch (pick(12)) {
        case 0:
            korv_play(songs_[static_cast<std::size_t>(pick(static_cast<uint32_t>(songs_.size())))]
                          .c_str());
            break;
        case 1:
        case 2:
            korv_pause();
            break;
        case 3:
            korv_stop();
            break;
        case 4:
            korv_ff(pick(25) - 5);
            break;
        case 5:
            korv_rew(pick(25) - 5);
            break;
        case 6:
            korv_seek(pick(45) - 5);
            break;
        case 7:
            korv_set_volume(pick(1000) - 100);
            break;
        case 8:
            korv_get_status();
            korv_get_totaltime();
            korv_get_currenttime();
            break;
        case 9:
            korv_get_volume();
            break;
        case 10: {
            EngineConfig current{};
            korv_get_configuration(&current);
            if (pick(20) == 0) korv_set_configuration(&config); // refused while a song plays
            break;
        }
        default:
            break; // a pause in the storm
        }
        // Mostly a little time for the player thread between commands,
        // sometimes none at all.
        if (const int32_t wait = pick(8); wait < 4) std::this_thread::sleep_for(wait * 400us);
    }

    int device_errors() const {
        const std::vector<test::Notification> received = window.received();
        return static_cast<int>(std::count_if(received.begin(), received.end(), [](auto& n) {
            return n.message == NOTIFY_DEVICE_ERROR;
        }));
    }

    std::vector<std::u16string> songs_;
};

[[noreturn]] void deadlocked(const char* what, int commands) {
    std::fprintf(stderr, "deadlock: %s (after %d commands)\n", what, commands);
    std::fflush(stderr);
    std::abort();
}

TEST_F(CommandStorm, EndsIdleAfterAFinalStop) {
    korv_play(songs_[0].c_str());
    ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING));

    std::atomic<int> issued{0};
    std::atomic<bool> done{false};
    std::thread commander([&] {
        std::mt19937 random(20240601);
        for (int i = 0; i < COMMANDS; ++i) {
            issue(random);
            issued = i + 1;
        }
        done = true;
    });
    // Meanwhile, what any thread may ask at any time; and a watch on the
    // commander.
    int last_issued = -1;
    auto last_progress = std::chrono::steady_clock::now();
    char16_t title[256];
    while (!done) {
        korv_get_status();
        korv_get_totaltime();
        korv_get_currenttime();
        korv_get_mid_info(songs_[0].c_str(), title, nullptr);
        std::this_thread::sleep_for(1ms);
        if (issued != last_issued) {
            last_issued = issued;
            last_progress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last_progress > COMMAND_LIMIT) {
            deadlocked("a command did not return", last_issued);
        }
    }
    commander.join();

    korv_stop();
    if (!wait_until_idle(20s)) deadlocked("the song did not end after a stop", COMMANDS);
    EXPECT_EQ(korv_get_status(), 0);
    // The null output never fails: no command may make it look lost.
    EXPECT_EQ(device_errors(), 0);
    // The engine is as good as new: the next song plays and stops. (A seek
    // left by the storm waits for the next song, as seeks do; one to the
    // start makes it harmless.)
    korv_seek(0);
    window.clear();
    korv_play(songs_[1].c_str());
    EXPECT_TRUE(window.wait_for(NOTIFY_CURRENT_TIME, 1, 10s));
    korv_stop();
    EXPECT_TRUE(wait_until_idle(10s));
    EXPECT_EQ(korv_get_status(), 0);
    EXPECT_EQ(device_errors(), 0);
}

} // namespace
