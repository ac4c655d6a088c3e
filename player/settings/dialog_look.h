// The look the player's dialogs share: a title line in the highlight colour
// and, under it, a line drawn across the dialog.
#pragma once

class QLabel;
class QString;
class QWidget;

// Dialogs are at least this wide, so their texts and paths wrap little.
inline constexpr int DIALOG_MIN_WIDTH = 320;

// The title label of a dialog or page, its text in the highlight colour on
// the dialog's own background.
QLabel* TitleLabel(const QString& text, QWidget* parent);

// Draws the header line across the whole width of `surface`, just below
// `title` (a child of it), every time the surface is painted.
void AddHeaderLine(QWidget& surface, const QWidget& title);
