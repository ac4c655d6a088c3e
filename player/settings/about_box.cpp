/*
 * Builds the About dialog entirely in its constructor and runs it modally from a local object. Its
 * button leads to the same RegisterFileType that other callers can use, which asks first and then
 * passes the running program's path on to the association code. Widgets get the dialog as parent,
 * so Qt deletes them with it.
 */
#include "settings/about_box.h"

#include "settings/dialog_look.h"
#include "settings/file_association.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ICON_SIZE = 32;

QLabel* iconLabel(const QIcon& icon, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The icon may supply a smaller pixmap than asked for; the top alignment then keeps it level
    // with the first line of text beside it.
    label->setPixmap(icon.pixmap(ICON_SIZE, ICON_SIZE));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

// The icon of a MIDI file, shown beside "Register file types...".
QIcon midiFileIcon() {
    // The fallbacks nest: the MIDI icon, then the theme's general audio icon, then the plain file
    // icon, for themes that lack the first two.
    return QIcon::fromTheme(QStringLiteral("audio-midi"),
                            QIcon::fromTheme(QStringLiteral("audio-x-generic"),
                                             QFileIconProvider().icon(QFileIconProvider::File)));
}

QString credits() {
    // QUAVERLY_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    return QStringLiteral("MIDI Player based on Korvel\n\n"
                          "Software synthesis from Gravis UltraSound patches by the korvsynth "
                          "library; songs inside LHA archives read by its own archive reader.\n\n"
                          "Linux edition " QUAVERLY_VERSION ", built with Qt ") +
           QLatin1StringView(qVersion());
}

} // namespace

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("About"));
    QLabel* title = TitleLabel(QStringLiteral("Veltrano presents"), this);
    // The header line keeps a reference to the title, so the title must live as long as the dialog
    // can paint; as its child it does.
    AddHeaderLine(*this, *title);
    // Without an owner the application's own icon stands in.
    const QIcon program = owner != nullptr ? owner->windowIcon() : QApplication::windowIcon();
    auto* reg = new QPushButton(QStringLiteral("Register file types..."), this);
    connect(reg, &QPushButton::clicked, this, [this] { RegisterFileType(this); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* body = new QGridLayout;
    body->addWidget(iconLabel(program, this), 0, 0);
    body->addWidget(textLabel(QStringLiteral("Quaverly for MIDI v1.16"), this), 0, 1);
    // Spans one row and both columns. The stretch set below on row 1 and column 1 gives spare room
    // to this text, not to the icons.
    body->addWidget(textLabel(credits(), this), 1, 0, 1, 2);
    body->addWidget(iconLabel(midiFileIcon(), this), 2, 0);
    body->addWidget(reg, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    body->setColumnStretch(1, 1);
    body->setRowStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(title->sizeHint().height() / 2);
    layout->addLayout(body);
    layout->addWidget(buttons);
    setMinimumWidth(DIALOG_MIN_WIDTH);
}

void ShowAbout(QWidget* owner) {
    AboutBox box(owner);
    box.exec();
}

void RegisterFileType(QWidget* owner) {
    const auto answer = QMessageBox::warning(
        owner, QStringLiteral("Register file type..."),
        QStringLiteral("Associate Quaverly with *.mid\n\nIf you want to associate Quaverly with "
                       "*.mid file extension press OK otherwise press Cancel.\n"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // Escape or closing the box counts as Cancel, so only an explicit OK goes on to write.
    if (answer != QMessageBox::Ok) return;
    AssociateMidiFiles(QCoreApplication::applicationFilePath());
}
