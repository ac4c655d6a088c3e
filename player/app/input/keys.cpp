/*
 * Maps keys to commands in two ways: arrow keys become window shortcuts that dispatch a command
 * id, and Return or Enter on the list is timed by an event filter to tell a short press from a
 * long one. The shortcut set depends on the KeyCtrl setting and is rebuilt whole when that
 * changes.
 */
#include "app/input/keys.h"

#include "app/input/commands.h"

#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace {

struct Accelerator {
    Qt::Key key;
    int command;
};

constexpr Accelerator WITH_KEY_CTRL[] = {
    {Qt::Key_Up, ID_PREVIOUS_KEY},
    {Qt::Key_Down, ID_NEXT_KEY},
    {Qt::Key_Left, ID_VOLUME_DOWN},
    {Qt::Key_Right, ID_VOLUME_UP},
};
constexpr Accelerator WITHOUT_KEY_CTRL[] = {
    {Qt::Key_Left, ID_VOLUME_DOWN},
    {Qt::Key_Right, ID_VOLUME_UP},
};

// The event must be a key press or release, because the cast is unchecked; eventFilter tests the
// type first.
bool isActionKey(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

Accelerators::Accelerators(QWidget* window, std::function<void(int)> dispatch)
    : window_(window), dispatch_(std::move(dispatch)) {}

void Accelerators::BuildAccelerators(int32_t keyCtrl) {
    // The old shortcuts must go before new ones are made: two on the same key in one window are
    // ambiguous to Qt, and neither would emit activated.
    shortcuts_.clear();
    auto add = [this](const Accelerator& accelerator) {
        auto shortcut = std::make_unique<QShortcut>(QKeySequence(accelerator.key), window_);
        QObject::connect(shortcut.get(), &QShortcut::activated, window_,
                         [this, id = accelerator.command] { dispatch_(id); });
        shortcuts_.push_back(std::move(shortcut));
    };
    if (keyCtrl != 0)
        for (const Accelerator& accelerator : WITH_KEY_CTRL)
            add(accelerator);
    else
        for (const Accelerator& accelerator : WITHOUT_KEY_CTRL)
            add(accelerator);
}

ActionKey::ActionKey(QWidget* list, std::function<void()> shortPress,
                     std::function<void()> longPress)
    : QObject(list), shortPress_(std::move(shortPress)), longPress_(std::move(longPress)) {
    longPressTimer_.setSingleShot(true);
    longPressTimer_.setInterval(LONG_PRESS_MS);
    connect(&longPressTimer_, &QTimer::timeout, this, &ActionKey::LongPressCheck);
    list->installEventFilter(this);
}

// The timer runs out only while the key is still down: letting it go stops it.
void ActionKey::LongPressCheck() {
    // Just a note for the release, which picks the callback.
    longPressConsumed_ = true;
}

bool ActionKey::eventFilter(QObject*, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::KeyRelease) || !isActionKey(event)) return false;
    // Repeats of a held key are swallowed too; otherwise each would restart the timer and a long
    // press would never be reached.
    if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) return true;
    // Let go after 300 ms, the timer is stopped and shortPress_ runs. Let go after 900 ms, the
    // flag was set at 750 ms and longPress_ runs.
    if (press) {
        pressed_ = true;
        longPressConsumed_ = false;
        longPressTimer_.start();
    } else if (pressed_) {
        // A release without its press (the press closed a dialog) does nothing.
        pressed_ = false;
        longPressTimer_.stop();
        if (longPressConsumed_)
            longPress_();
        else
            shortPress_();
    }
    // The key ends here, so the list does not act on it as well.
    return true;
}
