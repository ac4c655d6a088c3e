#include "engine_fixture.h"

#include "platform/text.h"
#include "wav_reader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace test;
using namespace std::chrono_literals;

namespace {

uint32_t wav_data_bytes(const std::string& wav) {
    uint32_t size = 0;
    if (wav.size() >= 44) std::memcpy(&size, wav.data() + 40, 4);
    return size;
}

} // namespace

TEST(EngineDefaults, AfterInit) {
    korv_init();
    EngineConfig config{};
    EXPECT_EQ(korv_get_configuration(&config), 11);
    EXPECT_EQ(std::u16string(config.ConfigFile), u"korvel.cfg");
    EXPECT_EQ(config.Rate, 22050);
    EXPECT_EQ(config.Buffers, 4);
    EXPECT_EQ(config.Voices, 32);
    EXPECT_EQ(config.Volume, 70);
    EXPECT_EQ(config.Stereo, 1);
    EXPECT_EQ(config.Antialiasing, 0);
    EXPECT_EQ(config.Pan, 0);
    EXPECT_EQ(config.FreeInstrum, 1);
    EXPECT_EQ(config._16Bits, 1);
    EXPECT_EQ(config.ThreadPriority, 3);
    EXPECT_EQ(config.ReverbEnabled, 0);
    EXPECT_EQ(config.ReverbDelay, 150);
    EXPECT_EQ(config.ReverbRate, 40);
    EXPECT_EQ(config.SurroundEnabled, 0);
    EXPECT_EQ(config.SurroundRate, 50);
    EXPECT_EQ(korv_get_volume(), 70);
    EXPECT_EQ(korv_get_status(), 0);
}

TEST_F(EngineTest, ASongPostsItsNotificationsInOrder) {
    const std::string wav = render(song_file("three", 3), "three.wav");
    EXPECT_EQ(window.messages(),
              (std::vector<uint32_t>{NOTIFY_FILE_LOADING, NOTIFY_TOTAL_TIME,
                                     NOTIFY_INSTRUMENTS_LOADING, NOTIFY_PLAYING, NOTIFY_ENDED}));
    const auto received = window.received();
    EXPECT_EQ(received[1].wparam, 5u); // three seconds and the two-second tail
    std::vector<uintptr_t> seconds;
    for (const Notification& n : received)
        if (n.message == NOTIFY_CURRENT_TIME) seconds.push_back(n.wparam);
    EXPECT_EQ(seconds, (std::vector<uintptr_t>{1, 2, 3, 4}));
    // The song, then two seconds of decay: 22050 Hz, stereo, 16-bit.
    EXPECT_EQ(wav_data_bytes(wav), (3 + 2) * 22050u * 4);
    EXPECT_EQ(korv_get_totaltime(), 5);
    EXPECT_EQ(korv_get_currenttime(), 0);
}

TEST_F(EngineTest, RendersAreTheSameEveryTime) {
    const std::u16string song = song_file("again", 2);
    const std::string first = render(song, "first.wav");
    const std::string second = render(song, "second.wav");
    ASSERT_GT(first.size(), 44u);
    EXPECT_EQ(first, second);
}

TEST_F(EngineTest, PlayWhilePausedSwitchesSongsWithoutAnEnd) {
    korv_set_output(u"null");
    korv_play(song_file("first", 20).c_str());
    ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING));
    korv_pause();
    EXPECT_EQ(korv_get_status(), 2);
    ASSERT_TRUE(window.wait_for(NOTIFY_PAUSED));
    window.clear();
    korv_play(song_file("second", 20).c_str());
    ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING, 2));
    EXPECT_EQ(window.messages(),
              (std::vector<uint32_t>{NOTIFY_PLAYING, NOTIFY_FILE_LOADING, NOTIFY_TOTAL_TIME,
                                     NOTIFY_INSTRUMENTS_LOADING, NOTIFY_PLAYING}));
    EXPECT_EQ(korv_get_status(), 1);
    korv_stop();
    EXPECT_TRUE(window.wait_for(NOTIFY_ENDED));
    EXPECT_TRUE(wait_until_idle());
}

