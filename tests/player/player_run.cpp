/*
 * Builds a real player inside a temporary home and drives it through its commands, so that tests
 * can compare the window, the files and the engine. The constructor points the XDG variables into
 * that home, start() then prepares the settings and makes the application and the window, and
 * stop() takes them down again but leaves the files for another start(). Engine notifications
 * arrive at the transport as Qt events, and a filter logs them on the way. The waiting helpers run
 * the event loop until the log, or the engine's status together with the Play/Pause text, shows
 * what a test expects.
 */
#include "player_run.h"

#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/playback/engine_window.h"
#include "app/playback/transport.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "patch_builder.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "smf_builder.h"

#include "korvsynth.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <iterator>

namespace {

// Generous: a loaded machine may take long to load, play or end a song.
constexpr int WAIT_MS = 30000;

// The run's patch set: one tone for every program of bank 0.
QString writePatchSet(const QDir& folder) {
    const std::string patch = test::tone_patch();
    QFile tone(folder.filePath(QStringLiteral("tone.pat")));
    if (tone.open(QIODevice::WriteOnly))
        tone.write(patch.data(), static_cast<qsizetype>(patch.size()));
    QString config = QStringLiteral("bank 0\n");
    // Gives "0 tone.pat" to "127 tone.pat", the whole range of a MIDI program number. The tone is
    // named without a folder, as both files lie side by side.
    for (int program = 0; program < 128; ++program)
        config += QString::number(program) + QStringLiteral(" tone.pat\n");
    QString path = folder.filePath(QStringLiteral("tone.cfg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(config.toUtf8());
    return path;
}

} // namespace

QStringList LineTexts(const MainWindow& window) {
    QStringList texts;
    for (int line = 0; line < window.list().count(); ++line)
        texts << window.list().item(line)->text(PlaylistView::TitleColumn);
    return texts;
}

int NotificationLog::count(uint32_t message) const {
    return static_cast<int>(parameters(message).size());
}

QList<uintptr_t> NotificationLog::parameters(uint32_t message) const {
    QList<uintptr_t> found;
    for (const auto& [number, wparam] : received_)
        if (number == message) found << wparam;
    return found;
}

// A filter runs before the watched object, so an event is logged just before the transport handles
// it. Returning false lets it through; true would keep it from the transport. The type check is
// what permits the cast.
bool NotificationLog::eventFilter(QObject*, QEvent* event) {
    if (event->type() == NotificationEvent::TYPE) {
        const auto* posted = static_cast<const NotificationEvent*>(event);
        received_.append({posted->message, posted->wparam});
    }
    return false;
}

std::string midiSong(const std::string& title, int seconds) {
    test::Track track;
    // Meta event 3 is the track name. With an empty title there is no such event at all, while a
    // title of spaces is still written.
    if (!title.empty()) track.meta(0, 3, title);
    // 96 ticks a quarter note at 120 beats a minute: 192 ticks a second.
    track.tempo(0, 500000).program(0, 0, 0).note_on(0, 0, 60, 100);
    // The note's end sets the song's length: 3 seconds put it at tick 576, 75 seconds at tick
    // 14400.
    track.note_off(static_cast<uint32_t>(seconds * 192), 0, 60).end();
    return test::smf(0, 96, {track});
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QPalette darkPalette() {
    const QColor text(230, 230, 230);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::Base, QColor(28, 28, 30));
    dark.setColor(QPalette::AlternateBase, QColor(36, 36, 40));
    dark.setColor(QPalette::Button, QColor(50, 50, 54));
    dark.setColor(QPalette::Highlight, QColor(60, 110, 200));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                      QPalette::HighlightedText, QPalette::ToolTipText})
        dark.setColor(role, text);
    dark.setColor(QPalette::ToolTipBase, QColor(50, 50, 54));
    // Must follow the loop above: setColor() without a group writes all groups, and would
    // overwrite these disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    return dark;
}

EngineConfig engineConfig() {
    EngineConfig config{};
    korv_get_configuration(&config);
    return config;
}

PlayerRun::PlayerRun() {
    for (const char* folder : {"config", "data", "run", "songs", "patches"})
        QDir(home.path()).mkdir(QLatin1StringView(folder));
    // The XDG rules want the runtime folder open to its owner alone (mode 0700), and
    // QStandardPaths checks this.
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // These variables belong to the whole process and must be set before start() asks for the
    // default settings file. Of two runs alive at once, the later one's folders would count for
    // both.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("run"))));
}

PlayerRun::~PlayerRun() {
    stop();
}

void PlayerRun::start(const QStringList& givenFiles) {
    {
        // The inner block ends the store's life before PlayerApp opens the same file. A patch set
        // is written only when the settings name none, so a second start() keeps what the first
        // one, or the test, has stored.
        SettingsStore store(settingsFile());
        if (!store.text(MidiSettings::kConfigFile, std::size(EngineConfig{}.ConfigFile))) {
            store.setText(MidiSettings::kConfigFile,
                          writePatchSet(QDir(home.filePath(QStringLiteral("patches")))));
            store.sync();
        }
    }
    app = std::make_unique<PlayerApp>(settingsFile());
    auto prepared = std::make_unique<PreparedDialogs>();
    // Taken before ownership moves into the window; valid only as long as the window lives, which
    // is why stop() clears it.
    dialogs = prepared.get();
    window = std::make_unique<MainWindow>(*app, givenFiles, std::move(prepared));
    // Logging begins here, so notifications handled while the window was being constructed are not
    // counted.
    window->transport().installEventFilter(&notifications);
}

void PlayerRun::stop() {
    // Closing comes first so that the window does its work at close, such as saving the default
    // playlist. The window was given a reference to the application and must go before it. A
    // second call, as from the destructor, finds both pointers null.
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
    QString path = home.filePath(QStringLiteral("songs/") + name);
    // The name may contain folders, as in "dir/sub.mid/d.mid". An existing file of that name is
    // replaced.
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
    // Needs start() first, since dialogs is null until then. The paths stay set for later
    // commands.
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

bool PlayerRun::handles(uint32_t message, const std::function<void()>& action) {
    // Counted before the action, so a notification handled while the action still runs, for
    // example inside a modal dialog, is enough to end the wait.
    const int before = notifications.count(message);
    action();
    return waitUntil([&] { return notifications.count(message) > before; });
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
    // With an empty list the command is disabled, and that counts as stopped whatever its text
    // says.
    return korv_get_status() == 0 &&
           (playPause->text() == QLatin1StringView("Play") || !playPause->isEnabled());
}

int PlayerRun::current() const {
    return window->playlist().currentIndex();
}

void PlayerRun::notify(uint32_t message, uintptr_t wparam) {
    NotificationEvent event(message, wparam);
    // sendEvent() delivers at once and passes the filter, so the event is logged and handled when
    // this returns. It also leaves ownership here, which an event on the stack needs.
    QCoreApplication::sendEvent(&window->transport(), &event);
}
