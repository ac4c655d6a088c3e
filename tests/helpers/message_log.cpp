/*
 * Registers the object itself as the sink's context, so that messages flow through a static
 * callback into one vector. The callback and the readers share that vector under a mutex.
 */
#include "message_log.h"

#include "core/control.h"

#include <algorithm>

namespace test {

MessageLog::MessageLog(int max_level) {
    korv::set_message_sink(&MessageLog::receive, this, max_level);
}

MessageLog::~MessageLog() {
    korv::set_message_sink(nullptr, nullptr, -1);
}

void MessageLog::receive(void* context, int kind, int level, const char* text) {
    auto* log = static_cast<MessageLog*>(context);
    const std::lock_guard lock(log->mutex_);
    log->messages_.push_back({kind, level, text});
}

std::vector<LoggedMessage> MessageLog::messages() const {
    const std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can walk it without the lock while new messages arrive.
    return messages_;
}

void MessageLog::clear() {
    const std::lock_guard lock(mutex_);
    messages_.clear();
}

bool MessageLog::contains(const std::string& text) const {
    // No lock here: count takes the mutex, which must not be locked twice by one thread.
    return count(text) > 0;
}

int MessageLog::count(const std::string& text) const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(),
                                          [&](const LoggedMessage& m) { return m.text == text; }));
}

} // namespace test
