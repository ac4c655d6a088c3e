#include "app/playback/engine_transport.h"

#include "app/playback/engine_window.h"
#include "settings/utf16.h"

#include "korvsynth.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <mutex>
#include <utility>

namespace {

// The engine takes paths of up to 259 UTF-16 units.
constexpr qsizetype ENGINE_PATH_UNITS = 259;
constexpr unsigned long IDLE_POLL_MS = 5;
// Idle at two checks in a row, so that an end posted just after the
// engine went idle has arrived.
constexpr int IDLE_CHECKS = 2;

// The engine's last error message, kept for the reason of a song it gives
// up. Written on the engine's threads; never destroyed, as they may still
// write while the program ends.
struct LastError {
    std::mutex lock;
    QString text;
};

LastError& lastError() {
    static LastError* const instance = new LastError;
    return *instance;
}

void keepError(void*, int32_t kind, int32_t, const char16_t* text) {
    constexpr int32_t ERROR = 2, FATAL = 3;
    if (kind != ERROR && kind != FATAL) return;
    LastError& last = lastError();
    const std::lock_guard guard(last.lock);
    last.text = QString::fromUtf16(text);
}

QString takeLastError() {
    LastError& last = lastError();
    const std::lock_guard guard(last.lock);
    return std::exchange(last.text, QString());
}

// The engine names the file first ("PATH: Corrupt MIDI file."); the strip
// has room for the reason only.
QString reasonOf(const QString& message, const QString& path) {
    const QString prefix = path + QLatin1StringView(": ");
    if (message.startsWith(prefix)) return message.mid(prefix.size());
    if (message.isEmpty() || message == path) return QStringLiteral("Not a playable MIDI file");
    return message;
}

// Why a file cannot reach the engine; empty when it can.
QString unplayable(const QString& path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) return QStringLiteral("No such file");
    if (!file.isFile()) return QStringLiteral("Not a regular file");
    if (!file.isReadable()) return QStringLiteral("Permission denied");
    if (path.size() > ENGINE_PATH_UNITS) return QStringLiteral("Path too long");
    return {};
}

// The words the engine read with the song, syllable by syllable.
SongLyrics readSongLyrics() {
    SongLyrics lyrics;
    int32_t karaoke = 0;
    const int32_t count = korv_get_lyric_count(&karaoke);
    lyrics.karaoke = karaoke != 0;
    for (int32_t i = 0; i < count; ++i) {
        KorvLyric entry{};
        const int32_t length = korv_get_lyric(i, &entry, nullptr, 0);
        if (length < 0) break; // the next song's words came meanwhile
        QString text(length, QChar());
        korv_get_lyric(i, nullptr, reinterpret_cast<char16_t*>(text.data()), length + 1);
        lyrics.syllables.append({entry.time, (entry.flags & KORV_LYRIC_NEW_LINE) != 0,
                                 (entry.flags & KORV_LYRIC_NEW_PARAGRAPH) != 0, text});
    }
    return lyrics;
}

} // namespace

EngineTransport::EngineTransport() {
    korv_set_parent_wnd(engine_window::attach(this));
    korv_set_message_handler(&keepError, nullptr, 0);
    loadingCheck_.setInterval(LOADING_CHECK_MS);
    connect(&loadingCheck_, &QTimer::timeout, this, &EngineTransport::checkLoading);
}

EngineTransport::~EngineTransport() {
    engine_window::detach();
}

void EngineTransport::play(const QString& path) {
    loadingCheck_.stop();
    if (const QString reason = unplayable(path); !reason.isEmpty()) {
        // The song it was to replace ends, and its end is not the news.
        if (korv_get_status() != 0) {
            superseded_ = true;
            stopping_ = true;
            korv_stop();
        }
        fail(reason);
        return;
    }
    superseded_ = true;
    stopping_ = false;
    path_ = path;
    takeLastError();
    korv_play(utf16(path));
    setPosition(0);
}

void EngineTransport::pause() {
    korv_pause();
}

void EngineTransport::stop() {
    loadingCheck_.stop();
    if (korv_get_status() != 0) stopping_ = true;
    korv_stop();
}

void EngineTransport::fastForward(int32_t seconds) {
    korv_ff(seconds);
}

void EngineTransport::rewind(int32_t seconds) {
    korv_rew(seconds);
}

void EngineTransport::seek(int32_t seconds) {
    korv_seek(seconds);
}

Transport::Status EngineTransport::status() const {
    return stopping_ ? Stopped : static_cast<Status>(korv_get_status());
}

bool EngineTransport::waitUntilIdle() {
    const QDeadlineTimer deadline(IDLE_WAIT_MS);
    while (korv_get_status() != 0 && !deadline.hasExpired())
        QThread::msleep(IDLE_POLL_MS);
    return korv_get_status() == 0;
}

void EngineTransport::notify(uint32_t message, uintptr_t wparam) {
    switch (message) {
    case NOTIFY_FILE_LOADING:
        if (!lyrics().isEmpty()) setLyrics({});
        superseded_ = false;
        idleChecks_ = 0;
        loadingCheck_.start();
        emit fileLoading();
        break;
    case NOTIFY_INSTRUMENTS_LOADING:
        emit instrumentsLoading();
        break;
    case NOTIFY_PLAYING:
        loadingCheck_.stop();
        emit playing();
        break;
    case NOTIFY_PAUSED:
        emit paused();
        break;
    case NOTIFY_ENDED:
    case NOTIFY_DEVICE_ERROR: {
        const bool abandoned = message == NOTIFY_DEVICE_ERROR;
        if (superseded_ && !abandoned) break;
        superseded_ = false;
        stopping_ = false;
        loadingCheck_.stop();
        setPosition(0);
        emit ended(abandoned);
        break;
    }
    case NOTIFY_TOTAL_TIME:
        // The words are the engine's from just before this notification.
        setLyrics(readSongLyrics());
        setTotalTime(static_cast<uint32_t>(wparam));
        break;
    case NOTIFY_LYRIC:
        emit lyricHeard(static_cast<int>(wparam));
        break;
    case NOTIFY_CURRENT_TIME:
        setPosition(static_cast<uint32_t>(wparam));
        break;
    default:
        break;
    }
}

bool EngineTransport::event(QEvent* event) {
    if (event->type() != NotificationEvent::TYPE) return Transport::event(event);
    const auto* posted = static_cast<NotificationEvent*>(event);
    notify(posted->message, posted->wparam);
    return true;
}

// The engine gives up a song it cannot read without a notification: it
// only goes idle while the song loads.
void EngineTransport::checkLoading() {
    if (korv_get_status() != 0 || stopping_) {
        idleChecks_ = 0;
        return;
    }
    if (++idleChecks_ < IDLE_CHECKS) return;
    loadingCheck_.stop();
    fail(reasonOf(takeLastError(), path_));
}

void EngineTransport::fail(const QString& reason) {
    setPosition(0);
    emit failed(reason);
}
