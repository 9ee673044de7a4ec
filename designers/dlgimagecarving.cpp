/*
 * Sets up carving a picture: it loads an image into the controller's carving data, shows it with a
 * band marking the start or current row, and takes size, depth, steps and feeds from keypads.
 * Every parameter lives in the controller's stImgCarvingInfo, reached afresh through Services(),
 * Controller() and Info() on each call. G-code is written by a CImageGCodeJob on the long-jobs
 * pool. m_GCodeWatcher reports that job's progress and end on the GUI thread, and the parameter
 * buttons stay disabled while it runs. StartImgCarving checks the machine's state before handing
 * the run to the controller.
 */
#include "designers/dlgimagecarving.h"
#include "ui_dlgimagecarving.h"

#include "control/AppControl.h"
#include "control/imagegcodejob.h"
#include "control/imgcarving.h"
#include "core/AppConfig.h"
#include "core/LongJobs.h"
#include "core/Prompter.h"
#include "shapes/picturefile.h"
#include "shapes/shapeeditrules.h"
#include "widgets/buttontext.h"
#include "widgets/filenamerule.h"
#include "widgets/mainservices.h"
#include "widgets/embeddedwindow.h"

#include <QImageReader>
#include <QPainter>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString LOAD_AN_IMAGE = QStringLiteral("Please load an image");
const QString IMAGE_FILTER =
    QStringLiteral("jpg files(*.jpg);;jpeg files(*.jpeg);;png files(*.png);;bitmap files(*.bmp)");

// Formats a value with iDecimals decimals and its caption through CShapeEditRules::ButtonText;
// pCaption is read as Latin-1.
QString Text(double fValue, int iDecimals, const char* pCaption)
{
    return CShapeEditRules::ButtonText(fValue, iDecimals, QLatin1String(pCaption));
}

// A three-pixel band across the picture at a row.
QRect Band(const QImage& img, int iRow)
{
    // The band spans the picture's full width and three rows from iRow down. Near the bottom edge
    // it reaches past the picture: QPainter clips it there, and QImage::copy fills the outside
    // part with 0.
    return QRect(0, iRow, img.width(), 3);
}
} // namespace

CDlgImageCarving::CDlgImageCarving(QWidget* parent)
    : QDialog(parent), m_View(this), ui(new Ui::CDlgImageCarving)
{
    EmbedInMainWindow(this);
    ui->setupUi(this);
    m_View.setGeometry(10, 12, 500, 363);
    m_View.m_BkGndColor = QColor(50, 50, 50);
    m_View.EnableZoom(true);
    m_View.show();
    // Only the end-mill label is set here; the plunge-feed label is set by UpdatePlungeFeed
    // through ConfigSettings.
    CButtonText::Set(ui->Btn_EndMillDia, Text(AppConfig::m_fEndMillDia, 1, "End-Mill"));
    ui->PB_GCodeProgress->hide();
    ui->Btn_CancelGCode->hide();
    // The worker's rows (at most 25 updates a second) and its end arrive
    // queued, on the GUI thread.
    connect(&m_GCodeWatcher, &QFutureWatcher<int>::progressRangeChanged, ui->PB_GCodeProgress,
            &QProgressBar::setRange);
    connect(&m_GCodeWatcher, &QFutureWatcher<int>::progressValueChanged, ui->PB_GCodeProgress,
            &QProgressBar::setValue);
    // The range and value signals drive the bar directly. The end goes to OnGCodeJobFinished,
    // which reads the outcome from the future.
    connect(&m_GCodeWatcher, &QFutureWatcher<int>::finished, this, &CDlgImageCarving::OnGCodeJobFinished);
}

CDlgImageCarving::~CDlgImageCarving()
{
    // The job is stopped and waited for before anything else is freed. The view drops its pointer
    // before the display copy it shows is deleted.
    AbandonGCodeJob();
    m_View.DisplayImage(nullptr);
    delete m_pDisplayImg;
    delete ui;
}

CMainServices* CDlgImageCarving::Services() const
{
    return CMainServices::Of(this);
}

