// The keyboard pendant on a real X server with no window manager, as on a Pi
// that starts the program with xinit: real keys through XTest, the windows
// on Qt's xcb platform, where X's own focus and the keyboard grab decide who
// gets a key. For each path a dialog is opened from a dialog (or a panel),
// the inner one is closed by Escape and by its Ok, and the window under it
// still takes Escape and the keypad Enter, the emergency stop; afterwards a
// held keypad 6 jogs X. The program holds the X server's keyboard whether
// keyboard control was on at start or switched on by the operator.
#include "mainwindowlog.h"
#include "simcontroller.h"
#include "xkeyboard.h"
#include "xvfb.h"

#include "core/AppConfig.h"
#include "designers/dlgshapes.h"
#include "gcode/gcodeprogram.h"
#include "app/mainwindow.h"
#include "settingswindows/dlgmachinesettings.h"
#include "ui_mainwindow.h"
#include "widgets/qtprompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {
// The program's own dialogs, but a picture's name is given: the file dialog
// is not what is tried here.
class CPicturePrompter : public CQtPrompter
{
public:
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return m_strPicture; }
    QString m_strPicture;
};

// Steps run one after the other from a timer, so that they go on inside the
// event loops of the dialogs they open: each waits (bounded) for its state,
// then acts without blocking.
class CScript : public QObject
{
public:
    struct stStep
    {
        QString m_strWhat;
        std::function<bool()> m_fnReady;
        std::function<void()> m_fnDo;
    };
    void Until(const QString& strWhat, std::function<bool()> fnReady)
    {
        m_lstSteps.append({strWhat, std::move(fnReady), nullptr});
    }
    void Do(const QString& strWhat, std::function<void()> fnDo)
    {
        m_lstSteps.append({strWhat, nullptr, std::move(fnDo)});
    }
    // Runs the steps; false (and the step that never came) when one waited
    // past its bound. Whatever is left open is closed again.
    bool Run(MainWindow& w, QString& strFailed)
    {
        m_pWindow = &w;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        m_Waited.start();
        timer.start();
        QTest::qWaitFor([this] { return m_bDone; }, 120000);
        strFailed = m_strFailed;
        return m_bDone && m_strFailed.isEmpty();
    }

private:
    void Tick()
    {
        if (m_bDone)
            return;
        if (!m_strFailed.isEmpty() || m_iStep >= m_lstSteps.size()) {
            // Unwinds the dialogs' event loops, one a tick.
            if (QWidget* pOpen = m_pWindow->DialogOnTop())
                pOpen->hide();
            else
                m_bDone = true;
            return;
        }
        const stStep& step = m_lstSteps[m_iStep];
        if (step.m_fnReady && !step.m_fnReady()) {
            if (m_Waited.elapsed() > 10000)
                m_strFailed = step.m_strWhat;
            return;
        }
        ++m_iStep;
        m_Waited.restart();
        if (step.m_fnDo)
            step.m_fnDo();
    }
    QList<stStep> m_lstSteps;
    int m_iStep = 0;
    QElapsedTimer m_Waited;
    MainWindow* m_pWindow = nullptr;
    QString m_strFailed;
    bool m_bDone = false;
};

CXKeyboard* g_pKeys = nullptr;

// Clicked the program's way, from its event loop (a dialog it opens runs
// there, not inside the script's step).
void Click(QAbstractButton* pButton)
{
    QMetaObject::invokeMethod(pButton, &QAbstractButton::click, Qt::QueuedConnection);
}

QPushButton* Button(QWidget* pIn, const char* pName)
{
    return pIn ? pIn->findChild<QPushButton*>(QString::fromLatin1(pName)) : nullptr;
}

bool TopIs(MainWindow& w, const char* pClass)
{
    QWidget* pTop = w.DialogOnTop();
    return pClass ? pTop && pTop->inherits(pClass) : !pTop;
}

// One path: how its outer window opens and what Escape does there, and the
// dialog it opens from a button.
struct stPath
{
    std::function<void(MainWindow&, CScript&)> m_fnOpenOuter;
    const char* m_pOuter;  // the outer window's class
    const char* m_pInnerButton;
    const char* m_pInner;  // the inner dialog's class
    const char* m_pInnerOk;
    // Buttons clicked in the inner dialog before its Ok.
    QList<const char*> m_lstBeforeOk;
    // Escape on the outer window asks a question (answered No by Escape, the
    // window stays and is left by this button); else Escape closes it.
    const char* m_pLeaveAfterQuestion;
    bool m_bTypesText; // Return types a new line into its text field
    // Keyboard control on from the start (saved so), else switched on by
    // the operator.
    bool m_bOnAtStart;
};
} // namespace
Q_DECLARE_METATYPE(stPath)

