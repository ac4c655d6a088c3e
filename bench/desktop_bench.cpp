// The player's desktop parts under load: media-control calls answered over a
// private session bus, the list filter narrowing a 5,000-entry list per
// keystroke (painted offscreen), and 1,000 MIDI files dropped onto the real
// player (each read for its title).
//   desktop_bench [--benchmark_filter=...]
#include "app/desktop/mpris.h"
#include "app/input/filter_field.h"
#include "dbus_session.h"
#include "fake_media_player.h"
#include "player_run.h"

#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"

#include <QApplication>
#include <QDBusMessage>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

// The media controls served on a thread of their own, so the benchmark's
// blocking calls are answered while it waits.
struct ServedControls {
    FakePlayer player;
    QThread thread;
    QObject worker; // lives on the thread
    Mpris* mpris = nullptr;

    ServedControls() {
        worker.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            &worker, [this] { mpris = new Mpris(player); }, Qt::BlockingQueuedConnection);
    }
    ~ServedControls() {
        QMetaObject::invokeMethod(
            &worker, [this] { delete mpris; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

DBusSession* bus = nullptr;
ServedControls* controls = nullptr;

void callAnswered(benchmark::State& state, const QDBusMessage& message) {
    QDBusConnection client = bus->client();
    for (auto _ : state) {
        const QDBusMessage reply = client.call(message);
        if (reply.type() != QDBusMessage::ReplyMessage) state.SkipWithError("no answer");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MprisPlayPause(benchmark::State& state) {
    callAnswered(state,
                 QDBusMessage::createMethodCall(
                     QString::fromLatin1(Mpris::SERVICE), QString::fromLatin1(Mpris::PATH),
                     QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlayPause")));
}

void BM_MprisGetMetadata(benchmark::State& state) {
    controls->player.track_ =
        MediaTrack{1, QStringLiteral("Song"), QStringLiteral("/a.mid"), 1, QString()};
    auto message = QDBusMessage::createMethodCall(
        QString::fromLatin1(Mpris::SERVICE), QString::fromLatin1(Mpris::PATH),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << QStringLiteral("org.mpris.MediaPlayer2.Player");
    callAnswered(state, message);
}

// One keystroke on a shown list of state.range(0) lines: the filter applied
// and the list laid out and painted again.
void BM_FilterKeystroke(benchmark::State& state) {
    PlaylistView list;
    for (int line = 0; line < state.range(0); ++line)
        list.addItem(
            new QTreeWidgetItem({QStringLiteral("Song number %1 of the evening").arg(line)}));
    list.resize(380, 400);
    list.show();
    FilterField field(
        list, [](int line) { return QStringLiteral("song%1.mid").arg(line); }, nullptr);
    const QString typed[] = {QStringLiteral("7"), QStringLiteral("77"), QStringLiteral("777"),
                             QString()};
    size_t next = 0;
    for (auto _ : state) {
        field.setText(typed[next++ % std::size(typed)]);
        list.repaint();
    }
    state.SetItemsProcessed(state.iterations());
}

// A drop of state.range(0) MIDI files onto the list, from the drop to the
// lines shown; the list is emptied between drops.
void BM_DropFiles(benchmark::State& state) {
    PlayerRun run;
    run.start();
    run.window->show();
    QStringList paths;
    for (int song = 0; song < state.range(0); ++song)
        paths << run.song(QStringLiteral("drop/%1.mid").arg(song), "Song " + std::to_string(song));
    for (auto _ : state) {
        run.window->addPaths(paths);
        QApplication::processEvents();
        state.PauseTiming();
        if (run.window->playlist().count() != state.range(0)) state.SkipWithError("lines lost");
        run.window->playlist().ClearAll();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MprisPlayPause)->UseRealTime();
BENCHMARK(BM_MprisGetMetadata)->UseRealTime();
BENCHMARK(BM_FilterKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropFiles)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DBusSession session; // before anything connects to a bus
    if (!session.start()) {
        std::fprintf(stderr, "desktop_bench: dbus-daemon did not start\n");
        return 1;
    }
    bus = &session;
    ServedControls served;
    controls = &served;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
