/*
 * Reads the display's power level over Qt's own X11 connection and forces the opposite one, giving
 * up without effect as soon as the connection, a library function or enabled DPMS is missing.
 */
#include "app/desktop/display_power.h"

#include <QGuiApplication>
#include <QLibrary>

// The X11 libraries are loaded when needed, so the player runs unchanged on
// Wayland and without them.
namespace {

using Display = struct _XDisplay;
using DpmsCapable = int (*)(Display*);
using DpmsInfo = int (*)(Display*, unsigned short*, unsigned char*);
using DpmsForceLevel = int (*)(Display*, unsigned short);
using XFlush = int (*)(Display*);

constexpr unsigned short DPMS_MODE_ON = 0;
constexpr unsigned short DPMS_MODE_OFF = 3;

Display* x11Display() {
    // Null when there is no application object or Qt does not run on X11. The connection belongs
    // to Qt and must not be closed here.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

void ToggleDisplayPower() {
    Display* display = x11Display();
    if (display == nullptr) return;
    // 6 is the library's major version, as in libXext.so.6. A library that cannot be loaded shows
    // up as null pointers from resolve().
    QLibrary xext(QStringLiteral("Xext"), 6);
    QLibrary x11(QStringLiteral("X11"), 6);
    const auto capable = reinterpret_cast<DpmsCapable>(xext.resolve("DPMSCapable"));
    const auto info = reinterpret_cast<DpmsInfo>(xext.resolve("DPMSInfo"));
    const auto force = reinterpret_cast<DpmsForceLevel>(xext.resolve("DPMSForceLevel"));
    const auto flush = reinterpret_cast<XFlush>(x11.resolve("XFlush"));
    // The pointers are tested first, since `capable` is called in the same condition.
    if (!capable || !info || !force || !flush || !capable(display)) return;
    unsigned short level = 0;
    unsigned char enabled = 0;
    if (!info(display, &level, &enabled) || !enabled) return;
    // Standby (1) and suspend (2) are not "on" either, so from them the display is switched on.
    force(display, level == DPMS_MODE_ON ? DPMS_MODE_OFF : DPMS_MODE_ON);
    // Xlib may hold requests back in its buffer; flushing sends this one now.
    flush(display);
}