TEST_F(EngineTest, StopWhilePausedEndsTheSong) {
    korv_set_output(u"null");
    korv_play(song_file("paused", 20).c_str());
    ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING));
    korv_pause();
    std::this_thread::sleep_for(300ms); // let the player thread fill every buffer and wait
    korv_stop();
    EXPECT_TRUE(window.wait_for(NOTIFY_ENDED, 1, 5s));
    EXPECT_TRUE(wait_until_idle(5s));
    EXPECT_EQ(korv_get_status(), 0);
}

TEST_F(EngineTest, FastForwardPastTheEndEndsTheSong) {
    korv_set_output(u"null");
    korv_play(song_file("short", 5).c_str());
    ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING));
    korv_ff(10);
    EXPECT_TRUE(window.wait_for(NOTIFY_ENDED, 1, 3s));
}

TEST_F(EngineTest, TransportWhileIdleOnlyStoresItsAmount) {
    korv_ff(0);
    korv_rew(-3);
    korv_stop();
    korv_pause();
    EXPECT_EQ(korv_get_status(), 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(window.received().empty());
}

TEST_F(EngineTest, VolumeChangesWhilePlayingReachTheAmplification) {
    korv_set_output(u"null");
    korv_play(song_file("loud", 20).c_str());
    ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING));
    korv_set_volume(100);
    EXPECT_EQ(korv_get_volume(), 100);
    ASSERT_TRUE(window.wait_for(NOTIFY_CURRENT_TIME, 2, 5s)); // a few blocks later
    EXPECT_EQ(korv_set_configuration(&config), 1);            // refused while playing
    korv_stop();
    ASSERT_TRUE(wait_until_idle());
    EngineConfig now{};
    korv_get_configuration(&now);
    EXPECT_EQ(now.Volume, 100);
    korv_set_volume(900); // while idle it applies at once, kept within 0..800
    korv_get_configuration(&now);
    EXPECT_EQ(now.Volume, 800);
}

TEST_F(EngineTest, BadFilesEndWithoutANotificationOfTheirEnd) {
    std::u16string missing = platform::utf8_to_utf16((dir.path() / "missing.mid").string());
    korv_set_output(u"null");
    korv_play(missing.c_str());
    ASSERT_TRUE(wait_until_idle());
    korv_play(write_song("garbage.mid", "not a song at all").c_str());
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(window.messages(), (std::vector<uint32_t>{NOTIFY_FILE_LOADING, NOTIFY_FILE_LOADING}));
}

TEST_F(EngineTest, APauseDuringLoadingEndsWithTheUnreadableSong) {
    // A long track that breaks off at its very end: reading it takes a while.
    Track track;
    for (int i = 0; i < 400000; ++i)
        track.note_on(1, 0, 60, 100);
    std::string bytes = smf(0, 96, {track});
    korv_set_output(u"null");
    korv_play(write_song("cut.mid", bytes).c_str());
    korv_pause();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(korv_get_status(), 0);
}

TEST_F(EngineTest, DeviceFailuresAreReported) {
    EXPECT_EQ(korv_set_output(u"speakers"), -1);
    const std::string nowhere = (dir.path() / "no" / "such" / "folder.wav").string();
    korv_set_output(platform::utf8_to_utf16("wav:" + nowhere).c_str());
    korv_play(song_file("lost", 2).c_str());
    EXPECT_TRUE(window.wait_for(NOTIFY_DEVICE_ERROR));
    EXPECT_TRUE(wait_until_idle());
}

// A pause that comes while the device cannot be opened ends with the failed
// start: the next song plays, and stops when asked.
TEST_F(EngineTest, APauseWhileTheDeviceFailsDoesNotHoldTheNextSong) {
    const std::string nowhere = (dir.path() / "no" / "such" / "folder.wav").string();
    korv_set_output(platform::utf8_to_utf16("wav:" + nowhere).c_str());
    korv_play(song_file("lost", 2).c_str());
    korv_pause();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(korv_get_status(), 0);
    korv_set_output(u"null");
    window.clear();
    korv_play(song_file("next", 10).c_str());
    EXPECT_TRUE(window.wait_for(NOTIFY_CURRENT_TIME, 1, std::chrono::seconds(5)));
    korv_stop();
    EXPECT_TRUE(wait_until_idle(std::chrono::seconds(5)));
}

