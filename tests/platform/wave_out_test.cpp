/*
 * Plays generated sound through the null and WAV outputs and checks timing, buffer hand-back,
 * volume, format limits and refusals. A test opens a device with the fixture, prepares and writes
 * SoundBlocks headers, and waits on Completions, which the device's callback fills. It then closes
 * the device and, for WAV output, compares the file with the samples in memory. Closing succeeds
 * only when no buffer is still queued, so a test first waits for the sound to finish or resets the
 * device.
 */
#include "platform/wave_out.h"

#include "temp_dir.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::WaveBuffer;
using platform::WaveFormat;
using platform::WaveOut;
using platform::WaveResult;

namespace {

// Derives the dependent fields so that they agree: 2 channels of 16 bits at 44100 Hz give a
// block_align of 4 and 176400 bytes per second. Nothing is checked here, which lets the refusal
// test build formats that are wrong in just one respect.
WaveFormat pcm_format(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat format;
    format.channels = channels;
    format.rate = rate;
    format.block_align = static_cast<uint16_t>(channels * bits / 8);
    format.bytes_per_second = rate * format.block_align;
    format.bits_per_sample = bits;
    return format;
}

// Records the buffers a device hands back, and on which thread.
class Completions {
public:
    // The device takes a plain function and a context pointer, so the object travels as the
    // context. The lock is needed because a buffer may come back while the test thread is reading
    // the list.
    static void done(void* context, WaveBuffer* buffer) {
        auto* self = static_cast<Completions*>(context);
        const std::lock_guard guard(self->lock_);
        self->buffers_.push_back(buffer);
        self->changed_.notify_all();
    }

    // The count covers everything handed back since the fixture was built, as the list is never
    // cleared. It returns at once if enough buffers are already back, and false on timeout.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return buffers_.size() >= count; });
    }

    // Returns a copy taken under the lock, so the caller can walk it while further buffers arrive.
    std::vector<WaveBuffer*> buffers() {
        const std::lock_guard guard(lock_);
        return buffers_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<WaveBuffer*> buffers_;
};

// Buffers of 16-bit stereo sound filled with a recognisable ramp.
struct SoundBlocks {
    // Each block has its own value range, so swapped or repeated blocks show up: block 0 runs from
    // -498 to 498, block 1 from 502 to 1498.
    SoundBlocks(int count, uint32_t frames)
        : storage(count, std::vector<int16_t>(std::size_t{2} * frames)), headers(count) {
        for (int b = 0; b < count; ++b) {
            for (std::size_t i = 0; i < storage[b].size(); ++i)
                storage[b][i] = static_cast<int16_t>(b * 1000 + static_cast<int>(i % 997) - 498);
            // The headers point into storage and own nothing, so the blocks must outlive their
            // time in the device's queue.
            headers[b].data = reinterpret_cast<uint8_t*>(storage[b].data());
            headers[b].length = frames * 4;
        }
    }
    std::vector<std::vector<int16_t>> storage;
    std::vector<WaveBuffer> headers;
};

// Polls every 10 ms for about five seconds. It serves the fade test, where the buffers are already
// back before the sound is written, so no completion can signal the end.
bool wait_for_file_size(const std::filesystem::path& path, std::uintmax_t bytes) {
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(path, error) >= bytes) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class WaveOutTest : public ::testing::Test {
protected:
    // ASSERT macros return from the enclosing function and need it to be void. That is why this
    // helper reports through the device member, and why play_to_wav, which returns a value, uses
    // EXPECT for its own check.
    void open(const std::string& spec, const WaveFormat& format) {
        ASSERT_TRUE(platform::wave_out_select(spec));
        ASSERT_EQ(platform::wave_out_open(format, Completions::done, &completions, &device),
                  WaveResult::ok);
    }

    void queue_all(SoundBlocks& blocks) {
        for (auto& header : blocks.headers) {
            ASSERT_EQ(platform::wave_out_prepare(device, &header), WaveResult::ok);
            ASSERT_EQ(platform::wave_out_write(device, &header), WaveResult::ok);
        }
    }

    // Clearing the pointer keeps TearDown from closing the same device twice.
    void close() {
        ASSERT_EQ(platform::wave_out_close(device), WaveResult::ok);
        device = nullptr;
    }

    // Plays the blocks to a WAV file; what the file holds (empty when unreadable).
    test::WavFile play_to_wav(const WaveFormat& format, SoundBlocks& blocks) {
        const auto path = folder.path() / "out.wav";
        open("wav:" + path.string(), format);
        queue_all(blocks);
        // Counts from the start of the test, so this works only if no buffer was handed back
        // before the call.
        EXPECT_TRUE(completions.wait_for(blocks.headers.size(), 5s));
        close();
        return test::read_wav(path).value_or(test::WavFile{});
    }

    // Also runs after a failed assertion, when buffers may still be queued; the reset comes first
    // because close refuses while they are. The volume is set without naming a device, so it is
    // put back to full here lest it carry over into the next test.
    void TearDown() override {
        if (device != nullptr) {
            platform::wave_out_reset(device);
            platform::wave_out_close(device);
        }
        platform::wave_out_set_volume(0xFFFFFFFF);
    }

    Completions completions;
    WaveOut* device = nullptr;
    test::TempDir folder;
};

TEST_F(WaveOutTest, NullDevicePlaysInRoughlyRealTime) {
    open("null", pcm_format(2, 44100, 16));
    SoundBlocks blocks(5, 4410); // 0.5 s
    const auto start = std::chrono::steady_clock::now();
    queue_all(blocks);
    ASSERT_TRUE(completions.wait_for(5, 5s));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Five blocks of 0.1 s each: the lower bound leaves one block of slack, the upper one allows
    // for a slow machine.
    EXPECT_GE(elapsed, 400ms);
    EXPECT_LT(elapsed, 4s);
    const auto done = completions.buffers();
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(done[b], &blocks.headers[b]) << "handed back in queue order";
        // An exact comparison, so any other flag left set on a returned buffer fails too.
        EXPECT_EQ(done[b]->flags, platform::WAVE_PREPARED | platform::WAVE_DONE);
    }
    close();
}

