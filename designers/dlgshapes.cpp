/*
 * Lets the operator lay out ellipses and polygons on a rectangular work area, edit them, save or
 * load them as XML, write G-code from them and start cutting them on the machine. The shapes, work
 * area size and Z step live in m_stShapeCuttingInfo, and the list widget Lw_Shapes mirrors its
 * entries row for row. m_Map turns millimetres into pixels of m_pWorkAreaImg, which DrawWorkArea
 * repaints and hands to the zoomable view. Each editor panel runs modally between BeginEditing and
 * EndEditing, which lock the list. Afterwards ListNewShapes adds rows for any entries appended
 * past m_nShapesBeforeSubDlg.
 */
#include "designers/dlgshapes.h"
#include "ui_dlgshapes.h"

#include "control/AppControl.h"
#include "core/AppConfig.h"
#include "core/Prompter.h"
#include "designers/dlgeditpolygon.h"
#include "designers/dlgellipse.h"
#include "designers/dlgshapefromimg.h"
#include "designers/dlgshapefromtxt.h"
#include "designers/dlgshapefreedraw.h"
#include "shapes/ellipsepoints.h"
#include "shapes/shapeeditrules.h"
#include "shapes/workareafile.h"
#include "widgets/MyView.h"
#include "widgets/buttontext.h"
#include "widgets/filenamerule.h"
#include "shapes/outlineshapes.h"
#include "widgets/mainservices.h"
#include "widgets/resources.h"
#include "widgets/embeddedwindow.h"

#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

namespace {
// The view and the picture it shows (the view less its scroll bars).
constexpr int VIEW_X = 10;
constexpr int VIEW_Y = 12;
constexpr int VIEW_WIDTH = 505;
constexpr int VIEW_HEIGHT = 363;
// The picture is 25 pixels smaller than the view each way, 480 by 338, so it fits inside the
// view's scroll bars.
constexpr int IMG_WIDTH = VIEW_WIDTH - 25;
constexpr int IMG_HEIGHT = VIEW_HEIGHT - 25;
// Where the editor panels sit, over the window's controls.
const QPoint PANEL_POS(525, 0);
// Fills both the view's surround and the empty picture, so the two meet without a visible edge.
const QColor BKGND(50, 50, 50);

// Caption for the depth button, built by the same rule the other value buttons use.
QString DepthText(double fDepth)
{
    return CShapeEditRules::ButtonText(fDepth, 4, QStringLiteral("Depth"));
}

// A 5-pixel cross inside a circle of radius 4, centred on p. It marks one polygon vertex.
void DrawMarker(QPainter& painter, QPoint p)
{
    painter.drawLine(p.x() - 2, p.y(), p.x() + 2, p.y());
    painter.drawLine(p.x(), p.y() - 2, p.x(), p.y() + 2);
    painter.drawEllipse(p, 4, 4);
}

// Solid pen, 2 pixels wide unless a width is given. Grid lines ask for 1.
QPen Pen(const QColor& color, int iWidth = 2)
{
    return QPen(color, iWidth, Qt::SolidLine);
}
} // namespace

// The view is created before the work-area picture and lowered so the .ui controls stay above it.
// The map is then set up for the same 300 by 200 mm default that goes into m_WorkArea.
CDlgShapes::CDlgShapes(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::CDlgShapes)
{
    InitAppResources();
    EmbedInMainWindow(this);
    ui->setupUi(this);
    m_pView = new CMyView(this);
    m_pView->setGeometry(VIEW_X, VIEW_Y, VIEW_WIDTH, VIEW_HEIGHT);
    m_pView->m_BkGndColor = BKGND;
    m_pView->EnableZoom(true);
    m_pView->lower();
    // Built from inclusive corners, so the rectangle is exactly 505 by 363, from (10,12) to
    // (514,374). mousePressEvent tests clicks in dialog coordinates against it.
    m_ViewRect = QRect(QPoint(VIEW_X, VIEW_Y), QPoint(VIEW_X + VIEW_WIDTH - 1, VIEW_Y + VIEW_HEIGHT - 1));
    m_pWorkAreaImg = new QImage(IMG_WIDTH, IMG_HEIGHT, QImage::Format_RGB888);
    m_pWorkAreaImg->fill(BKGND);
    m_stShapeCuttingInfo.m_WorkArea.x = 300.0;
    m_stShapeCuttingInfo.m_WorkArea.y = 200.0;
    m_stShapeCuttingInfo.m_fZStep = 1.0;
    m_Map.Update(IMG_WIDTH, IMG_HEIGHT, m_nMargin, 300.0, 200.0);
    // Records the end mill the tool paths were made with. RefreshToolPaths rebuilds them only once
    // AppConfig holds a different diameter.
    m_fPathsEndMillDia = AppConfig::m_fEndMillDia;
    m_dScale = m_Map.Scale();
    m_WorkAreaRect = m_Map.Rect();
    // Every mouse move in the view redraws the picture, through OnMouseMove, so the mm readout
    // follows the pointer.
    connect(m_pView, SIGNAL(MouseMoved()), this, SLOT(OnMouseMove()));

    m_pDlgEllipse = new CDlgEllipse(this);
    m_pDlgEditPolygon = new CDlgEditPolygon(this);
    // The picture panel keeps its picture and parameters from one opening to
    // the next.
    m_pDlgShapeFromImg = new CDlgShapeFromImg(this);
    // The three reusable panels become plain child widgets placed over the right-hand controls.
    // They stay hidden until an editor runs them with exec.
    for (QDialog* pPanel : {static_cast<QDialog*>(m_pDlgEllipse), static_cast<QDialog*>(m_pDlgEditPolygon),
                            static_cast<QDialog*>(m_pDlgShapeFromImg)}) {
        pPanel->setWindowFlags(Qt::Widget);
        pPanel->move(PANEL_POS);
        pPanel->hide();
    }
}

// The picture is taken out of the view before it is deleted, so the view is not left showing freed
// pixels.
CDlgShapes::~CDlgShapes()
{
    // The panels are children and go with the window; the list's records go
    // with m_stShapeCuttingInfo.
    m_pView->DisplayImage(nullptr);
    delete m_pWorkAreaImg;
    delete m_pRefGuideImg;
    delete ui;
}

// May return null, for instance while the dialog is not placed in a main window. Every caller here
// checks the result.
CMainServices* CDlgShapes::Services() const
{
    return CMainServices::Of(this);
}

// Null for a negative index, an index past the end, or an entry that is not an ellipse. With 3
// entries, index 3 gives null. Callers can therefore pass any row straight from the list widget.
stEllipse* CDlgShapes::EllipseAt(int index) const
{
    const auto& shapes = m_stShapeCuttingInfo.m_lstShapes;
    if (index < 0 || size_t(index) >= shapes.size() || shapes[size_t(index)].m_iType != SHAPE_ELLIPSE)
        return nullptr;
    return shapes[size_t(index)].m_pEllipse;
}