class TestPendantX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowUnderKeepsTheKeys_data();
    void everyWindowUnderKeepsTheKeys();
};

void TestPendantX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(g_pKeys && g_pKeys->IsOpen());
    QVERIFY(g_pKeys->NumLockOn());
}

void TestPendantX11::everyWindowUnderKeepsTheKeys_data()
{
    QTest::addColumn<stPath>("path");
    auto Shapes = [](const char* pPanelButton) {
        return [pPanelButton](MainWindow& w, CScript& s) {
            s.Do("shape designer", [&w, pPanelButton] {
                w.ui->Btn_ShapeCarving->click();
                Click(Button(w.m_DlgShapes.get(), pPanelButton));
            });
        };
    };
    QTest::newRow("PWM settings, speed table")
        << stPath{[](MainWindow& w, CScript& s) {
                      s.Do("PWM settings", [&w] {
                          w.ui->Btn_MachineSettings->click();
                          CDlgMachineSettings* pMachine = w.m_DlgMachineSettings.get();
                          auto* pTabs = pMachine->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
                          pTabs->setCurrentWidget(pMachine->findChild<QWidget*>(QStringLiteral("tab_6")));
                          Click(Button(pMachine, "Btn_PwmSettings"));
                      });
                  },
                  "CDlgPwmSpndlSettings", "Btn_SpindleSpeedTable", "CdlgSpindleSpeedSettings", "Btn_Ok", {},
                  nullptr, false, false};
    // A length of 500 puts the traced picture past the work area.
    QTest::newRow("picture panel, keypad")
        << stPath{[Shapes](MainWindow& w, CScript& s) {
                      Shapes("Btn_ShapeFromImg")(w, s);
                      s.Until("picture panel", [&w] { return TopIs(w, "CDlgShapeFromImg"); });
                      s.Do("load picture", [&w] { Click(Button(w.DialogOnTop(), "Btn_LoadImage")); });
                      s.Until("picture traced", [&w] { return !w.m_DlgShapes->m_stShapeCuttingInfo.m_lstShapes.empty(); });
                  },
                  "CDlgShapeFromImg", "Btn_ShapeLength", "CDlgKeyPad", "pushButton_12",
                  {"pushButton_14", "pushButton_5", "pushButton_10", "pushButton_10"}, "Btn_Cancel", false, true};
    QTest::newRow("text panel, keypad")
        << stPath{Shapes("Btn_ShapeFromTxt"), "CDlgShapeFromTxt", "Btn_TextSize", "CDlgKeyPad", "pushButton_12",
                  {}, nullptr, true, true};
}

