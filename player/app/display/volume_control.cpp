/*
 * Shows the output volume and passes the user's changes to it. The slider and button call
 * OutputVolume, whose changed signal calls show(), so the widget follows changes made elsewhere
 * too.
 */
#include "app/display/volume_control.h"

#include "app/display/icons.h"
#include "app/playback/output_volume.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

VolumeControl::VolumeControl(OutputVolume& volume, QWidget* parent)
    : QWidget(parent), mute_(new QToolButton(this)), slider_(new QSlider(Qt::Horizontal, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mute_);
    layout->addWidget(slider_);
    mute_->setCheckable(true);
    mute_->setAutoRaise(true);
    mute_->setAccessibleName(QStringLiteral("Mute"));
    slider_->setRange(0, 100);
    slider_->setPageStep(10);
    slider_->setMaximumWidth(120);
    slider_->setAccessibleName(QStringLiteral("Volume"));
    connect(slider_, &QSlider::valueChanged, &volume, &OutputVolume::setPercent);
    connect(mute_, &QToolButton::toggled, &volume, &OutputVolume::setMuted);
    connect(&volume, &OutputVolume::changed, this, &VolumeControl::show);
    // The signal brings later changes only, so the first state is fetched here. The range must be
    // set by now: QSlider's default ends at 99 and would cut 100.
    show(volume.percent(), volume.muted());
}

void VolumeControl::show(int percent, bool muted) {
    // Unblocked, setValue() and setChecked() would send the values just received back to
    // OutputVolume.
    const QSignalBlocker quietSlider(slider_);
    const QSignalBlocker quietMute(mute_);
    slider_->setValue(percent);
    slider_->setToolTip(QStringLiteral("Volume: %1 %").arg(percent));
    mute_->setChecked(muted);
    mute_->setIcon(icon(muted ? Picture::Muted : Picture::Volume));
    mute_->setToolTip(muted ? QStringLiteral("Sound is off: click to turn it on")
                            : QStringLiteral("Turn the sound off"));
}