// Same checks as EllipseAt, but only polygon entries are returned.
stPolygon* CDlgShapes::PolygonAt(int index) const
{
    const auto& shapes = m_stShapeCuttingInfo.m_lstShapes;
    if (index < 0 || size_t(index) >= shapes.size() || shapes[size_t(index)].m_iType != SHAPE_POLYGON)
        return nullptr;
    return shapes[size_t(index)].m_pPolygon;
}

void CDlgShapes::TruncateShapes(size_t nCount)
{
    COutlineShapes::RemoveFrom(m_stShapeCuttingInfo, nCount);
}

// ---------------------------------------------------------------- main window calls

void CDlgShapes::ConfigSettings()
{
    // With home switches the size comes from the travel limits in UpdateWorkArea, so the buttons
    // are locked. Without them the size is read back from the button captions, so a typed or
    // loaded size survives.
    if (AppConfig::m_bHomeSensorsUsed) {
        ui->Btn_WorkAreaLength->setEnabled(false);
        ui->Btn_WorkAreaWidth->setEnabled(false);
    } else {
        m_stShapeCuttingInfo.m_WorkArea.x = CShapeEditRules::ButtonValue(ui->Btn_WorkAreaLength->text());
        m_stShapeCuttingInfo.m_WorkArea.y = CShapeEditRules::ButtonValue(ui->Btn_WorkAreaWidth->text());
        ui->Btn_WorkAreaLength->setEnabled(true);
        ui->Btn_WorkAreaWidth->setEnabled(true);
    }
    ui->Btn_DispGraphics->setStyleSheet(BTN_BKGND_GRAY);
    // UpdatePlungeFeed may rebuild the ellipse paths for a new end mill. UpdateWorkArea then
    // redraws with the new map either way.
    UpdatePlungeFeed();
    UpdateWorkArea();
}

// Refreshes the end-mill and plunge-feed captions from AppConfig, which other windows can change.
void CDlgShapes::UpdatePlungeFeed()
{
    CButtonText::Set(ui->Btn_EndMillDia,
                     CShapeEditRules::ButtonText(AppConfig::m_fEndMillDia, 1, QStringLiteral("End-Mill")));
    CButtonText::Set(ui->Btn_ZAxisPlungeFeed,
        CShapeEditRules::ButtonText(AppConfig::m_fPlungeFeed, 4, QStringLiteral("Plunge Feed")));
    // Another window may have changed the end mill; never while a cut reads
    // the paths.
    if (m_bEnabled && RefreshToolPaths())
        DrawWorkArea();
}

// m_bEnabled remembers whether the machine is free for the operator. While an editor holds the
// list, the commands stay off whatever is passed, and EndEditing applies the remembered value.
void CDlgShapes::ResetUI(bool bEnable)
{
    m_bEnabled = bEnable;
    EnableListCommands(bEnable && !m_bListLocked);
}

// The commands that change, save or use the shape list. They are switched together so that nothing
// reorders or empties the list under an editor or a running cut.
void CDlgShapes::EnableListCommands(bool bEnable)
{
    for (QPushButton* pBtn : {ui->Btn_LoadWorkArea, ui->Btn_SaveWorkArea, ui->Btn_AddEllipse, ui->Btn_DrawContour,
                              ui->Btn_ShapeFromTxt, ui->Btn_ShapeFromImg, ui->Btn_GenerateGCode, ui->Btn_ShapeDepth,
                              ui->Btn_EndMillDia, ui->Btn_MoveShapeUp, ui->Btn_MoveShapeDown, ui->Btn_DelShape,
                              ui->Btn_DelAllShapes, ui->Btn_AxisStep_Z})
        pBtn->setEnabled(bEnable);
    // The size comes from the travel limits when home switches are fitted.
    ui->Btn_WorkAreaLength->setEnabled(bEnable && !AppConfig::m_bHomeSensorsUsed);
    ui->Btn_WorkAreaWidth->setEnabled(bEnable && !AppConfig::m_bHomeSensorsUsed);
}

// m_bShapeEditing makes StartShapeCutting refuse. m_bListLocked keeps ResetUI from turning the
// commands back on mid-edit.
void CDlgShapes::BeginEditing()
{
    m_bShapeEditing = true;
    m_bListLocked = true;
    EnableListCommands(false);
    // An editor holds an index into the list: the list must not move under it.
    ui->Lw_Shapes->setEnabled(false);
}

// Restores the commands to whatever ResetUI last asked for while the editor was open.
void CDlgShapes::EndEditing()
{
    m_bShapeEditing = false;
    m_bListLocked = false;
    ui->Lw_Shapes->setEnabled(true);
    EnableListCommands(m_bEnabled);
}

// Returns true when a cut was started or an existing one was paused or resumed. The checks run in
// this order: main window present, no emergency stop, pause toggle, no open editor, machine free,
// list not empty, homing done.
bool CDlgShapes::StartShapeCutting()
{
    CMainServices* pSvc = Services();
    if (!pSvc)
        return false;
    if (pSvc->IsEmergencyStopOn())
        return false;
    AppControl& ctrl = pSvc->GetAppCtrl();
    // Checked before the editing and busy tests, so Start can always pause or resume a running
    // shape cut.
    if (ctrl.m_iRunMode == AppControl::RUN_SHAPES) {
        // Start during a shape cut pauses it; the next Start resumes it.
        ctrl.m_bHold = !ctrl.m_bHold;
        return true;
    }
    if (m_bShapeEditing) {
        pSvc->AddLogMsg(QStringLiteral("Finish editing shapes and click start"), MSG_ERROR);
        return false;
    }
    // The controller's thread may still be ending the last operation after
    // the main window has put the run mode back to idle.
    if (ctrl.m_iRunMode != AppControl::RUN_IDLE || ctrl.IsOperationRunning() || !ctrl.IsMachineIdle()) {
        pSvc->AddLogMsg(QStringLiteral("Machine in use"), MSG_ERROR);
        return false;
    }
    if (m_stShapeCuttingInfo.m_lstShapes.empty()) {
        pSvc->AddLogMsg(QStringLiteral("No shapes are added"), MSG_ERROR);
        return false;
    }
    if (!ctrl.GetHomeDone()) {
        pSvc->AddLogMsg(QStringLiteral("Homing not done!\nUse \"Move Home\" in user Settings"), MSG_ERROR);
        return false;
    }
    // The paths must match the current end mill before the controller reads them. ResetUI(false)
    // then clears m_bEnabled, so UpdatePlungeFeed cannot rebuild them during the cut.
    RefreshToolPaths();
    ResetUI(false);
    pSvc->ClearToolGraphics();
    // The controller keeps a pointer to this dialog's own data. The list therefore stays locked
    // until ResetUI re-enables it.
    ctrl.StartShapeCutting(&m_stShapeCuttingInfo);
    if (ctrl.m_iRunMode != AppControl::RUN_SHAPES) {
        // Refused by the controller (its reason is queued for the log): the
        // list is the operator's again and Start is not shown as running.
        ResetUI(true);
        return false;
    }
    return true;
}

