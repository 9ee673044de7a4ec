#include "widgets/clickonlybuttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QPushButton>

CClickOnlyButtons::CClickOnlyButtons()
{
    // Sees every widget polished and shown, and every focus given.
    qApp->installEventFilter(this);
}

CClickOnlyButtons::~CClickOnlyButtons()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void CClickOnlyButtons::MakeClickOnly(QAbstractButton* pBtn)
{
    pBtn->setFocusPolicy(Qt::NoFocus);
    if (!pBtn->shortcut().isEmpty())
        pBtn->setShortcut(QKeySequence());
    if (auto* pPush = qobject_cast<QPushButton*>(pBtn)) {
        pPush->setAutoDefault(false);
        pPush->setDefault(false);
    }
}

void CClickOnlyButtons::MakeClickOnlyIn(QWidget* pIn)
{
    for (QAbstractButton* pBtn : pIn->findChildren<QAbstractButton*>())
        MakeClickOnly(pBtn);
}

bool CClickOnlyButtons::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::Polish:
        if (auto* pBtn = qobject_cast<QAbstractButton*>(pWatched))
            MakeClickOnly(pBtn);
        break;
    case QEvent::Show:
        // A dialog, or a panel inside a window: its buttons were shown
        // first, and a button box among them has just made its OK the
        // default (a message box its default button). The dialog picks one
        // itself after this, among the auto-default buttons that take the
        // focus: none.
        if (auto* pDlg = qobject_cast<QDialog*>(pWatched))
            MakeClickOnlyIn(pDlg);
        break;
    case QEvent::FocusIn:
        // A message box gives its default button the focus, whatever the
        // button's focus policy.
        if (auto* pBtn = qobject_cast<QAbstractButton*>(pWatched)) {
            pBtn->clearFocus();
            return true;
        }
        break;
    case QEvent::Shortcut:
        // A mnemonic set after the button was shown (its text changed).
        if (qobject_cast<QAbstractButton*>(pWatched))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(pWatched, pEvent);
}
