#pragma once
// Gives the keyboard focus back when a window of the program closes. With no
// window manager (a Pi that starts the program with xinit) nobody else does:
// the X server hands the focus to the root window, and a dialog left under
// the one that closed (PWM Settings under its speed table) takes no key,
// Escape and the keypad Enter included, until it is clicked. The focus goes
// to the dialog now on top, else to the main window.
#include <QObject>

class QWidget;

class CFocusReturn : public QObject
{
public:
    // pMain: the window that takes the focus when no dialog is left.
    explicit CFocusReturn(QWidget* pMain);
    ~CFocusReturn() override;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void Return();

    QWidget* m_pMain;
    bool m_bQueued = false;
};