TEST_F(WaveOutTest, PausedDeviceKeepsItsBuffersUntilRestarted) {
    open("null", pcm_format(2, 44100, 16));
    ASSERT_EQ(platform::wave_out_pause(device), WaveResult::ok);
    SoundBlocks blocks(2, 441);
    queue_all(blocks);
    // Each block lasts 10 ms, so a device that ignored the pause would have handed both back well
    // within this wait.
    EXPECT_FALSE(completions.wait_for(1, 200ms));
    // A refused close leaves the device open and usable: the restart below still plays both
    // buffers.
    EXPECT_EQ(platform::wave_out_close(device), WaveResult::still_playing);
    EXPECT_EQ(platform::wave_out_unprepare(device, &blocks.headers[0]), WaveResult::still_playing);
    ASSERT_EQ(platform::wave_out_restart(device), WaveResult::ok);
    EXPECT_TRUE(completions.wait_for(2, 5s));
    close();
}

// The null device plays from the moment it is restarted; what it reports
// heard follows the clock, stands still while paused, and never counts
// what a reset handed back.
TEST_F(WaveOutTest, NullDevicePositionFollowsTheSoundInRealTime) {
    constexpr uint32_t RATE = 22050;
    open("null", pcm_format(2, RATE, 16));
    // Pausing before queueing holds the position at 0 and lets the clock be read right before the
    // sound starts.
    ASSERT_EQ(platform::wave_out_pause(device), WaveResult::ok);
    SoundBlocks blocks(4, RATE); // 4 s
    queue_all(blocks);
    EXPECT_EQ(platform::wave_out_position(device), 0u);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    ASSERT_EQ(platform::wave_out_restart(device), WaveResult::ok);
    auto expected = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count() * RATE;
    };
    double worst = 0;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(7ms);
        // The true position lies somewhere between the two clock readings. With before 1000 and
        // after 1010, a report of 1005 adds no error, while 1030 counts as 20 frames ahead.
        const double before = expected();
        const auto heard = static_cast<double>(platform::wave_out_position(device));
        const double after = expected();
        // Under load the call itself may take long; only the gap outside it counts.
        worst = std::max({worst, heard - after, before - heard});
    }
    // A few milliseconds normally; a loaded machine may wake the device's
    // thread late, and its sound (and position) with it.
    EXPECT_LT(worst, 0.030 * RATE) << "frames of error";

    ASSERT_EQ(platform::wave_out_pause(device), WaveResult::ok);
    const uint64_t paused_at = platform::wave_out_position(device);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(platform::wave_out_position(device), paused_at);
    // About 0.35 s of the 4 s has played, so a reset that counted the discarded frames would make
    // the position jump.
    ASSERT_EQ(platform::wave_out_reset(device), WaveResult::ok);
    EXPECT_EQ(platform::wave_out_position(device), paused_at);
    ASSERT_EQ(platform::wave_out_restart(device), WaveResult::ok);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(platform::wave_out_position(device), paused_at) << "nothing is left to play";
    close();
}

