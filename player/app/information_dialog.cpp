/*
 * Builds a modal box of read-only fields from an engine probe of one file and runs it for the
 * selected playlist entry. ShowInformation finds the entry, has an archive member extracted, and
 * gives the dialog two strings: the path to probe and the text to show for it. The constructor
 * probes at once, so the file has to be in place before the dialog is made. After the box closes,
 * the selection is looked up afresh to decide whether the extracted copy can go.
 */
#include "app/information_dialog.h"

#include "app/playlist/playlist.h"
#include "settings/dialog_look.h"
#include "settings/utf16.h"

#include "korvsynth.h"
#include "platform/text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Length of each probe buffer in UTF-16 units. probed() takes its array by reference to this exact
// size, so a buffer of another length does not compile.
constexpr std::size_t PROBE_UNITS = 256;
constexpr int FIELD_LINES = 3;

QString probed(const char16_t (&text)[PROBE_UNITS]) {
    return QString::fromUtf16(text,
                              static_cast<qsizetype>(platform::utf16_length(text, PROBE_UNITS)));
}

QPlainTextEdit* field(const QString& text, QWidget* parent) {
    auto* edit = new QPlainTextEdit(text, parent);
    edit->setReadOnly(true);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Room for three lines plus the frame and document margin at top and bottom: with a line
    // spacing of 16, a frame of 1 and a margin of 4 that is 16 * 3 + 2 * (1 + 4) = 58 pixels.
    edit->setFixedHeight(
        edit->fontMetrics().lineSpacing() * FIELD_LINES +
        2 * (edit->frameWidth() + static_cast<int>(edit->document()->documentMargin())));
    return edit;
}

} // namespace

InformationDialog::InformationDialog(const QString& file, const QString& shownAs, QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("MIDI information"));
    // Zero-filled, so a buffer the probe leaves untouched reads as an empty string.
    char16_t title[PROBE_UNITS]{}, copyright[PROBE_UNITS]{};
    korv_get_mid_info(utf16(file), title, copyright);
    path_ = field(shownAs, this);
    title_ = field(probed(title), this);
    copyright_ = field(probed(copyright), this);

    QLabel* header = TitleLabel(QStringLiteral("MIDI information"), this);
    AddHeaderLine(*this, *header);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addSpacing(header->sizeHint().height() / 2);
    for (const auto& [label, edit] : {std::pair{"File: ", path_}, std::pair{"Title: ", title_},
                                      std::pair{"Copyright:", copyright_}}) {
        layout->addWidget(new QLabel(QLatin1StringView(label), this));
        layout->addWidget(edit);
    }
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(DIALOG_MIN_WIDTH);
}

QString InformationDialog::path() const {
    return path_->toPlainText();
}

QString InformationDialog::title() const {
    return title_->toPlainText();
}

QString InformationDialog::copyright() const {
    return copyright_->toPlainText();
}

void ShowInformation(QWidget* owner, Playlist& playlist) {
    const PlaylistEntry* selected = playlist.entryAt(playlist.selectedLine());
    if (selected == nullptr) return;
    if (selected->kind == EntryArchiveMember)
        playlist.ExtractMember(selected->path, selected->headerOffset, selected->memberName);
    // A member is known by its archive and its name, not by the copy.
    const QString shownAs = selected->kind == EntryArchiveMember
                                ? selected->path + u'\n' + selected->memberName
                                : selected->path;
    InformationDialog dialog(playlist.PlayPath(*selected), shownAs, owner);
    dialog.exec();
    // Looked up again: while the dialog was open the end of a song may have
    // made the shown member current, and the engine now plays its copy.
    const PlaylistEntry* closed = playlist.entryAt(playlist.selectedLine());
    if (closed != nullptr && closed->kind == EntryArchiveMember && !closed->isCurrent)
        playlist.RemoveExtractedFile(*closed);
}
