/*
 * Handles the job set-up panel's buttons. They jog one axis by the chosen step, set work zeros and
 * pick the G17/G18/G19 plane, which decides the two axes used by the edge, centre and
 * move-to-centre buttons. They also create, save and load the Z profile. Machine actions first ask
 * the main window's services and the controller whether they may run, and on refusal they log the
 * reason and leave the machine alone. Loading runs CZProfileFile::Read on a pool thread. The
 * watcher's finished signal brings ZProfileRead back on the GUI thread, and it puts the grid into
 * AppConfig only when it is non-empty and the machine is idle. While a read runs,
 * m_bReadingZProfile keeps Create and Load disabled, even across plane changes.
 */
#include "settingswindows/dlgjobsettings.h"
#include "ui_dlgjobsettings.h"

#include "control/AppControl.h"
#include "core/AppConfig.h"
#include "core/LongJobs.h"
#include "core/Prompter.h"
#include "designers/dlgzprofiler.h"
#include "settings/jobcentering.h"
#include "settings/zprofilefile.h"
#include "widgets/buttontext.h"
#include "widgets/filenamerule.h"
#include "widgets/mainservices.h"
#include "widgets/embeddedwindow.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString HOMING_NOT_DONE = QStringLiteral("Homing not done!\nUse \"Move Home\" in user Settings");
const QString MACHINE_IN_USE = QStringLiteral("Machine in use");
const QString PROFILE_FILTER = QStringLiteral("text files(*.txt)");
const QString PROFILE_CAPTION = QStringLiteral("Select a file to Open...");

// Formats a value to four decimals above a caption. For example, 12.5 with "Min" gives
// "12.5000\nMin".
QString EdgeText(double fValue, const char* pCaption)
{
    return QString::number(fValue, 'f', 4) + QStringLiteral("\n") + QLatin1String(pCaption);
}
} // namespace

CdlgJobSettings::CdlgJobSettings(QWidget* parent)
    : QDialog(parent), ui(new Ui::CdlgJobSettings)
{
    EmbedInMainWindow(this);
    ui->setupUi(this);
    // Connected once here, so each later setFuture on the same watcher reports to ZProfileRead,
    // including the empty future set there.
    connect(&m_ZProfileRead, &QFutureWatcher<ZProfileGrid>::finished, this, &CdlgJobSettings::ZProfileRead);
}

CdlgJobSettings::~CdlgJobSettings()
{
    delete ui;
}

CMainServices* CdlgJobSettings::Services() const
{
    // May give null. Every caller checks the result or reaches it through IsBusy, which counts
    // null as busy.
    return CMainServices::Of(this);
}

AppControl* CdlgJobSettings::Controller() const
{
    CMainServices* pServices = Services();
    // Null when no services are found. IsBusy then refuses every axis, and the Z-profile handlers
    // log "Machine in use" or "Homing not done".
    return pServices ? &pServices->GetAppCtrl() : nullptr;
}

void CdlgJobSettings::LogError(const QString& strMsg) const
{
    if (CMainServices* pServices = Services())
        pServices->AddLogMsg(strMsg, MSG_ERROR);
}

bool CdlgJobSettings::IsBusy(eAxis axis) const
{
    AppControl* pCtrl = Controller();
    // An axis counts as busy with no controller, with any run mode other than idle, or while its
    // own state is set. SetZero relies on this to reject a null controller before it calls
    // Controller() directly.
    return !pCtrl || pCtrl->m_iRunMode != AppControl::RUN_IDLE || pCtrl->m_AxisCtrl[axis].GetAxisState();
}

void CdlgJobSettings::FlashDone(QPushButton* pBtn)
{
    // Ends the green look a handled click shows, returning the button to grey through the main
    // window services.
    CMainServices::ResetBtnBkGnd(pBtn, BTN_BKGND_GRAY);
}

void CdlgJobSettings::ConfigSettings()
{
    // The panel opens on the finest step, with the first step button marked blue to match.
    m_fFineMovStep = 0.01;
    ModifyStepSel(ui->Btn_FineMovAxis_1);
    // Only machine type 5 enables the A and B jog and zero buttons here. Otherwise they keep the
    // state they have in the form.
    if (AppConfig::m_iMchType == 5) {
        for (QPushButton* pBtn : {ui->Btn_AxisMov_A_ClockWise, ui->Btn_AxisMov_A_AntiClockWise,
                                  ui->Btn_AxisMov_B_Clockwise, ui->Btn_AxisMov_B_AntiClockWise,
                                  ui->Btn_SetWorkZero_A, ui->Btn_SetWorkZero_B})
            pBtn->setEnabled(true);
    }
}

