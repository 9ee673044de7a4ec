#pragma once
// Real key presses through an X server's XTest extension, as a keyboard
// sends them: the server routes them by its own focus and grabs, and the
// program reads them like any other key.
#include <QString>

class CXKeyboard
{
public:
    // Connects to the X server named like DISPLAY (":N").
    explicit CXKeyboard(const QString& strDisplay);
    ~CXKeyboard();
    CXKeyboard(const CXKeyboard&) = delete;
    CXKeyboard& operator=(const CXKeyboard&) = delete;
    bool IsOpen() const { return m_pDisplay != nullptr; }

    // Keys by X key symbol name ("KP_Enter", "Escape", "Return", "Num_Lock").
    // The keypad's digits are its keys ("KP_6" is the key that gives 6 with
    // Num Lock on).
    void Press(const char* pKeysym);
    void Release(const char* pKeysym);
    void Click(const char* pKeysym);
    // Num Lock on (the X server starts with it off).
    bool NumLockOn();
    // Another client holds the X server's keyboard grab.
    bool KeyboardGrabbed();

private:
    void Send(const char* pKeysym, bool bDown);
    void* m_pDisplay = nullptr;
};
