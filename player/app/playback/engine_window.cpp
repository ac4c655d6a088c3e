#include "app/playback/engine_window.h"

#include <QCoreApplication>

#include <mutex>

const QEvent::Type NotificationEvent::TYPE = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace engine_window {
namespace {

// The lock is held only to read or swap the receiver and to queue the event
// (QCoreApplication::postEvent never waits for the receiver's thread), so a
// post never blocks the engine for longer than that.
struct Window {
    KorvWindow korv{};
    std::mutex lock;
    QObject* receiver = nullptr;
};

Window& window() {
    static Window* const instance = new Window; // never destroyed, see attach()
    return *instance;
}

void post(KorvWindow*, uint32_t message, uintptr_t wparam, intptr_t) {
    Window& w = window();
    const std::lock_guard guard(w.lock);
    if (w.receiver != nullptr)
        QCoreApplication::postEvent(w.receiver, new NotificationEvent(message, wparam));
}

} // namespace

KorvWindow* attach(QObject* receiver) {
    Window& w = window();
    const std::lock_guard guard(w.lock);
    w.korv.post = &post;
    w.receiver = receiver;
    return &w.korv;
}

void detach() {
    Window& w = window();
    const std::lock_guard guard(w.lock);
    w.receiver = nullptr;
}

} // namespace engine_window
