/*
 * Hides the playlist lines that do not match the typed words, without removing them, so line
 * numbers stay valid while a filter is on. A change of the text, or rows added to the list, runs
 * apply() over the whole list. The field also watches the list's key presses as an event filter
 * and takes over when the user starts typing there.
 */
#include "app/input/filter_field.h"

#include "app/playlist/list_filter.h"
#include "app/playlist/playlist_view.h"

#include <QKeyEvent>

FilterField::FilterField(PlaylistView& list, std::function<QString(int)> fileName, QWidget* parent)
    : QLineEdit(parent), list_(list), fileName_(std::move(fileName)) {
    setPlaceholderText(QStringLiteral("Filter by title or file name"));
    setAccessibleName(QStringLiteral("Filter the list"));
    setToolTip(QStringLiteral("Shows only the songs whose title or file name holds every word; "
                              "Return plays the first, Escape shows all again"));
    setClearButtonEnabled(true);
    // Hidden explicitly, so showing the parent window does not bring the field up.
    hide();
    connect(this, &QLineEdit::textChanged, this, &FilterField::apply);
    // Lines that come while the filter is on are filtered too.
    connect(list_.model(), &QAbstractItemModel::rowsInserted, this, &FilterField::apply);
    list_.installEventFilter(this);
}

void FilterField::open() {
    show();
    setFocus();
    selectAll();
}

// Clearing a non-empty text emits textChanged, and apply() then shows all lines again; no separate
// reset is needed.
void FilterField::close() {
    clear();
    hide();
    list_.setFocus();
}

void FilterField::apply() {
    const ListFilter filter(text());
    // Painting is held back so that the list is redrawn once, not after each changed line.
    list_.setUpdatesEnabled(false);
    for (int line = 0; line < list_.count(); ++line)
        list_.setRowHidden(line,
                           !filter.isEmpty() &&
                               !filter.matches(list_.item(line)->text(PlaylistView::TitleColumn),
                                               fileName_(line)));
    list_.setUpdatesEnabled(true);
}

int FilterField::firstShown() const {
    for (int line = 0; line < list_.count(); ++line)
        if (!list_.isRowHidden(line)) return line;
    return -1;
}

void FilterField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no line shown, Return is swallowed and nothing plays.
        if (const int line = firstShown(); line >= 0) emit playRequested(line);
        return;
    case Qt::Key_Escape:
        return close();
    case Qt::Key_Down: // on into the narrowed list
        list_.setFocus();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

// Typing a letter on the list opens the field with it.
bool FilterField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &list_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isSpace();
    // Shift and the keypad are part of plain typing. With Ctrl, Alt or another modifier the key is
    // left to the list and the shortcuts.
    if (!printable || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != 0)
        return false;
    // A hidden field starts afresh, while one already visible keeps its words and takes the letter
    // at its cursor.
    if (isHidden()) clear();
    show();
    setFocus();
    insert(typed);
    return true;
}
