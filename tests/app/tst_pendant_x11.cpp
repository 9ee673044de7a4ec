// The keyboard pendant on a real X server with no window manager, as on a Pi
// that starts the program with xinit: real keys through XTest, the windows
// on Qt's xcb platform, where X's own focus and the keyboard grab decide who
// gets a key. For each path a dialog is opened from a dialog (or a panel),
// the inner one is closed by Escape and by its Ok, and the window under it
// still takes Escape and the keypad Enter, the emergency stop; afterwards a
// held keypad 6 jogs X. The program holds the X server's keyboard whether
// keyboard control was on at start or switched on by the operator. A held
// Escape, with every core busy (the program reads its keys late, as on a Pi
// running a job), closes one window or asks one question and no more. A
// window that closes gives the focus back (no window manager does).
#include "mainwindowlog.h"
#include "simcontroller.h"
#include "xkeyboard.h"
#include "xtestmain.h"
#include "xvfb.h"

#include "core/AppConfig.h"
#include "designers/dlgshapes.h"
#include "gcode/gcodeprogram.h"
#include "app/mainwindow.h"
#include "settingswindows/dlgmachinesettings.h"
#include "settingswindows/dlgrpicontroller.h"
#include "ui_mainwindow.h"
#include "widgets/qtprompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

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
        bool m_bNow = false; // m_fnReady must hold at once
    };
    void Until(const QString& strWhat, std::function<bool()> fnReady)
    {
        m_lstSteps.append({strWhat, std::move(fnReady), nullptr});
    }
    void Do(const QString& strWhat, std::function<void()> fnDo)
    {
        m_lstSteps.append({strWhat, nullptr, std::move(fnDo)});
    }
    // A state that must hold already (nothing is still on its way).
    void Check(const QString& strWhat, std::function<bool()> fnHolds)
    {
        m_lstSteps.append({strWhat, std::move(fnHolds), nullptr, true});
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
        const bool bDone = QTest::qWaitFor([this] { return m_bDone; }, 120000);
        strFailed = m_strFailed;
        return bDone && m_strFailed.isEmpty();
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
            if (step.m_bNow || m_Waited.elapsed() > 10000)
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

// The keys the program has read, seen before any of its own filters: the
// presses of one key (a held one's repeats too, each at its own time on the
// X server) and the release of a left Shift, typed after the keys under test
// so that all before it have been read once it is seen.
class CKeysRead : public QObject
{
public:
    void Reset(int iKey)
    {
        m_iKey = iKey;
        m_lstPressTimes.clear();
        m_bShiftUp = false;
    }
    int Presses() const { return int(m_lstPressTimes.size()); }
    bool ShiftUp() const { return m_bShiftUp; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched->isWidgetType() && (pEvent->type() == QEvent::KeyPress || pEvent->type() == QEvent::KeyRelease)) {
            auto* pKey = static_cast<QKeyEvent*>(pEvent);
            if (pKey->key() == m_iKey && pEvent->type() == QEvent::KeyPress)
                m_lstPressTimes.insert(pKey->timestamp());
            if (pKey->key() == Qt::Key_Shift && pEvent->type() == QEvent::KeyRelease)
                m_bShiftUp = true;
        }
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    int m_iKey = 0;
    QSet<quint64> m_lstPressTimes;
    bool m_bShiftUp = false;
};

// Every core kept busy while it lives, so that the program reads its keys
// late, as a Pi running a job does.
class CBusyCores
{
public:
    CBusyCores()
    {
        const unsigned uCores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < uCores; ++i)
            m_lstThreads.emplace_back([this] {
                while (!m_bStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~CBusyCores()
    {
        m_bStop = true;
        for (std::thread& t : m_lstThreads)
            t.join();
    }
    CBusyCores(const CBusyCores&) = delete;
    CBusyCores& operator=(const CBusyCores&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_lstThreads;
};

// The main window on show with keyboard control on, its picture prompter
// giving a dark disc on white (one outline of some 200 points).
struct stSession
{
    explicit stSession(bool bOnAtStart);
    ~stSession();
    bool Ready();
    CSimControllerSetup setup;
    CPicturePrompter prompter;
    bool m_bOnAtStart;
    std::unique_ptr<MainWindow> m_pWindow;
    CKeysRead m_Read; // sees the keys before the window's own filters
    std::unique_ptr<CBusyCores> m_pBusy; // every core busy while set
};

stSession::stSession(bool bOnAtStart)
    : m_bOnAtStart(bOnAtStart)
{
    CPrompter::SetInstance(&prompter);
    AppConfig::m_bKeyboardCtrlUsed = bOnAtStart;
    AppConfig::m_bPWMCtrlUsed = false;
    AppConfig::m_bEmergencyStopON = false;
    CGCodeProgram::ClearCurGCodeData();
    prompter.m_strPicture = setup.m_Folder.Root() + QStringLiteral("/disc.png");
}

stSession::~stSession()
{
    m_pBusy.reset();
    // No key left down for the next test.
    for (const char* pKey : {"KP_Enter", "KP_6", "Escape", "Return", "Shift_L"})
        g_pKeys->Release(pKey);
    m_pWindow.reset();
    AppConfig::m_bKeyboardCtrlUsed = false;
    CPrompter::SetInstance(nullptr);
}

bool stSession::Ready()
{
    QImage picture(200, 200, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPoint(100, 100), 60, 60);
    }
    if (!picture.save(prompter.m_strPicture))
        return false;
    m_pWindow = std::make_unique<MainWindow>();
    qApp->installEventFilter(&m_Read);
    MainWindow& w = *m_pWindow;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    w.BuildLateWindows();
    if (!m_bOnAtStart)
        Button(w.m_DlgMachineSettings.get(), "Btn_UseKeyboardCtrl")->click();
    // The program holds the X server's keyboard, whatever has the focus.
    return AppConfig::m_bKeyboardCtrlUsed && QTest::qWaitFor([] { return g_pKeys->KeyboardGrabbed(); }, 10000);
}

// PWM Settings on show, from the machine settings.
void OpenPwmSettings(MainWindow& w, CScript& s)
{
    s.Do("PWM settings", [&w] {
        w.ui->Btn_MachineSettings->click();
        CDlgMachineSettings* pMachine = w.m_DlgMachineSettings.get();
        auto* pTabs = pMachine->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        pTabs->setCurrentWidget(pMachine->findChild<QWidget*>(QStringLiteral("tab_6")));
        Click(Button(pMachine, "Btn_PwmSettings"));
    });
}

// A panel of the shape designer on show, opened by its button.
std::function<void(MainWindow&, CScript&)> ShapesPanel(const char* pPanelButton)
{
    return [pPanelButton](MainWindow& w, CScript& s) {
        s.Do("shape designer", [&w, pPanelButton] {
            w.ui->Btn_ShapeCarving->click();
            Click(Button(w.m_DlgShapes.get(), pPanelButton));
        });
    };
}

// The picture panel with a picture traced.
void OpenPicturePanel(MainWindow& w, CScript& s)
{
    ShapesPanel("Btn_ShapeFromImg")(w, s);
    s.Until("picture panel", [&w] { return TopIs(w, "CDlgShapeFromImg"); });
    s.Do("load picture", [&w] { Click(Button(w.DialogOnTop(), "Btn_LoadImage")); });
    s.Until("picture traced", [&w] { return !w.m_DlgShapes->m_stShapeCuttingInfo.m_lstShapes.empty(); });
}

// The picture panel with its picture made 500 long on the keypad, past the
// work area: leaving it asks whether to keep shapes outside.
void OpenPicturePastTheWorkArea(MainWindow& w, CScript& s)
{
    OpenPicturePanel(w, s);
    s.Do("length", [&w] { Click(Button(w.DialogOnTop(), "Btn_ShapeLength")); });
    s.Until("length keypad", [&w] { return TopIs(w, "CDlgKeyPad"); });
    s.Do("500", [&w] {
        QWidget* pKeypad = w.DialogOnTop();
        for (const char* pName : {"pushButton_14", "pushButton_5", "pushButton_10", "pushButton_10", "pushButton_12"})
            Click(Button(pKeypad, pName));
    });
    s.Until("length set", [&w] { return TopIs(w, "CDlgShapeFromImg"); });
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
Q_DECLARE_METATYPE(std::function<void(MainWindow&, CScript&)>)

class TestPendantX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowUnderKeepsTheKeys_data();
    void everyWindowUnderKeepsTheKeys();
    void pinPickerGivesTheFocusBack();
    void heldEscapeClosesOneWindow_data();
    void heldEscapeClosesOneWindow();
    void heldEnterSwitchesTheStopOnce();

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
    QTest::newRow("PWM settings, speed table")
        << stPath{OpenPwmSettings, "CDlgPwmSpndlSettings", "Btn_SpindleSpeedTable", "CdlgSpindleSpeedSettings",
                  "Btn_Ok", {}, nullptr, false, false};
    // A length of 500 puts the traced picture past the work area.
    QTest::newRow("picture panel, keypad")
        << stPath{OpenPicturePanel, "CDlgShapeFromImg", "Btn_ShapeLength", "CDlgKeyPad", "pushButton_12",
                  {"pushButton_14", "pushButton_5", "pushButton_10", "pushButton_10"}, "Btn_Cancel", false, true};
    QTest::newRow("text panel, keypad")
        << stPath{ShapesPanel("Btn_ShapeFromTxt"), "CDlgShapeFromTxt", "Btn_TextSize", "CDlgKeyPad", "pushButton_12",
                  {}, nullptr, true, true};
}

namespace {
// The keypad Enter switches the stop on, and off again, in whatever window
// is on top.
void AddStop(CScript& s, MainWindow& w, const QString& strWhere)
{
    CXKeyboard& keys = *g_pKeys;
    for (bool bOn : {true, false}) {
        const QString strState = bOn ? QStringLiteral("on") : QStringLiteral("off");
        s.Do(QString(), [&keys] { keys.Press("KP_Enter"); });
        s.Until(QStringLiteral("keypad Enter switches the stop %1 (%2)").arg(strState, strWhere),
                [bOn] { return AppConfig::m_bEmergencyStopON == bOn; });
        s.Do(QString(), [&keys] { keys.Release("KP_Enter"); });
        s.Until(QStringLiteral("keypad Enter let go"), [&w] { return !w.m_KeyHold.IsDown(Qt::Key_Enter); });
    }
}

// With no window manager nobody else gives the focus back: once the last
// dialog closed the main window must be the active one again.
void AddMainActive(CScript& s, MainWindow& w, const QString& strAfter)
{
    s.Until(QStringLiteral("main window active again after ") + strAfter,
            [&w] { return QApplication::activeWindow() == &w; });
}

// Runs the script: what never came, and the log, or nothing when all went
// through.
QString RunLog(CScript& s, MainWindow& w)
{
    QString strFailed;
    if (s.Run(w, strFailed))
        return QString();
    return QStringLiteral("never came: ") + strFailed + QStringLiteral("\nlog: ")
           + LogLines(w).join(QStringLiteral(" | "));
}

// Every core busy from here on (bBusy), or no longer.
void AddBusy(CScript& s, stSession& session, bool bBusy)
{
    s.Do(QString(), [&session, bBusy] { session.m_pBusy.reset(bBusy ? new CBusyCores : nullptr); });
}

// A key held down past the X server's repeat delay until the program has
// read a few repeats, then let go; the Shift typed after it tells when every
// repeat has been read.
void AddHold(CScript& s, stSession& session, int iKey, const char* pKeysym, const QString& strTry)
{
    CXKeyboard& keys = *g_pKeys;
    CKeysRead& read = session.m_Read;
    s.Do(QString(), [&read, &keys, iKey, pKeysym] {
        read.Reset(iKey);
        keys.Press(pKeysym);
    });
    s.Until(QString::fromLatin1(pKeysym) + QStringLiteral(" repeats") + strTry,
            [&read] { return read.Presses() >= 4; });
    s.Do(QString(), [&keys, pKeysym] {
        keys.Release(pKeysym);
        keys.Click("Shift_L");
    });
    s.Until(QStringLiteral("every repeat read") + strTry, [&read] { return read.ShiftUp(); });
}
} // namespace

void TestPendantX11::everyWindowUnderKeepsTheKeys()
{
    QFETCH(stPath, path);
    stSession session(path.m_bOnAtStart);
    QVERIFY(session.Ready());
    MainWindow& w = *session.m_pWindow;
    AxisCtrl& x = w.m_AppCtrl.m_AxisCtrl[X_AXIS];
    CXKeyboard& keys = *g_pKeys;

    CScript s;
    path.m_fnOpenOuter(w, s);
    s.Until(QStringLiteral("outer window"), [&] { return TopIs(w, path.m_pOuter); });
    AddStop(s, w, QStringLiteral("outer window"));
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
        AddStop(s, w, QStringLiteral("after the inner closed ") + strHow);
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
        AddStop(s, w, QStringLiteral("question"));
        s.Do(QString(), [&keys] { keys.Click("Escape"); });
        s.Until(QStringLiteral("Escape answers the question"), [&] { return TopIs(w, path.m_pOuter); });
        AddStop(s, w, QStringLiteral("after the question"));
        s.Do(QString(), [&] { Click(Button(w.DialogOnTop(), path.m_pLeaveAfterQuestion)); });
    }
    s.Until(QStringLiteral("outer window closed"), [&] { return TopIs(w, nullptr); });
    AddMainActive(s, w, QStringLiteral("the outer window closed"));
    AddStop(s, w, QStringLiteral("no dialog"));
    // A held keypad 6 jogs X until let go.
    s.Do(QString(), [&keys] { keys.Press("KP_6"); });
    s.Until(QStringLiteral("keypad 6 jogs X"), [&x] { return x.GetCurPos() > 0.0; });
    s.Do(QString(), [&keys] { keys.Release("KP_6"); });
    s.Until(QStringLiteral("jog ends"), [&x] { return !x.GetAxisState(); });
    const QString strFailed = RunLog(s, w);
    QVERIFY2(strFailed.isEmpty(), qPrintable(strFailed));
}

void TestPendantX11::pinPickerGivesTheFocusBack()
{
    // The pin picker closes by hiding itself once a pin is chosen, not by
    // its Ok or Cancel: the focus comes back all the same.
    stSession session(true);
    QVERIFY(session.Ready());
    MainWindow& w = *session.m_pWindow;
    CScript s;
    s.Do("pin picker", [&w] {
        w.ui->Btn_MachineSettings->click();
        auto* pPinout = w.m_DlgMachineSettings->findChild<dlgRpiController*>();
        auto* pDisc = pPinout->findChild<QLabel*>(QStringLiteral("label_91"));
        QMetaObject::invokeMethod(
            pDisc, [pDisc] { QTest::mouseClick(pDisc, Qt::LeftButton); }, Qt::QueuedConnection);
    });
    s.Until("pin picker on show", [&w] { return TopIs(w, "CDlgIO"); });
    s.Do("pick GPIO 17", [&w] { Click(Button(w.DialogOnTop(), "Btn_RpiGPIO_17")); });
    s.Until("pin picker closed", [&w] { return TopIs(w, nullptr); });
    AddMainActive(s, w, QStringLiteral("a pin was picked"));
    AddStop(s, w, QStringLiteral("after the pin picker"));
    const QString strFailed = RunLog(s, w);
    QVERIFY2(strFailed.isEmpty(), qPrintable(strFailed));
}

void TestPendantX11::heldEscapeClosesOneWindow_data()
{
    QTest::addColumn<std::function<void(MainWindow&, CScript&)>>("fnOpenOuter");
    QTest::addColumn<QString>("strOuter");
    // The button that opens the inner dialog; none: Escape on the outer
    // window asks a question, which the held Escape must not answer.
    QTest::addColumn<QString>("strInnerButton");
    QTest::addColumn<QString>("strInner");
    // The button that leaves the outer window; none: Escape.
    QTest::addColumn<QString>("strLeave");
    using FnOpen = std::function<void(MainWindow&, CScript&)>;
    const QString strPwm = QStringLiteral("CDlgPwmSpndlSettings");
    const QString strKeypad = QStringLiteral("CDlgKeyPad");
    QTest::newRow("PWM settings, speed table")
        << FnOpen(OpenPwmSettings) << strPwm << QStringLiteral("Btn_SpindleSpeedTable")
        << QStringLiteral("CdlgSpindleSpeedSettings") << QString();
    QTest::newRow("PWM settings, Min Freq keypad")
        << FnOpen(OpenPwmSettings) << strPwm << QStringLiteral("Btn_PwmMinFreq") << strKeypad << QString();
    QTest::newRow("picture panel, question")
        << FnOpen(OpenPicturePastTheWorkArea) << QStringLiteral("CDlgShapeFromImg") << QString()
        << QStringLiteral("QMessageBox") << QStringLiteral("Btn_Cancel");
    // The panel lends the keyboard to its text: Escape goes by the focus.
    QTest::newRow("text panel, keypad")
        << ShapesPanel("Btn_ShapeFromTxt") << QStringLiteral("CDlgShapeFromTxt") << QStringLiteral("Btn_TextSize")
        << strKeypad << QString();
}

void TestPendantX11::heldEscapeClosesOneWindow()
{
    QFETCH(std::function<void(MainWindow&, CScript&)>, fnOpenOuter);
    QFETCH(QString, strOuter);
    QFETCH(QString, strInnerButton);
    QFETCH(QString, strInner);
    QFETCH(QString, strLeave);
    const QByteArray outer = strOuter.toLatin1();
    const QByteArray inner = strInner.toLatin1();
    stSession session(true);
    QVERIFY(session.Ready());
    MainWindow& w = *session.m_pWindow;
    CXKeyboard& keys = *g_pKeys;
    CScript s;
    fnOpenOuter(w, s);
    s.Until(QStringLiteral("outer window"), [&] { return TopIs(w, outer.constData()); });
    // Each time may pass by luck: a few tries.
    for (int iTry = 1; iTry <= 2; ++iTry) {
        const QString strTry = QStringLiteral(" (try %1)").arg(iTry);
        if (!strInnerButton.isEmpty()) {
            s.Do(QString(), [&] { Click(Button(w.DialogOnTop(), qPrintable(strInnerButton))); });
            s.Until(QStringLiteral("inner dialog") + strTry, [&] { return TopIs(w, inner.constData()); });
        }
        AddBusy(s, session, true);
        AddHold(s, session, Qt::Key_Escape, "Escape", strTry);
        AddBusy(s, session, false);
        if (strInnerButton.isEmpty()) {
            s.Check(QStringLiteral("the question a held Escape asked is still open") + strTry,
                    [&] { return TopIs(w, inner.constData()); });
            s.Do(QString(), [&keys] { keys.Click("Escape"); });
            s.Until(QStringLiteral("the next Escape answers it") + strTry,
                    [&] { return TopIs(w, outer.constData()); });
        } else {
            s.Check(QStringLiteral("a held Escape closed the inner dialog alone") + strTry,
                    [&] { return TopIs(w, outer.constData()); });
        }
    }
    AddStop(s, w, QStringLiteral("after a held Escape"));
    s.Do(QString(), [&] {
        if (strLeave.isEmpty())
            keys.Click("Escape");
        else
            Click(Button(w.DialogOnTop(), qPrintable(strLeave)));
    });
    s.Until(QStringLiteral("outer window closed"), [&] { return TopIs(w, nullptr); });
    const QString strFailed = RunLog(s, w);
    QVERIFY2(strFailed.isEmpty(), qPrintable(strFailed));
}

void TestPendantX11::heldEnterSwitchesTheStopOnce()
{
    // The keypad Enter held, with every core busy: one hold switches the
    // emergency stop once, however late its repeats are read.
    stSession session(true);
    QVERIFY(session.Ready());
    MainWindow& w = *session.m_pWindow;
    CScript s;
    AddBusy(s, session, true);
    for (int iTry = 1; iTry <= 4; ++iTry) {
        const bool bOn = iTry % 2 == 1;
        const QString strTry = QStringLiteral(" (try %1)").arg(iTry);
        AddHold(s, session, Qt::Key_Enter, "KP_Enter", strTry);
        s.Until(QStringLiteral("keypad Enter up") + strTry, [&w] { return !w.m_KeyHold.IsDown(Qt::Key_Enter); });
        s.Check(QStringLiteral("a held Enter switched the stop %1 once").arg(bOn ? "on" : "off") + strTry,
                [bOn] { return AppConfig::m_bEmergencyStopON == bOn; });
    }
    const QString strFailed = RunLog(s, w);
    QVERIFY2(strFailed.isEmpty(), qPrintable(strFailed));
}

int main(int argc, char** argv)
{
    return RunOnOwnXServer<TestPendantX11>(argc, argv, &g_pKeys);
}

#include "tst_pendant_x11.moc"