void CdlgJobSettings::ModifyStepSel(QPushButton* pBtn)
{
    // All step buttons are greyed first and the chosen one made blue afterwards, so exactly one
    // step shows as selected.
    for (QPushButton* pStep : {ui->Btn_FineMovAxis_1, ui->Btn_FineMovAxis_2, ui->Btn_FineMovAxis_3,
                               ui->Btn_FineMovAxis_4, ui->Btn_FineMovAxis_5, ui->Btn_FineMovAxis_6,
                               ui->Btn_FineMovAxis_7, ui->Btn_FineMovAxis_8, ui->Btn_FineMovAxis_9})
        pStep->setStyleSheet(BTN_BKGND_GRAY);
    pBtn->setStyleSheet(BTN_BKGND_BLUE);
}

void CdlgJobSettings::ResetUI()
{
    ui->Btn_CreateZProfile->setStyleSheet(BTN_BKGND_GRAY);
    ui->Btn_SaveZProfile->setEnabled(true);
    ui->Btn_LoadZProfile->setEnabled(true);
    ui->frame->setEnabled(true);
    ui->frame_3->setEnabled(true);
}

// ---- Step selection --------------------------------------------------------

void CdlgJobSettings::SelectStep(QPushButton* pBtn, double fStep)
{
    m_fFineMovStep = fStep;
    ModifyStepSel(pBtn);
}

void CdlgJobSettings::on_Btn_FineMovAxis_1_clicked() { SelectStep(ui->Btn_FineMovAxis_1, 0.01); }
void CdlgJobSettings::on_Btn_FineMovAxis_2_clicked() { SelectStep(ui->Btn_FineMovAxis_2, 0.02); }
void CdlgJobSettings::on_Btn_FineMovAxis_3_clicked() { SelectStep(ui->Btn_FineMovAxis_3, 0.05); }
void CdlgJobSettings::on_Btn_FineMovAxis_4_clicked() { SelectStep(ui->Btn_FineMovAxis_4, 0.1); }
void CdlgJobSettings::on_Btn_FineMovAxis_5_clicked() { SelectStep(ui->Btn_FineMovAxis_5, 0.2); }
void CdlgJobSettings::on_Btn_FineMovAxis_6_clicked() { SelectStep(ui->Btn_FineMovAxis_6, 0.5); }
void CdlgJobSettings::on_Btn_FineMovAxis_7_clicked() { SelectStep(ui->Btn_FineMovAxis_7, 1.0); }
void CdlgJobSettings::on_Btn_FineMovAxis_8_clicked() { SelectStep(ui->Btn_FineMovAxis_8, 5.0); }

void CdlgJobSettings::on_Btn_FineMovAxis_9_clicked()
{
    // The ninth step is one the operator types in. The keypad edits this button's text to four
    // decimals, and the step is then parsed back from that text.
    QPushButton* pBtn = ui->Btn_FineMovAxis_9;
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    if (CMainServices* pServices = Services())
        pServices->OpenKeypad(pBtn, QStringLiteral("Position(mm)"), QString(), pBtn->text(), stFloatPoint(), false, 4);
    // Without services the keypad is not opened and the button's current text is used as the step.
    // Text that is not a number parses as 0.
    SelectStep(pBtn, pBtn->text().toDouble());
}

// ---- Jogging and work zero ---------------------------------------------

void CdlgJobSettings::Jog(QPushButton* pBtn, eAxis axis, double fSign)
{
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    CMainServices* pServices = Services();
    // Under emergency stop the jog is dropped silently; only a busy axis is logged.
    if (pServices && !pServices->IsEmergencyStopOn()) {
        if (IsBusy(axis)) {
            LogError(QStringLiteral("Axis in use"));
        } else {
            AppControl& ctrl = pServices->GetAppCtrl();
            // The working feed and acceleration are set before every jog, so the move runs at the
            // configured values whatever the axis last ran at.
            ctrl.m_AxisCtrl[axis].SetVelocityAcc(AppConfig::m_fAxisFeed[axis], AppConfig::m_fAxisAcc[axis]);
            // The sign picks the direction. For example, with a 0.05 step, X Neg moves X by -0.05
            // and X Pos by +0.05.
            ctrl.MoveRel(axis, fSign * m_fFineMovStep);
        }
    }
    FlashDone(pBtn);
}

