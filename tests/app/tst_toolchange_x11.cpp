// Moving the machine by hand in the middle of a G-code program, on a real X
// server with no window manager (the windows on Qt's xcb platform, the keypad
// pendant's keys through XTest), as the operator does it.
//
// Tool change: the program's M06 takes the tool to the tool-change position
// and holds there; the jog panel opens and a held jog button moves X, while
// the keypad pendant still says "Axis in use". Start closes the jog panel
// again, takes the machine back onto the program's path and the program ends
// on its last point.
//
// Pause: the run holds at the end of its segment as well, but the jog panel
// stays closed (a press moves nothing) and the pendant says "Axis in use".
#include "fakeprompter.h"
#include "mainwindowlog.h"
#include "simcontroller.h"
#include "stephold.h"
#include "xkeyboard.h"
#include "xtestmain.h"
#include "xvfb.h"

#include "app/mainwindow.h"
#include "core/AppConfig.h"
#include "gcode/gcodeprogram.h"
#include "gcodewindows/dlggcode.h"
#include "machine/allaxisctrl.h"
#include "ui_mainwindow.h"
#include "widgets/dlgmanual.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
CXKeyboard* g_pKeys = nullptr;

constexpr int PIN_X_STEP = 2;

QPushButton* Button(QWidget* pIn, const char* pName)
{
    return pIn->findChild<QPushButton*>(QString::fromLatin1(pName));
}

// Shows the window (holding the keyboard, as the pendant does) and opens and
// checks the program `text` as the operator does, in the G-code window.
bool ShowWithProgram(MainWindow& w, CFakePrompter& prompter, const QString& strPath, const char* pText, int nLines)
{
    WriteRaw(strPath, pText);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w) || !QTest::qWaitFor([] { return g_pKeys->KeyboardGrabbed(); }, 5000))
        return false;
    prompter.m_lstFileNames << strPath;
    QTest::mouseClick(Button(&w.m_DlgGCode, "Btn_OpenGCode"), Qt::LeftButton);
    if (!QTest::qWaitFor(
            [nLines] { return !CGCodeProgram::m_bGCodeLoading && CGCodeProgram::m_lstOfGCodeLines.size() == size_t(nLines); },
            10000))
        return false;
    QTest::mouseClick(Button(&w.m_DlgGCode, "Btn_CompileGCode"), Qt::LeftButton);
    return QTest::qWaitFor([&w] { return !w.m_DlgGCode.IsCheckPending() && !CGCodeProgram::m_bGCodeCompiling; },
                           10000);
}

// The keypad's 6 (jog X) pressed and let go: the pendant's answer is the
// newest log line.
bool PendantRefusesJog(MainWindow& w)
{
    const int nBefore = w.ui->LV_Log->count();
    g_pKeys->Press("KP_6");
    g_pKeys->Release("KP_6");
    return QTest::qWaitFor([&] { return w.ui->LV_Log->count() > nBefore; }, 5000)
           && LogLines(w).first() == QStringLiteral("Axis in use");
}

} // namespace

class TestToolChangeX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void jogPanelAtAToolChange();
    void noJogAfterAPause();

private:
    std::unique_ptr<CSimControllerSetup> m_pSetup;
};

void TestToolChangeX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(g_pKeys && g_pKeys->IsOpen());
    QVERIFY(g_pKeys->NumLockOn());
}

void TestToolChangeX11::init()
{
    m_pSetup = std::make_unique<CSimControllerSetup>();
    CGCodeProgram::ClearCurGCodeData();
    AppConfig::m_bKeyboardCtrlUsed = true;
    AppConfig::m_bPWMCtrlUsed = false;
    AppConfig::m_bEmergencyStopON = false;
}

void TestToolChangeX11::cleanup()
{
    g_pKeys->Release("KP_6");
    AppConfig::m_bKeyboardCtrlUsed = false;
    AppConfig::m_bEnlManualToolChange = false;
    CGCodeProgram::ClearCurGCodeData();
    m_pSetup.reset();
}