// Writes G-code for the whole list to a file the operator names. An empty list is refused before
// the file prompt opens.
void CDlgShapes::on_Btn_GenerateGCode_clicked()
{
    CMainServices* pSvc = Services();
    if (m_stShapeCuttingInfo.m_lstShapes.empty()) {
        if (pSvc)
            pSvc->AddLogMsg(QStringLiteral("No Shapes Added"), MSG_ERROR);
        return;
    }
    ui->Btn_GenerateGCode->setStyleSheet(BTN_BKGND_BLUE);
    QString strFile = CPrompter::Instance().SaveFileName(this, QStringLiteral("Select a file to Save..."), HOME_FOLDER,
                                                         QStringLiteral("text files(*.txt);;G-Code files(*.ncc)"));
    // The name as typed is kept. An empty one means the prompt was cancelled, and the rule
    // compares it with the name after the extension is applied.
    const QString strTyped = strFile;
    strFile = CFileNameRule::WithGeneratedGCodeExtension(strFile);
    if (!strTyped.isEmpty() && pSvc && CFileNameRule::MayReplaceAddedName(this, strTyped, strFile)) {
        AppControl& ctrl = pSvc->GetAppCtrl();
        // During a cut the controller is reading the paths, so they are only rebuilt when no shape
        // cut runs.
        if (ctrl.m_iRunMode != AppControl::RUN_SHAPES)
            RefreshToolPaths();
        // The writer reads the list through the controller's pointer, so it is pointed at this
        // dialog's data first.
        ctrl.m_pShapeCuttingInfo = &m_stShapeCuttingInfo;
        // The writer queues its own reason when it fails.
        if (ctrl.CreateGCodeFromShapes(strFile))
            pSvc->AddLogMsg(QStringLiteral("G-Code File Generated"), MSG_INFO);
    }
    ui->Btn_GenerateGCode->setStyleSheet(BTN_BKGND_GRAY);
}

// ---------------------------------------------------------------- work area

void CDlgShapes::UpdateWorkArea()
{
    // A work zero set on the controller's thread (Z by probe) lands here on
    // the GUI thread.
    if (QThread::currentThread() != thread()) {
        // Re-posts the same call to the dialog's own thread and returns. The painting below
        // touches widgets and must not run on the controller's thread.
        QMetaObject::invokeMethod(this, [this] { UpdateWorkArea(); }, Qt::QueuedConnection);
        return;
    }
    // With home switches the work area runs from work zero to the positive travel limit. For
    // example, a limit of 400 and a zero of 50 give 350 mm. Scale and rectangle are then cached
    // for drawing and for turning clicks into mm.
    stFloatPoint& wa = m_stShapeCuttingInfo.m_WorkArea;
    if (AppConfig::m_bHomeSensorsUsed) {
        wa.x = AppConfig::m_fAxisPosDirLimit[X_AXIS] - AppConfig::m_fAxisWorkZero[X_AXIS];
        wa.y = AppConfig::m_fAxisPosDirLimit[Y_AXIS] - AppConfig::m_fAxisWorkZero[Y_AXIS];
    }
    m_Map.Update(m_pWorkAreaImg->width(), m_pWorkAreaImg->height(), m_nMargin, wa.x, wa.y);
    m_dScale = m_Map.Scale();
    m_WorkAreaRect = m_Map.Rect();
    // The picture panel lays its contours out on the work area.
    if (!m_pDlgShapeFromImg->isHidden())
        m_pDlgShapeFromImg->ConfigSettings();
    // Repaints, or only marks the picture stale if the designer is hidden.
    DrawWorkArea();
}

// Repaints the whole picture from scratch in a fixed back-to-front order. This way the shapes lie
// above the grid, and the mouse readout lies above everything.
void CDlgShapes::DrawWorkArea()
{
    // Nobody sees the picture of a hidden designer (at start-up, or after a
    // change made from another window): it is painted when it shows. The
    // view holds it all the same, so that its pixels keep mapping to mm.
    if (!isVisible()) {
        // showEvent sees this flag and paints once the designer becomes visible.
        m_bWorkAreaStale = true;
        m_pView->DisplayImage(m_pWorkAreaImg);
        return;
    }
    m_bWorkAreaStale = false;
    QImage& img = *m_pWorkAreaImg;
    const int W = img.width();
    const int H = img.height();
    const int m = m_nMargin;
    // m_WorkAreaRect is the map's pixel rectangle for the work area. Its left edge is at the
    // margin m and its bottom edge is m pixels above the picture's bottom.
    const QRect rc = m_WorkAreaRect;
    QPainter painter(&img);

    // 1. Background: the reference picture while drawing or editing a
    // polygon, else plain grey.
    if ((m_bFreeDrawing || m_bPolygonEditing) && m_pRefGuideImg && !m_pRefGuideImg->isNull())
        painter.drawImage(QRect(0, 0, W, H), *m_pRefGuideImg);
    else
        painter.fillRect(QRect(0, 0, W, H), BKGND);

    // 2. The work area, its zero and its size.
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(Pen(Qt::white));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rc);
    // A 10-pixel circle at the bottom-left corner of the work area: work zero. X grows to the
    // right and Y grows upwards.
    painter.drawEllipse(QRect(m - 5, H - m - 5, 10, 10));
    painter.drawText(m - 15, H - m + 20, QStringLiteral("Work Zero(0,0)"));
    painter.drawText(m + rc.width() - 70, H - m + 20,
                     QStringLiteral("X--->") + QString::number(m_stShapeCuttingInfo.m_WorkArea.x, 'g', 6));
    // The painter is turned a quarter turn so the Y size reads along the edge. save/restore keeps
    // the turn from reaching the grid and shapes drawn after it.
    painter.save();
    painter.rotate(90);
    painter.drawText(W - m - rc.height(), 20 - m,
                     QString::number(m_stShapeCuttingInfo.m_WorkArea.y, 'g', 6) + QStringLiteral("<---Y"));
    painter.restore();

    // 3. The 10 mm grid (left out when a step would be under one pixel).
    const int iStep = m_Map.GridStep();
    if (iStep > 0) {
        painter.setPen(Pen(QColor(70, 70, 70), 1));
        // Horizontal lines are counted upwards from this line, matching Y growing away from work
        // zero.
        const int iBottom = rc.top() + rc.height();
        for (int k = 1; k * iStep <= rc.width(); ++k)
            painter.drawLine(m + k * iStep, rc.top(), m + k * iStep, iBottom);
        for (int k = 0; k * iStep <= rc.height(); ++k)
            painter.drawLine(m, iBottom - k * iStep, m + rc.width(), iBottom - k * iStep);
    }

    // 4. The shapes.
    DrawShapes(painter);

    // 5. The mouse position in mm.
    const QPoint mouse = m_pView->m_ImgPos;
    // The text size is picked by CWorkAreaMap from the view's current zoom factor.
    const int iFont = CWorkAreaMap::MouseFontSize(m_pView->GetCurZoomFactor());
    font.setPointSize(iFont);
    painter.setFont(font);
    painter.setPen(Pen(Qt::darkGreen));
    const stFloatPoint mm = m_Map.ToWork(mouse);
    // Which half of the view the pointer is in decides, through MouseTextPos, on which side of the
    // pointer the readout is placed.
    const bool bLeftHalf = m_pView->m_MousePos.x() < m_pView->width() / 2;
    const QPoint at = CWorkAreaMap::MouseTextPos(mouse, bLeftHalf, iFont);
    painter.drawText(at, QStringLiteral("X:") + QString::number(mm.x, 'f', 4));
    painter.drawText(at + QPoint(0, iFont + 3), QStringLiteral("Y:") + QString::number(mm.y, 'f', 4));
    // Painting is finished before the view is handed the picture.
    painter.end();

    // 6. Shown in the view.
    m_pView->DisplayImage(m_pWorkAreaImg);
}

