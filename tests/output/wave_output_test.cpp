/*
 * Drives the global output_driver through its working cycle: select a device, open it, write
 * blocks, drain or discard, close. A WAV destination shows by its size and samples what got
 * through, while the null device takes as long as real playback and so makes writes wait for free
 * buffers. Pauses and resets come from other threads than the one that writes, since that is where
 * waiting and waking can go wrong. Format, buffer count and effect settings are globals put in
 * place before open(), and the fixture sets them again after each test so that nothing leaks into
 * the next.
 */
#include "output/wave_output.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/settings.h"
#include "message_log.h"
#include "platform/wave_out.h"
#include "temp_dir.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using korv::MixValue;
using korv::output_driver;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t HEADER_BYTES = 44;
// 4096 frames of two 16-bit samples, or 16384 bytes.
constexpr uint64_t STEREO_BUFFER_BYTES = uint64_t{4096} * 4;
const std::string STOPPED = "Audio device stopped playing";

// A block of frames holding the same sample on every channel, in mix units.
std::vector<MixValue> steady_block(int16_t sample, int channels = 2) {
    // Multiplying by 8192 is the reverse of the 16-bit conversion, so the device should receive
    // exactly the given sample.
    return std::vector<MixValue>(std::size_t(4096) * channels, MixValue{sample} * 8192);
}

// Polls every 2 ms and looks at the condition before the clock, so a condition that already holds
// succeeds even with a timeout of zero.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class OutputDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        korv::output_install();
        configure(44100, korv::OUT_SIGNED | korv::OUT_16BIT, 4);
    }

    void TearDown() override {
        // Some tests close the device themselves and some never get it open, so the flag decides.
        // This runs before the folder member is destroyed, so a WAV file is closed while its
        // folder still exists.
        if (output_driver.device_open) output_driver.close();
        configure(22050, korv::OUT_SIGNED | korv::OUT_16BIT, 4);
        korv::settings.surround_enabled = false;
        korv::settings.reverb_enabled = false;
    }

    static void configure(int32_t rate, int32_t encoding, int32_t buffers) {
        output_driver.rate = rate;
        output_driver.encoding = encoding;
        output_driver.buffer_count = buffers;
    }

    std::filesystem::path open_wav(const std::string& name = "song.wav") {
        auto path = folder.path() / name;
        // EXPECT is used here because the ASSERT macros return without a value and cannot stand in
        // a function that returns a path.
        EXPECT_TRUE(platform::wave_out_select("wav:" + path.string()));
        EXPECT_EQ(output_driver.open(), 0);
        return path;
    }

    void open_null() {
        ASSERT_TRUE(platform::wave_out_select("null"));
        ASSERT_EQ(output_driver.open(), 0);
    }

    static void write_blocks(const std::vector<MixValue>& block, int count) {
        // A failed ASSERT leaves this helper but not the test that called it.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(output_driver.write(block.data(), 4096), 0);
    }

    static uint64_t size_of(const std::filesystem::path& path) {
        return std::filesystem::file_size(path);
    }

    static bool grows_to(const std::filesystem::path& path, uint64_t bytes) {
        // Waits for the exact size: a file that grows past it makes this return false after the
        // timeout.
        return wait_until([&] { return size_of(path) == bytes; });
    }

    // Lets the device act on what it was given, for checks that it did not.
    static void settle() { std::this_thread::sleep_for(200ms); }

    test::TempDir folder;
    test::MessageLog log;
};

TEST_F(OutputDriverTest, DescribesTheFormatAndConvertsEachBlock) {
    // open() is expected to write the encoding it settled on back into the driver, here without
    // the bits 8 and 16. Further down, 16-bit output asked for without the signed flag gets that
    // flag added.
    configure(8000, korv::OUT_MONO | 8 | 16, 4);
    const auto path = open_wav();
    EXPECT_EQ(output_driver.encoding, korv::OUT_MONO);
    std::vector<MixValue> block(4096, 0);
    block[1] = 127 << 21;
    block[2] = -(1 << 28);
    write_blocks(block, 1);
    output_driver.drain();
    output_driver.close();

    const auto wav = test::read_wav(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->bits_per_sample, 8);
    EXPECT_EQ(wav->block_align, 1);
    EXPECT_EQ(wav->bytes_per_second, 8000u);
    // In 8-bit mono a frame is one byte, so 4096 frames make 4096 bytes.
    ASSERT_EQ(wav->data.size(), 4096u) << "one full buffer";
    EXPECT_EQ(static_cast<uint8_t>(wav->data[0]), 128);
    EXPECT_EQ(static_cast<uint8_t>(wav->data[1]), 255);
    EXPECT_EQ(static_cast<uint8_t>(wav->data[2]), 0);

    configure(22050, korv::OUT_16BIT, 4);
    open_wav("signed.wav");
    EXPECT_EQ(output_driver.encoding, korv::OUT_16BIT | korv::OUT_SIGNED);
}

