// Every window and dialog of the program, on the simulated machine with the
// keyboard pendant off, so that the keys reach the windows themselves: no
// key presses a button (Return, Enter, keypad Enter, Space, after Tab too,
// and on a button given the focus), Escape closes a dialog as its Cancel or
// No, and a text field keeps its keys.
#include "buttonkeywalk.h"
#include "simcontroller.h"

#include "app/mainwindow.h"
#include "core/AppConfig.h"
#include "designers/dlgeditpolygon.h"
#include "designers/dlgeditpolygonvertex.h"
#include "designers/dlgshapes.h"
#include "designers/dlgzprofiler.h"
#include "gcode/gcodeprogram.h"
#include "settingswindows/dlgio.h"
#include "settingswindows/dlgkivctrl.h"
#include "settingswindows/dlgpwmspndlsettings.h"
#include "settingswindows/dlgrpicontroller.h"
#include "settingswindows/dlgspindlespeedsettings.h"
#include "settingswindows/dlgvideorecsettings.h"
#include "ui_mainwindow.h"
#include "widgets/qtprompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {
// The program's own dialogs, but the DXF file's name is given (its file
// dialog is a row of its own).
class CDxfPrompter : public CQtPrompter
{
public:
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        if (filter.contains(QStringLiteral("dxf"), Qt::CaseInsensitive))
            return m_strDxf;
        return CQtPrompter::OpenFileName(parent, caption, dir, filter);
    }
    QString m_strDxf;
};

// Text typed on the keyboard, into the window that has it.
void TypeText(QWindow* pWindow, const char* pText)
{
    for (; *pText; ++pText)
        QTest::keyClick(pWindow, *pText);
}

QPushButton* Button(QWidget* pIn, const char* pName)
{
    return pIn->findChild<QPushButton*>(QString::fromLatin1(pName));
}

// A dialog built here and run as the program runs it, over the main window.
template <class TDialog> void RunOver(MainWindow& w)
{
    TDialog dlg(&w);
    dlg.exec();
}

// Nothing the keys could have set going: no axis moved, the emergency stop
// and the spindle are as they were, and the log says nothing new.
QString MachineChange(MainWindow& w, int iLogRows)
{
    for (int i = 0; i < AXIS_COUNT; ++i) {
        if (w.m_AppCtrl.GetCurPos(static_cast<eAxis>(i)) != 0.0)
            return QStringLiteral("axis %1 moved").arg(i);
    }
    if (AppConfig::m_bEmergencyStopON || AppConfig::m_bSpindleOn)
        return QStringLiteral("emergency stop or spindle switched");
    if (w.ui->LV_Log->count() != iLogRows)
        return QStringLiteral("logged: ") + w.ui->LV_Log->item(0)->text();
    return QString();
}
} // namespace

using FnOpen = std::function<void(MainWindow&)>;
using FnShow = std::function<QWidget*(MainWindow&)>;
Q_DECLARE_METATYPE(FnOpen)
Q_DECLARE_METATYPE(FnShow)

class TestButtonKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windows_data();
    void windows();
    void dialogs_data();
    void dialogs();
    void textFieldsKeepTheirKeys();

private:
    CSimControllerSetup* m_pSetup = nullptr;
    CDxfPrompter* m_pPrompter = nullptr;
};

void TestButtonKeys::init()
{
    m_pSetup = new CSimControllerSetup;
    m_pPrompter = new CDxfPrompter;
    CPrompter::SetInstance(m_pPrompter);
    AppConfig::m_bEmergencyStopON = false;
    AppConfig::m_bPWMCtrlUsed = false;
    AppConfig::m_bHomeSensorsUsed = false;
    AppConfig::m_bKeyboardCtrlUsed = false;
    AppConfig::m_bAppPassword = false;
    CGCodeProgram::ClearCurGCodeData();
}

void TestButtonKeys::cleanup()
{
    AppConfig::m_bEmergencyStopON = false;
    CPrompter::SetInstance(nullptr);
    delete m_pPrompter;
    delete m_pSetup;
}

