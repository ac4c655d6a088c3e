// The engine's view of the main window: a KorvWindow whose posted messages
// become Qt events for one receiver, delivered on the receiver's thread.
#pragma once

#include "korvsynth.h"

#include <QEvent>
#include <QObject>

#include <cstdint>

// One engine notification (NOTIFY_* and its wparam).
class NotificationEvent : public QEvent {
public:
    static const QEvent::Type TYPE;
    NotificationEvent(uint32_t number, uintptr_t parameter)
        : QEvent(TYPE), message(number), wparam(parameter) {}
    const uint32_t message;
    const uintptr_t wparam;
};

namespace engine_window {

// The process's one KorvWindow, posting to `receiver` from now on. It lives
// as long as the process, because the engine's threads may still post after
// the window is gone (a song keeps playing until korv_term).
KorvWindow* attach(QObject* receiver);
// Drops every later post; called before the receiver is destroyed.
void detach();

} // namespace engine_window