AppControl* CDlgImageCarving::Controller() const
{
    // Null when Services() is null, and Info() and Image() pass that null on. Methods that use
    // them unchecked rely on NeedImage having passed or on the picture check before them.
    CMainServices* pServices = Services();
    return pServices ? &pServices->GetAppCtrl() : nullptr;
}

stImgCarvingInfo* CDlgImageCarving::Info() const
{
    AppControl* pCtrl = Controller();
    return pCtrl ? pCtrl->m_ImgCarvingData.m_pInfo.get() : nullptr;
}

QImage* CDlgImageCarving::Image() const
{
    AppControl* pCtrl = Controller();
    return pCtrl ? pCtrl->m_ImgCarvingData.m_pImg.get() : nullptr;
}

void CDlgImageCarving::LogMsg(const QString& strMsg, int iType) const
{
    if (CMainServices* pServices = Services())
        pServices->AddLogMsg(strMsg, static_cast<eAppMsgType>(iType));
}

// Turns the button green while the request is handled. With no image or no info it logs strMsg,
// turns the button grey again and returns false, and the caller then stops.
bool CDlgImageCarving::NeedImage(QPushButton* pBtn, const QString& strMsg)
{
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    if (Image() && Info())
        return true;
    LogMsg(strMsg, MSG_ERROR);
    CMainServices::ResetBtnBkGnd(pBtn, BTN_BKGND_GRAY);
    return false;
}

void CDlgImageCarving::ConfigSettings()
{
    UpdatePlungeFeed();
}

void CDlgImageCarving::UpdatePlungeFeed()
{
    CButtonText::Set(ui->Btn_ZAxisPlungeFeed, Text(AppConfig::m_fPlungeFeed, 4, "Plunge Feed"));
    CButtonText::Set(ui->Btn_EndMillDia, Text(AppConfig::m_fEndMillDia, 1, "End-Mill"));
}

void CDlgImageCarving::ResetUI(bool bEnable)
{
    // m_bEnabled keeps what the caller asked for, so ResetUI(m_bEnabled) can restore it once a
    // G-code job ends. While a job writes, the buttons stay disabled whatever is asked.
    m_bEnabled = bEnable;
    bEnable = bEnable && !IsWritingGCode();
    for (QPushButton* pBtn : {ui->Btn_LoadImage, ui->Btn_ImgCarvingLength, ui->Btn_ImgCarvingWidth,
                              ui->Btn_ImgCarvingDepth, ui->Btn_ImgCarvingStep_X, ui->Btn_ImgCarvingStep_Y,
                              ui->Btn_ImgCarvingStep_Z, ui->Btn_CarvingTypeSel, ui->Btn_CarvingStrartRow,
                              ui->Btn_GenerateGCode, ui->Btn_MultipassCarving, ui->Btn_EndMillDia})
        pBtn->setEnabled(bEnable);
}

// Both plane steps are set to the pitch itself, one step per pixel, along with the layout's length
// and width. Info() must not be null here.
void CDlgImageCarving::ShowLayout(const CCarvingPitch::stLayout& layout)
{
    const double fPitch = layout.m_fPitch;
    stImgCarvingInfo* pInfo = Info();
    pInfo->m_fLength = layout.m_fLength;
    pInfo->m_fWidth = layout.m_fWidth;
    CButtonText::Set(ui->Btn_ImgCarvingUnitsPerPixel, QString::number(fPitch, 'g', 6) + QStringLiteral("\nmm/Pixel"));
    pInfo->m_fXStep = fPitch;
    pInfo->m_fYStep = fPitch;
    CButtonText::Set(ui->Btn_ImgCarvingLength, Text(pInfo->m_fLength, 4, "Length"));
    CButtonText::Set(ui->Btn_ImgCarvingWidth, Text(pInfo->m_fWidth, 4, "Width"));
    CButtonText::Set(ui->Btn_ImgCarvingStep_X, Text(fPitch, 4, "x Step"));
    CButtonText::Set(ui->Btn_ImgCarvingStep_Y, Text(fPitch, 4, "y Step"));
}

