#include "app/pendantgrab.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

CPendantGrab::CPendantGrab(QWidget* pOwner, std::function<void(QEvent*)> onEnter, std::function<void()> onRelease)
    : m_pOwner(pOwner)
    , m_OnEnter(std::move(onEnter))
    , m_OnRelease(std::move(onRelease))
{
    // Sees every dialog shown and every key pressed in the program.
    qApp->installEventFilter(this);
}

CPendantGrab::~CPendantGrab()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (QWidget::keyboardGrabber() == m_pOwner)
        m_pOwner->releaseKeyboard();
}

void CPendantGrab::SetWanted(bool bWanted)
{
    m_bWanted = bWanted;
    Apply();
}

void CPendantGrab::SetLent(bool bLent)
{
    m_bLent = bLent;
    Apply();
}

quint64 CPendantGrab::KeyboardTime(const QKeyEvent* pKey)
{
    return pKey->nativeScanCode() != 0 ? pKey->timestamp() : 0;
}

QWidget* CPendantGrab::TopDialog() const
{
    // A dialog window run modally blocks every other window: it is on top.
    if (QWidget* pModal = QApplication::activeModalWidget())
        return pModal;
    // Qt counts no panel inside a window as modal, though a panel run by
    // exec() holds its designer until it closes.
    for (int i = m_lstPanels.size() - 1; i >= 0; --i) {
        QWidget* pPanel = m_lstPanels[i];
        if (pPanel && pPanel->isVisible() && pPanel->isModal())
            return pPanel;
    }
    return nullptr;
}

void CPendantGrab::Apply()
{
    const bool bHeld = QWidget::keyboardGrabber() == m_pOwner;
    const bool bHold = m_bWanted && !m_bLent && m_lstFileDialogs.isEmpty();
    if (bHold && !bHeld) {
        m_pOwner->grabKeyboard();
    } else if (!bHold && bHeld) {
        m_pOwner->releaseKeyboard();
        if (m_bWanted && m_OnRelease)
            m_OnRelease();
    }
}

bool CPendantGrab::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::Show:
        // Taken before the owner was on the screen (keyboard control on at
        // start), the grab held inside the program only: the window system
        // had no window to give the keyboard to. Taken again once it has,
        // so that keys reach the owner wherever the display's focus is.
        if (pWatched == m_pOwner && QWidget::keyboardGrabber() == m_pOwner) {
            QTimer::singleShot(0, m_pOwner, [this]() {
                if (QWidget::keyboardGrabber() == m_pOwner)
                    m_pOwner->grabKeyboard();
            });
        }
        // A dialog inside a window: a panel, modal once run by exec() (which
        // may come after it is shown).
        if (qobject_cast<QDialog*>(pWatched) && !static_cast<QWidget*>(pWatched)->isWindow()) {
            m_lstPanels.removeAll(nullptr);
            m_lstPanels.removeAll(static_cast<QWidget*>(pWatched));
            m_lstPanels.append(static_cast<QWidget*>(pWatched));
        }
        if (qobject_cast<QFileDialog*>(pWatched)) {
            m_lstFileDialogs.insert(pWatched);
            Apply();
        }
        break;
    case QEvent::Hide:
        if (m_lstFileDialogs.remove(pWatched))
            Apply();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (PassEscape(pWatched, pEvent))
            return true;
        // Only the keypad Enter, the emergency stop, and only while the
        // pendant wants the keyboard but another window has it: with the
        // grab held the key reaches the owner by itself. Its release goes
        // along, so the pendant never takes Enter for a key still held.
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if (pKey->key() == Qt::Key_Enter && m_bWanted && pWatched != m_pOwner
            && QWidget::keyboardGrabber() != m_pOwner && pWatched->isWidgetType()) {
            if (m_OnEnter)
                m_OnEnter(pEvent);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(pWatched, pEvent);
}

bool CPendantGrab::PassEscape(QObject* pWatched, QEvent* pEvent)
{
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    if (pKey->key() != Qt::Key_Escape || !pWatched->isWidgetType() || pEvent == m_pPassing)
        return false;
    // A key made up inside the program has no time and is judged by Qt's
    // mark alone. Judged the same each time the event is seen on its way up
    // from a control to its window: a press changes nothing read here.
    const quint64 uTime = KeyboardTime(pKey);
    if (pEvent->type() == QEvent::KeyRelease) {
        m_uEscapeUpTime = uTime;
        // The releases of an Escape that went to a dialog are that dialog's:
        // they close nothing under it.
        if (m_bEscapeGone)
            return true;
    } else {
        if (pKey->isAutoRepeat() || (uTime != 0 && uTime == m_uEscapeUpTime))
            return true;
        m_bEscapeGone = false;
    }
    // A list that drops down is above every dialog; a dialog's own keys are
    // left alone, and with no dialog open Escape is nobody's.
    QWidget* pTop = QApplication::activePopupWidget();
    if (!pTop)
        pTop = TopDialog();
    for (QWidget* pTo = static_cast<QWidget*>(pWatched); pTop && pTo; pTo = pTo->parentWidget()) {
        if (pTo == pTop)
            return false;
    }
    if (!pTop)
        return false;
    // The dialog takes Escape as its own Cancel (a question as its escape
    // button, a list as closing it). Its Cancel may ask a question and wait
    // for the answer in here: the rest of this Escape is already the
    // dialog's, and the next one goes to the question.
    QKeyEvent escape(pKey->type(), pKey->key(), pKey->modifiers(), pKey->nativeScanCode(), pKey->nativeVirtualKey(),
                     pKey->nativeModifiers(), pKey->text(), pKey->isAutoRepeat());
    escape.setTimestamp(pKey->timestamp());
    QEvent* const pOuter = m_pPassing;
    m_pPassing = &escape;
    if (pEvent->type() == QEvent::KeyPress)
        m_bEscapeGone = true;
    QCoreApplication::sendEvent(pTop, &escape);
    m_pPassing = pOuter;
    return true;
}