// A stop is taken at the next block, and the song then lets its queued
// buffers play out. Commands given meanwhile are not lost on the next song:
// a second stop ends nothing more, and a new file is played.
TEST_F(EngineTest, CommandsWhileAStoppedSongEndsAreForItOrForTheNextFile) {
    using namespace std::chrono_literals;
    korv_set_output(u"null");
    const std::u16string song = song_file("song", 20);
    // Once a second has played, every buffer is queued: a stop then takes
    // about 0.2 s to be taken and 0.7 s more to play the buffers out.
    const auto play_a_second = [&](const std::u16string& path) {
        window.clear();
        korv_play(path.c_str());
        return window.wait_for(NOTIFY_CURRENT_TIME, 1, 5s);
    };
    ASSERT_TRUE(play_a_second(song));
    korv_stop();
    std::this_thread::sleep_for(300ms);
    korv_stop();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_TRUE(play_a_second(song)); // not stopped by the second stop
    korv_stop();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(play_a_second(song_file("next", 20)));
    EXPECT_EQ(window.messages().front(), NOTIFY_FILE_LOADING);
    korv_stop();
    EXPECT_TRUE(wait_until_idle());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Plays `song` with no address space left for a thread's stack; ends the
// process with 0 when that gave a device error and an idle engine.
[[noreturn]] void play_without_room_for_a_thread(const std::u16string& song,
                                                 RecordingWindow& window) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(2);
    std::fclose(statm);
    const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (2 << 20);
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    korv_play(song.c_str());
    const bool reported = window.wait_for(NOTIFY_DEVICE_ERROR, 1, 5s);
    std::_Exit(reported && korv_get_status() == 0 ? 0 : 1);
}

} // namespace