// Draws every entry, with the selected one in yellow. Polygon vertex markers depend on the
// graphics toggle and on whether the polygon editor is open. Ellipses get a centre cross only when
// graphics are on. Outlines are always drawn.
void CDlgShapes::DrawShapes(QPainter& painter)
{
    const bool bPolyEditorShown = m_pDlgEditPolygon && !m_pDlgEditPolygon->isHidden();
    const auto& shapes = m_stShapeCuttingInfo.m_lstShapes;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const stEngShape& shape = shapes[i];
        const bool bSelected = i == m_nSelShape;
        painter.setPen(Pen(bSelected ? Qt::yellow : Qt::white));
        if (shape.m_iType == SHAPE_POLYGON && shape.m_pPolygon) {
            const auto& v = shape.m_pPolygon->m_lstVertices;
            if (m_bDispGraphics) {
                // With the editor open, only the selected polygon gets markers. With it closed,
                // every polygon that is not a hole does.
                if (bPolyEditorShown) {
                    if (bSelected) {
                        for (size_t k = 0; k < v.size(); ++k) {
                            // The pen turns red for one marker and then back to yellow. Only the
                            // selected polygon, whose pen is yellow, reaches this loop.
                            if (k == m_uiSelVertex)
                                painter.setPen(Pen(Qt::red));
                            DrawMarker(painter, m_Map.ToPixel(v[k].x, v[k].y));
                            if (k == m_uiSelVertex)
                                painter.setPen(Pen(Qt::yellow));
                        }
                    }
                } else if (!shape.m_pPolygon->m_bHole) {
                    for (const stFloatPoint& p : v)
                        DrawMarker(painter, m_Map.ToPixel(p.x, p.y));
                }
            } else if (bPolyEditorShown && bSelected && m_uiSelVertex < v.size()) {
                painter.setPen(Pen(Qt::red));
                DrawMarker(painter, m_Map.ToPixel(v[m_uiSelVertex].x, v[m_uiSelVertex].y));
                painter.setPen(Pen(Qt::yellow));
            }
            // A one-vertex polygon has no segment to draw, so it is shown as a single point.
            if (v.size() == 1)
                painter.drawPoint(m_Map.ToPixel(v[0].x, v[0].y));
            // Joins consecutive vertices only. The last vertex is not joined back to the first
            // here.
            for (size_t k = 1; k < v.size(); ++k)
                painter.drawLine(m_Map.ToPixel(v[k - 1].x, v[k - 1].y), m_Map.ToPixel(v[k].x, v[k].y));
        } else if (shape.m_iType == SHAPE_ELLIPSE && shape.m_pEllipse) {
            const stEllipse& e = *shape.m_pEllipse;
            if (m_bDispGraphics) {
                // A 7-pixel cross at the ellipse centre.
                const QPoint c = m_Map.ToPixel(e.m_Center.x, e.m_Center.y);
                painter.drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
                painter.drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
            }
            // The ellipse is drawn from its generated point list rather than its axes, so it shows
            // the path built for the current end mill.
            const auto& p = e.m_lstPoints;
            for (size_t k = 1; k < p.size(); ++k)
                painter.drawLine(m_Map.ToPixel(p[k - 1].x, p[k - 1].y), m_Map.ToPixel(p[k].x, p[k].y));
        }
    }
}

// Indices that are not ellipses are passed over, so callers may loop over every entry of the list.
// The point list is built from the ellipse and the current end-mill diameter.
void CDlgShapes::CreateEllipsePoints(unsigned short index)
{
    if (stEllipse* e = EllipseAt(index)) {
        e->m_lstPoints = CEllipsePoints::Create(*e, AppConfig::m_fEndMillDia);
    }
}

// Returns false and changes nothing while the diameter equals the one the paths were built for.
// The exact compare holds because m_fPathsEndMillDia is copied from that same variable. It returns
// true so callers know to redraw.
bool CDlgShapes::RefreshToolPaths()
{
    if (m_fPathsEndMillDia == AppConfig::m_fEndMillDia)
        return false;
    // Every entry is offered; CreateEllipsePoints rebuilds only the ellipses.
    for (size_t i = 0; i < m_stShapeCuttingInfo.m_lstShapes.size(); ++i)
        CreateEllipsePoints((unsigned short)i);
    m_fPathsEndMillDia = AppConfig::m_fEndMillDia;
    return true;
}

// Left empty so that Esc, which calls reject in a QDialog, does not hide the embedded designer.
void CDlgShapes::reject()
{
}

// ---------------------------------------------------------------- mouse

void CDlgShapes::showEvent(QShowEvent* pEvent)
{
    // Paints the picture that DrawWorkArea skipped while the designer was hidden.
    QDialog::showEvent(pEvent);
    if (m_bWorkAreaStale)
        DrawWorkArea();
}