void TestToolChangeX11::jogPanelAtAToolChange()
{
    AppConfig::m_bEnlManualToolChange = true;
    AppConfig::m_fAxisManualToolChngPos[X_AXIS] = 20;
    AppConfig::m_fAxisManualToolChngPos[Y_AXIS] = 10;
    AppConfig::m_fAxisManualToolChngPos[Z_AXIS] = 10;
    CFakePrompter prompter;
    MainWindow w;
    QVERIFY(ShowWithProgram(w, prompter, m_pSetup->m_Folder.Root() + QStringLiteral("/toolchange.ncc"),
                            "G21 G90\nG01 X5 Y3 F300\nM06\nG01 X8 Y4\nG00 Z2\n", 5));
    AppControl& ctrl = w.m_AppCtrl;
    QVERIFY(w.m_DlgManual.isEnabled());

    QTest::mouseClick(&w.m_BtnStart, Qt::LeftButton);
    QVERIFY(!w.m_DlgManual.isEnabled());
    // At the tool-change position, held, the jog panel open.
    QVERIFY2(QTest::qWaitFor([&] { return w.m_DlgManual.isEnabled() && HeldAndStill(w.m_AppCtrl); }, 20000),
             qPrintable(LogLines(w).join(QStringLiteral(" | "))));
    QVERIFY2(QTest::qWaitFor([&] { return LogLines(w).contains(QStringLiteral("Change tool and click start")); }, 5000),
             qPrintable(LogLines(w).join(QStringLiteral(" | "))));
    QCOMPARE(w.ui->LE_CurPos->text(), QStringLiteral("20.0000\n10.0000\n10.0000\nNA\nNA"));

    // The pendant does not jog during a run, not even here.
    QVERIFY2(PendantRefusesJog(w), qPrintable(LogLines(w).join(QStringLiteral(" | "))));
    QCOMPARE(ctrl.GetCurPos(X_AXIS), 20.0);

    // The jog panel's east button, held, moves X until let go.
    QPushButton* pEast = Button(&w.m_DlgManual, "Btn_JogEast");
    QTest::mousePress(pEast, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ctrl.GetCurPos(X_AXIS) > 21.0; }, 10000));
    QTest::mouseRelease(pEast, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ctrl.m_AxisCtrl[X_AXIS].GetAxisState(); }, 10000));
    const double fJoggedX = ctrl.GetCurPos(X_AXIS);
    QVERIFY(fJoggedX > 21.0);
    QCOMPARE(ctrl.GetCurPos(Y_AXIS), 10.0);

    // Start: the jog panel closes, the run goes back onto its path from
    // where the axes stand and ends on the program's last point.
    QTest::mouseClick(&w.m_BtnStart, Qt::LeftButton);
    QVERIFY(!w.m_DlgManual.isEnabled());
    QVERIFY2(QTest::qWaitFor([&] { return LogLines(w).contains(QStringLiteral("G-Code execution finished")); }, 20000),
             qPrintable(LogLines(w).join(QStringLiteral(" | "))));
    QVERIFY(QTest::qWaitFor([&] { return ctrl.m_iRunMode == AppControl::RUN_IDLE; }, 5000));
    QCOMPARE(ctrl.GetCurPos(X_AXIS), 8.0);
    QCOMPARE(ctrl.GetCurPos(Y_AXIS), 4.0);
    QCOMPARE(ctrl.GetCurPos(Z_AXIS), 2.0);
    QVERIFY(QTest::qWaitFor(
        [&] { return w.ui->LE_CurPos->text() == QStringLiteral("8.0000\n4.0000\n2.0000\nNA\nNA"); }, 5000));
    QVERIFY(w.m_DlgManual.isEnabled());
    QVERIFY(!LogLines(w).join(QLatin1Char('\n')).contains(QStringLiteral("motion limits")));
}

void TestToolChangeX11::noJogAfterAPause()
{
    // The run's first segment is kept at its first step until Pause has
    // been pressed, however slow the machine.
    CStepHold pins;
    CFakePrompter prompter;
    MainWindow w;
    QVERIFY(ShowWithProgram(w, prompter, m_pSetup->m_Folder.Root() + QStringLiteral("/pause.ncc"),
                            "G21 G90\nG01 X5 F300\nG01 X6\nG01 X7\n", 4));
    AppControl& ctrl = w.m_AppCtrl;

    pins.Arm({PIN_X_STEP});
    QTest::mouseClick(&w.m_BtnStart, Qt::LeftButton);
    QVERIFY(pins.WaitHeld());
    QTest::mouseClick(&w.m_BtnPause, Qt::LeftButton);
    QVERIFY(ctrl.m_bHold);
    pins.Release();
    // Held at the end of the segment it was cutting.
    QVERIFY(QTest::qWaitFor([&] { return HeldAndStill(w.m_AppCtrl); }, 20000));
    const double fHeldX = ctrl.GetCurPos(X_AXIS);
    QCOMPARE(fHeldX, 5.0);
    // The poll timer has shown the held position since: the jog panel
    // stays closed.
    QVERIFY(QTest::qWaitFor(
        [&] { return w.ui->LE_CurPos->text() == QStringLiteral("5.0000\n0.0000\n0.0000\nNA\nNA"); }, 5000));
    QVERIFY(!w.m_DlgManual.isEnabled());
    QVERIFY(w.m_BtnStart.isEnabled());

    // A press on the closed panel moves nothing; the pendant says no.
    QPushButton* pEast = Button(&w.m_DlgManual, "Btn_JogEast");
    QTest::mousePress(pEast, Qt::LeftButton);
    QVERIFY(!ctrl.m_AxisCtrl[X_AXIS].GetAxisState());
    QTest::mouseRelease(pEast, Qt::LeftButton);
    QVERIFY2(PendantRefusesJog(w), qPrintable(LogLines(w).join(QStringLiteral(" | "))));
    QCOMPARE(ctrl.GetCurPos(X_AXIS), fHeldX);

    QTest::mouseClick(&w.m_BtnStart, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([&] { return LogLines(w).contains(QStringLiteral("G-Code execution finished")); }, 20000),
             qPrintable(LogLines(w).join(QStringLiteral(" | "))));
    QVERIFY(QTest::qWaitFor([&] { return ctrl.m_iRunMode == AppControl::RUN_IDLE; }, 5000));
    QCOMPARE(ctrl.GetCurPos(X_AXIS), 7.0);
}

int main(int argc, char** argv)
{
    return RunOnOwnXServer<TestToolChangeX11>(argc, argv, &g_pKeys);
}

#include "tst_toolchange_x11.moc"
