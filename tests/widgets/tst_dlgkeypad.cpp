// The on-screen keypad: its form, what each key does to the entry, OK and
// Cancel, and the real keypad answering through the default prompter.
#include "formcheck.h"

#include "core/Prompter.h"
#include "widgets/clickonlybuttons.h"
#include "widgets/dlgkeypad.h"
#include "widgets/qtprompter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// QtTest runs each private slot as one test; keys runs once for each row that keys_data adds.
class TestDlgKeyPad : public QObject
{
    Q_OBJECT
private slots:
    void formMatchesTable();
    void keys_data();
    void keys();
    void okAndCancel();
    void signAndDecimalKeys();
    void longValueStaysInView();
    void defaultPrompterRunsTheKeypad();
};

namespace {
// Clicks the keys named by their texts ("C" clear, "<" delete-last, "+/-"
// sign) on the keypad.
void Press(CDlgKeyPad& pad, const QStringList& keys)
{
    // The object names do not follow the digits: 6 is pushButton_8, 7 is pushButton_6 and 8 is
    // pushButton_7. "C" and "<" are icon keys with no text. So each key is found through this
    // table.
    static const QHash<QString, QString> s_Names = {
        {"1", "pushButton"},      {"2", "pushButton_2"},  {"3", "pushButton_3"},  {"4", "pushButton_4"},
        {"5", "pushButton_5"},    {"6", "pushButton_8"},  {"7", "pushButton_6"},  {"8", "pushButton_7"},
        {"9", "pushButton_9"},    {".", "pushButton_11"}, {"0", "pushButton_10"}, {"+/-", "pushButton_Sign"},
        {"<", "pushButton_15"},   {"C", "pushButton_14"}, {"OK", "pushButton_12"}, {"Cancel", "pushButton_13"}};
    for (const QString& key : keys) {
        // A name missing from the table gives an empty object name and a null button. QVERIFY2
        // then records the failure under the key's text and returns from Press.
        auto* pBtn = pad.findChild<QPushButton*>(s_Names.value(key));
        QVERIFY2(pBtn, qPrintable(key));
        // A real click emits clicked, which reaches the keypad's on_..._clicked slots that setupUi
        // connected by name.
        QTest::mouseClick(pBtn, Qt::LeftButton);
    }
}
} // namespace

void TestDlgKeyPad::formMatchesTable()
{
    // Each row is an object name, its class, its place and size in the form, and its text. The
    // dialog's own row matches the fixed 330 by 321 size that is checked below.
    static const stFormRow kRows[] = {
        {"CDlgKeyPad", "QDialog", 0, 0, 330, 321, "Key Pad"},
        {"LE_NewValue", "QLineEdit", 8, 10, 181, 60, ""},
        {"pushButton", "QPushButton", 8, 70, 60, 60, "1"},
        {"pushButton_2", "QPushButton", 68, 70, 60, 60, "2"},
        {"pushButton_3", "QPushButton", 128, 70, 60, 60, "3"},
        {"pushButton_4", "QPushButton", 8, 130, 60, 60, "4"},
        {"pushButton_5", "QPushButton", 68, 130, 60, 60, "5"},
        {"pushButton_8", "QPushButton", 128, 130, 60, 60, "6"},
        {"pushButton_6", "QPushButton", 8, 190, 60, 60, "7"},
        {"pushButton_7", "QPushButton", 68, 190, 60, 60, "8"},
        {"pushButton_9", "QPushButton", 128, 190, 60, 60, "9"},
        {"pushButton_11", "QPushButton", 8, 250, 60, 60, "."},
        {"pushButton_10", "QPushButton", 68, 250, 60, 60, "0"},
        {"pushButton_Sign", "QPushButton", 128, 250, 60, 60, "+ / -"},
        {"pushButton_15", "QPushButton", 196, 10, 60, 60, ""},
        {"pushButton_14", "QPushButton", 260, 10, 60, 60, ""},
        {"pushButton_13", "QPushButton", 230, 220, 90, 40, "Cancel"},
        {"pushButton_12", "QPushButton", 230, 270, 90, 40, "OK"},
    };
    CDlgKeyPad pad;
    // FormMismatch is called a second time only to turn a non-empty mismatch into the failure
    // message.
    for (const stFormRow& row : kRows)
        QVERIFY2(FormMismatch(&pad, row).isEmpty(), qPrintable(FormMismatch(&pad, row)));
    // A minimum equal to the maximum keeps the keypad from being resized.
    QCOMPARE(pad.minimumSize(), QSize(330, 321));
    QCOMPARE(pad.maximumSize(), QSize(330, 321));
    auto* pEntry = pad.findChild<QLineEdit*>("LE_NewValue");
    // Read-only, so the entry changes only through the keys.
    QVERIFY(pEntry->isReadOnly());
    // Both icon keys show their drawings (the resources are there).
    for (const char* pName : {"pushButton_15", "pushButton_14"}) {
        auto* pBtn = pad.findChild<QPushButton*>(pName);
        QVERIFY2(!pBtn->icon().isNull(), pName);
        // A pixmap drawn at the key's icon size shows that the resource actually loaded, not just
        // that an icon was set.
        QVERIFY(!pBtn->icon().pixmap(43, 43).isNull());
        QCOMPARE(pBtn->iconSize(), QSize(43, 43));
    }
    // True as soon as the keypad is built, before any key is pressed.
    QVERIFY(pad.m_bCancelled);
}

