// The words of the song being played, for the exports, and the clock that
// tells the window which syllable the listener hears.
#pragma once

#include "midi/lyrics.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korv {

// Makes `lyrics` the current song's (player thread); the exports read them
// from any thread.
void publish_lyrics(Lyrics lyrics);
std::shared_ptr<const Lyrics> current_lyrics();

// While it lives, posts NOTIFY_LYRIC whenever the number of syllables heard
// changes: the song sample heard is the output's own (what has reached the
// speakers, through pauses and jumps), looked at every few milliseconds on a
// thread of its own, so that the play loop is never held up. No thread for a
// song without words.
class LyricClock {
public:
    explicit LyricClock(const Lyrics& lyrics);
    ~LyricClock();
    LyricClock(const LyricClock&) = delete;
    LyricClock& operator=(const LyricClock&) = delete;

private:
    void run();

    std::vector<int32_t> times_;
    std::mutex mutex_;
    std::condition_variable stop_changed_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace korv
