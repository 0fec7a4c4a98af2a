/*
 * Relays the freeze request for hit feedback and keeps two independent time windows during which
 * entering the dungeon or the deep jungle is suppressed. Each window is a stored deadline compared
 * with the tick clock, so nothing has to count down per frame.
 */
#include "src/resources/services/game_events.hpp"

#include <algorithm>

#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// A negative duration larger than the current time is held at zero; converted to unsigned, it
// would become a huge deadline.
uint64_t deadline_from_now(int64_t msec) {
    const int64_t now = int64_t(Time::get_ticks_msec());
    return uint64_t(std::max<int64_t>(0, now + msec));
}

} // namespace

GameEvents::GameEvents() {
    set_name(NODE_NAME);
    set_process_mode(PROCESS_MODE_ALWAYS);
}

void GameEvents::emit_engine_freeze() {
    const auto* settings = autoload<const HitFeedbackBoostSetting>(SETTINGS_NODE_NAME);
    if (settings && !settings->is_hit_feedback_boost_enabled()) return;
    engine_freeze_requested.emit();
}

void GameEvents::suppress_dungeon_entry_for_msec(int64_t msec) {
    _dungeon_entry_suppressed_until_msec = deadline_from_now(msec);
}

bool GameEvents::is_dungeon_entry_suppressed() const {
    return Time::get_ticks_msec() < _dungeon_entry_suppressed_until_msec;
}

void GameEvents::suppress_deep_jungle_entry_for_msec(int64_t msec) {
    _deep_jungle_entry_suppressed_until_msec = deadline_from_now(msec);
}

bool GameEvents::is_deep_jungle_entry_suppressed() const {
    return Time::get_ticks_msec() < _deep_jungle_entry_suppressed_until_msec;
}