// Returns the first missing dimension in the order length, width, depth, or an empty string when
// all three are positive. The negated tests also catch NaN.
QString CDlgImageCarving::UndefinedSize() const
{
    const stImgCarvingInfo* pInfo = Info();
    if (!(pInfo->m_fLength > 0))
        return QStringLiteral("Carving Length is not defined");
    if (!(pInfo->m_fWidth > 0))
        return QStringLiteral("Carving Width is not defined");
    if (!(pInfo->m_fDepth > 0))
        return QStringLiteral("Carving Depth is not defined");
    return QString();
}

// ---- Picture ----------------------------------------------------------------

void CDlgImageCarving::on_Btn_LoadImage_clicked()
{
    QPushButton* pBtn = ui->Btn_LoadImage;
    pBtn->setStyleSheet(BTN_BKGND_GREEN);
    AppControl* pCtrl = Controller();
    if (!pCtrl)
        return;
    // One pitch serves both axes, so the X and Y motors must move the same distance per pulse.
    // Otherwise loading is refused before any file dialog opens.
    if (AppConfig::m_fAxisMovPerPulse[X_AXIS] != AppConfig::m_fAxisMovPerPulse[Y_AXIS]) {
        LogMsg(QStringLiteral("X & Y axis Move/Pulse must be same\nPlease check Machine Settings->Motor"), MSG_ERROR);
        CMainServices::ResetBtnBkGnd(pBtn, BTN_BKGND_GRAY);
        return;
    }
    const QString strPath = CPrompter::Instance().OpenFileName(this, QStringLiteral("Select a file to Open..."),
                                                               AppConfig::m_strLastFolderPath, IMAGE_FILTER);
    // The button goes grey again once the dialog closes, whether or not a file was chosen.
    pBtn->setStyleSheet(BTN_BKGND_GRAY);
    if (strPath.isEmpty())
        return;
    // Keeps the folder with its trailing slash: "dir/a.png" leaves "dir/".
    AppConfig::m_strLastFolderPath = strPath.left(strPath.lastIndexOf(QLatin1Char('/')) + 1);

    // A file that does not decode, is damaged (its missing part would be
    // carved as grey) or holds a picture too large for the carving grid is
    // refused; the picture loaded before stays.
    const CPictureFile::stCheck check = CPictureFile::Check(strPath);
    if (check.m_eVerdict != CPictureFile::PICTURE_OK) {
        LogMsg(check.Message(strPath), MSG_ERROR);
        return;
    }
    QImageReader reader(strPath);
    const QImage img = reader.read();
    // The reader decodes the file itself, and a null or empty picture is refused with the reader's
    // error.
    if (img.isNull() || img.width() < 1 || img.height() < 1) {
        LogMsg(QStringLiteral("Unable to read the picture\n") + strPath + QStringLiteral("\n") + reader.errorString(),
               MSG_ERROR);
        return;
    }
    if (img.width() > CImgCarving::MAX_IMAGE_SIDE || img.height() > CImgCarving::MAX_IMAGE_SIDE) {
        LogMsg(QStringLiteral("Picture too large: at most %1 pixels a side\n").arg(CImgCarving::MAX_IMAGE_SIDE) +
                   strPath,
               MSG_ERROR);
        return;
    }
    // Always an 8-bit grey copy: a 16-bit grey picture is grey too, but not
    // one byte a pixel.
    pCtrl->m_ImgCarvingData.SetImage(img);
    QImage* pImg = Image();
    stImgCarvingInfo* pInfo = Info();
    // A start row kept from an earlier picture may lie past this one's last row, so it falls back
    // to 0.
    if (pInfo->m_nStartRow >= pImg->height())
        pInfo->m_nStartRow = 0;
    CButtonText::Set(ui->Btn_CarvingStrartRow, QString::number(pInfo->m_nStartRow) + QStringLiteral("\nStart Row"));
    DisplayImage(pImg, false);

    // The length kept from before fixes the pitch for the new picture's pixel count, using X's
    // move per pulse.
    const CCarvingPitch::stLayout layout =
        CCarvingPitch::FromLength(pInfo->m_fLength, pImg->size(), AppConfig::m_fAxisMovPerPulse[X_AXIS]);
    ShowLayout(layout);
}

