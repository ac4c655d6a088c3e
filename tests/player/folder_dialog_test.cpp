// The folder selection dialog: the lazily listed tree, the initial
// selection by names, and what OK and Cancel hand back.
#include "player_run.h"

#include "settings/folder_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Reads only the direct children, in the order the tree shows them, so comparing the list also
// checks the sorting.
QStringList childTexts(const QTreeWidgetItem& item) {
    QStringList texts;
    for (int i = 0; i < item.childCount(); ++i)
        texts << item.child(i)->text(0);
    return texts;
}

// Matches the name exactly. A missing name aborts the whole run through qFatal, which does not
// return, so no return value is needed after it. The item belongs to the tree and is gone once its
// parent is collapsed.
QTreeWidgetItem& child(QTreeWidgetItem& item, const QString& text) {
    for (int i = 0; i < item.childCount(); ++i)
        if (item.child(i)->text(0) == text) return *item.child(i);
    qFatal("no child %s", qPrintable(text));
}

// Asks the indicator policy and not the child count, because a folder's subfolders become items
// only when it is expanded.
bool showsButton(const QTreeWidgetItem& item) {
    return item.childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

} // namespace

class FolderDialogTest : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests and removed with the test object; each test builds its own tree
    // below it.
    QTemporaryDir home_;
    QString base_; // a folder some levels below the root

    // mkpath also makes missing parents and accepts a folder that is already there, so "A/new" can
    // be added to an existing "A".
    QString folder(const QString& relative) const {
        QString path = base_ + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }

private slots:
    // Only sets the path; the folder itself appears with the first call of folder(). The path is
    // cleaned because the tests compare it with the dialog's as a string.
    void init() { base_ = QDir::cleanPath(home_.filePath(QStringLiteral("tree"))); }
    void cleanup() { QDir(base_).removeRecursively(); }

    void theInitialFolderIsFoundNameByName() {
        folder(QStringLiteral("a/deeper"));
        const FolderDialog dialog(base_ + QStringLiteral("/a"), 0, nullptr);
        QCOMPARE(dialog.selectedFolder(), base_ + QStringLiteral("/a"));
        QCOMPARE(dialog.tree().currentItem()->text(0), QStringLiteral("a"));
        // The path of an item two levels down: '/', the first name, '/', the second.
        const QStringList names = base_.split(u'/', Qt::SkipEmptyParts);
        const QTreeWidgetItem* second = dialog.tree().topLevelItem(0);
        for (const QString& name : names.first(2))
            second = &child(*const_cast<QTreeWidgetItem*>(second), name);
        QCOMPARE(FolderDialog::FolderPath(*second), u'/' + names[0] + u'/' + names[1]);

        // "a" exists and "gone" does not, so the selection stays at the last folder found.
        const FolderDialog missing(base_ + QStringLiteral("/a/gone/x"), 0, nullptr);
        QCOMPARE(missing.selectedFolder(), base_ + QStringLiteral("/a"));
        // With no initial path the root item is current, and its folder is handed back as an empty
        // string, not as "/".
        const FolderDialog root(QString(), 0, nullptr);
        QCOMPARE(root.tree().currentItem(), root.tree().topLevelItem(0));
        QVERIFY(root.selectedFolder().isEmpty());
    }

    void expandingListsTheFoldersAsTheyAreNow() {
        folder(QStringLiteral("b/inner"));
        folder(QStringLiteral("A"));
        // A plain file, which must not turn up among the folders listed below.
        QFile(base_ + QStringLiteral("/file.mid")).open(QIODevice::WriteOnly);
        FolderDialog dialog(base_, 0, nullptr);
        QTreeWidgetItem& tree = *dialog.tree().currentItem();
        QCOMPARE(childTexts(tree), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
        QVERIFY(!showsButton(child(tree, QStringLiteral("A"))));
        QVERIFY(showsButton(child(tree, QStringLiteral("b"))));

        // Made while the folder is open, so they show only after a collapse and a new expansion.
        folder(QStringLiteral("c"));
        folder(QStringLiteral("A/new"));
        tree.setExpanded(false);
        QCOMPARE(tree.childCount(), 0); // dropped on collapse
        tree.setExpanded(true);
        QCOMPARE(childTexts(tree),
                 (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
        QVERIFY(showsButton(child(tree, QStringLiteral("A"))));

        // A button shown for a folder whose subfolders went meanwhile goes.
        QDir(base_ + QStringLiteral("/b/inner")).removeRecursively();
        // Looked up again, since the collapse above dropped the earlier items.
        QTreeWidgetItem& b = child(tree, QStringLiteral("b"));
        b.setExpanded(true);
        QCOMPARE(b.childCount(), 0);
        QVERIFY(!showsButton(b));
    }

    void okHandsBackTheFolderAndCancelNothing() {
        folder(QStringLiteral("songs"));
        QString chosen = base_ + QStringLiteral("/songs");
        int32_t searchArchive = 0;
        // Set up before SelectFolder, which returns only when the dialog has closed. The box is
        // ticked before the cancel to show that neither argument is written.
        onModal<FolderDialog>([](FolderDialog& dialog) {
            dialog.findChild<QCheckBox*>()->setChecked(true);
            dialog.reject();
        });
        QVERIFY(!SelectFolder(nullptr, chosen, searchArchive));
        QCOMPARE(searchArchive, 0);
        QCOMPARE(chosen, base_ + QStringLiteral("/songs"));

        onModal<FolderDialog>([](FolderDialog& dialog) {
            // Goes from "songs" up to its parent, so the folder handed back differs from the one
            // passed in.
            dialog.tree().setCurrentItem(dialog.tree().currentItem()->parent());
            dialog.findChild<QCheckBox*>()->setChecked(true);
            dialog.accept();
        });
        QVERIFY(SelectFolder(nullptr, chosen, searchArchive));
        QCOMPARE(searchArchive, 1);
        QCOMPARE(chosen, base_);
    }

    // A folder whose path does not fit the 260-unit buffer cannot be chosen.
    void aPathTooLongIsRefused() {
        // Two names of 200 units keep each within the usual file name limit, while the path is
        // over 401 units long.
        const QString deep = folder(QString(200, u'x') + u'/' + QString(200, u'y'));
        FolderDialog dialog(deep, 0, nullptr);
        QCOMPARE(dialog.selectedFolder(), deep);
        QVERIFY(deep.size() >= FolderDialog::CAPACITY);
        dialog.accept();
        QVERIFY(dialog.result() != QDialog::Accepted);
        // The parent is base_ plus 201 units, which stays below 260 only while base_ has at most
        // 58.
        dialog.tree().setCurrentItem(dialog.tree().currentItem()->parent());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(FolderDialogTest)
#include "folder_dialog_test.moc"