void TestButtonKeys::windows_data()
{
    // The main window and the windows in its work area, each on show.
    QTest::addColumn<FnShow>("fnShow");
    QTest::newRow("main window") << FnShow([](MainWindow& w) -> QWidget* { return &w; });
    QTest::newRow("jog panel") << FnShow([](MainWindow& w) -> QWidget* { return &w.m_DlgManual; });
    QTest::newRow("G-code") << FnShow([](MainWindow& w) -> QWidget* {
        w.on_Btn_GCode_clicked();
        return &w.m_DlgGCode;
    });
    QTest::newRow("job settings") << FnShow([](MainWindow& w) -> QWidget* {
        w.on_Btn_JobSettings_clicked();
        return w.m_DlgJobSettings.get();
    });
    QTest::newRow("shape cutting") << FnShow([](MainWindow& w) -> QWidget* {
        w.on_Btn_ShapeCarving_clicked();
        return w.m_DlgShapes.get();
    });
    QTest::newRow("image carving") << FnShow([](MainWindow& w) -> QWidget* {
        w.on_Btn_ImageCarving_clicked();
        return w.m_DlgImageCarving.get();
    });
    QTest::newRow("user settings") << FnShow([](MainWindow& w) -> QWidget* {
        w.on_Btn_UserSettings_clicked();
        return w.m_DlgUserSettings.get();
    });
    QTest::newRow("machine settings") << FnShow([](MainWindow& w) -> QWidget* {
        w.on_Btn_MachineSettings_clicked();
        return w.m_DlgMachineSettings.get();
    });
}

void TestButtonKeys::windows()
{
    QFETCH(FnShow, fnShow);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.BuildLateWindows();
    QWidget* pWnd = fnShow(w);
    QVERIFY(pWnd->isVisible());
    const int iLogRows = w.ui->LV_Log->count();

    QCOMPARE(ButtonsPressedByKeys(pWnd), QStringList());
    QCOMPARE(MachineChange(w, iLogRows), QString());
    QCOMPARE(w.DialogOnTop(), nullptr);
    // Escape leaves a window of the work area where it is.
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    QVERIFY(pWnd->isVisible());
}

void TestButtonKeys::dialogs_data()
{
    QTest::addColumn<FnOpen>("fnOpen");
    auto Click = [](QWidget* (*fnIn)(MainWindow&), const char* pName) {
        return FnOpen([fnIn, pName](MainWindow& w) { Button(fnIn(w), pName)->click(); });
    };
    auto Shapes = [](MainWindow& w) -> QWidget* {
        w.on_Btn_ShapeCarving_clicked();
        return w.m_DlgShapes.get();
    };
    auto GCode = [](MainWindow& w) -> QWidget* { return &w.m_DlgGCode; };
    auto Machine = [](MainWindow& w) -> QWidget* { return w.m_DlgMachineSettings.get(); };

    // As the operator opens them.
    QTest::newRow("keypad") << FnOpen([](MainWindow& w) {
        w.OpenKeypad(w.ui->Btn_SetWorkZero, QStringLiteral("Key Pad"), QString(), QStringLiteral("1"),
                     stFloatPoint());
    });
    QTest::newRow("question") << FnOpen([](MainWindow& w) { w.ui->Btn_SetWorkZero->click(); });
    QTest::newRow("About") << FnOpen([](MainWindow& w) { QTest::mouseClick(w.ui->lineEdit, Qt::LeftButton); });
    QTest::newRow("G-code settings") << Click(GCode, "Btn_GCodeRunSettings");
    QTest::newRow("DXF settings") << Click(GCode, "Btn_OpenDXF");
    QTest::newRow("file dialog") << Click(GCode, "Btn_OpenGCode");
    QTest::newRow("PWM settings") << Click(Machine, "Btn_PwmSettings");
    QTest::newRow("speed table") << FnOpen([](MainWindow& w) {
        CDlgPwmSpndlSettings pwm(w.m_DlgMachineSettings.get());
        Button(&pwm, "Btn_SpindleSpeedTable")->click();
    });
    QTest::newRow("pin picker") << FnOpen([](MainWindow& w) {
        auto* pPinout = w.m_DlgMachineSettings->findChild<dlgRpiController*>();
        QTest::mouseClick(pPinout->findChild<QLabel*>(QStringLiteral("label_91")), Qt::LeftButton);
    });
    QTest::newRow("Z profile") << Click([](MainWindow& w) -> QWidget* {
        w.on_Btn_JobSettings_clicked();
        return w.m_DlgJobSettings.get();
    }, "Btn_CreateZProfile");
    QTest::newRow("text panel") << Click(Shapes, "Btn_ShapeFromTxt");
    QTest::newRow("picture panel") << Click(Shapes, "Btn_ShapeFromImg");
    QTest::newRow("ellipse panel") << Click(Shapes, "Btn_AddEllipse");
    QTest::newRow("drawing panel") << Click(Shapes, "Btn_DrawContour");
    // Built here, over the main window.
    QTest::newRow("polygon editor") << FnOpen(RunOver<CDlgEditPolygon>);
    QTest::newRow("vertex editor") << FnOpen(RunOver<CDlgEditPolygonVertex>);
    QTest::newRow("video recording") << FnOpen(RunOver<CDlgVideoRecSettings>);
    QTest::newRow("pin-out page") << FnOpen(RunOver<dlgRpiController>);
    QTest::newRow("SPI board page") << FnOpen(RunOver<dlgKivCtrl>);
    QTest::newRow("pin picker alone") << FnOpen(RunOver<CDlgIO>);
    QTest::newRow("speed table alone") << FnOpen(RunOver<CdlgSpindleSpeedSettings>);
    QTest::newRow("Z profile alone") << FnOpen(RunOver<dlgZProfiler>);
}

