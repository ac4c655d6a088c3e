// The dialogs through which the playlist commands ask for files and folders.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QWidget;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Songs and archives to add, full paths in the order chosen; none on cancel.
    virtual QStringList OpenFiles(const QString& startFolder) = 0;
    // A playlist file; empty on cancel.
    virtual QString OpenPlaylist(const QString& startFolder) = 0;
    virtual QString SavePlaylist(const QString& startFolder) = 0;
    // A folder to add (empty for the root), none on cancel; `searchArchive`
    // follows the user's choice.
    virtual std::optional<QString> SelectFolder(int32_t& searchArchive) = 0;
};

// The picker library when it is installed, else Qt's file dialogs.
class DesktopFileDialogs : public FileDialogs {
public:
    explicit DesktopFileDialogs(QWidget* owner) : owner_(owner) {}
    QStringList OpenFiles(const QString& startFolder) override;
    QString OpenPlaylist(const QString& startFolder) override;
    QString SavePlaylist(const QString& startFolder) override;
    std::optional<QString> SelectFolder(int32_t& searchArchive) override;

private:
    QWidget* owner_;
};

// The files a picker returned in its buffer of `capacity` units: one path,
// or a folder followed by names. None when the first text names nothing
// that exists.
QStringList PickedFiles(const char16_t* buffer, std::size_t capacity);
