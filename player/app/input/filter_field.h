// The playlist's filter field, hidden until Ctrl+F or until the user types
// on the list: it narrows the list to the lines whose title or file name
// holds every word typed. Return plays the first line shown; Escape clears
// the filter and hides the field.
#pragma once

#include <QLineEdit>

#include <functional>

class PlaylistView;

class FilterField : public QLineEdit {
    Q_OBJECT

public:
    // `fileName` gives the file name of a line.
    FilterField(PlaylistView& list, std::function<QString(int)> fileName, QWidget* parent);

    // Shows the field with the keyboard in it.
    void open();
    // The first line the filter lets through, -1 for none.
    int firstShown() const;

signals:
    void playRequested(int line);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void close();

    PlaylistView& list_;
    std::function<QString(int)> fileName_;
};