// korv_play cannot start its player thread: a device error and an idle
// engine, not the end of the host program.
TEST_F(EngineTest, APlayerThreadThatCannotStartIsADeviceError) {
    korv_set_output(u"null");
    const std::u16string song = song_file("unplayed", 2);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no thread stacks cached
    EXPECT_EXIT(play_without_room_for_a_thread(song, window), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(EngineTest, LongPathsAreRefusedAndNothingIsPosted) {
    const std::u16string long_path(300, u'a');
    korv_play(long_path.c_str());
    korv_play_blocking(long_path.c_str());
    EXPECT_EQ(korv_get_status(), 0);
    EXPECT_TRUE(window.received().empty());
}

TEST_F(EngineTest, PlaysWithoutAParentWindow) {
    korv_set_parent_wnd(nullptr);
    const std::string wav = render(song_file("alone", 1), "alone.wav");
    EXPECT_EQ(wav_data_bytes(wav), 3 * 22050u * 4);
    EXPECT_TRUE(window.received().empty());
}

TEST_F(EngineTest, BlockingPlayReturnsAtTheEnd) {
    const std::string wav = (dir.path() / "blocking.wav").string();
    korv_set_output(platform::utf8_to_utf16("wav:" + wav).c_str());
    korv_play_blocking(song_file("blocking", 1).c_str());
    EXPECT_EQ(korv_get_status(), 0);
    EXPECT_EQ(window.messages().front(), uint32_t{NOTIFY_PLAYING});
    EXPECT_EQ(window.messages().back(), uint32_t{NOTIFY_ENDED});
    EXPECT_EQ(wav_data_bytes(read_file(wav)), 3 * 22050u * 4);
}

TEST_F(EngineTest, MessagesReachTheHandler) {
    struct Log {
        std::mutex mutex;
        std::vector<std::u16string> texts;
    } log;
    korv_set_message_handler(
        [](void* context, int32_t, int32_t, const char16_t* text) {
            auto* l = static_cast<Log*>(context);
            const std::lock_guard lock(l->mutex);
            l->texts.emplace_back(text);
        },
        &log, 2);
    render(song_file("told", 1), "told.wav");
    korv_set_message_handler(nullptr, nullptr, -1);
    const std::lock_guard lock(log.mutex);
    EXPECT_NE(
        std::find(log.texts.begin(), log.texts.end(), u"Format: 0  Tracks: 1  Divisions: 240"),
        log.texts.end());
    EXPECT_NE(std::find(log.texts.begin(), log.texts.end(), u"4 supported events, 22050 samples"),
              log.texts.end());
}

TEST_F(EngineTest, CorpusSongsRenderTheSameTwiceWithFreepats) {
    const char* freepats = "/etc/timidity/freepats.cfg";
    if (!std::filesystem::exists(freepats)) GTEST_SKIP() << "freepats is not installed";
    platform::copy_to_buffer(platform::utf8_to_utf16(freepats), config.ConfigFile, 256);
    config.Rate = 44100;
    ASSERT_EQ(korv_set_configuration(&config), 0);
    for (const char* song : {"mma_trunc.mid", "mma_drum.mid", "kobodeluxe-data_test2.mid"}) {
        const std::u16string path = platform::utf8_to_utf16((data_dir() / "midi" / song).string());
        const std::string first = render(path, "first.wav");
        const std::string second = render(path, "second.wav");
        EXPECT_GT(first.size(), 44u + 44100u * 4) << song;
        EXPECT_NE(first.find_first_not_of('\0', 44), std::string::npos) << song << " is silent";
        EXPECT_TRUE(first == second) << song;
    }
}

// The length read without playing is the song's own, as the engine times it
// while it plays (its total less the two-second tail), and reading it while a
// song plays sends no message from the reading thread.
TEST_F(EngineTest, SongLengthIsTheEnginesTotalWithoutTheTail) {
    struct Case {
        const char* name;
        int division;
        Track track;
        int32_t milliseconds;
    };
    Track tempo_changes; // 960 ticks at 120 bpm, 960 at 240, 720 at 60
    tempo_changes.meta(0, 3, "tempo").note_on(0, 0, 60, 100).tempo(960, 250000);
    tempo_changes.note_off(960, 0, 60).tempo(0, 1000000).note_on(720, 0, 62, 100).end();
    Track time_code; // 25 frames of 40 ticks: 1000 ticks a second, tempo events ignored
    time_code.note_on(0, 0, 60, 100).tempo(100, 250000).note_off(2600, 0, 60).end();
    Track closing_rest; // the rest before the first note does not count, the rest at the end does
    closing_rest.controller(960, 0, 7, 100).note_on(480, 0, 60, 100).note_off(480, 0, 60).end(2640);
    const std::vector<Case> cases = {{"tempo", 480, tempo_changes, 1000 + 500 + 1500},
                                     {"time_code", 0xE728, time_code, 2700},
                                     {"rest", 480, closing_rest, 500 + 2750}};
    struct Log {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
    } log;
    korv_set_message_handler(
        [](void* context, int32_t, int32_t, const char16_t*) {
            auto* l = static_cast<Log*>(context);
            const std::lock_guard lock(l->mutex);
            l->threads.push_back(std::this_thread::get_id());
        },
        &log, 4);
    korv_set_output(u"null");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song = smf(1, c.division, {c.track});
        const std::string wrapped = rmid(song);
        const std::u16string path = write_song(std::string(c.name) + ".mid", song);
        const std::u16string playing = song_file("playing", 20);
        window.clear();
        korv_play(path.c_str());
        ASSERT_TRUE(window.wait_for(NOTIFY_TOTAL_TIME));
        const int32_t total = korv_get_totaltime();
        korv_stop();
        ASSERT_TRUE(wait_until_idle());
        korv_play(playing.c_str());
        ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING));
        int32_t length = 0;
        int32_t image_length = 0;
        int32_t rmid_length = 0;
        std::thread::id reader;
        std::thread([&] {
            reader = std::this_thread::get_id();
            length = korv_get_song_length(path.c_str());
            image_length =
                korv_get_song_length_from_buff(song.data(), static_cast<int32_t>(song.size()));
            rmid_length = korv_get_song_length_from_buff(wrapped.data(),
                                                         static_cast<int32_t>(wrapped.size()));
            EXPECT_EQ(korv_get_song_length(write_song("bad.mid", "MThd, but not a song").c_str()),
                      -1);
        }).join();
        korv_stop();
        ASSERT_TRUE(wait_until_idle());
        EXPECT_NEAR(length, c.milliseconds, 1);
        EXPECT_EQ(image_length, length);
        EXPECT_EQ(rmid_length, length);
        EXPECT_EQ(length / 1000, total - 2);
        const std::lock_guard lock(log.mutex);
        EXPECT_EQ(std::count(log.threads.begin(), log.threads.end(), reader), 0);
        EXPECT_FALSE(log.threads.empty()); // the handler heard the songs played
    }
    korv_set_message_handler(nullptr, nullptr, -1);
    EXPECT_EQ(korv_get_song_length(nullptr), -1);
    EXPECT_EQ(korv_get_song_length(u"/no/such/file.mid"), -1);
    EXPECT_EQ(korv_get_song_length(u"/dev/zero"), -1);
    Track endless; // the slowest tempo, a tick a quarter, the longest delta: held, not wrapped
    endless.tempo(0, 0xFFFFFF).note_on(0, 0, 60, 100).note_off(0x0FFFFFFF, 0, 60).end();
    EXPECT_EQ(korv_get_song_length(write_song("endless.mid", smf(0, 1, {endless})).c_str()),
              INT32_MAX);
}

