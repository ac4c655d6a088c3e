/*
 * Carries a signal from its handler through a pipe to Qt's event loop, where it comes out as
 * requested().
 */
#include "app/desktop/termination.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t writeEnd = -1;

// Async-signal-safe: one write, errno kept for the code it interrupted.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (writeEnd >= 0 && write(writeEnd, &byte, 1) < 0) {
        // A full pipe already holds a request; nothing more to say.
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals() {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the reading loop
    // below ends once the pipe is empty. On failure no handler is installed.
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        // Signals that came close together are drained at once and give one requested().
        while (read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        emit requested();
    });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : SIGNALS)
        sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // The handlers go first, then writeEnd, then the descriptors, so that a late signal does not
    // write to a closed pipe.
    for (const int number : SIGNALS)
        std::signal(number, SIG_DFL);
    writeEnd = -1;
    notifier_.reset();
    for (const int end : pipe_)
        if (end >= 0) close(end);
}
