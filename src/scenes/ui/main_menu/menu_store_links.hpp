#pragma once
// What the login screen and the main menu ask of services that come later (the achievement service),
// reached by their node names; each call is skipped while the service is not there.

#include <cstdint>

#include "engine/core/signal.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/save/profile_provider.hpp"

// The achievement service pushes the achievements unlocked in the profile to the store account, and hears
// that a level is entered from the main menu.
class StoreAchievementSync {
public:
    virtual ~StoreAchievementSync() = default;
    virtual void sync_unlocked_state_to_tap() = 0;
    virtual void notify_level_enter_from_menu() {}
};

namespace MenuStoreLinks {
inline StoreAchievementSync* achievements() { return autoload<StoreAchievementSync>(ProfileServiceNames::ACHIEVEMENT); }
inline void sync_achievements_to_store() {
    if (StoreAchievementSync* a = achievements()) a->sync_unlocked_state_to_tap();
}
inline void notify_level_enter_from_menu() {
    if (StoreAchievementSync* a = achievements()) a->notify_level_enter_from_menu();
}
} // namespace MenuStoreLinks

// The player progression as the menu shows it (level, XP towards the next level) and its crash recovery.
class MenuProgressionSource {
public:
    virtual ~MenuProgressionSource() = default;
    virtual int64_t get_level() const = 0;
    virtual int64_t get_xp() const = 0;
    virtual int64_t xp_required_for_next_level() const = 0;
    // Settles a run that ended without a clean exit; answers the XP granted.
    virtual int64_t apply_crash_recovery_if_needed() { return 0; }
    // Emitted with (level, xp, xp_to_next) after every grant of XP and every profile reload; none when the
    // source never changes.
    virtual Signal<int64_t, int64_t, int64_t>* level_changed_signal() { return nullptr; }
};

namespace MenuStoreLinks {
inline MenuProgressionSource* progression() {
    return autoload<MenuProgressionSource>(ProfileServiceNames::PLAYER_PROGRESSION);
}
} // namespace MenuStoreLinks