// With bMarkCurRow false, it builds a fresh RGB copy of the picture, paints the start row cyan and
// saves that band in m_RowStrip. With it true, it puts the saved strip back at m_nMarkedRow, saves
// the band at m_nCurRow and paints it green. The band is saved before it is painted, so the marker
// moves without redrawing the whole picture.
void CDlgImageCarving::DisplayImage(QImage* pImg, bool bMarkCurRow)
{
    if (!pImg)
        return;
    // With no info, the band goes at row 0.
    const quint16 nStartRow = Info() ? Info()->m_nStartRow : 0;
    if (!bMarkCurRow) {
        // The view lets go of the old copy before it is deleted.
        m_View.DisplayImage(nullptr);
        delete m_pDisplayImg;
        m_pDisplayImg = new QImage(pImg->convertToFormat(QImage::Format_RGB888));
        {
            QPainter painter(m_pDisplayImg);
            painter.fillRect(Band(*m_pDisplayImg, nStartRow), Qt::cyan);
        }
        m_View.DisplayImage(m_pDisplayImg);
        // The strip is copied after the cyan fill. When the green marker later leaves the start
        // row, that row is put back cyan rather than as the picture.
        m_RowStrip = m_pDisplayImg->copy(Band(*m_pDisplayImg, nStartRow));
        m_nMarkedRow = nStartRow;
        m_nCurRow = nStartRow;
        return;
    }
    // Marking needs a copy made earlier by the unmarked path.
    if (!m_pDisplayImg)
        return;
    {
        QPainter painter(m_pDisplayImg);
        painter.drawImage(Band(*m_pDisplayImg, m_nMarkedRow).topLeft(), m_RowStrip);
        // The band is saved before the green fill, so the next restore brings back what lay under
        // the marker.
        m_RowStrip = m_pDisplayImg->copy(Band(*m_pDisplayImg, m_nCurRow));
        painter.fillRect(Band(*m_pDisplayImg, m_nCurRow), Qt::green);
    }
    m_View.DisplayImage(m_pDisplayImg);
    m_nMarkedRow = m_nCurRow;
}

// ---- Parameters ---------------------------------------------------------------

void CDlgImageCarving::AskCarvingSize(bool bLength)
{
    // Length is asked within 10 to 10000 mm and width within 10 to 5000 mm. CCarvingPitch builds
    // the layout from that size and the picture's size, using X's move per pulse for length and
    // Y's for width, and the layout gives both sides and the pitch.
    QPushButton* pBtn = bLength ? ui->Btn_ImgCarvingLength : ui->Btn_ImgCarvingWidth;
    if (!NeedImage(pBtn, QStringLiteral("Please load an image!")))
        return;
    const stImgCarvingInfo* pInfo = Info();
    const double fSize =
        bLength ? Services()->OpenKeypad(pBtn, QStringLiteral("Image Carving Length(mm)"), QStringLiteral("Length"),
                                         QString::number(pInfo->m_fLength, 'f', 4), KeypadRange(10, 10000), false, 4)
                : Services()->OpenKeypad(pBtn, QStringLiteral("Image Carving Width(mm)"), QStringLiteral("Width"),
                                         QString::number(pInfo->m_fWidth, 'f', 4), KeypadRange(10, 5000), false, 4);
    const CCarvingPitch::stLayout layout =
        bLength ? CCarvingPitch::FromLength(fSize, Image()->size(), AppConfig::m_fAxisMovPerPulse[X_AXIS])
                : CCarvingPitch::FromWidth(fSize, Image()->size(), AppConfig::m_fAxisMovPerPulse[Y_AXIS]);
    if (layout.m_bAdjusted)
        LogMsg(QStringLiteral("Length and Width adjusted to match\nX & Y Axis Mov/Pulse respectively"), MSG_INFO);
    ShowLayout(layout);
}

