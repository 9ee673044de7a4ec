#pragma once
// Keys that must press no button, typed into a window on show as the
// keyboard types them, and the buttons they pressed.
#include <QStringList>

#include <functional>

class QWidget;

// Runs fnWhileOpen with the modal window that fnOpen opens, once it is on
// show; then closes whatever modal window is left, so fnOpen returns.
void WhileModal(const std::function<void(QWidget*)>& fnWhileOpen, const std::function<void()>& fnOpen);

// Types Return, Enter, keypad Enter and Space where the keyboard sends them
// (the widget with the focus, else the window); then Tab, and each of them
// again, as often as the window has widgets; then, for each button of pIn
// given the focus by code, each of them once more. pIn is the dialog or
// window walked, a panel inside a window too. Returns the name of the
// button of pIn that these keys pressed, clicked or toggled first (empty:
// none); the walk ends there. A button pressed has its signals held until
// then, so that it opens nothing that would wait for a person.
QStringList ButtonsPressedByKeys(QWidget* pIn);
