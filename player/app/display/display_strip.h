// The display strip along the top of the main window: entry number, time in
// seven-segment digits, status line, title and seek bar. A tap on it seeks.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

class DisplayStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 45;

    explicit DisplayStrip(QWidget* parent);

    // The number of the current entry, counted from 1; 0 for none.
    void SetEntryNumber(uint32_t number);
    // Stopped, the time shows the song's length; else its position.
    void SetStopped(bool stopped);
    void SetTitle(const QString& text);
    void SetStatus(const QString& text);
    // Redraws only the time and the seek bar, and only when the position changed.
    void SetPosition(uint32_t seconds);
    void SetTotal(uint32_t seconds);

    uint32_t position() const { return position_; }
    uint32_t totalTime() const { return totalTime_; }
    const QString& titleText() const { return titleText_; }
    const QString& statusText() const { return statusText_; }

signals:
    void tapped(int x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PaintDisplay(QPainter& painter);
    void DrawTime(QPainter& painter, uint32_t p);
    void drawNumber(QPainter& painter, int x, int spacing, int digits, uint32_t value);
    void describe();
    QRect timeRect() const;
    QRect seekBarRect() const;

    uint32_t entryNumber_ = 0;
    int shift_ = 0; // of the time and status, right, for entry numbers of four digits or more
    bool stopped_ = true;
    uint32_t position_ = 0;
    uint32_t totalTime_ = 0;
    QString titleText_;
    QString statusText_;
    QFont statusFont_;
};
