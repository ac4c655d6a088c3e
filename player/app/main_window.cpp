/*
 * Joins the parts of the player into one window. User input arrives as command ids from actions
 * and accelerators, and commandTable_ leads each to the controller, the playlist or the window
 * itself. Results come back as signals of the transport, playlist and controller, which update the
 * display strip and the command states. The constructor depends on its order: transport, then
 * widgets, then connections, and only then the saved list and the files given at start.
 */
#include "app/main_window.h"

#include "app/controller.h"
#include "app/desktop/display_power.h"
#include "app/desktop/file_dialogs.h"
#include "app/desktop/window_state.h"
#include "app/display/display_strip.h"
#include "app/display/icons.h"
#include "app/display/lyrics_pane.h"
#include "app/display/seek_bar.h"
#include "app/information_dialog.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/input/filter_field.h"
#include "app/input/keys.h"
#include "app/input/menus.h"
#include "app/playback/engine_transport.h"
#include "app/player_app.h"
#include "app/playlist/paths.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "app/window_media_player.h"
#include "settings/about_box.h"
#include "settings/options_dialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

constexpr QSize DEFAULT_SIZE{380, 540};

} // namespace

// Without `dialogs` the desktop's own file dialogs are used; passing an object replaces them.
MainWindow::MainWindow(PlayerApp& app, const QStringList& givenFiles,
                       std::unique_ptr<FileDialogs> dialogs)
    : app_(app),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<DesktopFileDialogs>(this)) {
    setWindowTitle(QStringLiteral("Quaverly for MIDI"));
    setWindowIcon(icon(Picture::Program));
    RestoreWindowState(*this, DEFAULT_SIZE, app_.settings);
    // Made before the widgets, because buildWidgets hands it to the controller.
    transport_ = std::make_unique<EngineTransport>();
    // Can run before the playlist and controller exist: the table's functions capture `this` and
    // reach the members when a command is run.
    buildCommandTable();
    buildWidgets();
    list_->setColumnWidths(app_.settings.ColumnWidths);
    connectTransport();
    connectPlaylist();
    connectList();
    connectDesktop();
    // Follows the connections, so that signals sent while the list starts up reach the display and
    // the buttons.
    playlist_->Start();
    restoreCurrentEntry();
    // Comes after the saved list and its current entry, so the given files are added to that list
    // and the first of them is what plays.
    openGivenFiles(givenFiles);
    accelerators_ = std::make_unique<Accelerators>(this, [this](int id) { command(id); });
    accelerators_->BuildAccelerators(app_.settings.KeyCtrl);
    commands_->ShowKeyCtrl(app_.settings.KeyCtrl);
    list_->setFocus();
    commands_->ShowRepeat(app_.settings.Repeat);
    commands_->ShowShuffle(app_.settings.Shuffle);
    commands_->ShowLyrics(app_.settings.ShowLyrics);
    // Sets the list buttons once by hand, whatever signals came before.
    updateListCommands();
    connectMediaControls();
}

MainWindow::~MainWindow() {
    // The list outlives the members its signals reach; silence it first.
    list_->model()->disconnect(this);
    list_->selectionModel()->disconnect(this);
}

// Creates things in the order they need one another: the actions before the bars made of them, the
// list before the playlist that fills it, and the controller last, as it takes the playlist, the
// transport and the volume control.
void MainWindow::buildWidgets() {
    commands_ = std::make_unique<CommandStates>(this, [this](int id) { command(id); });
    QToolBar& transportBar = CreateBars(*this, *commands_);

    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    display_ = new DisplayStrip(centre);
    list_ = new PlaylistView(centre);
    list_->setAccessibleName(QStringLiteral("Playlist"));
    // The seek bar, lyrics pane and filter field laid out below, and volume_ for the controller,
    // have to be set by the time they are used, hence this call ahead of the layout.
    buildDesktopWidgets(transportBar);
    layout->addWidget(display_);
    layout->addWidget(seekBar_);
    layout->addWidget(lyricsPane_);
    layout->addWidget(filter_);
    layout->addWidget(list_);
    setCentralWidget(centre);

    playlist_ = std::make_unique<Playlist>(list_, app_.settings, *dialogs_, paths::privateFolder());
    controller_ = std::make_unique<Controller>(*playlist_, *transport_, app_.settings, *volume_);
}

