#pragma once
// What the marble arcade tells other services.

#include <cstdint>

// The achievement service's jackpot notice (node "AchievementManager"): every won round's multiplier.
class PinballJackpotNotice {
public:
    static constexpr const char* NODE_NAME = "AchievementManager";
    virtual ~PinballJackpotNotice() = default;
    virtual void notify_pinball_jackpot(int64_t multiplier) = 0;
};