void CDlgImageCarving::on_Btn_ImgCarvingLength_clicked()
{
    AskCarvingSize(true);
}

void CDlgImageCarving::on_Btn_ImgCarvingWidth_clicked()
{
    AskCarvingSize(false);
}

void CDlgImageCarving::on_Btn_ImgCarvingDepth_clicked()
{
    QPushButton* pBtn = ui->Btn_ImgCarvingDepth;
    if (!NeedImage(pBtn, QStringLiteral("Please load an image!")))
        return;
    stImgCarvingInfo* pInfo = Info();
    // The keypad shows the depth as the Z value it reaches (negative), in
    // the same range as a shape's depth.
    const double fValue = Services()->OpenKeypad(pBtn, QStringLiteral("Image Carving Depth"), QStringLiteral("Depth"),
                                                 QString::number(-pInfo->m_fDepth, 'f', 4),
                                                 CShapeEditRules::DepthRange(), true, 4);
    // Stored positive: a keypad entry of -2.5 keeps m_fDepth at 2.5, which UndefinedSize requires
    // to be above 0.
    pInfo->m_fDepth = -fValue;
}

void CDlgImageCarving::on_Btn_CarvingTypeSel_clicked()
{
    QPushButton* pBtn = ui->Btn_CarvingTypeSel;
    if (!NeedImage(pBtn, LOAD_AN_IMAGE))
        return;
    stImgCarvingInfo* pInfo = Info();
    // Flips 0 to 1 and 1 to 0; 1 is shown as 2.5D and 0 as 3D.
    pInfo->m_iCarvingType = 1 - pInfo->m_iCarvingType;
    // Green marks the 2.5D choice.
    if (pInfo->m_iCarvingType == 1) {
        pBtn->setText(QStringLiteral("2.5D\nCarving"));
        pBtn->setStyleSheet(BTN_BKGND_GREEN);
    } else {
        pBtn->setText(QStringLiteral("3D\nCarving"));
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
    }
}

void CDlgImageCarving::on_Btn_CarvingStrartRow_clicked()
{
    QPushButton* pBtn = ui->Btn_CarvingStrartRow;
    if (!NeedImage(pBtn, LOAD_AN_IMAGE))
        return;
    stImgCarvingInfo* pInfo = Info();
    QImage* pImg = Image();
    // The last row of the picture is the last row a carving can start at.
    const double fRow = Services()->OpenKeypad(pBtn, QStringLiteral("Strat Row"), QStringLiteral("Start Row"),
                                               QString::number(pInfo->m_nStartRow), KeypadRange(0, pImg->height() - 1),
                                               false, 0);
    // Truncated to quint16; the keypad's range keeps it within the picture's rows.
    pInfo->m_nStartRow = static_cast<quint16>(fRow);
    // Redraws from scratch, so the cyan band moves to the new start row.
    DisplayImage(pImg, false);
}

// Shared by the X and Y step buttons; pStep picks which field of the info is edited. The keypad
// range runs from one pixel's pitch, rounded to four decimals, up to the end-mill diameter. The
// answer goes through LowerToMultiple with the pitch, and strAdjusted is logged at iAdjustedType
// when that changed it.
void CDlgImageCarving::AskPlaneStep(QPushButton* pBtn, double stImgCarvingInfo::*pStep, const QString& strTitle,
                                    const char* pCaption, const QString& strAdjusted, int iAdjustedType)
{
    if (!NeedImage(pBtn, LOAD_AN_IMAGE))
        return;
    stImgCarvingInfo* pInfo = Info();
    double& fStepField = pInfo->*pStep;
    // Whole pixels of the pitch the carving lays the picture at: the step
    // shown is the step cut, and the one the G-code file's header gives.
    const double fPitch = pInfo->m_fLength / Image()->width();
    const double fStep = Services()->OpenKeypad(pBtn, strTitle, QLatin1String(pCaption),
                                                QString::number(fStepField, 'f', 4),
                                                KeypadRange(CCarvingPitch::Round4(fPitch), AppConfig::m_fEndMillDia),
                                                false, 4);
    bool bAdjusted = false;
    fStepField = CCarvingPitch::LowerToMultiple(fStep, fPitch, bAdjusted);
    if (bAdjusted)
        LogMsg(strAdjusted, iAdjustedType);
    CButtonText::Set(pBtn, Text(fStepField, 4, pCaption));
}