void CdlgJobSettings::on_Btn_AxisMov_X_Pos_clicked() { Jog(ui->Btn_AxisMov_X_Pos, X_AXIS, 1.0); }
void CdlgJobSettings::on_Btn_AxisMov_X_Neg_clicked() { Jog(ui->Btn_AxisMov_X_Neg, X_AXIS, -1.0); }
void CdlgJobSettings::on_Btn_AxisMov_Y_Pos_clicked() { Jog(ui->Btn_AxisMov_Y_Pos, Y_AXIS, 1.0); }
void CdlgJobSettings::on_Btn_AxisMov_Y_Neg_clicked() { Jog(ui->Btn_AxisMov_Y_Neg, Y_AXIS, -1.0); }
void CdlgJobSettings::on_Btn_AxisMov_Z_Pos_clicked() { Jog(ui->Btn_AxisMov_Z_Pos, Z_AXIS, 1.0); }
void CdlgJobSettings::on_Btn_AxisMov_Z_Neg_clicked() { Jog(ui->Btn_AxisMov_Z_Neg, Z_AXIS, -1.0); }
void CdlgJobSettings::on_Btn_AxisMov_A_ClockWise_clicked() { Jog(ui->Btn_AxisMov_A_ClockWise, A_AXIS, 1.0); }
void CdlgJobSettings::on_Btn_AxisMov_A_AntiClockWise_clicked() { Jog(ui->Btn_AxisMov_A_AntiClockWise, A_AXIS, -1.0); }
void CdlgJobSettings::on_Btn_AxisMov_B_Clockwise_clicked() { Jog(ui->Btn_AxisMov_B_Clockwise, B_AXIS, 1.0); }
void CdlgJobSettings::on_Btn_AxisMov_B_AntiClockWise_clicked() { Jog(ui->Btn_AxisMov_B_AntiClockWise, B_AXIS, -1.0); }

void CdlgJobSettings::SetZero(QPushButton* pBtn, eAxis axis)
{
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    // Unlike jogging, setting a zero checks only IsBusy, not the emergency stop.
    if (IsBusy(axis))
        LogError(QStringLiteral("Axis in use"));
    else
        Controller()->SetWorkZero(axis);
    FlashDone(pBtn);
}

void CdlgJobSettings::on_Btn_SetWorkZero_X_clicked() { SetZero(ui->Btn_SetWorkZero_X, X_AXIS); }
void CdlgJobSettings::on_Btn_SetWorkZero_Y_clicked() { SetZero(ui->Btn_SetWorkZero_Y, Y_AXIS); }
void CdlgJobSettings::on_Btn_SetWorkZero_Z_clicked() { SetZero(ui->Btn_SetWorkZero_Z, Z_AXIS); }
void CdlgJobSettings::on_Btn_SetWorkZero_A_clicked() { SetZero(ui->Btn_SetWorkZero_A, A_AXIS); }
void CdlgJobSettings::on_Btn_SetWorkZero_B_clicked() { SetZero(ui->Btn_SetWorkZero_B, B_AXIS); }

// ---- Plane and centring ----------------------------------------------------

