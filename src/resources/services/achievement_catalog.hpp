#pragma once
// AchievementCatalog: the game's 28 achievements in their fixed order. An id is also the achievement's
// name on the phone store and on Steam; the display name appears only in the unlock log line.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class AchievementCatalog {
public:
    AchievementCatalog() = delete;
    enum class Kind { UNLOCK, INCREMENT };
    struct AchievementDef {
        std::string id;
        std::string display_name;
        Kind kind = Kind::UNLOCK;
        int64_t target_steps = 1; // at least 1; above 1: unlocked when the progress reaches it
        AchievementDef(std::string i, std::string name, Kind k = Kind::UNLOCK, int64_t target = 1)
            : id(std::move(i)), display_name(std::move(name)), kind(k), target_steps(target < 1 ? 1 : target) {}
    };

    static constexpr const char* QUEST_LEGENDARY_ROD = "fishing_guy_legendary_rod";
    static constexpr const char* QUEST_RESCUE_BUTCHER = "rescue_butcher";
    static constexpr const char* NPC_DAUGHTER = "island_lord_daughter";
    static constexpr const char* NPC_LORD = "island_lord";
    static constexpr const char* NPC_LADY = "island_lady";
    static constexpr const char* NPC_BUTCHER = "butcher";
    static constexpr int64_t PINBALL_TOP_MULTIPLIER = 10;

    static const std::vector<AchievementDef>& build_definitions();
    static std::map<std::string, AchievementDef> build_by_id();
    // The record, or none for an id the catalog does not hold.
    static const AchievementDef* get_by_id(const std::string& id);
    static std::vector<std::string> all_ids();
    // Whether `id` has the form of an achievement id: 1..64 ASCII letters, digits and underscores.
    static bool is_well_formed_id(const std::string& id);
};
