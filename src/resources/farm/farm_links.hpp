#pragma once
// What the farm asks of services that live elsewhere, each reached by its node name under the root and
// skipped (counting as "nothing": no bonus, level 1, no challenge, no quests done) while it is absent.

#include <cstdint>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/scene/autoload.hpp"

// The workbench's farm tracks: 1 + 0.2 per crop tier, 1 + 0.1 per ranch and per livestock tier.
class FarmWorkbenchRates {
public:
    static constexpr const char* NODE_NAME = "WorkbenchManager";
    virtual ~FarmWorkbenchRates() = default;
    virtual double get_crop_speed_multiplier() const = 0;
    virtual double get_ranch_speed_multiplier() const = 0;
    virtual double get_livestock_speed_multiplier() const = 0;
};

// The skill tree's general farm bonuses, as fractions (0.05 is 5 %).
class FarmSkillBonuses {
public:
    static constexpr const char* NODE_NAME = "SkillTreeManager";
    virtual ~FarmSkillBonuses() = default;
    virtual double get_crop_speed_percent_bonus() const = 0;
    virtual double get_ranch_speed_percent_bonus() const = 0;
};

// The player's level (at least 1).
class FarmPlayerLevel {
public:
    static constexpr const char* NODE_NAME = "PlayerProgression";
    virtual ~FarmPlayerLevel() = default;
    virtual int64_t get_level() const = 0;
};

// The quest states the island's stewards wait for, and the notice of a quest turned in.
class FarmQuestStates {
public:
    static constexpr const char* NODE_NAME = "QuestManager";
    virtual ~FarmQuestStates() = default;
    virtual bool is_quest_completed(const std::string& quest_id) const = 0;
    virtual Signal<const std::string&>& quest_turned_in_signal() = 0;
};

// The player-clone challenge: nothing of the farm is saved and no starter seeds are given while it runs.
class FarmChallengeState {
public:
    static constexpr const char* NODE_NAME = "RaidManager";
    virtual ~FarmChallengeState() = default;
    virtual bool is_active() const = 0;
};

// The butcher's assists, run on the farm's 45-second timer.
class FarmButcheryAssist {
public:
    static constexpr const char* NODE_NAME = "ButcheryQueueManager";
    virtual ~FarmButcheryAssist() = default;
    virtual void run_assist_on_timer() = 0;
};

namespace FarmLinks {
inline FarmWorkbenchRates* workbench() { return autoload<FarmWorkbenchRates>(FarmWorkbenchRates::NODE_NAME); }
inline FarmSkillBonuses* skills() { return autoload<FarmSkillBonuses>(FarmSkillBonuses::NODE_NAME); }
inline FarmChallengeState* challenge() { return autoload<FarmChallengeState>(FarmChallengeState::NODE_NAME); }
inline FarmButcheryAssist* butchery() { return autoload<FarmButcheryAssist>(FarmButcheryAssist::NODE_NAME); }
// The player's level; 1 without the progression service.
inline int64_t player_level() {
    auto* progression = autoload<FarmPlayerLevel>(FarmPlayerLevel::NODE_NAME);
    return progression ? std::max<int64_t>(1, progression->get_level()) : 1;
}
inline bool has_player_level() { return autoload<FarmPlayerLevel>(FarmPlayerLevel::NODE_NAME) != nullptr; }
inline bool challenge_active() {
    FarmChallengeState* raid = challenge();
    return raid != nullptr && raid->is_active();
}
} // namespace FarmLinks