void CDlgImageCarving::on_Btn_ImgCarvingStep_X_clicked()
{
    AskPlaneStep(ui->Btn_ImgCarvingStep_X, &stImgCarvingInfo::m_fXStep, QStringLiteral("X Step(mm)"), "x Step",
                 QStringLiteral("X Axis step must be a multiple of Min Step and lesser than End-Mill Dia"), MSG_INFO);
}

void CDlgImageCarving::on_Btn_ImgCarvingStep_Y_clicked()
{
    AskPlaneStep(ui->Btn_ImgCarvingStep_Y, &stImgCarvingInfo::m_fYStep, QStringLiteral("Y Step(mm)"), "y Step",
                 QStringLiteral("Y Axis step must be a multiple of Min Step and lesser than End-Mill Dia"), MSG_ERROR);
}

void CDlgImageCarving::on_Btn_ImgCarvingStep_Z_clicked()
{
    QPushButton* pBtn = ui->Btn_ImgCarvingStep_Z;
    if (!NeedImage(pBtn, LOAD_AN_IMAGE))
        return;
    stImgCarvingInfo* pInfo = Info();
    // The range starts at one Z motor pulse, and RaiseToMultiple is given that pulse length.
    const double fMotorStep = AppConfig::m_fAxisMovPerPulse[Z_AXIS];
    const double fStep = Services()->OpenKeypad(pBtn, QStringLiteral("Z Step(mm)"), QStringLiteral("z Step"),
                                                QString::number(pInfo->m_fZStep, 'f', 4), KeypadRange(fMotorStep, 1000),
                                                false, 4);
    bool bAdjusted = false;
    pInfo->m_fZStep = CCarvingPitch::RaiseToMultiple(fStep, fMotorStep, bAdjusted);
    if (bAdjusted)
        LogMsg(QStringLiteral("Z Axis step must be \na multiple of Z Axis Mov/Pulse"), MSG_ERROR);
    CButtonText::Set(pBtn, Text(pInfo->m_fZStep, 4, "z Step"));
}

void CDlgImageCarving::on_Btn_ZAxisPlungeFeed_clicked()
{
    // Bounded below by the Z move per pulse and above by the user's Z feed. The button's text is
    // left to UpdatePlungeFeed.
    if (CMainServices* pServices = Services())
        AppConfig::m_fPlungeFeed = pServices->OpenKeypad(
            ui->Btn_ZAxisPlungeFeed, QStringLiteral("Plunge Feed(mm/sec)"), QStringLiteral("Plunge Feed"),
            QString::number(AppConfig::m_fPlungeFeed, 'f', 4),
            KeypadRange(AppConfig::m_fAxisMovPerPulse[Z_AXIS], AppConfig::m_fUserAxisFeed[Z_AXIS]), false, 4);
}

void CDlgImageCarving::on_Btn_EndMillDia_clicked()
{
    // Kept to one decimal; the label changes only through UpdatePlungeFeed.
    if (CMainServices* pServices = Services())
        AppConfig::m_fEndMillDia =
            pServices->OpenKeypad(ui->Btn_EndMillDia, QStringLiteral("End-Mill"), QStringLiteral("End-Mill"),
                                  QString::number(AppConfig::m_fEndMillDia, 'f', 1), KeypadRange(0.1, 100), false, 1);
}

