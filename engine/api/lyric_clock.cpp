/*
 * Keeps the current song's lyrics as a shared snapshot for readers on other threads, and follows
 * playback to post a notification when the number of lyric entries already heard changes. The two
 * halves share no state: the clock copies the entry times and runs its own thread from
 * construction to destruction, which play_midi_file wraps around play_song.
 */
#include "api/lyric_clock.h"

#include "core/control.h"
#include "output/wave_output.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace korv {
namespace {

// Well inside what a listener notices, and cheap: one look at the device.
constexpr auto LOOK_INTERVAL = std::chrono::milliseconds(4);

// Starts with an empty list, so readers get a valid pointer before any song is published.
struct Published {
    std::mutex mutex;
    std::shared_ptr<const Lyrics> lyrics = std::make_shared<const Lyrics>();
};
Published published;

} // namespace

void publish_lyrics(Lyrics lyrics) {
    // Built before the lock is taken, which then covers just the pointer swap. Readers holding the
    // old list keep it alive.
    auto shared = std::make_shared<const Lyrics>(std::move(lyrics));
    const std::lock_guard lock(published.mutex);
    published.lyrics = std::move(shared);
}

std::shared_ptr<const Lyrics> current_lyrics() {
    const std::lock_guard lock(published.mutex);
    return published.lyrics;
}

LyricClock::LyricClock(const Lyrics& lyrics) {
    if (lyrics.entries.empty()) return;
    times_.reserve(lyrics.entries.size());
    for (const LyricEntry& e : lyrics.entries)
        times_.push_back(e.time);
    try {
        thread_ = std::thread(&LyricClock::run, this);
    } catch (const std::system_error&) {
        // The song plays on without the words' notifications.
        control.message(Warning, 1, "Lyrics are not followed: no thread");
    }
}

LyricClock::~LyricClock() {
    {
        // Set under the lock, so the change cannot slip between the thread's test of the flag and
        // its wait.
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stop_changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LyricClock::run() {
    // No real count equals this, so the first valid position posts even when the count is 0.
    std::size_t posted = SIZE_MAX;
    std::unique_lock lock(mutex_);
    while (!stop_changed_.wait_for(lock, LOOK_INTERVAL, [&] { return stop_; })) {
        const int64_t heard = heard_song_sample();
        if (heard < 0) continue;
        // Counts the entries timed before the heard sample, and needs ascending times: with 0, 100
        // and 200, sample 100 gives 1 and 101 gives 2. Entries passed within one interval share
        // one notification, and a jump back posts the lower count.
        const auto sung = static_cast<std::size_t>(
            std::lower_bound(times_.begin(), times_.end(), heard) - times_.begin());
        if (sung == posted) continue;
        posted = sung;
        post_notification(NOTIFY_LYRIC, sung);
    }
}

} // namespace korv