TEST_F(WaveOutTest, ResetHandsBackEveryQueuedBufferBeforeItReturns) {
    open("null", pcm_format(2, 22050, 16));
    SoundBlocks blocks(4, 22050);
    queue_all(blocks);
    ASSERT_EQ(platform::wave_out_reset(device), WaveResult::ok);
    // Checked without waiting: a block lasts a whole second, so four completions can only come
    // from the reset itself.
    EXPECT_EQ(completions.buffers().size(), 4u);
    for (auto& header : blocks.headers)
        EXPECT_EQ(platform::wave_out_unprepare(device, &header), WaveResult::ok);
    close();
}

TEST_F(WaveOutTest, FadeResetFadesWhatPlaysOutThenHandsEverythingBack) {
    const auto path = folder.path() / "out.wav";
    open("wav:" + path.string(), pcm_format(2, 8000, 16));
    ASSERT_EQ(platform::wave_out_pause(device), WaveResult::ok); // the fade waits for it
    SoundBlocks blocks(3, 1000);
    queue_all(blocks);
    ASSERT_EQ(platform::wave_out_fade_reset(device, 100), WaveResult::ok);
    EXPECT_EQ(completions.buffers().size(), 3u); // handed back at once
    ASSERT_EQ(platform::wave_out_restart(device), WaveResult::ok);
    // 44 bytes of header plus 100 frames of 4 bytes.
    ASSERT_TRUE(wait_for_file_size(path, 44 + 400));
    close();
    // A hundred frames, each one step quieter, the last silent; nothing after.
    const auto samples = test::read_wav(path).value_or(test::WavFile{}).samples_16();
    ASSERT_EQ(samples.size(), 200u);
    // Both samples of a frame share one gain: frame 0 is scaled by 99/100, frame 99 by 0. The
    // product is divided last and truncates toward zero, so the first sample, -498, becomes -493.
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], blocks.storage[0][i] * static_cast<int>(99 - i / 2) / 100) << i;

    // With nothing queued there is nothing to fade.
    open("null", pcm_format(2, 8000, 16));
    EXPECT_EQ(platform::wave_out_fade_reset(device, 100), WaveResult::ok);
    close();
}

TEST_F(WaveOutTest, WavDeviceWritesTheSoundToARiffFile) {
    SoundBlocks blocks(3, 1000);
    const auto wav = play_to_wav(pcm_format(2, 44100, 16), blocks);
    EXPECT_EQ(wav.format_tag, 1);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bytes_per_second, 176400u);
    EXPECT_EQ(wav.block_align, 4);
    EXPECT_EQ(wav.bits_per_sample, 16);
    EXPECT_EQ(wav.data_size, 12000u);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data.
    EXPECT_EQ(wav.riff_size, 36u + 12000u);
    std::vector<int16_t> expected;
    for (const auto& block : blocks.storage)
        expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(wav.samples_16(), expected);
}

