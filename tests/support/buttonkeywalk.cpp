#include "buttonkeywalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {
struct stKey
{
    Qt::Key m_eKey;
    Qt::KeyboardModifiers m_eMods;
};
const stKey kKeys[] = {
    {Qt::Key_Return, Qt::NoModifier},
    {Qt::Key_Enter, Qt::NoModifier},
    {Qt::Key_Enter, Qt::KeypadModifier},
    {Qt::Key_Space, Qt::NoModifier},
};

QString Name(const QAbstractButton* pBtn)
{
    if (!pBtn->objectName().isEmpty())
        return pBtn->objectName();
    return QString::fromLatin1(pBtn->metaObject()->className()) + QLatin1Char(' ') + pBtn->text();
}

// Types each key until one presses a button: the walk ends there, before
// a pressed button's work (a jog started, say) goes any further.
void TypeEach(QWindow* pWindow, const QStringList& lstPressed)
{
    for (const stKey& k : kKeys) {
        if (!lstPressed.isEmpty())
            return;
        QTest::keyClick(pWindow, k.m_eKey, k.m_eMods);
    }
}
} // namespace

void WhileModal(const std::function<void(QWidget*)>& fnWhileOpen, const std::function<void()>& fnOpen)
{
    QTimer::singleShot(0, [&] {
        QWidget* pModal = nullptr;
        if (QTest::qWaitFor([&] { return (pModal = QApplication::activeModalWidget()) != nullptr; }, 5000))
            fnWhileOpen(pModal);
        // Never left open to hang the test.
        if ((pModal = QApplication::activeModalWidget()))
            pModal->close();
    });
    fnOpen();
}

QStringList ButtonsPressedByKeys(QWidget* pIn)
{
    QStringList lstPressed;
    QList<QPointer<QAbstractButton>> lstHeld;
    QList<QMetaObject::Connection> lstWatch;
    const QList<QAbstractButton*> lstButtons = pIn->findChildren<QAbstractButton*>();
    for (QAbstractButton* pBtn : lstButtons) {
        auto Pressed = [&lstPressed, &lstHeld, pBtn]() {
            if (!lstPressed.contains(Name(pBtn)))
                lstPressed << Name(pBtn);
            // Its clicked() never comes: nothing opens behind the test.
            pBtn->blockSignals(true);
            lstHeld << pBtn;
        };
        lstWatch << QObject::connect(pBtn, &QAbstractButton::pressed, pBtn, Pressed);
        lstWatch << QObject::connect(pBtn, &QAbstractButton::clicked, pBtn, Pressed);
        lstWatch << QObject::connect(pBtn, &QAbstractButton::toggled, pBtn, Pressed);
    }

    QWindow* pWindow = pIn->window()->windowHandle();
    if (pWindow && QTest::qWaitForWindowActive(pIn->window())) {
        TypeEach(pWindow, lstPressed);
        // Tab reaches each widget that takes the focus, and back.
        int iStops = 1;
        for (const QWidget* pWidget : pIn->window()->findChildren<QWidget*>())
            iStops += pWidget->isVisible() && pWidget->isEnabled() && (pWidget->focusPolicy() & Qt::TabFocus);
        for (int i = 0; i < iStops; ++i) {
            QTest::keyClick(pWindow, Qt::Key_Tab);
            TypeEach(pWindow, lstPressed);
        }
        for (QAbstractButton* pBtn : lstButtons) {
            if (!pBtn->isVisible())
                continue;
            pBtn->setFocus();
            TypeEach(pWindow, lstPressed);
        }
    } else {
        lstPressed << QStringLiteral("(window not active)");
    }

    for (const QMetaObject::Connection& c : lstWatch)
        QObject::disconnect(c);
    for (const QPointer<QAbstractButton>& pBtn : lstHeld) {
        if (pBtn)
            pBtn->blockSignals(false);
    }
    return lstPressed;
}
