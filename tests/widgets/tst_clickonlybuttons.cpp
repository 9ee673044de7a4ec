// Buttons act on a click or a touch only: in a dialog of every kind of
// button, in Qt's own question boxes and in a file dialog, no key presses a
// button, while text fields keep their keys and Escape still closes.
#include "buttonkeywalk.h"

#include "core/Prompter.h"
#include "widgets/clickonlybuttons.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// A dialog with a button of each kind, a button box and a text field.
struct stDialog
{
    stDialog()
    {
        auto* pLayout = new QVBoxLayout(&m_Dlg);
        for (QWidget* pWidget : std::initializer_list<QWidget*>{m_pPush, m_pMnemonic, m_pCheck, m_pRadio1, m_pRadio2,
                                                               m_pTool, m_pEdit, m_pBox})
            pLayout->addWidget(pWidget);
        m_pPush->setObjectName(QStringLiteral("push"));
        m_pPush->setDefault(true); // as a form may set it
        m_pMnemonic->setObjectName(QStringLiteral("mnemonic"));
        m_pCheck->setObjectName(QStringLiteral("check"));
        m_pRadio1->setObjectName(QStringLiteral("radio1"));
        m_pRadio2->setObjectName(QStringLiteral("radio2"));
        m_pTool->setObjectName(QStringLiteral("tool"));
        m_pTool->setText(QStringLiteral("tool"));
        QObject::connect(m_pBox, &QDialogButtonBox::accepted, &m_Dlg, &QDialog::accept);
        QObject::connect(m_pBox, &QDialogButtonBox::rejected, &m_Dlg, &QDialog::reject);
    }
    QDialog m_Dlg;
    QPushButton* m_pPush = new QPushButton(QStringLiteral("Push"));
    QPushButton* m_pMnemonic = new QPushButton(QStringLiteral("&Next"));
    QCheckBox* m_pCheck = new QCheckBox(QStringLiteral("Check"));
    QRadioButton* m_pRadio1 = new QRadioButton(QStringLiteral("One"));
    QRadioButton* m_pRadio2 = new QRadioButton(QStringLiteral("Two"));
    QToolButton* m_pTool = new QToolButton;
    QLineEdit* m_pEdit = new QLineEdit;
    QDialogButtonBox* m_pBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
};

// Keys typed into the window that has the keyboard.
void Type(QWidget* pWindow, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(pWindow->windowHandle(), key, mods);
}
} // namespace

class TestClickOnlyButtons : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_pHook = std::make_unique<CClickOnlyButtons>(); }
    void cleanup() { m_pHook.reset(); }
    void noKeyPressesAButton();
    void textFieldKeepsItsKeys();
    void clicksStillPress();
    void panelInAWindow();
    void questionsAnsweredByClickOrEscape_data();
    void questionsAnsweredByClickOrEscape();
    void fileDialogTakesItsNameAndEscape();

private:
    std::unique_ptr<CClickOnlyButtons> m_pHook;
};

void TestClickOnlyButtons::noKeyPressesAButton()
{
    // Return, Enter, keypad Enter and Space, after Tab too, and with a button
    // given the focus by code; a mnemonic, with Alt and alone.
    stDialog d;
    QSignalSpy mnemonic(d.m_pMnemonic, &QAbstractButton::clicked);
    QSignalSpy later(d.m_pPush, &QAbstractButton::clicked);
    QStringList lstPressed;
    int iResult = -1;
    WhileModal(
        [&](QWidget* pDlg) {
            lstPressed = ButtonsPressedByKeys(pDlg);
            Type(pDlg, Qt::Key_N, Qt::AltModifier);
            Type(pDlg, Qt::Key_N);
            // A mnemonic given after the dialog is on show (it would
            // press its button a moment later).
            d.m_pPush->setText(QStringLiteral("&Later"));
            Type(pDlg, Qt::Key_L, Qt::AltModifier);
            QTest::qWait(300);
            QVERIFY(pDlg->isVisible());
            Type(pDlg, Qt::Key_Escape);
        },
        [&] { iResult = d.m_Dlg.exec(); });
    QCOMPARE(lstPressed, QStringList());
    QCOMPARE(mnemonic.count(), 0);
    QCOMPARE(later.count(), 0);
    QVERIFY(!d.m_pCheck->isChecked() && !d.m_pRadio1->isChecked() && !d.m_pRadio2->isChecked());
    // Escape closed it, as its Cancel.
    QCOMPARE(iResult, int(QDialog::Rejected));
    for (QAbstractButton* pBtn : d.m_Dlg.findChildren<QAbstractButton*>())
        QCOMPARE(pBtn->focusPolicy(), Qt::NoFocus);
    QVERIFY(d.m_pMnemonic->shortcut().isEmpty());
}

void TestClickOnlyButtons::textFieldKeepsItsKeys()
{
    // The text field takes its typing and its Return; the Return goes no
    // further than the dialog, which has no default button to press.
    stDialog d;
    QSignalSpy returns(d.m_pEdit, &QLineEdit::returnPressed);
    QSignalSpy pushes(d.m_pPush, &QPushButton::clicked);
    QSignalSpy oks(d.m_pBox, &QDialogButtonBox::accepted);
    bool bOpenAfterReturn = false;
    WhileModal(
        [&](QWidget* pDlg) {
            QVERIFY(QTest::qWaitForWindowActive(pDlg));
            d.m_pEdit->setFocus();
            for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_B})
                Type(pDlg, key);
            Type(pDlg, Qt::Key_Return);
            Type(pDlg, Qt::Key_Enter, Qt::KeypadModifier);
            bOpenAfterReturn = pDlg->isVisible();
        },
        [&] { d.m_Dlg.exec(); });
    QCOMPARE(d.m_pEdit->text(), QStringLiteral("a b"));
    QCOMPARE(returns.count(), 2);
    QVERIFY(bOpenAfterReturn);
    QCOMPARE(pushes.count(), 0);
    QCOMPARE(oks.count(), 0);
}

