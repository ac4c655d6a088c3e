#include "app/main_window.h"

#include "app/controller.h"
#include "app/desktop/display_power.h"
#include "app/desktop/file_dialogs.h"
#include "app/desktop/window_state.h"
#include "app/display/display_strip.h"
#include "app/display/icons.h"
#include "app/information_dialog.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/input/keys.h"
#include "app/input/menus.h"
#include "app/playback/engine_window.h"
#include "app/player_app.h"
#include "app/playlist/paths.h"
#include "app/playlist/playlist.h"
#include "settings/about_box.h"
#include "settings/options_dialog.h"

#include "korvsynth.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

constexpr QSize DEFAULT_SIZE{380, 540};

} // namespace

MainWindow::MainWindow(PlayerApp& app, const QString& commandLinePath,
                       std::unique_ptr<FileDialogs> dialogs)
    : app_(app),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<DesktopFileDialogs>(this)) {
    setWindowTitle(QStringLiteral("Quaverly for MIDI"));
    setWindowIcon(icon(Picture::Program));
    RestoreWindowState(*this, DEFAULT_SIZE, app_.settings);
    korv_set_parent_wnd(engine_window::attach(this));
    buildCommandTable();
    buildNotificationTable();
    buildWidgets();
    connectList();
    startPlaylist(commandLinePath);
    accelerators_ = std::make_unique<Accelerators>(this, [this](int id) { command(id); });
    accelerators_->BuildAccelerators(app_.settings.KeyCtrl);
    commands_->ShowKeyCtrl(app_.settings.KeyCtrl);
    keepAwakeTimer_.start(Controller::KEEP_AWAKE_MS);
    connect(&keepAwakeTimer_, &QTimer::timeout, this,
            [this] { controller_->KeepAwakeTick(Controller::KEEP_AWAKE_TIMER); });
    list_->setFocus();
    commands_->ShowRepeat(app_.settings.Repeat);
    updateListCommands();
}

MainWindow::~MainWindow() {
    engine_window::detach();
    // The list outlives the members its signals reach; silence it first.
    list_->model()->disconnect(this);
    list_->selectionModel()->disconnect(this);
}

void MainWindow::buildWidgets() {
    commands_ = std::make_unique<CommandStates>(this, [this](int id) { command(id); });
    CreateBars(*this, *commands_);

    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    display_ = new DisplayStrip([this] { return playlist_ ? playlist_->current : -1; }, centre);
    list_ = new QListWidget(centre);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    layout->addWidget(display_);
    layout->addWidget(list_);
    setCentralWidget(centre);

    playlist_ = std::make_unique<Playlist>(list_, *display_, *commands_, app_.settings, *dialogs_,
                                           paths::privateFolder());
    controller_ = std::make_unique<Controller>(*playlist_, *display_, *commands_, app_.settings);
}

void MainWindow::buildCommandTable() {
    auto on = [this](void (Controller::*operation)()) {
        return [this, operation] { (*controller_.*operation)(); };
    };
    auto list = [this](void (Playlist::*operation)()) {
        return [this, operation] { (*playlist_.*operation)(); };
    };
    commandTable_ = {
        {ID_REPEAT_CYCLE, on(&Controller::CycleRepeat)},
        {ID_PLAY_PAUSE_KEY, on(&Controller::PlayPause)},
        {ID_NEXT_KEY, on(&Controller::NextTrack)},
        {ID_PREVIOUS_KEY, on(&Controller::PreviousTrack)},
        {ID_VOLUME_DOWN, on(&Controller::VolumeDown)},
        {ID_VOLUME_UP, on(&Controller::VolumeUp)},
        {ID_EXIT, [this] { close(); }},
        {ID_OPEN_FILES, list(&Playlist::OpenFiles)},
        {ID_OPEN_PLAYLIST, list(&Playlist::OpenPlaylist)},
        {ID_FILE_DELETE, list(&Playlist::DeleteSelected)},
        {ID_CLEAR_ALL, list(&Playlist::ClearAll)},
        {ID_FILE_UP, list(&Playlist::MoveUp)},
        {ID_FILE_DOWN, list(&Playlist::MoveDown)},
        {ID_PLAY_PAUSE, on(&Controller::PlayPause)},
        {ID_INFORMATION, [this] { showInformation(); }},
        {ID_STOP, on(&Controller::StopPlayback)},
        {ID_PREVIOUS, on(&Controller::PreviousTrack)},
        {ID_NEXT, on(&Controller::NextTrack)},
        {ID_SAVE_PLAYLIST, list(&Playlist::SavePlaylist)},
        {ID_REPEAT_ALL, [this] { controller_->SelectRepeat(ID_REPEAT_ALL); }},
        {ID_REPEAT_ONE, [this] { controller_->SelectRepeat(ID_REPEAT_ONE); }},
        {ID_REPEAT_NONE, [this] { controller_->SelectRepeat(ID_REPEAT_NONE); }},
        {ID_OPTIONS, [this] { showOptions(); }},
        {ID_ABOUT, [this] { showAbout(); }},
        {ID_DIRECTORY_SELECT, list(&Playlist::AddFolder)},
        {ID_KEY_CTRL, [this] { toggleKeyCtrl(); }},
        {ID_REWIND, on(&Controller::Rewind)},
        {ID_FAST_FORWARD, on(&Controller::FastForward)},
        {ID_NOTHING, [] {}},
    };
}

