// "Folder select": one folder of the computer, picked from a tree, and
// whether the LHA archives in it are searched too ("Include LHA"). The tree
// lists lazily: a folder's subfolders are read when it is expanded and
// dropped when it is collapsed, so it always shows the folders as they are.
#pragma once

#include <QDialog>
#include <QFileIconProvider>
#include <QSet>
#include <QString>

#include <cstdint>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FolderDialog : public QDialog {
    Q_OBJECT

public:
    // Folder paths are kept within the 260 units (terminator included) of
    // the folder buffer the playlist has always used; a deeper folder cannot
    // be chosen (OK is off while it is selected).
    static constexpr qsizetype CAPACITY = 260;

    // Selects `initialFolder` ("/a/b", compared name by name; empty for the
    // root) as far as its folders exist; "Include LHA" starts as
    // `searchArchive` says.
    FolderDialog(const QString& initialFolder, int32_t searchArchive, QWidget* owner);

    QTreeWidget& tree() const { return *tree_; }
    // The folder path of an item: empty for the root, else its parent's path,
    // '/' and its name.
    static QString FolderPath(const QTreeWidgetItem& item);
    QString selectedFolder() const;
    bool includeArchives() const;

    // Refused while the selected folder's path does not fit the buffer.
    void accept() override;

private:
    void listSubfolders(QTreeWidgetItem& item);
    void dropSubfolders(QTreeWidgetItem& item) const;
    void selectInitial(const QString& folder);
    bool selectionFits() const;
    void updateOk();

    QTreeWidget* tree_ = nullptr;
    QCheckBox* includeLha_ = nullptr;
    QPushButton* ok_ = nullptr;
    QSet<QString> mountPoints_; // shown with a drive's icon
    QFileIconProvider icons_;
};

// Runs the dialog modally over `owner`. On OK: `folder` holds the chosen
// folder (empty for the root) and `searchArchive` the state of "Include
// LHA", and the result is true. On Cancel neither changes.
bool SelectFolder(QWidget* owner, QString& folder, int32_t& searchArchive);