void CdlgJobSettings::SelectPlane(quint8 nPlane)
{
    // The stored plane also decides which axes RecordEdge, ShowCentre and on_Btn_MovJobCenter use.
    m_nPlaneSel = nPlane;
    ui->Btn_PlaneSel_G17->setStyleSheet(nPlane == 17 ? BTN_BKGND_BLUE : BTN_BKGND_GRAY);
    ui->Btn_PlaneSel_G18->setStyleSheet(nPlane == 18 ? BTN_BKGND_BLUE : BTN_BKGND_GRAY);
    ui->Btn_PlaneSel_G19->setStyleSheet(nPlane == 19 ? BTN_BKGND_BLUE : BTN_BKGND_GRAY);
    // Indexed by the axis CJobCentering gives for the plane, so the names follow the eAxis order
    // X, Y, Z, A, B.
    static const char* const kAxisNames[] = {"X", "Y", "Z", "A", "B"};
    ui->Lbl_AxisSelForCentering1->setText(QLatin1String(kAxisNames[CJobCentering::FirstAxis(nPlane)]));
    ui->Lbl_AxisSelForCentering2->setText(QLatin1String(kAxisNames[CJobCentering::SecondAxis(nPlane)]));
    // The Z profile is probed on the X-Y plane only.
    // Create and Load also wait for a file being read.
    const bool bXY = nPlane == 17;
    ui->Btn_CreateZProfile->setEnabled(bXY && !m_bReadingZProfile);
    ui->Btn_SaveZProfile->setEnabled(bXY);
    ui->Btn_LoadZProfile->setEnabled(bXY && !m_bReadingZProfile);
}

void CdlgJobSettings::on_Btn_PlaneSel_G17_clicked() { SelectPlane(17); }
void CdlgJobSettings::on_Btn_PlaneSel_G18_clicked() { SelectPlane(18); }
void CdlgJobSettings::on_Btn_PlaneSel_G19_clicked() { SelectPlane(19); }

void CdlgJobSettings::RecordEdge(QPushButton* pBtn, bool bFirstPair, bool bMin)
{
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    // The button is reset before the position is read. Recording only reads a position, so no busy
    // or emergency-stop check is made.
    FlashDone(pBtn);
    AppControl* pCtrl = Controller();
    if (!pCtrl)
        return;
    // The first pair uses CJobCentering's first axis for the plane and the Left/Right buttons; the
    // second uses its second axis and Bottom/Top.
    const eAxis axis = bFirstPair ? CJobCentering::FirstAxis(m_nPlaneSel) : CJobCentering::SecondAxis(m_nPlaneSel);
    stFloatPoint& pair = bFirstPair ? m_Axis1MinMax : m_Axis2MinMax;
    // For example, X at 12.3456 with Left pressed stores 12.3456 as the pair's minimum (x); the
    // button then shows "12.3456\nMin".
    const double fPos = pCtrl->m_AxisCtrl[axis].GetCurPos();
    if (bMin)
        CJobCentering::SetMin(pair, fPos);
    else
        CJobCentering::SetMax(pair, fPos);
    QPushButton* pMinBtn = bFirstPair ? ui->Btn_SetJobLeft : ui->Btn_SetJobBottom;
    QPushButton* pMaxBtn = bFirstPair ? ui->Btn_SetJobRight : ui->Btn_SetJobTop;
    // Both buttons of the pair are rewritten from the pair itself, so they show what CJobCentering
    // kept.
    CButtonText::Set(pMinBtn, EdgeText(pair.x, "Min"));
    CButtonText::Set(pMaxBtn, EdgeText(pair.y, "Max"));
}

void CdlgJobSettings::on_Btn_SetJobLeft_clicked() { RecordEdge(ui->Btn_SetJobLeft, true, true); }
void CdlgJobSettings::on_Btn_SetJobRight_clicked() { RecordEdge(ui->Btn_SetJobRight, true, false); }
void CdlgJobSettings::on_Btn_SetJobBottom_clicked() { RecordEdge(ui->Btn_SetJobBottom, false, true); }
void CdlgJobSettings::on_Btn_SetJobTop_clicked() { RecordEdge(ui->Btn_SetJobTop, false, false); }

void CdlgJobSettings::ShowCentre(QPushButton* pBtn, bool bFirstPair)
{
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    // The centre is computed from the recorded pair even when it is then refused and not shown.
    const double fCentre = CJobCentering::Centre(bFirstPair ? m_Axis1MinMax : m_Axis2MinMax);
    CMainServices* pServices = Services();
    if (pServices && !pServices->IsEmergencyStopOn()) {
        const eAxis axis =
            bFirstPair ? CJobCentering::FirstAxis(m_nPlaneSel) : CJobCentering::SecondAxis(m_nPlaneSel);
        if (IsBusy(axis))
            LogError(MACHINE_IN_USE);
        else
            CButtonText::Set(pBtn, EdgeText(fCentre, "Center"));
    }
    FlashDone(pBtn);
}

