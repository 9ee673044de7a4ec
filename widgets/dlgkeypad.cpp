/*
 * An on-screen numeric keypad whose keys edit a working value, m_strCurValue, and send every
 * change through ShowValue, which writes it into the read-only entry at a font small enough to
 * show all of it. SetCurValue sets both the start value and the working value. OK keeps the
 * working value, or the start when it is empty, and accepts. Cancel, Escape or closing the frame
 * all go through the overridden reject, which restores the start. m_bCancelled stays true from
 * construction until OK, so a caller reads it together with m_strCurValue once the dialog has
 * closed.
 */
#include "widgets/dlgkeypad.h"

#include "widgets/resources.h"
#include "ui_dlgkeypad.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

namespace {
// The entry's size in the form, the smallest it is shrunk to, and what the
// line edit keeps free beside the text inside its frame.
constexpr int ENTRY_POINT_SIZE = 25;
constexpr int ENTRY_MIN_POINT_SIZE = 10;
// Taken off the entry's width together with both sides of the style's frame to give the room the
// text has.
constexpr int ENTRY_INNER_MARGINS = 8;
} // namespace

CDlgKeyPad::CDlgKeyPad(QWidget* parent)
    : QDialog(parent)
    , ui(nullptr)
{
    // Runs before setupUi, so the resources behind the form's icon keys are there when the form
    // loads them.
    InitAppResources();
    ui = new Ui::CDlgKeyPad;
    ui->setupUi(this);
    // The sign key stays off until EnableSign is called.
    ui->pushButton_Sign->setEnabled(false);
    // Large, heavy digits that read well at arm's length; the word keys
    // smaller so that "Cancel" fits its key.
    QFont keyFont(QStringLiteral("MyFont"), 16);
    keyFont.setWeight(QFont::Black);
    // pushButton_15, the delete-last key, shares the digits' font; pushButton_14, the clear key,
    // takes the word font with OK and Cancel.
    for (QPushButton* pKey : {ui->pushButton, ui->pushButton_2, ui->pushButton_3, ui->pushButton_4,
                              ui->pushButton_5, ui->pushButton_6, ui->pushButton_7, ui->pushButton_8,
                              ui->pushButton_9, ui->pushButton_10, ui->pushButton_11, ui->pushButton_15})
        pKey->setFont(keyFont);
    QFont wordFont(QStringLiteral("MyFont"));
    wordFont.setPixelSize(15);
    for (QPushButton* pKey : {ui->pushButton_12, ui->pushButton_13, ui->pushButton_14})
        pKey->setFont(wordFont);
    // Stays true until OK is clicked, so a keypad left any other way reads as cancelled.
    m_bCancelled = true;
}

CDlgKeyPad::~CDlgKeyPad()
{
    delete ui;
}

void CDlgKeyPad::EnableSign()
{
    ui->pushButton_Sign->setEnabled(true);
}

void CDlgKeyPad::DisableDecimal()
{
    ui->pushButton_11->setEnabled(false);
}

void CDlgKeyPad::SetCurValue(QString strValue)
{
    // Sets the start value too, so calling it again drops what was typed and changes what Cancel
    // and an empty OK return to.
    m_strOrgValue = strValue;
    m_strCurValue = m_strOrgValue;
    ShowValue();
}

void CDlgKeyPad::Append(QChar c)
{
    // Nothing is checked here, so a second point or a digit after any length is appended as typed.
    m_strCurValue += c;
    ShowValue();
}

void CDlgKeyPad::ShowValue()
{
    // The whole value stays in view: one too long for the box at the form's
    // size (1250.0000) is written smaller instead of scrolled, which would
    // hide its leading digits.
    QLineEdit* pEntry = ui->LE_NewValue;
    // With a frame width of 2, a 181-pixel entry leaves 181 - 4 - 8 = 169 pixels for the text.
    const int iRoom = pEntry->width() - 2 * pEntry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pEntry)
                      - ENTRY_INNER_MARGINS;
    QFont font = pEntry->font();
    // Each call starts again from full size, so a value shortened after a long one grows back to
    // 25 point.
    int iPointSize = ENTRY_POINT_SIZE;
    font.setPointSize(iPointSize);
    // Shrinks one point at a time until the text fits or reaches 10 point; at 10 point a longer
    // value can still overflow the box.
    while (iPointSize > ENTRY_MIN_POINT_SIZE && QFontMetrics(font).horizontalAdvance(m_strCurValue) > iRoom)
        font.setPointSize(--iPointSize);
    pEntry->setFont(font);
    pEntry->setText(m_strCurValue);
}

void CDlgKeyPad::on_pushButton_clicked() { Append(QLatin1Char('1')); }
void CDlgKeyPad::on_pushButton_2_clicked() { Append(QLatin1Char('2')); }
void CDlgKeyPad::on_pushButton_3_clicked() { Append(QLatin1Char('3')); }
void CDlgKeyPad::on_pushButton_4_clicked() { Append(QLatin1Char('4')); }
void CDlgKeyPad::on_pushButton_5_clicked() { Append(QLatin1Char('5')); }
void CDlgKeyPad::on_pushButton_8_clicked() { Append(QLatin1Char('6')); }
void CDlgKeyPad::on_pushButton_6_clicked() { Append(QLatin1Char('7')); }
void CDlgKeyPad::on_pushButton_7_clicked() { Append(QLatin1Char('8')); }
void CDlgKeyPad::on_pushButton_9_clicked() { Append(QLatin1Char('9')); }
void CDlgKeyPad::on_pushButton_10_clicked() { Append(QLatin1Char('0')); }
void CDlgKeyPad::on_pushButton_11_clicked() { Append(QLatin1Char('.')); }

void CDlgKeyPad::on_pushButton_15_clicked()
{
    if (!m_strCurValue.isEmpty())
        m_strCurValue.chop(1);
    ShowValue();
}

void CDlgKeyPad::on_pushButton_14_clicked()
{
    m_strCurValue.clear();
    ShowValue();
}

void CDlgKeyPad::on_pushButton_Sign_clicked()
{
    // A leading minus is added when the value has none and removed when it has one; an empty value
    // is left alone, and a lone "-" becomes empty.
    if (!m_strCurValue.isEmpty() && !m_strCurValue.startsWith(QLatin1Char('-')))
        m_strCurValue.prepend(QLatin1Char('-'));
    else if (!m_strCurValue.isEmpty())
        m_strCurValue.remove(0, 1);
    ShowValue();
}

void CDlgKeyPad::on_pushButton_12_clicked()
{
    m_bCancelled = false;
    // An empty entry on OK gives the start value back, so clearing the entry and then pressing OK
    // changes nothing.
    if (m_strCurValue.isEmpty())
        m_strCurValue = m_strOrgValue;
    ShowValue();
    accept();
}

void CDlgKeyPad::on_pushButton_13_clicked()
{
    reject();
}

// Cancel, Escape and a close of a shown dialog all reach this override, so each of them marks the
// keypad cancelled and restores the start value.
void CDlgKeyPad::reject()
{
    m_bCancelled = true;
    m_strCurValue = m_strOrgValue;
    ShowValue();
    QDialog::reject();
}