// Clicks outside the view, or left of or below work zero, are ignored. Otherwise the click either
// picks a vertex in the polygon editor, or, while drawing, edits the newest polygon.
void CDlgShapes::mousePressEvent(QMouseEvent* pEvent)
{
    if (!m_ViewRect.contains(pEvent->position().toPoint()))
        return;
    // The press position is kept in mm. OnMouseMove measures drags from it.
    m_MousePosMM = m_Map.ToWork(m_pView->m_ImgPos);
    if (m_MousePosMM.x < 0.0 || m_MousePosMM.y < 0.0)
        return;
    if (!m_bFreeDrawing) {
        if (m_pDlgEditPolygon && !m_pDlgEditPolygon->isHidden())
            m_pDlgEditPolygon->LWSelectString(m_MousePosMM);
        return;
    }
    // While drawing, the polygon being drawn is the last entry, appended by
    // on_Btn_DrawContour_clicked.
    stPolygon* pPolygon = m_stShapeCuttingInfo.m_lstShapes.empty()
                              ? nullptr
                              : PolygonAt(int(m_stShapeCuttingInfo.m_lstShapes.size()) - 1);
    if (!pPolygon)
        return;
    // Left click appends the point as a new vertex. Right click removes the last vertex, and does
    // nothing if there is none.
    if (pEvent->button() == Qt::LeftButton)
        pPolygon->m_lstVertices.push_back(m_MousePosMM);
    else if (pEvent->button() == Qt::RightButton && !pPolygon->m_lstVertices.empty())
        pPolygon->m_lstVertices.pop_back();
    DrawWorkArea();
}

// Drags the selected polygon vertex or the ellipse under edit, then redraws. A drag counts only
// with the left button down and the matching editor panel open.
void CDlgShapes::OnMouseMove()
{
    const bool bLeft = m_pView->m_bLBtnDown;
    const stFloatPoint mouse = m_Map.ToWork(m_pView->m_ImgPos);
    // The press position is truncated to whole mm for the hit tests below. A press at 50.7 becomes
    // 50.
    const int iPressX = int(m_MousePosMM.x);
    const int iPressY = int(m_MousePosMM.y);
    if (bLeft && m_pDlgEditPolygon && !m_pDlgEditPolygon->isHidden()) {
        stPolygon* p = PolygonAt(m_pDlgEditPolygon->m_nShapeIndex);
        if (p && m_uiSelVertex < p->m_lstVertices.size()) {
            stFloatPoint& v = p->m_lstVertices[m_uiSelVertex];
            // A 6 mm square from press-3 to press+2 in whole mm. For a press at 50, a vertex at
            // 52.9 truncates to 52 and is caught, while 53 is not.
            const QRect box(iPressX - 3, iPressY - 3, 6, 6);
            if (box.contains(int(v.x), int(v.y))) {
                v.x = mouse.x;
                v.y = mouse.y;
                // The press point moves with the vertex, so the next move tests against the new
                // position and the vertex keeps following.
                m_MousePosMM = mouse;
                m_pDlgEditPolygon->UpdatePolyVertices();
            }
        }
    }
    if (bLeft && !m_pDlgEllipse->isHidden()) {
        stEllipse* e = EllipseAt(m_pDlgEllipse->m_nShapeIndex);
        if (e) {
            // The ellipse's bounding box, with the major axis along X. Centre (100,50), major 40,
            // minor 20 gives X from 80 to 119 and Y from 40 to 59 in whole mm.
            const QRect box(int(e->m_Center.x - e->m_fMajorAxisDia / 2), int(e->m_Center.y - e->m_fMinorAxisDia / 2),
                            int(e->m_fMajorAxisDia), int(e->m_fMinorAxisDia));
            if (box.contains(iPressX, iPressY)) {
                e->m_Center.x = mouse.x;
                e->m_Center.y = mouse.y;
                m_MousePosMM = mouse;
                m_pDlgEllipse->UpdateEllipseParams();
            }
        }
    }
    // Redrawn on every move, dragged or not, so the mm readout follows the pointer.
    DrawWorkArea();
}

// ---------------------------------------------------------------- editors

bool CDlgShapes::RoomForNewShape()
{
    // The list counts its entries in 16 bits: a full list opens no editor
    // that could add one more.
    QString strFull;
    // strFull receives the reason when no entry fits, and it goes to the log.
    if (COutlineShapes::RoomFor(m_stShapeCuttingInfo, 1, &strFull))
        return true;
    if (CMainServices* pSvc = Services())
        pSvc->AddLogMsg(strFull, MSG_ERROR);
    return false;
}

// Runs a panel that may append shapes. The list length is recorded before fnConfig so that an
// entry appended by fnConfig is listed afterwards. Lock, modal run and unlock follow, then the new
// rows and a repaint.
void CDlgShapes::RunEditor(QDialog* pPanel, const std::function<void()>& fnConfig)
{
    if (!RoomForNewShape())
        return;
    m_nShapesBeforeSubDlg = (unsigned short)m_stShapeCuttingInfo.m_lstShapes.size();
    if (fnConfig)
        fnConfig();
    BeginEditing();
    pPanel->exec();
    EndEditing();
    ListNewShapes();
    DrawWorkArea();
}

// Keys go to the panel while it runs. They are handed back after RunEditor returns, including when
// RoomForNewShape stopped it early.
void CDlgShapes::RunKeyboardEditor(QDialog* pPanel, const std::function<void()>& fnConfig)
{
    CMainServices* pSvc = Services();
    if (pSvc) {
        pSvc->LendKeyboard(true);
        pSvc->SetIgnoreKeyRelease(true);
    }
    RunEditor(pPanel, fnConfig);
    if (pSvc) {
        pSvc->LendKeyboard(false);
        pSvc->SetIgnoreKeyRelease(false);
    }
}

// Inserts a row at the same position as each entry past m_nShapesBeforeSubDlg. For example, 3
// before and 5 after adds rows 3 and 4 and selects row 4. When nothing was added, selection and
// depth caption are left alone.
void CDlgShapes::ListNewShapes()
{
    const auto& shapes = m_stShapeCuttingInfo.m_lstShapes;
    const int nBefore = ui->Lw_Shapes->count();
    for (int i = m_nShapesBeforeSubDlg; i < int(shapes.size()); ++i) {
        const stShapesCommonInfo* pCommon = shapes[size_t(i)].Common();
        ui->Lw_Shapes->insertItem(i, pCommon ? pCommon->m_strName : QString());
    }
    if (ui->Lw_Shapes->count() > nBefore) {
        const int iLast = ui->Lw_Shapes->count() - 1;
        ui->Lw_Shapes->setCurrentRow(iLast);
        m_nSelShape = (unsigned short)iLast;
        ShowDepth(iLast);
    }
}

// Out-of-range rows, and entries without common info, leave the caption unchanged.
void CDlgShapes::ShowDepth(int row)
{
    if (row < 0 || size_t(row) >= m_stShapeCuttingInfo.m_lstShapes.size())
        return;
    if (const stShapesCommonInfo* pCommon = m_stShapeCuttingInfo.m_lstShapes[size_t(row)].Common())
        CButtonText::Set(ui->Btn_ShapeDepth, DepthText(pCommon->m_fDepth));
}

