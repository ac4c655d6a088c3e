// The keys that drive the player: the arrow-key accelerators and the action
// key (Return or Enter on the playlist) with its long press.
#pragma once

#include <QObject>
#include <QShortcut>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Left and Right always change the volume; Up and Down play the previous and
// next entry only with KeyCtrl on, else they reach the list and move its
// selection.
class Accelerators {
public:
    Accelerators(QWidget* window, std::function<void(int)> dispatch);
    // Replaces the shortcuts by those of `keyCtrl`, effective at once.
    void BuildAccelerators(int32_t keyCtrl);

private:
    QWidget* window_;
    std::function<void(int)> dispatch_;
    std::vector<std::unique_ptr<QShortcut>> shortcuts_;
};

// A short press of the action key runs `shortPress` when the key is let go.
// Holding it for 750 ms makes a long press, which runs `longPress` instead,
// once the key is let go: the desktop wakes the display at any key event, so
// the display is switched only after the last one.
class ActionKey : public QObject {
public:
    static constexpr int LONG_PRESS_MS = 750;

    ActionKey(QWidget* list, std::function<void()> shortPress, std::function<void()> longPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LongPressCheck();

    std::function<void()> shortPress_;
    std::function<void()> longPress_;
    bool pressed_ = false;
    bool longPressConsumed_ = false;
    QTimer longPressTimer_;
};