void TestDlgKeyPad::keys_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("entry");

    // The start comes from SetCurValue, and each digit is appended after it.
    QTest::newRow("digits append to the start") << "12" << QStringList{"3", "4"} << "1234";
    QTest::newRow("every digit key") << "" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}
                                     << "1234567890";
    QTest::newRow("clear then type") << "12.5" << QStringList{"C", "7", ".", "5"} << "7.5";
    QTest::newRow("delete last") << "12.5" << QStringList{"<", "<"} << "12";
    QTest::newRow("delete last on empty") << "" << QStringList{"<"} << "";
    // Append does not check for a second point.
    QTest::newRow("two points are typed as they come") << "" << QStringList{"1", ".", ".", "2"} << "1..2";
    QTest::newRow("sign toggles a leading minus") << "12" << QStringList{"+/-"} << "-12";
    QTest::newRow("sign twice") << "12" << QStringList{"+/-", "+/-"} << "12";
    QTest::newRow("sign on empty") << "" << QStringList{"+/-"} << "";
    // The sign key strips the minus and leaves an empty entry.
    QTest::newRow("sign on a lone minus") << "-" << QStringList{"+/-"} << "";
}

void TestDlgKeyPad::keys()
{
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QString, entry);

    CDlgKeyPad pad;
    // Without EnableSign the sign key stays disabled, and a click on it emits nothing.
    pad.EnableSign();
    pad.SetCurValue(start);
    Press(pad, keys);
    // The working value and the text shown in the entry must agree.
    QCOMPARE(pad.m_strCurValue, entry);
    QCOMPARE(pad.findChild<QLineEdit*>("LE_NewValue")->text(), entry);
}

void TestDlgKeyPad::okAndCancel()
{
    {
        CDlgKeyPad pad;
        pad.SetCurValue("5");
        Press(pad, {"C", "8", "OK"});
        QVERIFY(!pad.m_bCancelled);
        QCOMPARE(pad.m_strCurValue, QStringLiteral("8"));
        // accept sets the result even without exec.
        QCOMPARE(pad.result(), int(QDialog::Accepted));
    }
    {
        CDlgKeyPad pad;
        pad.SetCurValue("5");
        // OK on an empty entry gives back the start, "5".
        Press(pad, {"C", "OK"});
        QVERIFY(!pad.m_bCancelled);
        QCOMPARE(pad.m_strCurValue, QStringLiteral("5")); // empty entry: the start
    }
    {
        CDlgKeyPad pad;
        pad.SetCurValue("5");
        // The typed "9" is undone by reject.
        Press(pad, {"9", "Cancel"});
        QVERIFY(pad.m_bCancelled);
        QCOMPARE(pad.m_strCurValue, QStringLiteral("5"));
    }
    {
        // Closed by its frame (or Escape): cancelled too.
        CDlgKeyPad pad;
        pad.SetCurValue("5");
        // Shown, so that close() goes through QDialog's close handling, which calls the keypad's
        // reject for a visible dialog.
        pad.show();
        Press(pad, {"9"});
        pad.close();
        QVERIFY(pad.m_bCancelled);
        QCOMPARE(pad.m_strCurValue, QStringLiteral("5"));
    }
}

