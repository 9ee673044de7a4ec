#include "app/focusreturn.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

CFocusReturn::CFocusReturn(QWidget* pMain)
    : m_pMain(pMain)
{
    // Sees every window of the program hide.
    qApp->installEventFilter(this);
}

CFocusReturn::~CFocusReturn()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CFocusReturn::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::Hide && pWatched->isWidgetType()) {
        auto* pWidget = static_cast<QWidget*>(pWatched);
        const Qt::WindowType eType = pWidget->windowType();
        // A window that had the focus (a list dropped down or a tip never
        // takes it). Given back once the hide is done and the dialog's
        // event loop has ended.
        if (pWidget->isWindow() && (eType == Qt::Window || eType == Qt::Dialog)
            && (pWidget->isActiveWindow() || !QApplication::activeWindow()) && !m_bQueued) {
            m_bQueued = true;
            QTimer::singleShot(0, this, [this]() { Return(); });
        }
    }
    return QObject::eventFilter(pWatched, pEvent);
}

void CFocusReturn::Return()
{
    m_bQueued = false;
    QWidget* pTo = QApplication::activeModalWidget();
    if (!pTo)
        pTo = m_pMain;
    if (pTo->isVisible())
        pTo->activateWindow();
}
