// Records the engine's messages for the lifetime of the object; safe to
// read while the player thread reports.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace test {

struct LoggedMessage {
    int kind;
    int level;
    std::string text;
};

class MessageLog {
public:
    explicit MessageLog(int max_level = 4);
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    std::vector<LoggedMessage> messages() const;
    bool contains(const std::string& text) const;
    int count(const std::string& text) const;
    void clear();

private:
    static void receive(void* context, int kind, int level, const char* text);
    mutable std::mutex mutex_;
    std::vector<LoggedMessage> messages_;
};

} // namespace test