void CdlgJobSettings::on_Btn_CalculateJobCenterAxis1_clicked() { ShowCentre(ui->Btn_CalculateJobCenterAxis1, true); }
void CdlgJobSettings::on_Btn_CalculateJobCenterAxis2_clicked() { ShowCentre(ui->Btn_CalculateJobCenterAxis2, false); }

void CdlgJobSettings::on_Btn_MovJobCenter_clicked()
{
    QPushButton* pBtn = ui->Btn_MovJobCenter;
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    CMainServices* pServices = Services();
    if (pServices && !pServices->IsEmergencyStopOn()) {
        const eAxis axis1 = CJobCentering::FirstAxis(m_nPlaneSel);
        const eAxis axis2 = CJobCentering::SecondAxis(m_nPlaneSel);
        // Both axes are checked before either moves, so a refusal never leaves one axis travelling
        // alone.
        if (IsBusy(axis1) || IsBusy(axis2)) {
            LogError(MACHINE_IN_USE);
        } else {
            // Each axis on its own thread at its own feed: not one straight line.
            AppControl& ctrl = pServices->GetAppCtrl();
            // The centres come straight from the recorded pairs, so this works whether or not the
            // centre buttons were pressed first.
            for (const auto& [axis, fCentre] : {std::pair<eAxis, double>{axis1, CJobCentering::Centre(m_Axis1MinMax)},
                                                std::pair<eAxis, double>{axis2, CJobCentering::Centre(m_Axis2MinMax)}}) {
                ctrl.m_AxisCtrl[axis].SetVelocityAcc(AppConfig::m_fAxisFeed[axis], AppConfig::m_fAxisAcc[axis]);
                ctrl.MoveAbs(axis, fCentre);
            }
        }
    }
    FlashDone(pBtn);
}

// ---- Z profile ---------------------------------------------------------------

