#pragma once
// The keyboard pendant's grab. While keyboard control is on, the main window
// holds the keyboard so that the pendant's keys reach it whatever widget has
// the focus. A file dialog needs the keys itself (a new name is typed), and
// so does a panel with a text field of its own (the text of the shape
// designer), which borrows the keyboard: while one is open the grab is let
// go, the keys reach the dialog or the text, and only the keypad Enter, the
// pendant's emergency stop, still goes to the main window. When the last
// file dialog closes, or the panel gives the keyboard back, the grab is
// taken again.
//
// Escape never moves the machine: while a dialog is open (a question, a
// keypad, a settings dialog, a panel of the shape designer), Escape goes to
// the dialog on top, also when the grab brings it to the owner or the focus
// sits on a control behind a panel. So every dialog can be left from the
// keyboard, also on a display without a window manager.
//
// A held Escape is one Escape: its repeats reach nothing, wherever its press
// went. They would close the window under the one the press closed, or
// answer No to the question the press asked. The X server repeats a held key
// as a release and a press at the same instant; Qt marks the pair as a
// repeat only when it reads both together, and a program busy elsewhere (a
// Pi running a job) may read them apart, long after the press closed its
// dialog. The times the server gave them stay the same however late they
// are read, so a press at the very instant of the last release is a repeat.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtGlobal>

#include <functional>

class QKeyEvent;
class QWidget;

class CPendantGrab : public QObject
{
public:
    // pOwner holds the grab; onEnter gets the keypad Enter's press and
    // release in a window that does not have the grab; onRelease runs each time the grab
    // is let go for a file dialog (held pendant keys end there: their
    // release goes to the dialog).
    CPendantGrab(QWidget* pOwner, std::function<void(QEvent*)> onEnter, std::function<void()> onRelease);
    ~CPendantGrab() override;

    // Whether the pendant wants the keyboard (keyboard control on). Takes or
    // lets go the grab at once, unless a file dialog is open or the keyboard
    // is lent: it is then taken when the dialog closes or the keyboard comes
    // back.
    void SetWanted(bool bWanted);
    bool IsWanted() const { return m_bWanted; }
    // A panel that takes typed text borrows the keyboard (true) and gives it
    // back (false). Lent, it is let go as for a file dialog.
    void SetLent(bool bLent);
    // File dialogs on show.
    int OpenFileDialogs() const { return int(m_lstFileDialogs.size()); }
    // The window system's time of a key from the keyboard (it carries the
    // keyboard's key code too); 0 for a key made up inside the program.
    static quint64 KeyboardTime(const QKeyEvent* pKey);
    // The dialog on top: the modal dialog window, else the panel run
    // modally inside a window (which Qt does not count as modal) shown
    // last. Null when none is open.
    QWidget* TopDialog() const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // Holds the grab exactly while it is wanted, not lent and no file dialog
    // is open.
    void Apply();
    // Escape that reaches a widget outside the dialog on top (the owner,
    // through the grab, or a control behind a panel) goes to that dialog.
    bool PassEscape(QObject* pWatched, QEvent* pEvent);

    QWidget* m_pOwner;
    std::function<void(QEvent*)> m_OnEnter;
    std::function<void()> m_OnRelease;
    bool m_bWanted = false;
    bool m_bLent = false;
    // The Escape handed to the dialog on top, on its way through the dialog
    // and the widgets it goes on to: not handed on again. A question the
    // dialog asks meanwhile takes the next Escape, a new event.
    QEvent* m_pPassing = nullptr;
    // The last Escape pressed went to a dialog: its releases are that
    // dialog's and reach nothing, until Escape is pressed anew.
    bool m_bEscapeGone = false;
    // The window system's time of the last Escape release from the keyboard
    // (0: none, or a release made up inside the program).
    quint64 m_uEscapeUpTime = 0;
    QSet<QObject*> m_lstFileDialogs;
    QList<QPointer<QWidget>> m_lstPanels; // dialogs inside windows, in the order last shown
};
