#include "settings/dialog_look.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// The line sits this far from the top at least, and never crosses the title.
constexpr int HEADER_LINE_Y = 24;
constexpr int BELOW_TITLE = 3;

// Paints before the surface paints itself; dialogs and pages draw nothing
// of their own over their background, so the line stays.
class HeaderLine : public QObject {
public:
    HeaderLine(QWidget& surface, const QWidget& title) : QObject(&surface), title_(title) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto& surface = static_cast<QWidget&>(*watched);
            const int titleBottom = title_.mapTo(&surface, QPoint(0, title_.height())).y();
            const int y = std::max(HEADER_LINE_Y, titleBottom + BELOW_TITLE);
            QPainter painter(&surface);
            painter.setPen(surface.palette().color(QPalette::WindowText));
            painter.drawLine(0, y, surface.width(), y);
        }
        return false;
    }

private:
    const QWidget& title_;
};

} // namespace

QLabel* TitleLabel(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    title->setPalette(palette);
    return title;
}

void AddHeaderLine(QWidget& surface, const QWidget& title) {
    surface.installEventFilter(new HeaderLine(surface, title));
}