void CDlgImageCarving::on_Btn_MultipassCarving_clicked()
{
    QPushButton* pBtn = ui->Btn_MultipassCarving;
    // The flag is global configuration, not part of the carving info. Grey marks multi-pass and
    // green single-pass.
    AppConfig::m_bMultipassImgCarving = !AppConfig::m_bMultipassImgCarving;
    if (AppConfig::m_bMultipassImgCarving) {
        pBtn->setText(QStringLiteral("Multi-pass\nCarving"));
        pBtn->setStyleSheet(BTN_BKGND_GRAY);
    } else {
        pBtn->setText(QStringLiteral("Single-pass\nCarving"));
        pBtn->setStyleSheet(BTN_BKGND_GREEN);
    }
}

// ---- Jobs ------------------------------------------------------------------

void CDlgImageCarving::on_Btn_GenerateGCode_clicked()
{
    QPushButton* pBtn = ui->Btn_GenerateGCode;
    if (!NeedImage(pBtn, LOAD_AN_IMAGE))
        return;
    const QString strUndefined = UndefinedSize();
    if (!strUndefined.isEmpty()) {
        LogMsg(strUndefined, MSG_ERROR);
        CMainServices::ResetBtnBkGnd(pBtn, BTN_BKGND_GRAY);
        return;
    }
    // The button stays blue while the save dialog is open and, if a job starts, until it ends.
    pBtn->setStyleSheet(BTN_BKGND_BLUE);
    const QString& strFolder = AppConfig::m_strLastFolderPath;
    QString strPath = CPrompter::Instance().SaveFileName(this, QStringLiteral("Select a file to Save..."),
                                                         strFolder.left(strFolder.lastIndexOf(QLatin1Char('/'))),
                                                         QStringLiteral("text files(*.txt);;G-Code files(*.ncc)"));
    // strTyped keeps the name as chosen, so MayReplaceAddedName can compare it with the name that
    // gets the extension. A cancelled dialog gives an empty name, and nothing starts.
    const QString strTyped = strPath;
    strPath = CFileNameRule::WithGeneratedGCodeExtension(strPath);
    if (!strTyped.isEmpty() && CFileNameRule::MayReplaceAddedName(this, strTyped, strPath)) {
        // Refused during an operation: the controller says why.
        if (std::unique_ptr<CImageGCodeJob> pJob = Controller()->NewImageGCodeJob(strPath)) {
            StartGCodeJob(std::move(pJob));
            return; // the button stays blue until the file is written
        }
    }
    pBtn->setStyleSheet(BTN_BKGND_GRAY);
}

void CDlgImageCarving::StartGCodeJob(std::unique_ptr<CImageGCodeJob> pJob)
{
    m_pGCodeJob = std::move(pJob);
    // The parameters stay as the job took them until it has ended.
    ResetUI(m_bEnabled);
    ui->PB_GCodeProgress->setRange(0, 0); // busy until the rows are known
    ui->PB_GCodeProgress->show();
    ui->Btn_CancelGCode->setEnabled(true);
    ui->Btn_CancelGCode->show();
    // m_pGCodeJob and the worker lambda both hold the job. It therefore lives until the later of
    // the worker's end and the dialog's release.
    std::shared_ptr<CImageGCodeJob> pShared = m_pGCodeJob;
    m_GCodeWatcher.setFuture(QtConcurrent::run(CLongJobs::Pool(), [pShared](QPromise<int>& promise) {
        // iRange starts at -1, so the first report always sets the range; later reports set it
        // only when the row count changes. The callback always returns true, and stopping is asked
        // through RequestStop.
        int iRange = -1;
        const CImageGCodeJob::eOutcome eOutcome = pShared->Run([&](int iDone, int iRows) {
            if (iRows != iRange) {
                iRange = iRows;
                promise.setProgressRange(0, iRows);
            }
            promise.setProgressValue(iDone);
            return true;
        });
        // The outcome travels as an int result, which OnGCodeJobFinished reads back.
        promise.addResult(int(eOutcome));
    }));
}

void CDlgImageCarving::on_Btn_CancelGCode_clicked()
{
    if (!m_pGCodeJob)
        return;
    // This only asks the job to stop; OnGCodeJobFinished tidies up when the worker ends. The
    // button stays disabled until StartGCodeJob enables it again.
    m_pGCodeJob->RequestStop();
    ui->Btn_CancelGCode->setEnabled(false);
}

