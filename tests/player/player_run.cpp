#include "player_run.h"

#include "app/command_states.h"
#include "app/commands.h"
#include "app/playlist.h"
#include "settings/settings_store.h"
#include "smf_builder.h"

#include "korvsynth.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

constexpr int WAIT_MS = 10000;

} // namespace

std::string midiSong(const std::string& title, int seconds) {
    test::Track track;
    if (!title.empty()) track.meta(0, 3, title);
    // 96 ticks a quarter note at 120 beats a minute: 192 ticks a second.
    track.tempo(0, 500000).program(0, 0, 0).note_on(0, 0, 60, 100);
    track.note_off(static_cast<uint32_t>(seconds * 192), 0, 60).end();
    return test::smf(0, 96, {track});
}

PlayerRun::PlayerRun() {
    for (const char* folder : {"config", "data", "run", "songs"})
        QDir(home.path()).mkdir(QLatin1StringView(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("run"))));
}

PlayerRun::~PlayerRun() {
    stop();
}

void PlayerRun::start(const QString& commandLinePath) {
    app = std::make_unique<PlayerApp>(settingsFile());
    auto prepared = std::make_unique<PreparedDialogs>();
    dialogs = prepared.get();
    window = std::make_unique<MainWindow>(*app, commandLinePath, std::move(prepared));
}

void PlayerRun::stop() {
    if (window) window->close();
    window.reset();
    dialogs = nullptr;
    app.reset();
}

QString PlayerRun::song(const QString& name, const std::string& title, int seconds) const {
    const std::string bytes = midiSong(title, seconds);
    return file(name, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString PlayerRun::file(const QString& name, const QByteArray& content) const {
    const QString path = home.filePath(QStringLiteral("songs/") + name);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(content);
    return path;
}

QString PlayerRun::settingsFile() const {
    return SettingsStore::defaultFile();
}

QString PlayerRun::defaultPlaylist() const {
    return home.filePath(QStringLiteral("data/quaverly/default.m3u"));
}

QString PlayerRun::tempFolder() const {
    return home.filePath(QStringLiteral("run/quaverly"));
}

void PlayerRun::open(const QStringList& paths) {
    dialogs->files = paths;
    window->command(ID_OPEN_FILES);
}

void PlayerRun::startWithSongs(const QStringList& titles) {
    start();
    QStringList paths;
    for (const QString& title : titles)
        paths << song(title.toLower() + QStringLiteral(".mid"), title.toStdString());
    open(paths);
}

bool PlayerRun::waitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, WAIT_MS);
}

QString PlayerRun::playPauseText() const {
    return window->commands().action(ID_PLAY_PAUSE)->text();
}

bool PlayerRun::playing() const {
    return korv_get_status() == 1 && playPauseText() == QLatin1StringView("Pause");
}

bool PlayerRun::paused() const {
    return korv_get_status() == 2 && playPauseText() == QLatin1StringView("Unpause");
}

bool PlayerRun::stopped() const {
    const QAction* playPause = window->commands().action(ID_PLAY_PAUSE);
    return korv_get_status() == 0 &&
           (playPause->text() == QLatin1StringView("Play") || !playPause->isEnabled());
}

int PlayerRun::current() const {
    return window->playlist().current;
}
