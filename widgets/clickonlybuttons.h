#pragma once
// Buttons act on a click or a touch only, in every window of the program:
// the main window, the windows in its work area, every dialog and panel, the
// keypad, and Qt's own message boxes and file dialogs.
//
// Qt lets a key press a button in three ways: Space (and the arrow keys in
// a row of option buttons) on the button that holds the focus, which a click
// or Tab gives it; Return or Enter in a dialog, on its default button or the
// auto-default one with the focus (a dialog makes its first push button the
// default when it is shown, a button box its OK-like button); and a button's
// mnemonic, Alt with its underlined letter (in a message box the letter
// alone). So a key typed into a dialog that was not meant for it (a file
// name and its Return meant for a file dialog no longer open, a Return after
// a click) switched on "Use Program Feed", or answered a question.
//
// Here no button holds the focus, none is a dialog's default and none has
// a mnemonic. Each button is made so when it is first polished (before it is
// first shown), each dialog again as it is shown (the defaults a button box
// sets then), and a button given the focus by code lets it go.
// Every other key goes where it went: a text field takes typing and its
// Return, a list its arrows, a file dialog its typed name, Escape closes the
// dialog on top as its Cancel (a question's escape button, No), and the
// keyboard pendant's keys reach the main window.
#include <QObject>

class QAbstractButton;
class QWidget;

class CClickOnlyButtons : public QObject
{
public:
    // Watches every window of the program from now on.
    CClickOnlyButtons();
    ~CClickOnlyButtons() override;

    // One button, and every button inside a widget.
    static void MakeClickOnly(QAbstractButton* pBtn);
    static void MakeClickOnlyIn(QWidget* pIn);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
};