void TestPendantX11::everyWindowUnderKeepsTheKeys()
{
    QFETCH(stPath, path);
    CSimControllerSetup setup;
    CPicturePrompter prompter;
    CPrompter::SetInstance(&prompter);
    AppConfig::m_bKeyboardCtrlUsed = path.m_bOnAtStart;
    AppConfig::m_bPWMCtrlUsed = false;
    AppConfig::m_bEmergencyStopON = false;
    CGCodeProgram::ClearCurGCodeData();
    // A dark disc on white: one outline of some 200 points.
    prompter.m_strPicture = setup.m_Folder.Root() + QStringLiteral("/disc.png");
    QImage picture(200, 200, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPoint(100, 100), 60, 60);
    }
    QVERIFY(picture.save(prompter.m_strPicture));

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BuildLateWindows();
    if (!path.m_bOnAtStart)
        Button(w.m_DlgMachineSettings.get(), "Btn_UseKeyboardCtrl")->click();
    QVERIFY(AppConfig::m_bKeyboardCtrlUsed);
    AxisCtrl& x = w.m_AppCtrl.m_AxisCtrl[X_AXIS];
    CXKeyboard& keys = *g_pKeys;
    // The program holds the X server's keyboard, whatever has the focus.
    QVERIFY(QTest::qWaitFor([&keys] { return keys.KeyboardGrabbed(); }, 5000));

    CScript s;
    // The keypad Enter switches the stop on, and off again, in whatever
    // window is on top.
    auto Stop = [&](const QString& strWhere) {
        for (bool bOn : {true, false}) {
            const QString strState = bOn ? QStringLiteral("on") : QStringLiteral("off");
            s.Do(QString(), [&keys] { keys.Press("KP_Enter"); });
            s.Until(QStringLiteral("keypad Enter switches the stop %1 (%2)").arg(strState, strWhere),
                    [bOn] { return AppConfig::m_bEmergencyStopON == bOn; });
            s.Do(QString(), [&keys] { keys.Release("KP_Enter"); });
            s.Until(QStringLiteral("keypad Enter let go"), [&w] { return !w.m_KeyHold.IsDown(Qt::Key_Enter); });
        }
    };
    path.m_fnOpenOuter(w, s);
    s.Until(QStringLiteral("outer window"), [&] { return TopIs(w, path.m_pOuter); });
    Stop(QStringLiteral("outer window"));
    for (bool bByEscape : {true, false}) {
        const QString strHow = bByEscape ? QStringLiteral("by Escape") : QStringLiteral("by Ok");
        s.Do(QString(), [&] { Click(Button(w.DialogOnTop(), path.m_pInnerButton)); });
        s.Until(QStringLiteral("inner dialog"), [&] { return TopIs(w, path.m_pInner); });
        s.Do(QStringLiteral("close inner ") + strHow, [&, bByEscape] {
            if (bByEscape) {
                keys.Click("Escape");
                return;
            }
            QWidget* pInner = w.DialogOnTop();
            for (const char* pName : path.m_lstBeforeOk)
                Click(Button(pInner, pName));
            Click(Button(pInner, path.m_pInnerOk));
        });
        s.Until(QStringLiteral("inner closed ") + strHow, [&] { return TopIs(w, path.m_pOuter); });
        Stop(QStringLiteral("after the inner closed ") + strHow);
    }
    if (path.m_bTypesText) {
        // The main keyboard's Return is text.
        s.Do(QString(), [&keys] { keys.Click("Return"); });
        s.Until(QStringLiteral("Return types a new line"), [&w] {
            auto* pText = w.DialogOnTop() ? w.DialogOnTop()->findChild<QTextEdit*>() : nullptr;
            return pText && pText->toPlainText() == QStringLiteral("\n");
        });
    }
    s.Do(QString(), [&keys] { keys.Click("Escape"); });
    if (path.m_pLeaveAfterQuestion) {
        s.Until(QStringLiteral("Escape on the outer window asks"), [&] { return TopIs(w, "QMessageBox"); });
        Stop(QStringLiteral("question"));
        s.Do(QString(), [&keys] { keys.Click("Escape"); });
        s.Until(QStringLiteral("Escape answers the question"), [&] { return TopIs(w, path.m_pOuter); });
        Stop(QStringLiteral("after the question"));
        s.Do(QString(), [&] { Click(Button(w.DialogOnTop(), path.m_pLeaveAfterQuestion)); });
    }
    s.Until(QStringLiteral("outer window closed"), [&] { return TopIs(w, nullptr); });
    Stop(QStringLiteral("no dialog"));
    // A held keypad 6 jogs X until let go.
    s.Do(QString(), [&keys] { keys.Press("KP_6"); });
    s.Until(QStringLiteral("keypad 6 jogs X"), [&x] { return x.GetCurPos() > 0.0; });
    s.Do(QString(), [&keys] { keys.Release("KP_6"); });
    s.Until(QStringLiteral("jog ends"), [&x] { return !x.GetAxisState(); });

    QString strFailed;
    const bool bRan = s.Run(w, strFailed);
    // No key left down for the next path.
    for (const char* pKey : {"KP_Enter", "KP_6", "Escape", "Return"})
        keys.Release(pKey);
    AppConfig::m_bKeyboardCtrlUsed = false;
    CPrompter::SetInstance(nullptr);
    QVERIFY2(bRan, qPrintable(QStringLiteral("never came: ") + strFailed + QStringLiteral("\nlog: ")
                              + LogLines(w).join(QStringLiteral(" | "))));
}

int main(int argc, char** argv)
{
    CXvfb xvfb;
    if (!xvfb.Use())
        return 1;
    CXKeyboard keys(xvfb.Display());
    g_pKeys = &keys;
    int iResult = 0;
    {
        QApplication app(argc, argv);
        TestPendantX11 test;
        iResult = QTest::qExec(&test, argc, argv);
    }
    return iResult;
}

#include "tst_pendant_x11.moc"
