// The seek slider under the strip and the time beside it ("1:23 / 4:50").
// The slider follows the song unless the user holds it; a press jumps to the
// pointer, a drag shows the time under the pointer, and the release seeks.
#pragma once

#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <cstdint>

class SeekBar : public QWidget {
    Q_OBJECT

public:
    explicit SeekBar(QWidget* parent = nullptr);

    // The engine's total time of the song.
    void setTotal(uint32_t engineTotal);
    void setPosition(uint32_t seconds);
    QSlider& slider() const { return *slider_; }
    QLabel& time() const { return *time_; }

signals:
    void seekRequested(uint32_t seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int valueAt(int x) const;
    void showTime();

    QSlider* slider_;
    QLabel* time_;
    uint32_t position_ = 0;
    uint32_t total_ = 0;
};
