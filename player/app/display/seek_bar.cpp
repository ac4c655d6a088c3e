/*
 * Ties a slider and a time label to the playing song. setTotal() and setPosition() bring the
 * song's state in, and seekRequested carries the user's choice out, on a release or a key step.
 * Setting the slider's value in code sends no request, so following playback does not cause a
 * seek. The event filter sees the slider's mouse events first, for the jump and the time tooltip.
 */
#include "app/display/seek_bar.h"

#include "app/display/clock_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>

SeekBar::SeekBar(QWidget* parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal, this)), time_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(slider_, 1);
    layout->addWidget(time_);
    // Without tracking, moves arrive only with a button held, and hovering would show no time.
    slider_->setMouseTracking(true);
    slider_->installEventFilter(this);
    slider_->setAccessibleName(QStringLiteral("Position in the song"));
    slider_->setToolTip(QStringLiteral("Drag to move through the song"));
    time_->setAccessibleName(QStringLiteral("Elapsed and total time"));
    connect(slider_, &QSlider::sliderReleased, this,
            [this] { emit seekRequested(static_cast<uint32_t>(slider_->value())); });
    // Keys move the slider in steps; each step seeks at once.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        // The signal comes before value() changes, so the new place is read from sliderPosition().
        // A drag raises SliderMove and waits for the release.
        if (!slider_->isSliderDown() && action != QAbstractSlider::SliderMove)
            emit seekRequested(static_cast<uint32_t>(slider_->sliderPosition()));
    });
    slider_->setPageStep(10);
    showTime();
}

// Over the song's own length: the engine's tail after it is no place to go.
void SeekBar::setTotal(uint32_t engineTotal) {
    total_ = SongLength(engineTotal);
    slider_->setRange(0, static_cast<int>(total_));
    showTime();
}

void SeekBar::setPosition(uint32_t seconds) {
    position_ = seconds;
    if (!slider_->isSliderDown()) slider_->setValue(static_cast<int>(seconds));
    showTime();
}

void SeekBar::showTime() {
    // In the engine's tail the position passes the song's length: 291 of 290 reads 4:50 / 4:50.
    time_->setText(ElapsedAndTotal(std::min(position_, total_), total_));
}

int SeekBar::valueAt(int x) const {
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.orientation = Qt::Horizontal;
    const QRect groove = slider_->style()->subControlRect(QStyle::CC_Slider, &option,
                                                          QStyle::SC_SliderGroove, slider_);
    // A groove 200 wide from x = 10 with a range of 0 to 290 turns x = 110 into 145; places beyond
    // its ends give the minimum or maximum.
    return QStyle::sliderValueFromPosition(slider_->minimum(), slider_->maximum(),
                                           x - groove.left(), groove.width());
}

bool SeekBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != slider_ || !slider_->isEnabled()) return false;
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int value = slider_->isSliderDown() ? slider_->sliderPosition()
                                                  : valueAt(mouse->position().toPoint().x());
        QToolTip::showText(mouse->globalPosition().toPoint(),
                           ClockTime(static_cast<uint32_t>(value)), slider_);
    } else if (event->type() == QEvent::MouseButtonPress) {
        // Jump to the pointer, so the press grabs the handle there.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            slider_->setValue(valueAt(mouse->position().toPoint().x()));
    }
    // False lets the slider handle the event too.
    return false;
}
