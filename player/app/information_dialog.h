// "MIDI information": the selected playlist entry's file (an archive
// member's archive and name), with the song's title and copyright notice.
// A member is extracted first, because the engine's probe reads files.
#pragma once

#include <QDialog>

class Playlist;
class QPlainTextEdit;

class InformationDialog : public QDialog {
    Q_OBJECT

public:
    // Shows `shownAs` with the title and copyright the probe reads from
    // `path` (empty when the file has none or cannot be read).
    InformationDialog(const QString& path, const QString& shownAs, QWidget* owner);

    QString path() const;
    QString title() const;
    QString copyright() const;

private:
    QPlainTextEdit* path_ = nullptr;
    QPlainTextEdit* title_ = nullptr;
    QPlainTextEdit* copyright_ = nullptr;
};

// Runs the dialog for the first selected line; nothing without a selection.
// A member's extracted copy is deleted when the dialog closes, unless the
// member is the current entry, which plays from it.
void ShowInformation(QWidget* owner, Playlist& playlist);
