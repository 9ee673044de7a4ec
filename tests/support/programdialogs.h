#pragma once
// Every dialog and panel the program opens from its main window, each as
// the operator opens it, for the tests that walk them all; and the prompter
// they run under.
#include "simcontroller.h"

#include "widgets/qtprompter.h"

#include <QList>
#include <QString>

#include <functional>

class MainWindow;

// The program's own dialogs, but the DXF file's name is given (its file
// dialog is a row of its own).
class CDxfPrompter : public CQtPrompter
{
public:
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString m_strDxf;
};

// The simulated machine in a temporary folder, for one test function, with
// the prompter above installed and a DXF file for it to give: no emergency
// stop, PWM, home switches, pass key or program; the keyboard pendant on or
// off as asked.
class CProgramDialogsRig
{
public:
    explicit CProgramDialogsRig(bool bKeyboardCtrl);
    ~CProgramDialogsRig();

private:
    CSimControllerSetup m_Setup;
    CDxfPrompter m_Prompter;
};

struct stProgramDialog
{
    QString m_strName;
    // Opens it on the main window (built late windows and all) and returns
    // once it has closed.
    std::function<void(MainWindow&)> m_fnOpen;
    // Its text field takes what is typed (the text panel).
    bool m_bTypesText = false;
};

QList<stProgramDialog> ProgramDialogs();