void CDlgImageCarving::AbandonGCodeJob()
{
    if (!m_pGCodeJob)
        return;
    m_pGCodeJob->RequestStop();
    // Blocks the GUI thread until the worker returns.
    m_GCodeWatcher.waitForFinished();
    // Its end is not reported: the watcher's queued signal finds no job.
    m_pGCodeJob.reset();
}

void CDlgImageCarving::OnGCodeJobFinished()
{
    std::shared_ptr<CImageGCodeJob> pJob = std::move(m_pGCodeJob); // leaves it empty
    if (!pJob)
        return;
    const QFuture<int> future = m_GCodeWatcher.future();
    // A future with no result counts as FAILED.
    const int iOutcome = future.resultCount() > 0 ? future.result() : int(CImageGCodeJob::FAILED);
    switch (iOutcome) {
    case CImageGCodeJob::WRITTEN:
        // Only a written file is handed to the controller, and only when a controller is
        // reachable.
        if (AppControl* pCtrl = Controller())
            pCtrl->TakeImageGCodeJob(*pJob);
        LogMsg(QStringLiteral("G-Code File Generated"), MSG_INFO);
        break;
    case CImageGCodeJob::STOPPED:
        // A stop is logged as information, with the job's own text.
        LogMsg(pJob->Error(), MSG_INFO);
        break;
    default:
        LogMsg(pJob->Error().isEmpty() ? QStringLiteral("Could not write the G-Code file") : pJob->Error(),
               MSG_ERROR);
        break;
    }
    // Whatever the outcome, the progress bar and cancel button hide and the buttons return to
    // m_bEnabled.
    ui->PB_GCodeProgress->hide();
    ui->Btn_CancelGCode->hide();
    ui->Btn_GenerateGCode->setStyleSheet(BTN_BKGND_GRAY);
    ResetUI(m_bEnabled);
}

// Refuses, in this order: no services or an emergency stop, a busy machine, a G-code job still
// writing, homing not done, then no picture or an undefined size. Every refusal but the first logs
// why, and each returns false. Past the checks, the buttons go disabled and the picture is redrawn
// with its start band before the controller starts. If the controller did not enter
// RUN_IMG_CARVING, the buttons are enabled again.
bool CDlgImageCarving::StartImgCarving()
{
    CMainServices* pServices = Services();
    AppControl* pCtrl = Controller();
    if (!pServices || pServices->IsEmergencyStopOn())
        return false;
    if (pCtrl->IsBusy()) {
        LogMsg(QStringLiteral("Machine in use"), MSG_ERROR);
        return false;
    }
    // The G-code file being written holds the parameters as they were.
    if (IsWritingGCode()) {
        LogMsg(QStringLiteral("G-Code file still being written. Please wait!"), MSG_ERROR);
        return false;
    }
    if (!pCtrl->GetHomeDone()) {
        LogMsg(QStringLiteral("Homing not done!\nUse \"Move Home\" in user Settings"), MSG_ERROR);
        return false;
    }
    QImage* pImg = Image();
    const QString strRefusal = pImg ? UndefinedSize() : QStringLiteral("No Image loaded");
    if (!strRefusal.isEmpty()) {
        LogMsg(strRefusal, MSG_ERROR);
        return false;
    }
    ResetUI(false);
    // The controller rebuilds its carving grid from the picture for every run.
    if (pImg->height() > 2000)
        LogMsg(QStringLiteral("Large Image, Please Wait!\nCreating tool Paths will take time "), MSG_INFO);
    pServices->ClearToolGraphics();
    DisplayImage(pImg, false);
    pCtrl->StartImgCarving();
    if (pCtrl->m_iRunMode != AppControl::RUN_IMG_CARVING) {
        // Refused by the controller (its reason is in the log): usable again.
        ResetUI(true);
        return false;
    }
    return true;
}
