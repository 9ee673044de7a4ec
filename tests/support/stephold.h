#pragma once
// The simulated bank, installed behind CPins for its life, that can hold a
// move in the middle: armed, the next step (rising edge) on one of the armed
// pins keeps the thread that wrote it (an axis thread or the pulse loop)
// inside that write until the test lets it go. The move is still under way
// and its axes report motion for as long as the test looks at it, however
// slow the machine running the test.
#include "steptrain.h"

#include <condition_variable>
#include <mutex>
#include <vector>

class CStepHold : public CHookedPinBank
{
public:
    CStepHold();
    ~CStepHold() override;
    // The next rising edge on any of `pins` holds its thread.
    void Arm(std::vector<int> pins);
    // Waits (at most 10 s of real time) until a thread is held at the armed
    // edge; false when none came.
    bool WaitHeld();
    bool Held() const;
    // Lets the held thread go on (and disarms).
    void Release();

private:
    void OnWrite(int pin, int level);
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<int> m_lstArmed;
    bool m_bHeld = false;
    bool m_bReleased = false;
};