bool CdlgJobSettings::MayReplaceZProfile(const QString& strQuestion)
{
    // An empty grid needs no question. The default answer is No, so dismissing the question keeps
    // the profile.
    return AppConfig::m_ZProfileInfo.m_lstGrid.isEmpty() ||
           CPrompter::Instance().Question(this, QMessageBox::Information, QStringLiteral("Information"), strQuestion,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void CdlgJobSettings::on_Btn_CreateZProfile_clicked()
{
    QPushButton* pBtn = ui->Btn_CreateZProfile;
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    AppControl* pCtrl = Controller();
    // Probing needs a homed machine; without a controller the same message is logged.
    if (!pCtrl || !pCtrl->GetHomeDone()) {
        LogError(HOMING_NOT_DONE);
        FlashDone(pBtn);
        return;
    }
    // Declining only turns the button grey again, with nothing logged.
    if (!MayReplaceZProfile(QStringLiteral("Z-Profile already created. Create new?"))) {
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
        return;
    }

    // A modal probing set-up; m_bOk tells whether the operator confirmed it.
    dlgZProfiler dlg(this);
    dlg.ConfigSettings();
    dlg.exec();
    if (!dlg.m_bOk) {
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
        return;
    }
    // The jog frames and Save/Load stay disabled, and Create stays green, while probing runs;
    // ResetUI undoes all four and greys Create.
    ui->frame->setEnabled(false);
    ui->frame_3->setEnabled(false);
    ui->Btn_SaveZProfile->setEnabled(false);
    ui->Btn_LoadZProfile->setEnabled(false);
    // A probing that does not start (the machine is busy, the settings cannot
    // be probed) has said why in the log; the panel is usable again at once.
    if (!pCtrl->RunZProfile())
        ResetUI();
}

void CdlgJobSettings::on_Btn_SaveZProfile_clicked()
{
    QPushButton* pBtn = ui->Btn_SaveZProfile;
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    AppControl* pCtrl = Controller();
    if (!pCtrl || pCtrl->IsBusy()) {
        LogError(MACHINE_IN_USE);
        FlashDone(pBtn);
        return;
    }
    const ZProfileGrid& grid = AppConfig::m_ZProfileInfo.m_lstGrid;
    // A grid that CZProfile::IsUsable refuses is not written; the message asks for at least 2 x 2
    // points.
    if (!CZProfile::IsUsable(grid)) {
        LogError(QStringLiteral("Z-Profile not created!\nPlease create z-profile with atleast 2X2 Points"));
        FlashDone(pBtn);
        return;
    }
    // An empty name means the dialog was cancelled.
    QString strPath = CPrompter::Instance().SaveFileName(this, PROFILE_CAPTION, HOME_FOLDER, PROFILE_FILTER);
    if (strPath.isEmpty()) {
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
        return;
    }
    const QString strTyped = strPath;
    strPath = CZProfileFile::WithTxtExtension(strPath);
    // CFileNameRule is given both the name typed and the name with ".txt" that will be written. A
    // false answer cancels the save and writes nothing.
    if (!CFileNameRule::MayReplaceAddedName(this, strTyped, strPath)) {
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
        return;
    }
    QString strError;
    // Write goes through a temporary file renamed over the old one, so a failed write leaves any
    // earlier file as it was.
    if (!CZProfileFile::Write(strPath, grid, strError))
        LogError(QStringLiteral("File write error\n") + strPath + QStringLiteral("\n") + strError);
    pBtn->setStyleSheet(BTN_BKGND_GRAY);
}

void CdlgJobSettings::on_Btn_LoadZProfile_clicked()
{
    QPushButton* pBtn = ui->Btn_LoadZProfile;
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    AppControl* pCtrl = Controller();
    if (!pCtrl || pCtrl->IsBusy()) {
        LogError(MACHINE_IN_USE);
        FlashDone(pBtn);
        return;
    }
    if (!MayReplaceZProfile(QStringLiteral("Z-Profile already created. Load new?"))) {
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
        return;
    }
    const QString strPath = CPrompter::Instance().OpenFileName(this, PROFILE_CAPTION, HOME_FOLDER, PROFILE_FILTER);
    if (strPath.isEmpty()) {
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
        return;
    }
    // A large file takes seconds to read on a Pi: it is read on a thread of
    // its own while the window goes on answering, Load stays green and
    // Create and Load wait for it. It is read into a new grid: the profile
    // held so far stays unless the file holds a whole one.
    m_bReadingZProfile = true;
    pBtn->setEnabled(false);
    ui->Btn_CreateZProfile->setEnabled(false);
    // The name is kept for the messages ZProfileRead logs once the read ends.
    m_strZProfileRead = strPath;
    // The lambda holds its own copy of the path. Read leaves the grid untouched when it refuses
    // the file, so an empty grid comes back as the failure sign.
    m_ZProfileRead.setFuture(QtConcurrent::run(CLongJobs::Pool(), [strPath]() {
        ZProfileGrid grid;
        CZProfileFile::Read(strPath, grid);
        return grid;
    }));
}

void CdlgJobSettings::ZProfileRead()
{
    // Also called when the read's result is let go below: nothing to do then.
    if (m_ZProfileRead.future().resultCount() == 0)
        return;
    m_bReadingZProfile = false;
    ui->Btn_LoadZProfile->setStyleSheet(BTN_BKGND_GRAY);
    // Create and Load come back only on the X-Y plane, the same rule SelectPlane applies.
    ui->Btn_LoadZProfile->setEnabled(m_nPlaneSel == 17);
    ui->Btn_CreateZProfile->setEnabled(m_nPlaneSel == 17);
    ZProfileGrid grid = m_ZProfileRead.result();
    m_ZProfileRead.setFuture(QFuture<ZProfileGrid>()); // the grid is held here only
    // Any refused file, unreadable or not a Z profile, gives the same message.
    if (grid.isEmpty()) {
        LogError(QStringLiteral("File read error\n") + m_strZProfileRead);
        return;
    }
    // A job started while the file was read may be following the profile
    // held so far: it is not changed under it.
    AppControl* pCtrl = Controller();
    // The result is checked again here because the machine may have started while the file was
    // read.
    if (!pCtrl || pCtrl->IsBusy()) {
        LogError(MACHINE_IN_USE + QStringLiteral("\nZ-Profile not loaded from\n") + m_strZProfileRead);
        return;
    }
    // The old grid moves into the local grid and is freed on return, so the profile is replaced
    // without a copy.
    AppConfig::m_ZProfileInfo.m_lstGrid.swap(grid);
    if (CMainServices* pServices = Services())
        pServices->AddLogMsg(QStringLiteral("Z-Profile loaded from\n") + m_strZProfileRead, MSG_INFO);
}