PlayerSettings& MainWindow::settings() const {
    return app_.settings;
}

void MainWindow::buildCommandTable() {
    // Wraps a member function as a table entry. The unary * binds tighter than .*, so the call
    // reads as (*controller_).*operation, with the controller looked up at each call.
    auto on = [this](void (Controller::*operation)()) {
        return [this, operation] { (*controller_.*operation)(); };
    };
    auto list = [this](void (Playlist::*operation)()) {
        return [this, operation] { (*playlist_.*operation)(); };
    };
    // Key and button ids are separate but may share an operation: 104 (the Down key) and 40038
    // (the Next button) both lead to NextTrack. Shuffle is switched from the stored setting, not
    // from the tick of its menu item, so the setting decides.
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
        {ID_FILE_DELETE, on(&Controller::DeleteSelected)},
        {ID_CLEAR_ALL, [this] { clearAll(); }},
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
        {ID_SHUFFLE, [this] { controller_->SetShuffle(app_.settings.Shuffle == 0); }},
        {ID_FILTER, [this] { filter_->open(); }},
        {ID_LYRICS, [this] { toggleLyrics(); }},
    };
}

Transport& MainWindow::transport() const {
    return *transport_;
}

// Keeps the sleep inhibitor, the buttons and the display in step with the transport. The inhibitor
// is on only between playing and the next pause, end or failure.
void MainWindow::connectTransport() {
    const Transport* transport = transport_.get();
    connect(transport, &Transport::fileLoading, this,
            [this] { display_->SetStatus(QStringLiteral("Loading MIDI file...")); });
    connect(transport, &Transport::instrumentsLoading, this,
            [this] { display_->SetStatus(QStringLiteral("Loading instruments...")); });
    connect(transport, &Transport::playing, this, [this] {
        sleepInhibitor_.setPlaying(true);
        commands_->ShowPlaying();
        // Clears the "Loading" text set by the two signals above.
        display_->SetStatus(QString());
        display_->SetStopped(false);
    });
    connect(transport, &Transport::paused, this, [this] {
        sleepInhibitor_.setPlaying(false);
        commands_->ShowPaused();
        // A paused song is not a stopped one, so the display leaves its stopped state here too.
        display_->SetStopped(false);
    });
    // The controller follows an end or a failure on its own, before this.
    connect(transport, &Transport::ended, this, [this] {
        sleepInhibitor_.setPlaying(false);
        display_->SetStopped(true);
        // The entry count decides between the stopped buttons and the nothing-to-play ones.
        commands_->ShowStopped(playlist_->count());
    });
    connect(transport, &Transport::failed, this, [this](const QString& reason) {
        sleepInhibitor_.setPlaying(false);
        display_->SetStopped(true);
        // The reason stays in the status line until something else writes there, such as the next
        // song starting.
        display_->SetStatus(QStringLiteral("Cannot play: ") + reason);
        commands_->ShowStopped(playlist_->count());
    });
    connect(transport, &Transport::positionChanged, display_, &DisplayStrip::SetPosition);
    connect(transport, &Transport::totalTimeChanged, display_, &DisplayStrip::SetTotal);
    connect(controller_.get(), &Controller::repeatChanged, this,
            [this](int32_t repeat) { commands_->ShowRepeat(repeat); });
}

void MainWindow::connectPlaylist() {
    const Playlist* playlist = playlist_.get();
    // Entries count from 0 but are shown from 1: index 0 shows as 1, and an index of -1 would show
    // as 0.
    connect(playlist, &Playlist::currentChanged, display_,
            [this](int32_t index) { display_->SetEntryNumber(static_cast<uint32_t>(index + 1)); });
    // A newly current entry shows as stopped; if it is then played, the transport's playing signal
    // changes the buttons.
    connect(playlist, &Playlist::entryMadeCurrent, this, [this](const QString& title, int count) {
        showEntry(title);
        commands_->ShowStopped(count);
    });
    connect(playlist, &Playlist::nothingToPlay, this, [this] {
        showEntry(QString());
        commands_->ShowNothingToPlay();
    });
    connect(playlist, &Playlist::notice, display_, &DisplayStrip::SetStatus);
    connect(playlist, &Playlist::extracting, this, [this](bool busy) {
        display_->SetStatus(busy ? QStringLiteral("Extracting...") : QString());
    });
}