void MainWindow::buildNotificationTable() {
    notificationTable_ = {
        {NOTIFY_PLAYING,
         [this](uint32_t) {
             commands_->ShowPlaying();
             display_->SetStatus(QString());
         }},
        {NOTIFY_PAUSED, [this](uint32_t) { commands_->ShowPaused(); }},
        {NOTIFY_ENDED,
         [this](uint32_t) {
             commands_->ShowStopped(playlist_->count());
             controller_->OnTrackEnd(false);
         }},
        {NOTIFY_TOTAL_TIME, [this](uint32_t seconds) { display_->SetTotal(seconds); }},
        {NOTIFY_CURRENT_TIME, [this](uint32_t seconds) { display_->SetPosition(seconds); }},
        {NOTIFY_DEVICE_ERROR,
         [this](uint32_t) {
             commands_->ShowStopped(playlist_->count());
             controller_->OnTrackEnd(true);
         }},
        {NOTIFY_FILE_LOADING,
         [this](uint32_t) {
             display_->SetStatus(QString::fromUtf16(u"MIDI file is loading·..."));
         }},
        {NOTIFY_INSTRUMENTS_LOADING,
         [this](uint32_t) { display_->SetStatus(QStringLiteral("Instruments is loading...")); }},
    };
}

void MainWindow::connectList() {
    QAbstractItemModel* model = list_->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &MainWindow::updateListCommands);
    connect(model, &QAbstractItemModel::dataChanged, this, &MainWindow::updateListCommands);
    connect(model, &QAbstractItemModel::modelReset, this, &MainWindow::updateListCommands);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateListCommands);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { controller_->PlaySelected(); });
    connect(display_, &DisplayStrip::tapped, this,
            [this](int x) { controller_->SeekAt(x, width()); });
    auto shortPress = [this] {
        if (app_.settings.KeyCtrl != 0)
            controller_->PlayPause();
        else
            controller_->PlaySelected();
    };
    new ActionKey(list_, shortPress, &ToggleDisplayPower);
}

void MainWindow::startPlaylist(const QString& commandLinePath) {
    playlist_->Start(commandLinePath);
    if (!commandLinePath.isEmpty()) controller_->PlayCurrent();
}

void MainWindow::updateListCommands() {
    commands_->UpdateListCommands(playlist_->count(), playlist_->selectedCount());
}

void MainWindow::toggleKeyCtrl() {
    app_.settings.KeyCtrl = app_.settings.KeyCtrl != 0 ? 0 : 1;
    accelerators_->BuildAccelerators(app_.settings.KeyCtrl);
    commands_->ShowKeyCtrl(app_.settings.KeyCtrl);
}

void MainWindow::showInformation() {
    ShowInformation(this, *playlist_);
}

void MainWindow::showOptions() {
    OpenOptions(this, [this] { controller_->StopPlayback(); });
}

void MainWindow::showAbout() {
    ShowAbout(this);
}

void MainWindow::command(int id) {
    const auto found = commandTable_.find(id);
    if (found != commandTable_.end()) found->second();
}

void MainWindow::notification(uint32_t message, uintptr_t wparam) {
    const auto found = notificationTable_.find(message);
    if (found != notificationTable_.end()) found->second(static_cast<uint32_t>(wparam));
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == NotificationEvent::TYPE) {
        const auto* posted = static_cast<NotificationEvent*>(event);
        notification(posted->message, posted->wparam);
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    event->accept();
}

// Once only: a second close must not save the emptied list over the playlist.
void MainWindow::shutDown() {
    if (closed_) return;
    closed_ = true;
    keepAwakeTimer_.stop();
    KeepWindowState(*this, app_.settings);
    playlist_->Close();
}
