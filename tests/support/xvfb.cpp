#include "xvfb.h"

#include <QFile>
#include <QThread>

#include <cstdio>
#include <unistd.h>

CXvfb::CXvfb()
{
    for (int iDisplay = 90 + int(getpid() % 50); iDisplay < 250; ++iDisplay) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(iDisplay)))
            continue;
        m_Proc.setProgram(QStringLiteral("Xvfb"));
        m_Proc.setArguments({QStringLiteral(":%1").arg(iDisplay), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_Proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_Proc.start();
        if (!m_Proc.waitForStarted(5000))
            return; // no Xvfb installed
        // Ready once its socket is there; gone again when the display
        // was taken meanwhile.
        const QString strSocket = QStringLiteral("/tmp/.X11-unix/X%1").arg(iDisplay);
        for (int i = 0; i < 100 && m_Proc.state() == QProcess::Running; ++i) {
            if (QFile::exists(strSocket)) {
                m_strDisplay = QStringLiteral(":%1").arg(iDisplay);
                return;
            }
            QThread::msleep(50);
        }
        Stop();
    }
}

CXvfb::~CXvfb()
{
    Stop();
}

bool CXvfb::Use()
{
    if (m_strDisplay.isEmpty()) {
        std::fprintf(stderr, "Xvfb could not be started (scripts/deps.sh installs it)\n");
        return false;
    }
    qputenv("DISPLAY", m_strDisplay.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

void CXvfb::Stop()
{
    if (m_Proc.state() != QProcess::NotRunning) {
        m_Proc.terminate();
        if (!m_Proc.waitForFinished(5000))
            m_Proc.kill();
        m_Proc.waitForFinished(2000);
    }
}
