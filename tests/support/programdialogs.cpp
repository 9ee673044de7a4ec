#include "programdialogs.h"

#include "testsupport.h"

#include "app/mainwindow.h"
#include "core/AppConfig.h"
#include "gcode/gcodeprogram.h"
#include "settingswindows/dlgpwmspndlsettings.h"
#include "settingswindows/dlgrpicontroller.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

QString CDxfPrompter::OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    if (filter.contains(QStringLiteral("dxf"), Qt::CaseInsensitive))
        return m_strDxf;
    return CQtPrompter::OpenFileName(parent, caption, dir, filter);
}

CProgramDialogsRig::CProgramDialogsRig(bool bKeyboardCtrl)
{
    CPrompter::SetInstance(&m_Prompter);
    m_Prompter.m_strDxf = m_Setup.m_Folder.Root() + QStringLiteral("/part.dxf");
    WriteRaw(m_Prompter.m_strDxf, "0\nEOF\n");
    AppConfig::m_bEmergencyStopON = false;
    AppConfig::m_bPWMCtrlUsed = false;
    AppConfig::m_bHomeSensorsUsed = false;
    AppConfig::m_bAppPassword = false;
    AppConfig::m_bKeyboardCtrlUsed = bKeyboardCtrl;
    CGCodeProgram::ClearCurGCodeData();
}

CProgramDialogsRig::~CProgramDialogsRig()
{
    AppConfig::m_bEmergencyStopON = false;
    AppConfig::m_bKeyboardCtrlUsed = false;
    CPrompter::SetInstance(nullptr);
}

namespace {
using FnOpen = std::function<void(MainWindow&)>;

QPushButton* Button(QWidget* pIn, const char* pName)
{
    return pIn->findChild<QPushButton*>(QString::fromLatin1(pName));
}

// A click on a button of a window of the work area, shown first.
FnOpen Click(QWidget* (*fnIn)(MainWindow&), const char* pName)
{
    return [fnIn, pName](MainWindow& w) { Button(fnIn(w), pName)->click(); };
}

QWidget* GCode(MainWindow& w) { return &w.m_DlgGCode; }
QWidget* Machine(MainWindow& w) { return w.m_DlgMachineSettings.get(); }
QWidget* Shapes(MainWindow& w)
{
    w.ui->Btn_ShapeCarving->click();
    return w.m_DlgShapes.get();
}
QWidget* JobSettings(MainWindow& w)
{
    w.ui->Btn_JobSettings->click();
    return w.m_DlgJobSettings.get();
}
} // namespace

QList<stProgramDialog> ProgramDialogs()
{
    return {
        {QStringLiteral("keypad"),
         [](MainWindow& w) {
             w.OpenKeypad(w.ui->Btn_SetWorkZero, QStringLiteral("Key Pad"), QString(), QStringLiteral("1"),
                          stFloatPoint());
         }},
        {QStringLiteral("question"), [](MainWindow& w) { w.ui->Btn_SetWorkZero->click(); }},
        {QStringLiteral("About"), [](MainWindow& w) { QTest::mouseClick(w.ui->lineEdit, Qt::LeftButton); }},
        {QStringLiteral("G-code settings"), Click(GCode, "Btn_GCodeRunSettings")},
        {QStringLiteral("DXF settings"), Click(GCode, "Btn_OpenDXF")},
        {QStringLiteral("file dialog"), Click(GCode, "Btn_OpenGCode")},
        {QStringLiteral("PWM settings"), Click(Machine, "Btn_PwmSettings")},
        {QStringLiteral("speed table"),
         [](MainWindow& w) {
             CDlgPwmSpndlSettings pwm(w.m_DlgMachineSettings.get());
             Button(&pwm, "Btn_SpindleSpeedTable")->click();
         }},
        {QStringLiteral("pin picker"),
         [](MainWindow& w) {
             auto* pPinout = w.m_DlgMachineSettings->findChild<dlgRpiController*>();
             QTest::mouseClick(pPinout->findChild<QLabel*>(QStringLiteral("label_91")), Qt::LeftButton);
         }},
        {QStringLiteral("Z profile"), Click(JobSettings, "Btn_CreateZProfile")},
        {QStringLiteral("text panel"), Click(Shapes, "Btn_ShapeFromTxt"), true},
        {QStringLiteral("picture panel"), Click(Shapes, "Btn_ShapeFromImg")},
        {QStringLiteral("ellipse panel"), Click(Shapes, "Btn_AddEllipse")},
        {QStringLiteral("drawing panel"), Click(Shapes, "Btn_DrawContour")},
    };
}
