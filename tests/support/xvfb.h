#pragma once
// An X server of the test's own (Xvfb, no window manager) for the test's
// life, on the first free display from :90 on.
#include <QProcess>
#include <QString>

class CXvfb
{
public:
    CXvfb();
    ~CXvfb();
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;
    // ":N", or empty when no server could be started.
    QString Display() const { return m_strDisplay; }
    // Starts the server and points DISPLAY and Qt's platform (xcb) at it,
    // before the QApplication is made. False, with a word on stderr, when no
    // server could be started.
    bool Use();

private:
    void Stop();
    QProcess m_Proc;
    QString m_strDisplay;
};