// A WAV file holds just under 4 GiB of sound with valid sizes: there the
// device takes no more and says it is full, rather than writing sizes that
// read "unknown" (or wrap). Written to /dev/null, which costs no disk.
TEST_F(WaveOutTest, WavDeviceIsFullAtTheFormatsLimit) {
    open("wav:/dev/null", pcm_format(2, 44100, 16));
    EXPECT_TRUE(platform::wave_out_waits_for_writes(device));
    constexpr int RING = 4;
    constexpr uint64_t FRAMES = 65536;
    SoundBlocks blocks(RING, static_cast<uint32_t>(FRAMES));
    for (auto& header : blocks.headers)
        ASSERT_EQ(platform::wave_out_prepare(device, &header), WaveResult::ok);
    // The 36 header bytes count towards the RIFF size, and the rest is rounded down to whole
    // frames: 4294967258 becomes 4294967256.
    const uint64_t limit = (uint64_t{0xFFFFFFFE} - 36) / 4 * 4;
    // Ends the loop even if the device never reports full, allowing for a ring of buffers queued
    // ahead of the writing.
    const uint64_t most = limit + RING * FRAMES * 4;
    uint64_t queued = 0;
    WaveResult result = WaveResult::ok;
    for (std::size_t n = 0; result == WaveResult::ok && queued <= most; ++n) {
        // Each buffer is written again once the device has handed it back.
        if (n >= RING) {
            // Buffers come back in queue order, so write n may reuse its slot after n - RING + 1
            // completions: write 4 needs the first buffer back, write 5 the second.
            ASSERT_TRUE(completions.wait_for(n - RING + 1, 60s));
        }
        result = platform::wave_out_write(device, &blocks.headers[n % RING]);
        if (result == WaveResult::ok) queued += FRAMES * 4;
    }
    EXPECT_EQ(result, WaveResult::full);
    // Only a lower bound, since buffers may be accepted before the ones ahead of them have reached
    // the limit.
    EXPECT_GE(queued, limit);
    close();

    // Written through, the same limit holds: what fits is written, then full.
    open("wav:/dev/null", pcm_format(2, 44100, 16));
    const uint32_t bytes = blocks.headers[0].length;
    uint64_t written = 0;
    while ((result = platform::wave_out_write_now(device, blocks.headers[0].data, bytes)) ==
               WaveResult::ok &&
           written <= most)
        written += bytes;
    EXPECT_EQ(result, WaveResult::full);
    // With 262144 bytes a write, 16383 writes fit, 4294705152 bytes in all.
    EXPECT_EQ(written, limit / bytes * bytes) << "the last write did not fit whole";
    EXPECT_EQ(platform::wave_out_write_now(device, blocks.headers[0].data, bytes),
              WaveResult::full);
    close();

    open("null", pcm_format(2, 44100, 16));
    EXPECT_FALSE(platform::wave_out_waits_for_writes(device));
    close();
}

TEST_F(WaveOutTest, VolumeScalesEachChannelOfWhatIsPlayed) {
    platform::wave_out_set_volume(0x4000FFFF); // left full, right a quarter
    EXPECT_EQ(platform::wave_out_get_volume(), 0x4000FFFFu);
    SoundBlocks blocks(1, 100);
    const auto samples = play_to_wav(pcm_format(2, 8000, 16), blocks).samples_16();
    ASSERT_EQ(samples.size(), 200u);
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        EXPECT_EQ(samples[i], blocks.storage[0][i]);
        // The low 16 bits of the volume are the left channel, the high 16 the right. Multiplying
        // before dividing matters: -497 * 0x4000 / 0xFFFF gives -124.
        EXPECT_EQ(samples[i + 1], blocks.storage[0][i + 1] * 0x4000 / 0xFFFF);
    }
}

// Written through, the file holds what the queue would have played: the
// same sound with the volume applied, piece by piece over long blocks.
TEST_F(WaveOutTest, AFileIsWrittenThroughAsTheQueueWouldWriteIt) {
    platform::wave_out_set_volume(0x4000FFFF);
    SoundBlocks blocks(2, 3000);
    const auto queued = play_to_wav(pcm_format(2, 8000, 16), blocks).samples_16();

    const auto path = folder.path() / "through.wav";
    open("wav:" + path.string(), pcm_format(2, 8000, 16));
    ASSERT_TRUE(platform::wave_out_writes_through(device));
    for (const auto& header : blocks.headers)
        ASSERT_EQ(platform::wave_out_write_now(device, header.data, header.length), WaveResult::ok);
    // A refused write must also leave nothing in the file, or the comparison below would fail.
    EXPECT_EQ(platform::wave_out_write_now(device, blocks.headers[0].data, 3),
              WaveResult::bad_argument)
        << "part of a frame";
    close();
    EXPECT_TRUE(completions.buffers().size() == 2) << "only the queued buffers came back";
    EXPECT_EQ(test::read_wav(path).value_or(test::WavFile{}).samples_16(), queued);

    open("null", pcm_format(2, 8000, 16));
    EXPECT_FALSE(platform::wave_out_writes_through(device));
    // Four bytes are one whole frame, so the refusal is due to the device and not the length.
    EXPECT_EQ(platform::wave_out_write_now(device, blocks.headers[0].data, 4),
              WaveResult::bad_argument);
}

