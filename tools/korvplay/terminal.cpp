/*
 * Puts the terminal into unbuffered, unechoed input for the lifetime of one object and turns key
 * presses into Key values. The constructor settles once whether that worked, and both reading and
 * restoring depend on the flag it sets.
 */
#include "terminal.h"

#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace korvplay {

Terminal::Terminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0)
        return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at zero, read returns at once even without input, so poll alone does the waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    interactive_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

Terminal::~Terminal() {
    if (interactive_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

Key Terminal::read_key(int milliseconds) const {
    if (!interactive_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return Key::None;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, milliseconds) <= 0) return Key::None;
    char keys[8];
    const ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
    if (n <= 0) return Key::None;
    // Arrow keys arrive as three bytes, such as ESC [ D for left.
    if (n >= 3 && keys[0] == '\x1b' && keys[1] == '[') {
        if (keys[2] == 'D') return Key::Rewind;
        if (keys[2] == 'C') return Key::Forward;
        return Key::None;
    }
    switch (keys[0]) {
    case ' ':
        return Key::PauseResume;
    case 'n':
    case 'N':
        return Key::Next;
    case 'q':
    case 'Q':
        return Key::Quit;
    default:
        return Key::None;
    }
}

} // namespace korvplay
