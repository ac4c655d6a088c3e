// A manual-reset event: once set it stays set, releasing every waiter,
// until it is reset.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initially_set = false) : set_(initially_set) {}

    void set() {
        const std::lock_guard guard(lock_);
        set_ = true;
        signalled_.notify_all();
    }

    void reset() {
        const std::lock_guard guard(lock_);
        set_ = false;
    }

    void wait() {
        std::unique_lock guard(lock_);
        signalled_.wait(guard, [this] { return set_; });
    }

    // Waits until the event is set or `timeout` has passed; true when set.
    bool wait_for(std::chrono::nanoseconds timeout) {
        std::unique_lock guard(lock_);
        return signalled_.wait_for(guard, timeout, [this] { return set_; });
    }

private:
    std::mutex lock_;
    std::condition_variable signalled_;
    bool set_;
};

} // namespace platform
