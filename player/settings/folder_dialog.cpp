/*
 * Shows the file system as a tree whose items hold only their own names; a path is rebuilt by
 * climbing to the root item, whose path is empty. Expanding an item reads its subfolders from disk
 * and collapsing it deletes them, both through signals connected in the constructor. Each change
 * of selection rechecks whether the path fits and switches OK. SelectFolder runs the dialog and
 * copies the choice out.
 */
#include "settings/folder_dialog.h"

#include "settings/dialog_look.h"
#include "settings/wait_cursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr QSize DEFAULT_SIZE{360, 480};

// The root of the file system: what the handheld called its device.
const QString ROOT_TEXT = QStringLiteral("Computer");

// Folders only; hidden ones are left out, as the desktop's own file dialogs
// leave them out. Links to folders count as folders.
constexpr QDir::Filters FOLDERS = QDir::Dirs | QDir::NoDotAndDotDot;

// Used for file system calls only, since QDir takes an empty path as the current directory.
// Keeping the root empty elsewhere makes its children "/home", not "//home".
QString nativeFolder(const QString& path) {
    return path.isEmpty() ? QStringLiteral("/") : path;
}

bool hasSubfolder(const QString& path) {
    // Stops at the first match, so a large folder is not read in full just to decide on its arrow.
    return QDirIterator(nativeFolder(path), FOLDERS).hasNext();
}

// Read once per dialog, so a volume mounted while it is open gets a plain folder icon. The root is
// left out because it has an item and icon of its own.
QSet<QString> mountPoints() {
    QSet<QString> points;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.rootPath() != u'/') points.insert(volume.rootPath());
    return points;
}

QTreeWidgetItem::ChildIndicatorPolicy indicator(bool hasChildren) {
    // ShowIndicator draws the arrow even with no child items, which is needed because children do
    // not exist until the first expansion.
    return hasChildren ? QTreeWidgetItem::ShowIndicator
                       : QTreeWidgetItem::DontShowIndicatorWhenChildless;
}

} // namespace

FolderDialog::FolderDialog(const QString& initialFolder, int32_t searchArchive, QWidget* owner)
    : QDialog(owner), mountPoints_(mountPoints()) {
    setWindowTitle(QStringLiteral("Folder select"));
    resize(DEFAULT_SIZE);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    includeLha_ = new QCheckBox(QStringLiteral("Include LHA"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel(QStringLiteral("Folder select"), this));
    layout->addWidget(tree_);
    layout->addWidget(includeLha_);
    layout->addWidget(buttons);

    // These connections must precede selectInitial: it relies on expansion to create the children
    // it searches, and on the selection signal to set OK's first state.
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { listSubfolders(*item); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { dropSubfolders(*item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, &FolderDialog::updateOk);

    const WaitCursor wait;
    auto* root = new QTreeWidgetItem(QStringList{ROOT_TEXT});
    root->setIcon(0, icons_.icon(QFileIconProvider::Computer));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tree_->addTopLevelItem(root);
    selectInitial(initialFolder);
    includeLha_->setChecked(searchArchive != 0);
}

QString FolderDialog::FolderPath(const QTreeWidgetItem& item) {
    const QTreeWidgetItem* parent = item.parent();
    // For "music" under "home" under the root this builds "" + "/home" + "/music"; the root's
    // display text never enters the path.
    return parent == nullptr ? QString() : FolderPath(*parent) + u'/' + item.text(0);
}

QString FolderDialog::selectedFolder() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item != nullptr ? FolderPath(*item) : QString();
}

bool FolderDialog::includeArchives() const {
    return includeLha_->isChecked();
}

void FolderDialog::listSubfolders(QTreeWidgetItem& item) {
    const WaitCursor wait;
    const QString path = FolderPath(item);
    dropSubfolders(item); // a second expansion signal must not list twice
    const QFileInfoList folders =
        QDir(nativeFolder(path))
            .entryInfoList(FOLDERS, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& folder : folders) {
        const QString childPath = path + u'/' + folder.fileName();
        auto* child = new QTreeWidgetItem(QStringList{folder.fileName()});
        child->setIcon(0,
                       icons_.icon(mountPoints_.contains(childPath) ? QFileIconProvider::Drive
                                                                    : QFileIconProvider::Folder));
        child->setChildIndicatorPolicy(indicator(hasSubfolder(childPath)));
        item.addChild(child);
    }
    // Corrects the arrow to what was actually read: a folder emptied since its parent was listed
    // loses it.
    item.setChildIndicatorPolicy(indicator(item.childCount() > 0));
}

void FolderDialog::dropSubfolders(QTreeWidgetItem& item) const {
    // takeChildren hands ownership to the caller, so the detached items must be deleted here. The
    // item's arrow policy is untouched, which lets it be expanded again.
    qDeleteAll(item.takeChildren());
}

// Walks the folder's names from the root, expanding each one found; the
// last folder found is selected.
void FolderDialog::selectInitial(const QString& folder) {
    QTreeWidgetItem* current = tree_->topLevelItem(0);
    current->setExpanded(true);
    // Each expansion has listed the children by the time the loop looks for the next name. With
    // "/home/a/b" and no "b", the walk ends on "a"; an empty path stays on the root, and repeated
    // slashes are ignored.
    for (const QString& name : folder.split(u'/', Qt::SkipEmptyParts)) {
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < current->childCount() && found == nullptr; ++i)
            if (current->child(i)->text(0) == name) found = current->child(i);
        if (found == nullptr) break;
        found->setExpanded(true);
        current = found;
    }
    tree_->setCurrentItem(current);
    tree_->scrollToItem(current);
}

bool FolderDialog::selectionFits() const {
    // At most 259 units fit, leaving one for the terminator. The null test is separate because
    // selectedFolder gives an empty string both for the root and for no selection.
    return tree_->currentItem() != nullptr && selectedFolder().size() < CAPACITY;
}

void FolderDialog::updateOk() {
    ok_->setEnabled(selectionFits());
}

void FolderDialog::accept() {
    // Checked again because accept can be called without the button, whose disabled state would
    // not stop it.
    if (selectionFits()) QDialog::accept();
}

bool SelectFolder(QWidget* owner, QString& folder, int32_t& searchArchive) {
    FolderDialog dialog(folder, searchArchive, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    folder = dialog.selectedFolder();
    searchArchive = dialog.includeArchives() ? 1 : 0;
    return true;
}
