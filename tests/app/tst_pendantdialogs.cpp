// Every dialog and panel the program opens, with keyboard control on: it
// can be left with Escape alone (no window manager is needed to close it),
// and while it is open no pendant key reaches the machine but Enter, the
// emergency stop, which switches the stop in every one of them.
#include "programdialogs.h"

#include "core/AppConfig.h"
#include "app/mainwindow.h"

#include <QDialog>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {
// One pendant key typed into the window that has the keyboard (the grab
// passes it on to the main window), pressed and let go.
void Type(QWindow* pWindow, Qt::Key key)
{
    QTest::keyClick(pWindow, key, Qt::KeypadModifier);
}
} // namespace

class TestPendantDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyDialogClosesOnEscape_data();
    void everyDialogClosesOnEscape();

private:
    CProgramDialogsRig* m_pRig = nullptr;
};

void TestPendantDialogs::init()
{
    m_pRig = new CProgramDialogsRig(true);
}

void TestPendantDialogs::cleanup()
{
    delete m_pRig;
}

using FnOpen = std::function<void(MainWindow&)>;
Q_DECLARE_METATYPE(FnOpen)

void TestPendantDialogs::everyDialogClosesOnEscape_data()
{
    QTest::addColumn<FnOpen>("fnOpen");
    // The text panel lets the keyboard go to its text field: what is typed
    // is text, but for the keypad Enter, the emergency stop.
    QTest::addColumn<bool>("bTypesText");
    for (const stProgramDialog& d : ProgramDialogs())
        QTest::newRow(qPrintable(d.m_strName)) << d.m_fnOpen << d.m_bTypesText;
}

void TestPendantDialogs::everyDialogClosesOnEscape()
{
    QFETCH(FnOpen, fnOpen);
    QFETCH(bool, bTypesText);

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BuildLateWindows();
    AxisCtrl& x = w.m_AppCtrl.m_AxisCtrl[X_AXIS];

    QString strOpen;       // the dialog on top, by class
    bool bQuiet = false;   // no pendant key but Enter acted
    bool bStops = false;   // Enter switched the emergency stop on, and off again
    bool bClosed = false;  // Escape closed it
    QString strText;       // typed into a text field
    // Every key let go has been told from a repeat and acted on.
    auto KeysUp = [&w] { return !w.m_KeyHold.ReleaseWaiting(); };
    QTimer::singleShot(0, &w, [&] {
        QWidget* pTop = nullptr;
        if (!QTest::qWaitFor([&] { return (pTop = w.DialogOnTop()) != nullptr; }, 5000))
            return;
        strOpen = QString::fromLatin1(pTop->metaObject()->className());
        QWindow* pWindow = pTop->window()->windowHandle();
        for (Qt::Key key : {Qt::Key_4, Qt::Key_Asterisk, Qt::Key_Minus, Qt::Key_0})
            Type(pWindow, key);
        // The pendant acts on a key when it is down and when it is up again.
        bQuiet = QTest::qWaitFor(KeysUp, 10000) && !x.GetAxisState() && x.GetCurPos() == 0.0
                 && w.m_G01FeedSlider.GetValue() == 100 && w.m_bNumLockOn && !AppConfig::m_bSpindleOn;
        Type(pWindow, Qt::Key_Enter);
        bStops = QTest::qWaitFor(KeysUp, 10000) && AppConfig::m_bEmergencyStopON;
        if (bStops) {
            Type(pWindow, Qt::Key_Enter);
            bStops = QTest::qWaitFor([&] { return KeysUp() && !AppConfig::m_bEmergencyStopON; }, 10000);
        }
        if (auto* pText = pTop->findChild<QTextEdit*>()) {
            strText = pText->toPlainText();
            pText->clear(); // no text to keep on the work area
        }
        QTest::keyClick(pWindow, Qt::Key_Escape);
        bClosed = QTest::qWaitFor([pTop = QPointer<QWidget>(pTop)] { return !pTop || !pTop->isVisible(); }, 10000);
        // Never left open to hang the test.
        while (QWidget* pLeft = w.DialogOnTop())
            pLeft->hide();
    });
    fnOpen(w);
    QVERIFY2(!strOpen.isEmpty(), "no dialog opened");
    QVERIFY2(bQuiet, qPrintable(strOpen));
    QVERIFY2(bStops, qPrintable(strOpen));
    QCOMPARE(strText, bTypesText ? QStringLiteral("4*-0") : QString());
    QVERIFY(!AppConfig::m_bEmergencyStopON);
    QVERIFY2(bClosed, qPrintable(strOpen));
    QCOMPARE(w.DialogOnTop(), nullptr);
    // The pendant has the keyboard again, and its keys act on their release
    // again: a click of keypad 0 switches its mode.
    QCOMPARE(QWidget::keyboardGrabber(), &w);
    Type(w.windowHandle(), Qt::Key_0);
    QVERIFY2(QTest::qWaitFor([&] { return KeysUp() && !w.m_bNumLockOn; }, 10000), qPrintable(strOpen));
}

QTEST_MAIN(TestPendantDialogs)
#include "tst_pendantdialogs.moc"
