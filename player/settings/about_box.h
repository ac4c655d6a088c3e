// "About": the program's name, version and credits, and "Register file
// types...", which makes the player the desktop's handler of ".mid" files.
#pragma once

#include <QDialog>

class AboutBox : public QDialog {
    Q_OBJECT

public:
    // The program's icon is the owner's window icon.
    explicit AboutBox(QWidget* owner);
};

// Runs the About box modally over `owner`.
void ShowAbout(QWidget* owner);

// Asks the user, then associates ".mid" files with the running program.
// Cancel writes nothing; failures are not shown.
void RegisterFileType(QWidget* owner);
