// The toolbar's volume: a mute button and a slider of the sound output's
// volume in percent, kept in step with every other change of it.
#pragma once

#include <QSlider>
#include <QToolButton>
#include <QWidget>

class OutputVolume;

class VolumeControl : public QWidget {
    Q_OBJECT

public:
    VolumeControl(OutputVolume& volume, QWidget* parent = nullptr);

    QSlider& slider() const { return *slider_; }
    QToolButton& mute() const { return *mute_; }

private:
    void show(int percent, bool muted);

    QToolButton* mute_;
    QSlider* slider_;
};
