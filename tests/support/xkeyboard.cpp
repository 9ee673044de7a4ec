#include "xkeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

namespace {
Display* Dpy(void* p)
{
    return static_cast<Display*>(p);
}
} // namespace

CXKeyboard::CXKeyboard(const QString& strDisplay)
{
    m_pDisplay = XOpenDisplay(strDisplay.toLocal8Bit().constData());
    int iEvent = 0, iError = 0, iMajor = 0, iMinor = 0;
    if (m_pDisplay && !XTestQueryExtension(Dpy(m_pDisplay), &iEvent, &iError, &iMajor, &iMinor)) {
        std::fprintf(stderr, "The X server has no XTest extension\n");
        XCloseDisplay(Dpy(m_pDisplay));
        m_pDisplay = nullptr;
    }
}

CXKeyboard::~CXKeyboard()
{
    if (m_pDisplay)
        XCloseDisplay(Dpy(m_pDisplay));
}

void CXKeyboard::Send(const char* pKeysym, bool bDown)
{
    if (!m_pDisplay)
        return;
    const KeyCode code = XKeysymToKeycode(Dpy(m_pDisplay), XStringToKeysym(pKeysym));
    if (code == 0) {
        std::fprintf(stderr, "No key for %s\n", pKeysym);
        return;
    }
    XTestFakeKeyEvent(Dpy(m_pDisplay), code, bDown ? True : False, CurrentTime);
    XFlush(Dpy(m_pDisplay));
}

void CXKeyboard::Press(const char* pKeysym)
{
    Send(pKeysym, true);
}

void CXKeyboard::Release(const char* pKeysym)
{
    Send(pKeysym, false);
}

void CXKeyboard::Click(const char* pKeysym)
{
    Send(pKeysym, true);
    Send(pKeysym, false);
}

bool CXKeyboard::KeyboardGrabbed()
{
    if (!m_pDisplay)
        return false;
    Display* pDpy = Dpy(m_pDisplay);
    const int iResult = XGrabKeyboard(pDpy, DefaultRootWindow(pDpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (iResult == GrabSuccess)
        XUngrabKeyboard(pDpy, CurrentTime);
    XSync(pDpy, False);
    return iResult == AlreadyGrabbed;
}

bool CXKeyboard::NumLockOn()
{
    if (!m_pDisplay)
        return false;
    // XTest's own keys go through the server's keyboard state: the Num Lock
    // key switches the lock as a keyboard's does.
    const unsigned int uNumLock = XkbKeysymToModifiers(Dpy(m_pDisplay), XStringToKeysym("Num_Lock"));
    XkbStateRec state;
    XkbGetState(Dpy(m_pDisplay), XkbUseCoreKbd, &state);
    if (!(state.locked_mods & uNumLock))
        Click("Num_Lock");
    XSync(Dpy(m_pDisplay), False);
    XkbGetState(Dpy(m_pDisplay), XkbUseCoreKbd, &state);
    return (state.locked_mods & uNumLock) != 0;
}
