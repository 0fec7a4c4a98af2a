#pragma once
// AchievementManager: the global achievement service (node "AchievementManager", the profile provider
// "achievement"). It keeps the 28 achievements' state in six profile keys of its own, decides unlocks from
// the notices other parts of the game send it, from the event bus's `enemy_died` and from the quest
// service's `quest_turned_in`, and submits every unlock to the phone store (while logged in) and to Steam
// (while active). Both get the whole unlocked set again on request: after a store login, after a cloud
// download and, for Steam, at start.
//
// Saved ids are 1..64 letters, digits and underscores; at most 256 are kept in each map. Ids the catalog
// does not hold stay as they were saved. Progress of a catalog id is held to 0..its target.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/achievement_mirror_clone.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/minigames/marble_arcade/marble_arcade_links.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"

// The cooking service's level (node "CookingManager").
class AchievementCookingSource {
public:
    static constexpr const char* NODE_NAME = "CookingManager";
    virtual ~AchievementCookingSource() = default;
    virtual int64_t get_cooking_level() const = 0;
};

// The pet collection's size (node "PetManager").
class AchievementPetSource {
public:
    static constexpr const char* NODE_NAME = "PetManager";
    virtual ~AchievementPetSource() = default;
    virtual int64_t get_pet_count() const = 0;
};

class AchievementManager : public Node,
                           public ProfileDataProvider,
                           public AchievementHooks,
                           public PlayerAchievementNotices,
                           public GameAchievementService,
                           public StoreAchievementSync,
                           public SurvivalDayAchievements,
                           public ScarecrowKillCounter,
                           public PinballJackpotNotice {
    QM_CLASS(AchievementManager, Node)

public:
    static constexpr const char* NODE_NAME = "AchievementManager";
    static constexpr const char* KEY_UNLOCKED = "achievement_unlocked";
    static constexpr const char* KEY_PROGRESS = "achievement_progress";
    static constexpr const char* KEY_REPORTED = "achievement_tap_increment_reported";
    static constexpr const char* KEY_STREAK = "achievement_consecutive_survival_days";
    static constexpr const char* KEY_HUB_REENTRY = "achievement_hub_reentry_pending";
    static constexpr const char* KEY_REPAIR = "achievement_tap_increment_repair_v1";
    static constexpr int64_t SEVEN_DAYS_SURVIVAL_TARGET_DAY = 7;
    static constexpr int64_t SEVEN_DAYS_STREAK_AT_TARGET = 6;
    static constexpr int64_t MAX_COOKING_LEVEL = 100;
    static constexpr size_t MAX_KEPT_IDS = 256;
    static constexpr const char* EGG_ITEM_PATH = "res://resources/items/ingredients/鸡蛋";
    static constexpr const char* MIST_HEART_ITEM_PATH = "res://resources/items/collectibles/迷雾之心";

    AchievementManager();
    ~AchievementManager() override;

    // Raised after every unlock, with the id (the dev overlay and tests listen).
    Signal<const std::string&> achievement_unlocked;

    // ---- state
    void reload_from_profile() override;
    bool has_read_saved_part() const override { return _loaded; }
    void reconcile_after_inventories_ready() override;
    Json get_profile_patch() override;
    bool is_loaded() const { return _loaded; }
    bool is_unlocked(const std::string& achievement_id) const;
    int64_t get_progress(const std::string& achievement_id) const;
    const std::vector<std::string>& get_unlocked_ids() const { return _unlocked; }
    int64_t get_survival_streak() const { return _streak; }
    bool is_swordfish_fight_marked() const { return _swordfish_mark; }
    bool is_hub_reentry_pending() const { return _hub_reentry; }
    void unlock(const std::string& achievement_id);
    void increment(const std::string& achievement_id, int64_t steps = 1);
    void sync_unlocked_state_to_tap() override;
    void sync_unlocked_state_to_steam();
    static bool is_egg_item_static(const ItemData* item);
    static bool is_mist_heart_item_static(const ItemData* item);

    // ---- notices
    void notify_survival_day_advanced(int64_t day) override;
    void notify_player_death() override;
    void notify_swordfish_combat_started();
    void notify_swordfish_combat_ended();
    void notify_island_boss_cleared() override;
    void notify_returned_to_main_menu() override;
    void notify_level_enter_from_menu() override;
    void notify_clone_defeated();
    void notify_velka_clone_defeated();
    void notify_scarecrow_killed() override;
    void notify_eggs_collected(int64_t amount) override;
    void notify_mist_heart_obtained() override;
    void notify_cooking_level_changed(int64_t level);
    void notify_item_locked();
    void notify_pet_hatched();
    void notify_npc_rescued() override;
    void notify_pinball_jackpot(int64_t multiplier) override;

    // The inventories' hooks (AchievementHooks).
    bool is_egg_item(const ItemData& item) const override { return is_egg_item_static(&item); }
    bool is_mist_heart_item(const ItemData& item) const override { return is_mist_heart_item_static(&item); }

    // The event bus's enemy deaths and the quest service's turn-ins.
    void on_enemy_died(Node* enemy);
    void on_quest_turned_in(const std::string& quest_id);

    void _enter_tree() override;
    void _exit_tree() override;

private:
    void _ensure_loaded();
    void _persist();
    void _run_repair();
    void _unlock_reached_progress(bool catalog_order);
    void _retroactive_unlocks(bool full);
    void _family_test();
    void _submit(const std::string& id);
    int64_t _count_owned(const char* path) const;

    std::vector<std::string> _unlocked;
    std::map<std::string, int64_t> _progress;
    std::map<std::string, int64_t> _reported;
    int64_t _streak = 0;
    bool _hub_reentry = false;
    bool _swordfish_mark = false;
    bool _loaded = false;
    bool _loading = false;
    bool _repaired = false;
    bool _hooks_installed = false;
};