TEST_F(WaveOutTest, RefusesWhatItCannotPlay) {
    EXPECT_FALSE(platform::wave_out_select("speaker"));
    EXPECT_FALSE(platform::wave_out_select("wav:"));
    ASSERT_TRUE(platform::wave_out_select("null"));
    EXPECT_EQ(platform::wave_out_query(pcm_format(2, 44100, 16)), WaveResult::ok);
    EXPECT_EQ(platform::wave_out_query(pcm_format(1, 8000, 8)), WaveResult::ok);
    EXPECT_EQ(platform::wave_out_query(pcm_format(3, 44100, 16)), WaveResult::bad_format);
    EXPECT_EQ(platform::wave_out_query(pcm_format(2, 44100, 24)), WaveResult::bad_format);
    EXPECT_EQ(platform::wave_out_query(pcm_format(2, 0, 16)), WaveResult::bad_format);
    WaveFormat inconsistent = pcm_format(2, 44100, 16);
    // Two channels of 16 bits need 4 bytes a frame, so this contradicts the other fields.
    inconsistent.block_align = 2;
    EXPECT_EQ(platform::wave_out_query(inconsistent), WaveResult::bad_format);

    // Selecting only accepts the spec; the missing folder shows up when the device is opened.
    ASSERT_TRUE(
        platform::wave_out_select("wav:" + (folder.path() / "missing" / "out.wav").string()));
    EXPECT_EQ(
        platform::wave_out_open(pcm_format(2, 44100, 16), Completions::done, &completions, &device),
        WaveResult::failed);
    EXPECT_EQ(device, nullptr);
}

TEST_F(WaveOutTest, WritesNeedAPreparedBufferOfWholeFrames) {
    open("null", pcm_format(2, 44100, 16));
    // Paused, so the accepted buffer is certain to be still queued when it is written a second
    // time.
    ASSERT_EQ(platform::wave_out_pause(device), WaveResult::ok);
    SoundBlocks blocks(1, 10);
    WaveBuffer& header = blocks.headers[0];
    EXPECT_EQ(platform::wave_out_write(device, &header), WaveResult::not_prepared);
    ASSERT_EQ(platform::wave_out_prepare(device, &header), WaveResult::ok);
    // One and a half frames; the 8 bytes set below are two whole ones and stay within the block's
    // 40.
    header.length = 6;
    EXPECT_EQ(platform::wave_out_write(device, &header), WaveResult::bad_argument);
    header.length = 8;
    ASSERT_EQ(platform::wave_out_write(device, &header), WaveResult::ok);
    EXPECT_EQ(platform::wave_out_write(device, &header), WaveResult::still_playing);
    platform::wave_out_reset(device);
    close();
}

// Runs in a fresh process, where no backend has been selected yet.
TEST(WaveOutChoice, EnvironmentChoosesTheBackendUntilOneIsSelected) {
    // This style runs the test program anew for each death test, so no earlier select can hide the
    // environment variable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process only, so the variable never reaches the other tests. The device
    // count travels back as the exit code: one for a known backend, none for an unknown name.
    const auto devices_with = [](const char* value) {
        setenv("KORV_OUTPUT", value, 1);
        std::_Exit(static_cast<int>(platform::wave_out_device_count()));
    };
    EXPECT_EXIT(devices_with("null"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(devices_with("speaker"), ::testing::ExitedWithCode(0), "");
}

} // namespace
