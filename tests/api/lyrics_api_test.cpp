// The song's words through the exports, and the notification that tells the
// window which syllable is heard, timed against the null output's real
// position.
#include "engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace test;
using namespace std::chrono_literals;

namespace {

constexpr int SONG_SECONDS = 4;
constexpr int SYLLABLES = 8; // one each half second

// Four notes of a second each, and a syllable every half second: 240 ticks a
// quarter at 120 bpm make the times exact at both rates.
std::string song_bytes(bool with_words) {
    Track music;
    for (int i = 0; i < SONG_SECONDS; ++i)
        music.note_on(0, 0, 60 + i, 100).note_off(480, 0, 60 + i);
    music.end();
    Track words;
    for (int i = 0; i < SYLLABLES; ++i)
        words.meta(i == 0 ? 0 : 240, 5, (i % 4 == 3 ? "la\r" : "la "));
    words.end();
    return smf(1, 240, with_words ? std::vector<Track>{music, words} : std::vector<Track>{music});
}

class LyricsApiTest : public EngineTest {
protected:
    void configure(int rate, int buffers) {
        config.Rate = rate;
        config.Buffers = buffers;
        ASSERT_EQ(korv_set_configuration(&config), 0);
        korv_set_output(u"null");
    }

    std::u16string song() { return write_song("words.mid", song_bytes(true)); }

    // Plays the song on the null output, doing `act` once `sung` syllables
    // have been heard. Returns the timing errors in seconds of the
    // notifications after `act` was heard (all of them without one).
    // The anchor is the song's end: the output has played everything, the
    // song and its two-second tail, when NOTIFY_ENDED comes, so what is
    // heard at time t is that much less the time still to come.
    std::vector<double> play_and_time(int rate, uintptr_t sung = 0, void (*act)() = nullptr,
                                      bool (*heard_act)(uintptr_t, uintptr_t) = nullptr) {
        window.clear();
        korv_play(song().c_str());
        if (act != nullptr) {
            EXPECT_TRUE(wait_for_lyric(sung));
            act();
        }
        EXPECT_TRUE(window.wait_for(NOTIFY_ENDED, 1, 30s));
        const auto received = window.received();
        const auto ended = std::find_if(received.begin(), received.end(),
                                        [](auto& n) { return n.message == NOTIFY_ENDED; });
        const double end_time = SONG_SECONDS + 2.0;
        std::vector<double> errors;
        bool counting = act == nullptr;
        uintptr_t previous = 0;
        for (const Notification& n : received) {
            if (n.message != NOTIFY_LYRIC) continue;
            // A jump lands inside a syllable: that one is sung from where it is heard.
            const bool landing = !counting && heard_act(previous, n.wparam);
            counting = counting || landing;
            previous = n.wparam;
            if (!counting || n.wparam == 0) continue;
            const double heard = end_time - std::chrono::duration<double>(ended->at - n.at).count();
            const double start = sung_at(n.wparam - 1, rate);
            if (!landing) {
                errors.push_back(heard - start);
                continue;
            }
            const double next = n.wparam < SYLLABLES ? sung_at(n.wparam, rate) : 1e9;
            errors.push_back(heard < start ? heard - start : std::max(0.0, heard - next));
        }
        return errors;
    }

    static double sung_at(uintptr_t index, int rate) {
        KorvLyric entry{};
        EXPECT_GE(korv_get_lyric(static_cast<int32_t>(index), &entry, nullptr, 0), 0);
        return static_cast<double>(entry.time) / rate;
    }

    bool wait_for_lyric(uintptr_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const Notification& n : window.received())
                if (n.message == NOTIFY_LYRIC && n.wparam >= count) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    std::vector<uintptr_t> lyric_counts() {
        std::vector<uintptr_t> counts;
        for (const Notification& n : window.received())
            if (n.message == NOTIFY_LYRIC) counts.push_back(n.wparam);
        return counts;
    }
};

double worst(const std::vector<double>& errors) {
    double w = 0;
    for (double e : errors)
        w = std::max(w, std::abs(e));
    return w;
}

// Timing under load: a busy machine may hold a thread up now and then, so a
// run is tried again before it counts as too far off.
template <typename Run> double best_of_three(Run run) {
    double best = 1e9;
    for (int attempt = 0; attempt < 3 && best > 0.030; ++attempt)
        best = std::min(best, run());
    return best;
}

} // namespace