// Times go back to 0 so those of the previous song do not stand beside the new title; the
// transport's signals fill them in.
void MainWindow::showEntry(const QString& title) {
    display_->SetTitle(title);
    display_->SetPosition(0);
    display_->SetTotal(0);
}

void MainWindow::connectList() {
    QAbstractItemModel* model = list_->model();
    // These two signals have the same parameters, so one loop can hold both; dataChanged and
    // modelReset differ and are connected on their own.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &MainWindow::updateListCommands);
    connect(model, &QAbstractItemModel::dataChanged, this, &MainWindow::updateListCommands);
    connect(model, &QAbstractItemModel::modelReset, this, &MainWindow::updateListCommands);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateListCommands);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { controller_->PlaySelected(); });
    // The tap is measured against the window's width, which the strip spans because the layout has
    // no margins.
    connect(display_, &DisplayStrip::tapped, this,
            [this](int x) { controller_->SeekAt(x, width()); });
    // Reads the setting at each press, so a change of KeyCtrl takes effect without connecting
    // again.
    auto shortPress = [this] {
        if (app_.settings.KeyCtrl != 0)
            controller_->PlayPause();
        else
            controller_->PlaySelected();
    };
    // Owned by the list as its child, so no pointer is kept.
    new ActionKey(list_, shortPress, &ToggleDisplayPower);
}

// Used at start and again when a later start hands over its files. An empty list leaves playback
// alone, and so does a negative index from AddGivenFiles.
void MainWindow::openGivenFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const int first = playlist_->AddGivenFiles(paths);
    if (first >= 0) controller_->PlayEntry(first);
}

// Saves without closing, for the end of a desktop session. The settings file is written last, so
// it includes whatever the earlier steps change in the settings.
void MainWindow::saveState() {
    keepWindowState();
    playlist_->SaveDefault();
    SaveSettings(app_.settings, app_.settingsFile);
}

void MainWindow::clearAll() {
    const int entries = playlist_->count();
    // Exactly CLEAR_WITHOUT_ASKING entries are still cleared at once; one more brings up the
    // question. Any answer but Yes, closing the box included, keeps the list.
    if (entries > CLEAR_WITHOUT_ASKING &&
        QMessageBox::question(
            this, QStringLiteral("Clear all"),
            QStringLiteral("Remove all %1 entries from the list?").arg(entries)) !=
            QMessageBox::Yes)
        return;
    controller_->ClearAll();
}

void MainWindow::updateListCommands() {
    commands_->UpdateListCommands(playlist_->count(), playlist_->selectedCount());
}

void MainWindow::toggleKeyCtrl() {
    // Any non-zero value counts as on and turns to 0, so the result is 0 or 1. The shortcuts and
    // the tick are then both set from this one value.
    app_.settings.KeyCtrl = app_.settings.KeyCtrl != 0 ? 0 : 1;
    accelerators_->BuildAccelerators(app_.settings.KeyCtrl);
    commands_->ShowKeyCtrl(app_.settings.KeyCtrl);
}

void MainWindow::showInformation() {
    ShowInformation(this, *playlist_);
}

void MainWindow::showOptions() {
    // The dialog gets a function to stop playback, so it need not know the controller.
    OpenOptions(this, app_.settings, [this] { controller_->StopAndWait(); });
}

void MainWindow::showAbout() {
    ShowAbout(this);
}

// The one entrance for actions and accelerators; an id without a table entry is ignored.
void MainWindow::command(int id) {
    const auto found = commandTable_.find(id);
    if (found != commandTable_.end()) found->second();
}

void MainWindow::bringToFront() {
    // Raising a minimized window does not restore it, so that is done first.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

// The close is accepted in every case; nothing here can refuse it.
void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    event->accept();
}

// Once only: a second close must not save the emptied list over the playlist.
void MainWindow::shutDown() {
    if (closed_) return;
    // Set before the work, so a close that arrives while it runs returns at once.
    closed_ = true;
    keepWindowState();
    playlist_->Close();
}