TEST_F(OutputDriverTest, AFileTakesEachBlockAsItIsWritten) {
    const auto path = open_wav();
    const auto block = steady_block(1000);
    for (uint64_t blocks = 1; blocks <= 3; ++blocks) {
        write_blocks(block, 1);
        EXPECT_EQ(size_of(path), HEADER_BYTES + blocks * STEREO_BUFFER_BYTES);
    }
}

TEST_F(OutputDriverTest, DrainPlaysASongShorterThanTheQueue) {
    const auto path = open_wav();
    const auto block = steady_block(-1000);
    write_blocks(block, 1);
    // The count is in frames, not in values: 1000 frames add 4000 bytes. This part-filled buffer
    // must reach the file by the end of drain(), before close().
    ASSERT_EQ(output_driver.write(block.data(), 1000), 0);
    output_driver.drain();
    EXPECT_EQ(size_of(path), HEADER_BYTES + (4096 + 1000) * uint64_t{4});
    output_driver.close();
    const auto samples = test::read_wav(path)->samples_16();
    EXPECT_EQ(std::count(samples.begin(), samples.end(), -1000), (4096 + 1000) * 2);
}

TEST_F(OutputDriverTest, DrainWaitsWhileTheQueuePlaysInRealTime) {
    open_null();
    write_blocks(steady_block(1000), 2); // 186 ms at 44100 Hz
    const auto start = Clock::now();
    output_driver.drain();
    const auto elapsed = Clock::now() - start;
    // Two buffers last 2 * 4096 / 44100 s, about 186 ms. The lower bound leaves room for what
    // played before the clock was read.
    EXPECT_GE(elapsed, 150ms);
    EXPECT_LT(elapsed, 5s);
}

TEST_F(OutputDriverTest, AppliesSurroundThenReverbToEachBlock) {
    configure(1000, korv::OUT_SIGNED | korv::OUT_16BIT, 4);
    korv::settings.surround_enabled = true;
    korv::settings.surround_rate = 50;
    korv::settings.reverb_enabled = true;
    korv::settings.reverb_delay = 2; // d = 2 frames
    korv::settings.reverb_rate = 40;
    const auto path = open_wav();
    std::vector<MixValue> block(20, 0);
    block[0] = MixValue{1000} * 8192;
    block[1] = MixValue{-1000} * 8192;
    ASSERT_EQ(output_driver.write(block.data(), 10), 0);
    output_driver.drain();
    output_driver.close();
    auto samples = test::read_wav(path)->samples_16();
    samples.resize(10);
    // Surround turns 1000, -1000 into 2000, -2000. With d = 2 the stereo echo comes 2 * 2 - 1 = 3
    // samples later at 40 percent: 800, then 320, then 128. In the reverse order surround would
    // also widen the echo in the second frame, and its left sample would be -200 instead of 0.
    EXPECT_EQ(samples, (std::vector<int16_t>{2000, -2000, 0, 800, -800, 0, 320, -320, 0, 128}));
}

// A writer on its own thread, as the play loop is, counting its writes.
class Writer {
public:
    explicit Writer(int blocks = std::numeric_limits<int>::max())
        : blocks_(blocks), done_(finished_.get_future()), thread_([this] { run(); }) {}
    ~Writer() {
        if (!stop()) thread_.detach();
    }

    int written() const { return written_; }
    bool failed() const { return failed_; }

