#include "stephold.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr auto BOUND = std::chrono::seconds(10);
}

CStepHold::CStepHold()
{
    m_fnOnWrite = [this](int pin, int level) { OnWrite(pin, level); };
}

CStepHold::~CStepHold()
{
    Release();
    m_fnOnWrite = nullptr;
}

void CStepHold::Arm(std::vector<int> pins)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_lstArmed = std::move(pins);
    m_bReleased = false;
}

bool CStepHold::WaitHeld()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, BOUND, [this] { return m_bHeld; });
}

bool CStepHold::Held() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bHeld;
}

void CStepHold::Release()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_lstArmed.clear();
    m_bReleased = true;
    m_Changed.notify_all();
}

void CStepHold::OnWrite(int pin, int level)
{
    if (level != 1)
        return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (std::find(m_lstArmed.begin(), m_lstArmed.end(), pin) == m_lstArmed.end())
        return;
    m_lstArmed.clear();
    m_bHeld = true;
    m_Changed.notify_all();
    // Bounded, so that a test that fails before it lets go does not hang.
    m_Changed.wait_for(lock, BOUND, [this] { return m_bReleased; });
    m_bHeld = false;
    m_Changed.notify_all();
}
