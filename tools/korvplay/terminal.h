// The terminal while a song plays: keys read without waiting for a line, and
// the progress line.
#pragma once

#include <termios.h>

namespace korvplay {

enum class Key { None, PauseResume, Rewind, Forward, Next, Quit };

class Terminal {
public:
    Terminal();  // raw keys when standard input is a terminal
    ~Terminal(); // the terminal as it was
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool interactive() const { return interactive_; }
    // Waits up to `milliseconds` for a key.
    Key read_key(int milliseconds) const;

private:
    bool interactive_ = false;
    termios saved_{};
};

} // namespace korvplay