    // Ends after the write in progress; false when that write does not return.
    bool stop(std::chrono::milliseconds timeout = 5s) {
        stopping_ = true;
        // After a successful stop the thread is no longer joinable, so a second call, such as the
        // one from the destructor, returns at once.
        if (!thread_.joinable()) return true;
        // A thread cannot be joined with a time limit, so the future is waited on first; once it
        // is ready the loop has ended and join() returns promptly.
        if (done_.wait_for(timeout) != std::future_status::ready) return false;
        thread_.join();
        return true;
    }

private:
    void run() {
        const auto block = steady_block(1000);
        while (!stopping_ && written_ < blocks_) {
            // The failure is recorded before the count goes up, so whoever sees the new count also
            // sees the failure. Failed writes are counted too.
            if (output_driver.write(block.data(), 4096) != 0) failed_ = true;
            ++written_;
        }
        finished_.set_value();
    }

    const int blocks_;
    std::atomic<int> written_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopping_{false};
    std::promise<void> finished_;
    std::future<void> done_;
    // Declared last because members are built in this order and the thread starts using the others
    // as soon as it exists.
    std::thread thread_;
};

TEST_F(OutputDriverTest, PauseFromAnotherThreadHoldsWritesAsLongAsItLasts) {
    open_null();
    Writer writer;
    // Six writes are more than the four buffers, so the device must have played some and handed
    // them back before the pause begins.
    ASSERT_TRUE(wait_until([&] { return writer.written() >= 6; }));
    korv::set_device_paused(true);
    settle(); // the free buffers fill up
    const int held_at = writer.written();
    std::this_thread::sleep_for(5600ms); // longer than the time-out for a stopped device
    EXPECT_EQ(writer.written(), held_at);
    korv::set_device_paused(false);
    EXPECT_TRUE(wait_until([&] { return writer.written() > held_at + 2; }));
    ASSERT_TRUE(writer.stop());
    EXPECT_FALSE(writer.failed());
    EXPECT_FALSE(log.contains(STOPPED));
}

TEST_F(OutputDriverTest, ResetWhilePausedReleasesTheBlockedWrite) {
    open_null();
    Writer writer;
    ASSERT_TRUE(wait_until([&] { return writer.written() >= 6; }));
    korv::set_device_paused(true);
    settle();
    const auto start = Clock::now();
    std::thread stopper([] {
        std::this_thread::sleep_for(100ms);
        korv::reset_device();
    });
    // stop() first asks the loop to end and then waits for the write held by the pause. The reset
    // 100 ms later has to release it, so the writer ends well within the 2 s.
    EXPECT_TRUE(writer.stop(2s));
    EXPECT_LT(Clock::now() - start, 2s);
    stopper.join();
    EXPECT_FALSE(writer.failed());
    output_driver.discard(); // plays the buffer written after the reset
}

TEST_F(OutputDriverTest, UsersPauseHoldsTheWriteToAFile) {
    // The pause is set before any device is open and has to hold for the one opened next. The
    // first write then does not return, and the file holds nothing but its header.
    korv::set_device_paused(true);
    const auto path = open_wav();
    Writer writer(2);
    settle();
    EXPECT_EQ(writer.written(), 0);
    EXPECT_EQ(size_of(path), HEADER_BYTES);
    korv::set_device_paused(false);
    EXPECT_TRUE(grows_to(path, HEADER_BYTES + 2 * STEREO_BUFFER_BYTES));
    ASSERT_TRUE(writer.stop());
    EXPECT_FALSE(writer.failed());
}

// As queued buffers are handed back unplayed, the block held by the pause
// never reaches the file.
TEST_F(OutputDriverTest, ResetWhilePausedDropsTheBlockHeldForAFile) {
    const auto path = open_wav();
    write_blocks(steady_block(1000), 1);
    korv::set_device_paused(true);
    Writer writer(1);
    settle();
    korv::reset_device();
    // The held write returns as a success although its block is dropped; the file keeps just the
    // block written before the pause.
    ASSERT_TRUE(writer.stop(2s));
    EXPECT_FALSE(writer.failed());
    EXPECT_EQ(size_of(path), HEADER_BYTES + STEREO_BUFFER_BYTES);
}