void TestButtonKeys::dialogs()
{
    QFETCH(FnOpen, fnOpen);
    m_pPrompter->m_strDxf = m_pSetup->m_Folder.Root() + QStringLiteral("/part.dxf");
    WriteRaw(m_pPrompter->m_strDxf, "0\nEOF\n");

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.BuildLateWindows();

    QString strOpen;       // the dialog on top, by class
    QStringList lstPressed; // buttons the keys pressed
    QString strChange;     // what the keys changed on the machine
    bool bClosed = false;  // Escape closed it
    QTimer::singleShot(0, &w, [&] {
        QWidget* pTop = nullptr;
        if (!QTest::qWaitFor([&] { return (pTop = w.DialogOnTop()) != nullptr; }, 5000))
            return;
        strOpen = QString::fromLatin1(pTop->metaObject()->className());
        const int iLogRows = w.ui->LV_Log->count();
        lstPressed = ButtonsPressedByKeys(pTop);
        strChange = MachineChange(w, iLogRows);
        if (auto* pText = pTop->findChild<QTextEdit*>())
            pText->clear(); // no text to keep on the work area
        // A table's cell editor that the keys opened takes the first Escape.
        QPointer<QWidget> pDialog(pTop);
        for (int i = 0; i < 2 && pDialog && pDialog->isVisible(); ++i) {
            QTest::keyClick(pTop->window()->windowHandle(), Qt::Key_Escape);
            bClosed = QTest::qWaitFor([pDialog] { return !pDialog || !pDialog->isVisible(); }, 1000);
        }
        // Never left open to hang the test.
        while (QWidget* pLeft = w.DialogOnTop())
            pLeft->hide();
    });
    fnOpen(w);
    QVERIFY2(!strOpen.isEmpty(), "no dialog opened");
    QVERIFY2(lstPressed.isEmpty(), qPrintable(strOpen + QStringLiteral(": ") + lstPressed.join(QStringLiteral(", "))));
    QVERIFY2(strChange.isEmpty(), qPrintable(strOpen + QStringLiteral(": ") + strChange));
    QVERIFY2(bClosed, qPrintable(strOpen));
    QCOMPARE(w.DialogOnTop(), nullptr);
}

void TestButtonKeys::textFieldsKeepTheirKeys()
{
    // The G-code window's line being edited takes typing, Space and its
    // Return; the text panel takes a new line with Return. No button of
    // either window is pressed by them.
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.BuildLateWindows();
    auto* pLine = w.m_DlgGCode.findChild<QLineEdit*>(QStringLiteral("LE_GCodeCmnds"));
    QVERIFY(pLine);
    pLine->setEnabled(true);
    pLine->clear();
    pLine->setFocus();
    QSignalSpy returns(pLine, &QLineEdit::returnPressed);
    TypeText(w.windowHandle(), "G01 X1");
    QTest::keyClick(w.windowHandle(), Qt::Key_Return);
    QCOMPARE(pLine->text(), QStringLiteral("G01 X1"));
    QCOMPARE(returns.count(), 1);
    QCOMPARE(w.m_AppCtrl.m_iRunMode.load(), 0);

    QString strText;
    QTimer::singleShot(0, &w, [&] {
        QWidget* pTop = nullptr;
        if (!QTest::qWaitFor([&] { return (pTop = w.DialogOnTop()) != nullptr; }, 5000))
            return;
        auto* pEdit = pTop->findChild<QTextEdit*>();
        if (pEdit) {
            pEdit->setFocus();
            TypeText(w.windowHandle(), "AB");
            QTest::keyClick(w.windowHandle(), Qt::Key_Return);
            TypeText(w.windowHandle(), "C D");
            strText = pEdit->toPlainText();
            pEdit->clear();
        }
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        while (QWidget* pLeft = w.DialogOnTop())
            pLeft->hide();
    });
    w.on_Btn_ShapeCarving_clicked();
    Button(w.m_DlgShapes.get(), "Btn_ShapeFromTxt")->click();
    QCOMPARE(strText, QStringLiteral("AB\nC D"));
}

QTEST_MAIN(TestButtonKeys)
#include "tst_buttonkeys.moc"