// The button turns blue, then is handed to ResetBtnBkGnd to go back to grey.
void CDlgShapes::Flash(QPushButton* pBtn)
{
    pBtn->setStyleSheet(BTN_BKGND_BLUE);
    CMainServices::ResetBtnBkGnd(pBtn, BTN_BKGND_GRAY);
}

void CDlgShapes::on_Btn_AddEllipse_clicked()
{
    Flash(ui->Btn_AddEllipse);
    RunEditor(m_pDlgEllipse, [this] {
        // Appended behind the recorded length, the new entry belongs to the
        // editor: Cancel takes it away again.
        const size_t n = m_stShapeCuttingInfo.m_lstShapes.size();
        // The new entry is numbered one past the current count. With 2 entries it becomes
        // "Ellipse_3" at index 2.
        auto* e = new stEllipse;
        e->m_strName = QStringLiteral("Ellipse_") + QString::number(n + 1);
        m_stShapeCuttingInfo.AddEllipse(e);
        m_pDlgEllipse->m_nShapeIndex = (unsigned short)n;
        // New ellipses open the panel with m_bPocket set, while EditEllipse clears it.
        m_pDlgEllipse->m_bPocket = true;
        m_pDlgEllipse->ConfigSettings();
    });
}

// Edits an existing ellipse in place through the panel. The whole ellipse is copied first so that
// Cancel can put every field back.
void CDlgShapes::EditEllipse(int row)
{
    stEllipse* e = EllipseAt(row);
    if (!e)
        return;
    const stEllipse saved = *e;
    m_pDlgEllipse->m_nShapeIndex = (unsigned short)row;
    m_pDlgEllipse->m_bPocket = false;
    BeginEditing();
    m_pDlgEllipse->ConfigSettings();
    m_pDlgEllipse->exec();
    EndEditing();
    if (!m_pDlgEllipse->m_bOk) {
        // Everything the panel may have changed comes back, and the path
        // is made again from it.
        *e = saved;
        // The restored point list may predate an end-mill change made meanwhile, so it is rebuilt.
        CreateEllipsePoints((unsigned short)row);
        DrawWorkArea();
    } else if (QListWidgetItem* pItem = ui->Lw_Shapes->item(row)) {
        pItem->setText(e->m_strName);
    }
    ShowDepth(row);
}

// Opens the editor that matches the double-clicked entry. It is ignored unless the controller is
// idle, because a cut or other operation may be reading the list.
void CDlgShapes::on_Lw_Shapes_doubleClicked(const QModelIndex&)
{
    CMainServices* pSvc = Services();
    if (pSvc && pSvc->GetAppCtrl().m_iRunMode != AppControl::RUN_IDLE)
        return;
    const int row = ui->Lw_Shapes->currentRow();
    if (row < 0 || size_t(row) >= m_stShapeCuttingInfo.m_lstShapes.size())
        return;
    // Recorded as the list length before an editor runs, as RunEditor does for new shapes.
    m_nShapesBeforeSubDlg = (unsigned short)m_stShapeCuttingInfo.m_lstShapes.size();
    const int iType = m_stShapeCuttingInfo.m_lstShapes[size_t(row)].m_iType;
    if (iType == SHAPE_ELLIPSE)
        EditEllipse(row);
    else if (iType == SHAPE_POLYGON)
        EditPolygon(row);
    DrawWorkArea();
}

void CDlgShapes::on_Lw_Shapes_clicked(const QModelIndex&)
{
    const int row = ui->Lw_Shapes->currentRow();
    if (row < 0)
        return;
    // The selection is drawn in yellow and its depth is shown on the button.
    m_nSelShape = (unsigned short)row;
    ShowDepth(row);
    DrawWorkArea();
}

// ---------------------------------------------------------------- list commands

void CDlgShapes::on_Btn_MoveShapeUp_clicked()
{
    // Towards the end of the list (the south arrow).
    const int row = ui->Lw_Shapes->currentRow();
    // The data is swapped first. The two captions are exchanged only if that succeeded, so rows
    // and entries keep matching. Selection follows the moved entry, so row 2 becomes row 3.
    if (row < 0 || row + 1 >= ui->Lw_Shapes->count() || !m_stShapeCuttingInfo.SwapShapes(row, row + 1))
        return;
    QListWidgetItem* a = ui->Lw_Shapes->item(row);
    QListWidgetItem* b = ui->Lw_Shapes->item(row + 1);
    const QString t = a->text();
    a->setText(b->text());
    b->setText(t);
    ui->Lw_Shapes->setCurrentRow(row + 1);
}

void CDlgShapes::on_Btn_MoveShapeDown_clicked()
{
    // Towards the start of the list (the north arrow).
    const int row = ui->Lw_Shapes->currentRow();
    if (row <= 0 || !m_stShapeCuttingInfo.SwapShapes(row, row - 1))
        return;
    QListWidgetItem* a = ui->Lw_Shapes->item(row);
    QListWidgetItem* b = ui->Lw_Shapes->item(row - 1);
    const QString t = a->text();
    a->setText(b->text());
    b->setText(t);
    ui->Lw_Shapes->setCurrentRow(row - 1);
}

void CDlgShapes::on_Btn_DelShape_clicked()
{
    const int row = ui->Lw_Shapes->currentRow();
    // The entry goes first, and the row only if it was removed. takeItem gives up the row, which
    // is why it is deleted here.
    if (row < 0 || !m_stShapeCuttingInfo.RemoveShape(row))
        return;
    delete ui->Lw_Shapes->takeItem(row);
    DrawWorkArea();
}

