#pragma once
// Progress reporting shared by the engines and the runs. Engines know only
// this interface; a page, the command-line tool or a test implements it.
#include <cstdint>

// WM_USER + 161: wParam is the position in thousandths (0 to 1000), lParam 0.
inline constexpr uint32_t WM_RECOVERY_PROGRESS = 1185;

class NotifyWindow {
public:
    virtual ~NotifyWindow() = default;
    // Synchronous: returns only after the receiver has handled the message.
    virtual void SendMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

// Sends WM_RECOVERY_PROGRESS when a receiver is set; engines may run without one.
inline void SendRecoveryProgress(NotifyWindow* window, uint64_t permille)
{
    if (window != nullptr)
        window->SendMessage(WM_RECOVERY_PROGRESS, permille, 0);
}
