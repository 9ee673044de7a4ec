// Every window and dialog of the program, on the simulated machine with the
// keyboard pendant off, so that the keys reach the windows themselves: no
// key presses a button (Return, Enter, keypad Enter, Space, after Tab too,
// and on a button given the focus), Escape closes a dialog as its Cancel or
// No, and a text field keeps its keys.
#include "buttonkeywalk.h"
#include "programdialogs.h"

#include "app/mainwindow.h"
#include "core/AppConfig.h"
#include "designers/dlgeditpolygon.h"
#include "designers/dlgeditpolygonvertex.h"
#include "designers/dlgzprofiler.h"
#include "settingswindows/dlgio.h"
#include "settingswindows/dlgkivctrl.h"
#include "settingswindows/dlgrpicontroller.h"
#include "settingswindows/dlgspindlespeedsettings.h"
#include "settingswindows/dlgvideorecsettings.h"
#include "ui_mainwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {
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
    CProgramDialogsRig* m_pRig = nullptr;
};

void TestButtonKeys::init()
{
    m_pRig = new CProgramDialogsRig(false);
}

void TestButtonKeys::cleanup()
{
    delete m_pRig;
}

void TestButtonKeys::windows_data()
{
    // The main window and the windows in its work area, each on show.
    QTest::addColumn<FnShow>("fnShow");
    QTest::newRow("main window") << FnShow([](MainWindow& w) -> QWidget* { return &w; });
    QTest::newRow("jog panel") << FnShow([](MainWindow& w) -> QWidget* { return &w.m_DlgManual; });
    // Each shown by its button along the top.
    const struct
    {
        const char* m_pName;
        const char* m_pSelector;
    } selected[] = {
        {"G-code", "Btn_GCode"},
        {"job settings", "Btn_JobSettings"},
        {"shape cutting", "Btn_ShapeCarving"},
        {"image carving", "Btn_ImageCarving"},
        {"user settings", "Btn_UserSettings"},
        {"machine settings", "Btn_MachineSettings"},
    };
    for (const auto& r : selected) {
        QTest::newRow(r.m_pName) << FnShow([pSelector = r.m_pSelector](MainWindow& w) -> QWidget* {
            Button(&w, pSelector)->click();
            return w.m_pActiveWnd;
        });
    }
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
    // As the operator opens them.
    for (const stProgramDialog& d : ProgramDialogs())
        QTest::newRow(qPrintable(d.m_strName)) << d.m_fnOpen;
    // Built here, over the main window.
    QTest::newRow("polygon editor") << FnOpen(RunOver<CDlgEditPolygon>);
    QTest::newRow("vertex editor") << FnOpen(RunOver<CDlgEditPolygonVertex>);
    QTest::newRow("video recording") << FnOpen(RunOver<CDlgVideoRecSettings>);
    QTest::newRow("pin-out page") << FnOpen(RunOver<dlgRpiController>);
    QTest::newRow("SPI board page") << FnOpen(RunOver<dlgKivCtrl>);
}

void TestButtonKeys::dialogs()
{
    QFETCH(FnOpen, fnOpen);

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