TEST_F(OutputDriverTest, WritesDuringAResetAreCountedAsTheDeviceHoldsThem) {
    // Each reset hands the buffers back through the callback, which wakes
    // the writer at once; what it writes meanwhile must not be forgotten by
    // the reset, or a later write meets a buffer still queued and the
    // device is taken for lost.
    open_null();
    Writer writer;
    ASSERT_TRUE(wait_until([&] { return writer.written() >= 6; }));
    for (int i = 0; i < 3000 && !writer.failed(); ++i) {
        korv::set_device_paused(true);
        // Waiting in every third round varies how far the writer has got when the reset arrives.
        if (i % 3 == 0) std::this_thread::sleep_for(100us);
        korv::reset_device();
    }
    ASSERT_TRUE(writer.stop());
    EXPECT_FALSE(writer.failed());
    EXPECT_FALSE(log.contains(STOPPED));
}

TEST_F(OutputDriverTest, AStopWhileNoDeviceIsOpenClearsThePause) {
    // A pause and a stop between two songs: the next song's device plays.
    korv::set_device_paused(true);
    korv::reset_device();
    open_null();
    Writer writer;
    // With four buffers, six writes cannot finish unless the device is playing, so this shows that
    // the pause is gone.
    EXPECT_TRUE(wait_until([&] { return writer.written() >= 6; }));
    ASSERT_TRUE(writer.stop());
}

TEST_F(OutputDriverTest, ReportsWhyItCannotOpen) {
    const auto missing = folder.path() / "missing" / "song.wav";
    struct Case {
        std::string spec;
        int32_t rate;
        std::string message;
    } const cases[] = {
        {"null", 0, "Format not supported!"},
        {"wav:" + missing.string(), 22050, "Can't open audio device"},
    };
    for (const auto& c : cases) {
        log.clear();
        // Selecting succeeds even for a path in a folder that does not exist; the failure is
        // expected from open(), with exactly one message.
        ASSERT_TRUE(platform::wave_out_select(c.spec));
        output_driver.rate = c.rate;
        EXPECT_EQ(output_driver.open(), -1) << c.message;
        EXPECT_FALSE(output_driver.device_open);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.messages()[0].text, c.message);
        EXPECT_EQ(log.messages()[0].kind, korv::Error);
    }
}

// A WAV "file" that is a pipe whose reader is slow (reads nothing for
// longer than a sound device may keep its buffers): the writes wait for
// it, and no failure is reported. Only a device that plays stalls.
TEST_F(OutputDriverTest, ASlowPipeIsWaitedForNotTakenForAStall) {
    const auto fifo = folder.path() / "slow.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening the read end without blocking returns although there is no writer yet, and it gives
    // the driver the reader that opening a pipe for writing waits for.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    open_wav("slow.wav");
    const auto block = steady_block(1000);
    std::thread slow_reader([reader] {
        std::this_thread::sleep_for(7s);
        // Back to blocking reads: otherwise a momentarily empty pipe would make read() return -1
        // and end the loop too early.
        fcntl(reader, F_SETFL, 0);
        char bytes[65536];
        while (::read(reader, bytes, sizeof bytes) > 0) {
        }
    });
    const auto start = Clock::now();
    // 40 blocks are 40 * 16384 = 655360 bytes, so the writes cannot all finish until the reader
    // starts after 7 s.
    write_blocks(block, 40); // far more than the pipe and the ring hold
    EXPECT_GE(Clock::now() - start, 5s);
    output_driver.drain();
    EXPECT_EQ(log.count(STOPPED), 0);
    // The reader's loop ends when the write end is closed, so this has to come before the join.
    output_driver.close();
    slow_reader.join();
    ::close(reader);
}

TEST_F(OutputDriverTest, DeviceThatFailsToWriteEndsTheSongAtOnce) {
    struct sigaction ignore {
    }, previous{};
    // Writing to a pipe that has no reader raises SIGPIPE, which by default ends the process.
    // Ignored, it lets the write fail with an error instead. The old handling is put back at the
    // end.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const auto fifo = folder.path() / "closed.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    open_wav("closed.wav");
    ::close(reader);

    const auto block = steady_block(1000);
    const auto start = Clock::now();
    int result = 0;
    // The device may fail after the write that gave it the block has returned, so a later write
    // may be the one that reports it. Eight tries are twice the number of buffers.
    for (int i = 0; i < 8 && result == 0; ++i)
        result = output_driver.write(block.data(), 4096);
    EXPECT_EQ(result, -1);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(log.count(STOPPED), 1);
    output_driver.close();
    sigaction(SIGPIPE, &previous, nullptr);
}

} // namespace
