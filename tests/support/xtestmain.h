#pragma once
// The main() of a test that runs real windows on an X server of its own
// (Xvfb with no window manager, the xcb platform) and presses real keys
// through XTest: the server and the keyboard live for the whole run, the
// application and the test object inside it.
#include "xkeyboard.h"
#include "xvfb.h"

#include <QApplication>
#include <QtTest>

// Runs test class T; *ppKeys is the keyboard while it runs.
template <class T>
int RunOnOwnXServer(int argc, char** argv, CXKeyboard** ppKeys)
{
    CXvfb xvfb;
    if (!xvfb.Use())
        return 1;
    CXKeyboard keys(xvfb.Display());
    *ppKeys = &keys;
    int iResult = 0;
    {
        QApplication app(argc, argv);
        T test;
        iResult = QTest::qExec(&test, argc, argv);
    }
    *ppKeys = nullptr;
    return iResult;
}