// An image in memory is timed as the same song's file is; what is no whole
// song, cut short or no MIDI file at all, has no length.
TEST_F(EngineTest, SongLengthOfAnImageIsTheFilesLength) {
    const std::filesystem::path fixture = data_dir() / "midi" / "mma_tempo.mid";
    const std::string song = read_file(fixture);
    const auto size = static_cast<int32_t>(song.size());
    const int32_t length = korv_get_song_length(platform::utf8_to_utf16(fixture.string()).c_str());
    EXPECT_NEAR(length, 31320 - 500,
                50); // its last end of track less the rest before its first note
    EXPECT_EQ(korv_get_song_length_from_buff(song.data(), size), length);
    EXPECT_EQ(korv_get_song_length_from_buff(song.data(), size / 2), -1);
    EXPECT_EQ(korv_get_song_length_from_buff(song.data(), 13), -1); // the header cut short
    const std::string garbage(4096, '\x5A');
    EXPECT_EQ(korv_get_song_length_from_buff(garbage.data(), 4096), -1);
    EXPECT_EQ(korv_get_song_length_from_buff(song.data(), 0), -1);
    EXPECT_EQ(korv_get_song_length_from_buff(song.data(), -1), -1);
    EXPECT_EQ(korv_get_song_length_from_buff(nullptr, size), -1);
}

TEST_F(EngineTest, SongsEndInSilenceWithFreepats) {
    const char* freepats = "/etc/timidity/freepats.cfg";
    if (!std::filesystem::exists(freepats)) GTEST_SKIP() << "freepats is not installed";
    platform::copy_to_buffer(platform::utf8_to_utf16(freepats), config.ConfigFile, 256);
    ASSERT_EQ(korv_set_configuration(&config), 0);
    // A short celesta note: its long release still sounds when the
    // two-second tail ends, and used to stop dead at about -55 dBFS.
    Track track;
    track.program(0, 0, 8).note_on(0, 0, 72, 127).note_off(24, 0, 72).end();
    render(write_song("celesta.mid", smf(0, 240, {track})), "celesta.wav");
    const auto wav = read_wav(dir.path() / "celesta.wav");
    ASSERT_TRUE(wav);
    const std::vector<int16_t> samples = wav->samples_16();
    ASSERT_GT(samples.size(), 22050u * 2 * 2);
    // The loudest of `frames` stereo frames starting `from_end` frames before the end.
    const auto peak = [&](std::size_t from_end, std::size_t frames) {
        const std::size_t first = samples.size() - 2 * from_end;
        int level = 0;
        for (std::size_t i = first; i < first + 2 * frames; ++i)
            level = std::max(level, std::abs(int{samples[i]}));
        return 20.0 * std::log10(std::max(level, 1) / 32768.0);
    };
    EXPECT_GT(peak(441, 100), -55.0); // still sounding when the fade begins
    EXPECT_LT(peak(22, 22), -60.0);   // the last millisecond
}