void TestDlgKeyPad::signAndDecimalKeys()
{
    CDlgKeyPad pad;
    auto* pSign = pad.findChild<QPushButton*>("pushButton_Sign");
    auto* pPoint = pad.findChild<QPushButton*>("pushButton_11");
    QVERIFY(!pSign->isEnabled());
    QVERIFY(pPoint->isEnabled());
    pad.SetCurValue("3");
    Press(pad, {"+/-", "."});
    // A disabled button emits no clicked, so only the point is appended.
    QCOMPARE(pad.m_strCurValue, QStringLiteral("3.")); // the disabled sign key does nothing
    pad.EnableSign();
    pad.DisableDecimal();
    QVERIFY(pSign->isEnabled());
    QVERIFY(!pPoint->isEnabled());
    // In the program no key of the keyboard presses a key of the keypad:
    // none takes the focus (a Return would type the last digit again) and
    // OK is no default (a stray Return would take the entry).
    CClickOnlyButtons clickOnly;
    // Showing the keypad sends polish and show events through the filter on the application, and
    // that filter strips focus, default and auto-default from every key.
    pad.show();
    for (QPushButton* pKey : pad.findChildren<QPushButton*>()) {
        QCOMPARE(pKey->focusPolicy(), Qt::NoFocus);
        QVERIFY(!pKey->isDefault() && !pKey->autoDefault());
    }
}

void TestDlgKeyPad::longValueStaysInView()
{
    // A value wider than the box at the form's 25 point is written smaller:
    // scrolled, 1250.0000 would read 250.0000.
    CDlgKeyPad pad;
    pad.EnableSign();
    pad.show();
    auto* pEntry = pad.findChild<QLineEdit*>("LE_NewValue");
    // What is left for the text inside the entry; each value below must fit within it after
    // ShowValue shrinks the font.
    const int iRoom = pEntry->contentsRect().width() - 4; // the line edit's own text margins
    for (const QString& strValue : {QStringLiteral("1250.0000"), QStringLiteral("-10000.0000")}) {
        pad.SetCurValue(strValue);
        QVERIFY2(QFontMetrics(pEntry->font()).horizontalAdvance(strValue) <= iRoom, qPrintable(strValue));
        // ShowValue copies the entry's font and changes only its point size, so the form's bold
        // weight is kept.
        QVERIFY(pEntry->font().bold());
    }
    QVERIFY(pEntry->font().pointSize() < 25); // eleven characters never fit at 25 point
    // Cleared and typed short again: back to the full size.
    Press(pad, {"C", "1", "2"});
    // After clear and two digits, "12" fits at full size again.
    QCOMPARE(pEntry->font().pointSize(), 25);
    QCOMPARE(pEntry->text(), QStringLiteral("12"));
}

void TestDlgKeyPad::defaultPrompterRunsTheKeypad()
{
    CQtPrompter qtPrompter;
    // Makes Keypad below run through the Qt prompter, which opens a real CDlgKeyPad.
    CPrompter::SetInstance(&qtPrompter);
    const auto answer = [](const QStringList& keys) {
        // Queued before Keypad blocks; the timer fires inside the keypad's modal loop, where
        // activeModalWidget is that keypad.
        QTimer::singleShot(0, [keys]() {
            auto* pPad = qobject_cast<CDlgKeyPad*>(QApplication::activeModalWidget());
            QVERIFY(pPad);
            QCOMPARE(pPad->windowTitle(), QStringLiteral("Feed"));
            // Keypad's true and false show up as the sign key enabled and the point key disabled.
            QVERIFY(pPad->findChild<QPushButton*>("pushButton_Sign")->isEnabled());
            QVERIFY(!pPad->findChild<QPushButton*>("pushButton_11")->isEnabled());
            Press(*pPad, keys);
        });
    };
    QString value = QStringLiteral("40");
    answer({"C", "2", "5", "OK"});
    QVERIFY(CPrompter::Instance().Keypad(nullptr, QStringLiteral("Feed"), value, true, false));
    // On OK, Keypad returns true and writes the entry back into value.
    QCOMPARE(value, QStringLiteral("25"));

    answer({"9", "Cancel"});
    // On Cancel it returns false and leaves value as it was, "25", despite the typed "9".
    QVERIFY(!CPrompter::Instance().Keypad(nullptr, QStringLiteral("Feed"), value, true, false));
    QCOMPARE(value, QStringLiteral("25"));
    CPrompter::SetInstance(nullptr);
}

QTEST_MAIN(TestDlgKeyPad)
#include "tst_dlgkeypad.moc"