TEST_F(LyricsApiTest, TheWordsOfTheSongLastReadCrossAsUtf16WithTheirTimes) {
    EXPECT_EQ(korv_get_lyric_count(nullptr), 0);
    render(song(), "words.wav");
    int32_t karaoke = -1;
    ASSERT_EQ(korv_get_lyric_count(&karaoke), SYLLABLES);
    EXPECT_EQ(karaoke, 0);
    KorvLyric entry{};
    char16_t text[3];
    EXPECT_EQ(korv_get_lyric(4, &entry, text, 3), 3);
    EXPECT_EQ(std::u16string(text), u"la") << "cut to fit, terminated";
    EXPECT_EQ(entry.time, 2 * 22050);
    EXPECT_EQ(entry.flags, KORV_LYRIC_NEW_LINE);
    EXPECT_EQ(korv_get_lyric(SYLLABLES, &entry, text, 3), -1);
    EXPECT_EQ(korv_get_lyric(-1, nullptr, nullptr, 0), -1);
}

TEST_F(LyricsApiTest, RendersWithWordsEqualRendersWithout) {
    const std::string with_words = render(song(), "with.wav");
    const std::string without = render(write_song("music.mid", song_bytes(false)), "without.wav");
    ASSERT_GT(without.size(), 44u);
    EXPECT_TRUE(with_words == without);
}

class LyricTiming : public LyricsApiTest,
                    public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(LyricTiming, NotificationsFollowTheSoundHeardWithin30Ms) {
    const auto [rate, buffers] = GetParam();
    configure(rate, buffers);
    const double error = best_of_three([&, rate = rate] {
        const std::vector<double> errors = play_and_time(rate);
        EXPECT_EQ(errors.size(), static_cast<std::size_t>(SYLLABLES));
        std::vector<uintptr_t> counts = lyric_counts();
        // None heard yet, if the clock looks before the sound starts.
        if (!counts.empty() && counts.front() == 0) counts.erase(counts.begin());
        EXPECT_EQ(counts, (std::vector<uintptr_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        return worst(errors);
    });
    std::printf("lyric timing at %d Hz, %d buffers: worst error %.1f ms\n", rate, buffers,
                error * 1000);
    EXPECT_LE(error, 0.030);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBuffers, LyricTiming,
                         ::testing::Values(std::pair{22050, 4}, std::pair{22050, 16},
                                           std::pair{44100, 4}, std::pair{44100, 16}));

TEST_F(LyricsApiTest, NotificationsAreRightAgainAfterASeek) {
    configure(22050, 4);
    const double error = best_of_three([&] {
        const auto errors = play_and_time(
            22050, 2, [] { korv_seek(2); }, [](uintptr_t, uintptr_t now) { return now >= 5; });
        const auto counts = lyric_counts();
        // Syllable 5 starts at the target, two seconds in: it is sung at once.
        EXPECT_NE(std::find(counts.begin(), counts.end(), 5u), counts.end());
        EXPECT_EQ(counts.back(), static_cast<uintptr_t>(SYLLABLES));
        EXPECT_FALSE(errors.empty());
        return worst(errors);
    });
    std::printf("lyric timing after a seek: worst error %.1f ms\n", error * 1000);
    EXPECT_LE(error, 0.030);
}

TEST_F(LyricsApiTest, NotificationsGoBackWithARewindAndOnWithAFastForward) {
    configure(22050, 4);
    const double error = best_of_three([&] {
        const auto errors = play_and_time(
            22050, 6, [] { korv_rew(2); },
            [](uintptr_t before, uintptr_t now) { return now < before; });
        const auto counts = lyric_counts();
        EXPECT_TRUE(std::adjacent_find(counts.begin(), counts.end(), std::greater<>()) !=
                    counts.end())
            << "the count goes back when the rewind is heard";

        EXPECT_EQ(counts.back(), static_cast<uintptr_t>(SYLLABLES));
        return worst(errors);
    });
    EXPECT_LE(error, 0.030);

    window.clear();
    korv_play(song().c_str());
    ASSERT_TRUE(wait_for_lyric(2));
    korv_ff(1);
    ASSERT_TRUE(window.wait_for(NOTIFY_ENDED, 1, 30s));
    const auto counts = lyric_counts();
    EXPECT_TRUE(std::adjacent_find(counts.begin(), counts.end(),
                                   [](auto a, auto b) { return b == a + 2; }) != counts.end())
        << "a second forward skips two syllables";
    EXPECT_EQ(counts.back(), static_cast<uintptr_t>(SYLLABLES));
}

TEST_F(LyricsApiTest, APausedSongPostsNoSyllable) {
    configure(22050, 4);
    korv_play(song().c_str());
    ASSERT_TRUE(wait_for_lyric(2));
    korv_pause();
    ASSERT_TRUE(window.wait_for(NOTIFY_PAUSED));
    std::this_thread::sleep_for(50ms); // what was heard before the pause is posted
    const auto before = lyric_counts();
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(lyric_counts(), before);
    korv_pause();
    ASSERT_TRUE(window.wait_for(NOTIFY_ENDED, 1, 30s));
    EXPECT_EQ(lyric_counts().back(), static_cast<uintptr_t>(SYLLABLES));
}