void CDlgShapes::on_Btn_DelAllShapes_clicked()
{
    const auto answer =
        CPrompter::Instance().Question(this, QMessageBox::Question, QStringLiteral("Warning"),
                                       QStringLiteral("Do you want to delete all Shapes"),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Cancel is the default answer, so Enter on the prompt deletes nothing.
    if (answer != QMessageBox::Ok)
        return;
    ui->Lw_Shapes->clear();
    m_stShapeCuttingInfo.ClearShapes();
    DrawWorkArea();
}

// ---------------------------------------------------------------- value buttons

double CDlgShapes::AskValue(QPushButton* pBtn, const QString& strTitle, const QString& strUnit, double fCurrent,
                            stFloatPoint range, bool bMinus, unsigned short nDecimals)
{
    // Without a main window there is no keypad, and the current value is returned unchanged.
    if (!Services())
        return fCurrent;
    pBtn->setStyleSheet(BTN_BKGND_BLUE);
    const double f = KeypadValue(this, pBtn, strTitle, strUnit, fCurrent, range, bMinus, nDecimals);
    pBtn->setStyleSheet(BTN_BKGND_GRAY);
    return f;
}

// Opens the main window's keypad for pFrom's main window. The current value is shown with
// nDecimals places, so 1.5 with 4 shows as 1.5000.
double CDlgShapes::KeypadValue(const QWidget* pFrom, QPushButton* pBtn, const QString& strTitle,
                               const QString& strUnit, double fCurrent, stFloatPoint range, bool bMinus,
                               unsigned short nDecimals)
{
    CMainServices* pSvc = CMainServices::Of(pFrom);
    if (!pSvc)
        return fCurrent;
    return pSvc->OpenKeypad(pBtn, strTitle, strUnit, QString::number(fCurrent, 'f', nDecimals), range, bMinus,
                            nDecimals);
}

// Range 1 to 1,000,000 mm. The reference lets one code path write either X or Y. UpdateWorkArea
// then rebuilds the map and redraws.
void CDlgShapes::AskWorkAreaSize(bool bLength)
{
    stFloatPoint range;
    range.x = 1.0;
    range.y = 1000000.0;
    double& fSize = bLength ? m_stShapeCuttingInfo.m_WorkArea.x : m_stShapeCuttingInfo.m_WorkArea.y;
    fSize = bLength ? AskValue(ui->Btn_WorkAreaLength, QStringLiteral("Work Area Length(mm)"),
                               QStringLiteral("Length"), fSize, range, false, 4)
                    : AskValue(ui->Btn_WorkAreaWidth, QStringLiteral("Work Area Width(mm)"), QStringLiteral("Width"),
                               fSize, range, false, 4);
    UpdateWorkArea();
}

void CDlgShapes::on_Btn_WorkAreaLength_clicked()
{
    AskWorkAreaSize(true);
}

void CDlgShapes::on_Btn_WorkAreaWidth_clicked()
{
    AskWorkAreaSize(false);
}

// Returns whether there was a guide picture to drop.
bool CDlgShapes::DropRefGuideImg()
{
    if (!m_pRefGuideImg)
        return false;
    delete m_pRefGuideImg;
    m_pRefGuideImg = nullptr;
    return true;
}

// A cancelled prompt keeps the current picture. A file that cannot be read gives a null QImage,
// and DrawWorkArea then falls back to the plain background.
bool CDlgShapes::LoadRefGuideImg()
{
    const QString strFile = CPrompter::Instance().OpenFileName(
        this, QStringLiteral("Select a file to Open..."), HOME_FOLDER,
        QStringLiteral("jpg files(*.jpg);;jpeg files(*.jpeg);;png files(*.png);;bitmap files(*.bmp)"));
    if (strFile.isEmpty())
        return false;
    delete m_pRefGuideImg;
    m_pRefGuideImg = new QImage(strFile);
    return true;
}

void CDlgShapes::on_Btn_ShapeDepth_clicked()
{
    const int row = ui->Lw_Shapes->currentRow();
    if (row < 0 || size_t(row) >= m_stShapeCuttingInfo.m_lstShapes.size())
        return;
    const stEngShape& shape = m_stShapeCuttingInfo.m_lstShapes[size_t(row)];
    // Ellipses and polygons share their name and depth through stShapesCommonInfo. Any other type
    // has no depth to set.
    stShapesCommonInfo* pCommon = shape.m_iType == SHAPE_ELLIPSE   ? static_cast<stShapesCommonInfo*>(shape.m_pEllipse)
                                  : shape.m_iType == SHAPE_POLYGON ? static_cast<stShapesCommonInfo*>(shape.m_pPolygon)
                                                                   : nullptr;
    if (!pCommon)
        return;
    // Negative entry is allowed for depth. The allowed range comes from CShapeEditRules.
    pCommon->m_fDepth = AskValue(ui->Btn_ShapeDepth, QStringLiteral("Shape Depth(mm)"), QStringLiteral("Depth"),
                                 pCommon->m_fDepth, CShapeEditRules::DepthRange(), true, 4);
}

void CDlgShapes::on_Btn_AxisStep_Z_clicked()
{
    m_stShapeCuttingInfo.m_fZStep = AskValue(ui->Btn_AxisStep_Z, QStringLiteral("Z Step(mm)"), QStringLiteral("z Step"),
                                             m_stShapeCuttingInfo.m_fZStep, CShapeEditRules::ZStepRange(), false, 4);
}

void CDlgShapes::on_Btn_ZAxisPlungeFeed_clicked()
{
    stFloatPoint range;
    // From one pulse of Z travel up to the user's Z feed. The value is stored in AppConfig, where
    // every window reads it.
    range.x = AppConfig::m_fAxisMovPerPulse[Z_AXIS];
    range.y = AppConfig::m_fUserAxisFeed[Z_AXIS];
    AppConfig::m_fPlungeFeed = AskValue(ui->Btn_ZAxisPlungeFeed, QStringLiteral("Plunge Feed(mm/sec)"),
                                        QStringLiteral("Plunge Feed"), AppConfig::m_fPlungeFeed, range, false, 4);
}

void CDlgShapes::on_Btn_EndMillDia_clicked()
{
    stFloatPoint range;
    // 0.1 to 100 mm with one decimal, stored in the shared configuration.
    range.x = 0.1;
    range.y = 100.0;
    AppConfig::m_fEndMillDia = AskValue(ui->Btn_EndMillDia, QStringLiteral("End-Mill"), QStringLiteral("End-Mill"),
                                        AppConfig::m_fEndMillDia, range, false, 1);
    // The ellipse tool paths lie one tool radius off their outlines.
    if (RefreshToolPaths())
        DrawWorkArea();
}

void CDlgShapes::on_Btn_DispGraphics_clicked()
{
    // Toggles the vertex markers and ellipse centre crosses in DrawShapes.
    m_bDispGraphics = !m_bDispGraphics;
    DrawWorkArea();
    ui->Btn_DispGraphics->setStyleSheet(m_bDispGraphics ? BTN_BKGND_GREEN : BTN_BKGND_GRAY);
}

// ---------------------------------------------------------------- work-area file

void CDlgShapes::on_Btn_SaveWorkArea_clicked()
{
    Flash(ui->Btn_SaveWorkArea);
    CMainServices* pSvc = Services();
    // An empty list is refused before any file prompt.
    if (m_stShapeCuttingInfo.m_lstShapes.empty()) {
        if (pSvc)
            pSvc->AddLogMsg(QStringLiteral("No shapes added"), MSG_ERROR);
        return;
    }
    QString strFile = CPrompter::Instance().SaveFileName(this, QStringLiteral("Select file tosave..."), HOME_FOLDER,
                                                         QStringLiteral("xml Files(*.xml)"));
    const QString strTyped = strFile;
    // The name typed is given .xml by the name rule. An empty name means the prompt was cancelled.
    strFile = CFileNameRule::WithDefaultExtension(strFile, QStringLiteral(".xml"));
    if (strTyped.isEmpty() || !CFileNameRule::MayReplaceAddedName(this, strTyped, strFile))
        return;
    QString strWhy;
    const bool bSaved = CWorkAreaFile::Save(strFile, m_stShapeCuttingInfo, &strWhy);
    ui->Btn_SaveWorkArea->setStyleSheet(BTN_BKGND_GRAY);
    // The file writer's reason, strWhy, is logged with the file name.
    if (!bSaved && pSvc)
        pSvc->AddLogMsg(QStringLiteral("Unable to Create the file\n") + strFile + QStringLiteral(": ") + strWhy,
                        MSG_ERROR);
}

// Appends the file's shapes to those already in the list; nothing is cleared first. It then sizes
// the work area from the file when the file gives a positive size.
void CDlgShapes::on_Btn_LoadWorkArea_clicked()
{
    Flash(ui->Btn_LoadWorkArea);
    CMainServices* pSvc = Services();
    const QString strFile = CPrompter::Instance().OpenFileName(this, QStringLiteral("Select file to open..."),
                                                               AppConfig::m_strLastFolderPath,
                                                               QStringLiteral("xml Files(*.xml)"));
    if (strFile.isEmpty()) {
        ui->Btn_LoadWorkArea->setStyleSheet(BTN_BKGND_GRAY);
        return;
    }
    // Remembers the folder for the next prompt, so "/data/jobs/a.xml" keeps "/data/jobs".
    AppConfig::m_strLastFolderPath = strFile.left(strFile.lastIndexOf(QLatin1Char('/')));
    QFile file(strFile);
    const size_t nBefore = m_stShapeCuttingInfo.m_lstShapes.size();
    QString strErr;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) ||
        !CWorkAreaFile::Load(file, m_stShapeCuttingInfo, strErr)) {
        ui->Btn_LoadWorkArea->setStyleSheet(BTN_BKGND_GRAY);
        if (pSvc) {
            pSvc->AddLogMsg(QStringLiteral("Unable to load the file"), MSG_ERROR);
            pSvc->AddLogMsg(strErr, MSG_ERROR); // why, when the file was read
        }
        return;
    }
    // A load that succeeded can still report something, which is logged as a warning.
    if (!strErr.isEmpty() && pSvc)
        pSvc->AddLogMsg(strErr, MSG_WARNING);
    // Only the appended entries get ellipse paths for the current end mill and a row at the same
    // position.
    for (size_t i = nBefore; i < m_stShapeCuttingInfo.m_lstShapes.size(); ++i) {
        CreateEllipsePoints((unsigned short)i);
        const stShapesCommonInfo* pCommon = m_stShapeCuttingInfo.m_lstShapes[i].Common();
        ui->Lw_Shapes->insertItem(int(i), pCommon ? pCommon->m_strName : QString());
    }
    const stFloatPoint& wa = m_stShapeCuttingInfo.m_WorkArea;
    // The captions are what ConfigSettings reads the size back from, so they are updated only for
    // a positive size.
    if (wa.x > 0 && wa.y > 0) {
        CButtonText::Set(ui->Btn_WorkAreaLength, QString::number(wa.x, 'g', 6) + QStringLiteral("\nLength"));
        CButtonText::Set(ui->Btn_WorkAreaWidth, QString::number(wa.y, 'g', 6) + QStringLiteral("\nWidth"));
    }
    // With home switches this replaces the loaded size with the travel limits.
    UpdateWorkArea();
    ui->Btn_LoadWorkArea->setStyleSheet(BTN_BKGND_GRAY);
}