void TestClickOnlyButtons::clicksStillPress()
{
    stDialog d;
    int iResult = -1;
    WhileModal(
        [&](QWidget*) {
            // On the box, at the left.
            for (QAbstractButton* pBtn : std::initializer_list<QAbstractButton*>{d.m_pCheck, d.m_pRadio2})
                QTest::mouseClick(pBtn, Qt::LeftButton, {}, QPoint(4, pBtn->height() / 2));
            QTest::mouseClick(d.m_pBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        },
        [&] { iResult = d.m_Dlg.exec(); });
    QVERIFY(d.m_pCheck->isChecked());
    QVERIFY(d.m_pRadio2->isChecked());
    QCOMPARE(iResult, int(QDialog::Accepted));
}

void TestClickOnlyButtons::panelInAWindow()
{
    // A dialog run inside a window, as the shape designer's panels are: its
    // button box made OK the default as the panel was shown.
    QWidget window;
    window.resize(400, 400);
    stDialog d;
    d.m_Dlg.setParent(&window, Qt::Widget);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList lstPressed;
    int iResult = -1;
    QTimer::singleShot(0, [&] {
        lstPressed = ButtonsPressedByKeys(&d.m_Dlg);
        // (The program hands the panel the Escape typed into its window.)
        QTest::keyClick(&d.m_Dlg, Qt::Key_Escape);
        if (d.m_Dlg.isVisible())
            d.m_Dlg.done(-2); // never left open
    });
    iResult = d.m_Dlg.exec();
    QCOMPARE(lstPressed, QStringList());
    QCOMPARE(iResult, int(QDialog::Rejected));
}

void TestClickOnlyButtons::questionsAnsweredByClickOrEscape_data()
{
    // How the box is left, and the answer it gives.
    QTest::addColumn<bool>("bClick");
    QTest::addColumn<int>("answer");
    QTest::newRow("Escape answers No") << false << int(QMessageBox::No);
    QTest::newRow("a click on Yes") << true << int(QMessageBox::Yes);
}

void TestClickOnlyButtons::questionsAnsweredByClickOrEscape()
{
    // A question whose default is Yes (Start Auto Homing?): a stray Return
    // answered Yes, and so did the letter Y alone. Only a click answers it,
    // or Escape, as No.
    QFETCH(bool, bClick);
    QFETCH(int, answer);
    QStringList lstPressed;
    bool bOpenAfterKeys = false;
    int iAnswer = -1;
    WhileModal(
        [&](QWidget* pBox) {
            lstPressed = ButtonsPressedByKeys(pBox);
            Type(pBox, Qt::Key_Y);
            Type(pBox, Qt::Key_Y, Qt::AltModifier);
            Type(pBox, Qt::Key_N);
            bOpenAfterKeys = pBox->isVisible();
            if (bClick)
                QTest::mouseClick(static_cast<QMessageBox*>(pBox)->button(QMessageBox::Yes), Qt::LeftButton);
            else
                Type(pBox, Qt::Key_Escape);
        },
        [&] {
            iAnswer = CPrompter().Question(nullptr, QMessageBox::Information, QStringLiteral("Information"),
                                           QStringLiteral("Start Auto Homing?"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        });
    QCOMPARE(lstPressed, QStringList());
    QVERIFY(bOpenAfterKeys);
    QCOMPARE(iAnswer, answer);

    // A message with its one OK: keys leave it open, Escape closes it.
    bOpenAfterKeys = false;
    bool bClosed = false;
    WhileModal(
        [&](QWidget* pBox) {
            lstPressed = ButtonsPressedByKeys(pBox);
            Type(pBox, Qt::Key_O);
            bOpenAfterKeys = pBox->isVisible();
            Type(pBox, Qt::Key_Escape);
            bClosed = !pBox->isVisible();
        },
        [&] { CPrompter().Warning(nullptr, QStringLiteral("Warning"), QStringLiteral("Invalid value")); });
    QCOMPARE(lstPressed, QStringList());
    QVERIFY(bOpenAfterKeys);
    QVERIFY(bClosed);
}

void TestClickOnlyButtons::fileDialogTakesItsNameAndEscape()
{
    // Qt's own file dialog: no key presses one of its buttons, but a name
    // typed into its name field and Return open that file; Escape cancels.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("part.ncc")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString strFilter = QStringLiteral("G-code (*.ncc)");

    QStringList lstPressed;
    QString strPath = QStringLiteral("-");
    WhileModal(
        [&](QWidget* pDlg) {
            auto* pName = pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(pName);
            lstPressed = ButtonsPressedByKeys(pDlg);
            pName->clear();
            pName->setFocus();
            QTest::keyClicks(pName, QStringLiteral("part.ncc"));
            Type(pDlg, Qt::Key_Return);
        },
        [&] { strPath = CPrompter().OpenFileName(nullptr, QStringLiteral("Open"), dir.path(), strFilter); });
    QCOMPARE(lstPressed, QStringList());
    QCOMPARE(QDir::cleanPath(strPath), QDir::cleanPath(file.fileName()));

    WhileModal([&](QWidget* pDlg) { Type(pDlg, Qt::Key_Escape); },
              [&] { strPath = CPrompter().OpenFileName(nullptr, QStringLiteral("Open"), dir.path(), strFilter); });
    QCOMPARE(strPath, QString());
}

QTEST_MAIN(TestClickOnlyButtons)
#include "tst_clickonlybuttons.moc"