// ---------------------------------------------------------------- polygons

void CDlgShapes::on_Btn_DrawContour_clicked()
{
    Flash(ui->Btn_DrawContour);
    if (!RoomForNewShape())
        return;
    // An empty polygon is appended and named one past the count, so with 4 entries it becomes
    // "Shape_5". m_nShapesBeforeSubDlg points at it, so ListNewShapes lists it afterwards.
    const size_t n = m_stShapeCuttingInfo.m_lstShapes.size();
    auto* p = new stPolygon;
    p->m_strName = QStringLiteral("Shape_") + QString::number(n + 1);
    m_stShapeCuttingInfo.AddPolygon(p);
    // The new outline belongs to the drawing: Cancel takes it away again.
    m_nShapesBeforeSubDlg = (unsigned short)n;
    // Set before the panel runs, so clicks in the view add vertices to this polygon and the guide
    // picture is drawn as background.
    m_bFreeDrawing = true;
    // A new free-draw panel is made for each drawing and is destroyed when this method returns.
    CDlgShapeFreeDraw panel(this);
    panel.setWindowFlags(Qt::Widget);
    panel.move(PANEL_POS);
    panel.ConfigSettings();
    BeginEditing();
    panel.exec();
    EndEditing();
    m_bFreeDrawing = false;
    // The guide picture belongs to one drawing session and is released afterwards.
    DropRefGuideImg();
    ListNewShapes();
    DrawWorkArea();
}

// Edits one polygon with the panel shown beside the view. If it ends with no vertices, the entry
// and its row are removed.
void CDlgShapes::EditPolygon(int row)
{
    // Selects the guide-picture background in DrawWorkArea while the polygon is edited.
    m_bPolygonEditing = true;
    m_nSelShape = (unsigned short)row;
    m_pDlgEditPolygon->m_nShapeIndex = (unsigned short)row;
    BeginEditing();
    m_pDlgEditPolygon->ConfigSettings();
    // Shown before the first drawing, which marks the selected vertex.
    m_pDlgEditPolygon->show();
    DrawWorkArea();
    m_pDlgEditPolygon->exec();
    EndEditing();
    m_bPolygonEditing = false;
    DropRefGuideImg();
    const stPolygon* p = PolygonAt(row);
    if (p && !p->m_lstVertices.empty()) {
        if (QListWidgetItem* pItem = ui->Lw_Shapes->item(row))
            pItem->setText(p->m_strName);
        ShowDepth(row);
    } else if (p) {
        // An outline without vertices is no shape any more.
        m_stShapeCuttingInfo.RemoveShape(row);
        delete ui->Lw_Shapes->takeItem(row);
    }
}

// ---------------------------------------------------------------- shapes from pictures and text

void CDlgShapes::on_Btn_ShapeFromImg_clicked()
{
    // The picture panel is reused, so ConfigSettings refreshes it before each run.
    RunEditor(m_pDlgShapeFromImg, [this] { m_pDlgShapeFromImg->ConfigSettings(); });
}

void CDlgShapes::on_Btn_ShapeFromTxt_clicked()
{
    // A new text panel each time; keys go to its text field while it runs.
    CDlgShapeFromTxt panel(this);
    panel.setWindowFlags(Qt::Widget);
    panel.move(PANEL_POS);
    // The panel lives on this stack and the lambda holds it by reference. That is valid because
    // RunKeyboardEditor finishes before the panel is destroyed.
    RunKeyboardEditor(&panel, [&panel] { panel.ConfigSettings(); });
}
