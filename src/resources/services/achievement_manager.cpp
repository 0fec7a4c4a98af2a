#include "src/resources/services/achievement_manager.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/services/achievement_catalog.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/services/steam_integration.hpp"
#include "src/scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend.hpp"
#include "src/scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster.hpp"
#include "src/scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/enemy_boss_cursed_spirit.hpp"
#include "src/scenes/entities/enemies/enemy_boss_dark_warrior/enemy_boss_dark_warrior.hpp"
#include "src/scenes/entities/enemies/enemy_boss_element_mage/enemy_boss_element_mage.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "src/scenes/entities/enemies/enemy_boss_stone_statue/enemy_boss_stone_statue.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

PlayerManager* player_manager() { return autoload<PlayerManager>(); }

std::string strip_json(std::string path) {
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0) path.resize(path.size() - 5);
    return path;
}

bool matches_template(const ItemData* item, const char* path, const char* name) {
    if (item == nullptr) return false;
    const std::string own = strip_json(item->get_template_path());
    if (!own.empty()) return own == path;
    return item->name == name;
}

// The boss classes whose every death is one step of their achievement.
struct BossStep {
    bool (*is)(Node*);
    const char* id;
};
template <class T>
bool is_a(Node* n) {
    return dynamic_cast<T*>(n) != nullptr;
}
const BossStep BOSS_STEPS[] = {
    {is_a<EnemyBossMinotaur>, "MINOTAUR_SLAYER_X10"},          {is_a<EnemyBossCaster>, "FIRE_SERPENT_SLAYER_X10"},
    {is_a<EnemyBossStoneStatue>, "GARGOYLE_HUNTER_X10"},       {is_a<EnemyBossDarkWarrior>, "DARK_SAMURAI_SLAYER_X10"},
    {is_a<EnemyBossBloodfiend>, "BLOOD_LORD_SLAYER_X10"},      {is_a<EnemyBossCorruption>, "CORRUPTED_LORD_SLAYER_X10"},
    {is_a<EnemyBossElementMage>, "ELEMENTAL_MAGE_SLAYER_X10"}, {is_a<EnemyBossHellCat>, "HELL_CAT_SLAYER_X10"},
    {is_a<EnemyBossCursedSpirit>, "CURSED_SPIRIT_SLAYER_X10"},
};

// A saved id list: an array of texts or an object whose true-valued keys are the ids.
std::vector<std::string> read_ids(const Json& value) {
    std::vector<std::string> out;
    auto take = [&](const std::string& id) {
        if (out.size() >= AchievementManager::MAX_KEPT_IDS || !AchievementCatalog::is_well_formed_id(id)) return;
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    };
    if (value.is_array()) {
        for (const Json& v : value) {
            if (v.is_string())
                take(v.get<std::string>());
            else if (v.is_number_integer())
                take(std::to_string(v.get<int64_t>()));
        }
    } else if (value.is_object()) {
        for (const auto& [k, v] : value.items())
            if (v.is_boolean() && v.get<bool>()) take(k);
    }
    return out;
}

// A saved id-to-count map; the catalog's ids are kept first when there are more than the cap allows.
std::map<std::string, int64_t> read_counts(const Json& value) {
    std::map<std::string, int64_t> out;
    if (!value.is_object()) return out;
    for (const auto& [k, v] : value.items())
        if (const auto* def = AchievementCatalog::get_by_id(k))
            out[k] = std::min(QuestCatalog::read_count(v), def->target_steps);
    for (const auto& [k, v] : value.items()) {
        if (out.size() >= AchievementManager::MAX_KEPT_IDS) break;
        if (!AchievementCatalog::is_well_formed_id(k) || out.count(k)) continue;
        out[k] = QuestCatalog::read_count(v);
    }
    return out;
}

} // namespace

AchievementManager::AchievementManager() { set_name(NODE_NAME); }

AchievementManager::~AchievementManager() {
    if (_hooks_installed && ItemServices::achievements() == this) ItemServices::set_achievements(nullptr);
}

void AchievementManager::_enter_tree() {
    Node::_enter_tree();
    if (!_hooks_installed) {
        _hooks_installed = true;
        ItemServices::set_achievements(this);
        if (auto* events = autoload<GameEvents>())
            events->enemy_died.connect([this](Node* enemy) { on_enemy_died(enemy); }, this);
        if (auto* quests = autoload<QuestManager>())
            quests->quest_turned_in.connect([this](const std::string& id) { on_quest_turned_in(id); }, this);
        _ensure_loaded();
        if (auto* steam = autoload<SteamIntegration>(); steam && steam->is_steam_active())
            sync_unlocked_state_to_steam();
    }
}

void AchievementManager::_exit_tree() {
    if (ItemServices::achievements() == this) ItemServices::set_achievements(nullptr);
    _hooks_installed = false;
    Node::_exit_tree();
}

// ------------------------------------------------------------------------------------------------ state

bool AchievementManager::is_unlocked(const std::string& id) const {
    return std::find(_unlocked.begin(), _unlocked.end(), id) != _unlocked.end();
}

int64_t AchievementManager::get_progress(const std::string& id) const {
    auto it = _progress.find(id);
    return it == _progress.end() ? 0 : it->second;
}

Json AchievementManager::get_profile_patch() {
    if (!_loaded) return Json::object();
    Json progress = Json::object(), reported = Json::object();
    for (const auto& [k, v] : _progress) progress[k] = v;
    for (const auto& [k, v] : _reported) reported[k] = v;
    return Json{{KEY_UNLOCKED, _unlocked}, {KEY_PROGRESS, progress},        {KEY_REPORTED, reported},
                {KEY_STREAK, _streak},     {KEY_HUB_REENTRY, _hub_reentry}, {KEY_REPAIR, _repaired}};
}

void AchievementManager::_persist() {
    if (!_loaded) return;
    if (PlayerManager* manager = player_manager()) manager->merge_profile_and_save(get_profile_patch(), false);
}

void AchievementManager::_ensure_loaded() {
    if (!_loaded && !_loading) reload_from_profile();
}

void AchievementManager::reload_from_profile() {
    _loading = true;
    static const Json no_profile = Json::object();
    PlayerManager* manager = player_manager();
    if (manager != nullptr) manager->ensure_persisted_profile_loaded();
    // Read here, before anything below may change the profile.
    const Json& read = manager != nullptr ? manager->persisted_profile() : no_profile;
    const Json& profile = read.is_object() ? read : no_profile;
    _unlocked = read_ids(profile.value(KEY_UNLOCKED, Json()));
    _progress = read_counts(profile.value(KEY_PROGRESS, Json()));
    _reported = read_counts(profile.value(KEY_REPORTED, Json()));
    _streak = QuestCatalog::read_count(profile.value(KEY_STREAK, Json()));
    const Json hub = profile.value(KEY_HUB_REENTRY, Json());
    _hub_reentry = hub.is_boolean() && hub.get<bool>();
    const Json repair = profile.value(KEY_REPAIR, Json());
    _repaired = repair.is_boolean() && repair.get<bool>();
    _swordfish_mark = false;
    // An unlocked catalog id holds its target.
    for (const std::string& id : _unlocked)
        if (const auto* def = AchievementCatalog::get_by_id(id)) _progress[id] = def->target_steps;
    _loaded = true;
    _loading = false;
    if (!_repaired) _run_repair();
    _unlock_reached_progress(false);
    _retroactive_unlocks(true);
}

void AchievementManager::_run_repair() {
    _reported.clear();
    _repaired = true;
    _persist();
}

void AchievementManager::_unlock_reached_progress(bool catalog_order) {
    std::vector<std::string> due;
    if (catalog_order) {
        for (const auto& def : AchievementCatalog::build_definitions())
            if (!is_unlocked(def.id) && get_progress(def.id) >= def.target_steps) due.push_back(def.id);
    } else {
        for (const auto& [id, n] : _progress)
            if (const auto* def = AchievementCatalog::get_by_id(id); def && !is_unlocked(id) && n >= def->target_steps)
                due.push_back(id);
    }
    for (const std::string& id : due) unlock(id);
}

int64_t AchievementManager::_count_owned(const char* path) const {
    std::shared_ptr<ItemData> item = ItemTemplates::load_item(path, "AchievementManager");
    PlayerManager* manager = player_manager();
    if (!item || manager == nullptr) return 0;
    return ForgeInventoryUtil::count_item({manager->get_registered_player_inventory(),
                                           manager->get_registered_planting_box_inventory(),
                                           manager->get_registered_warehouse_inventory()},
                                          item.get());
}

void AchievementManager::_retroactive_unlocks(bool full) {
    PlayerManager* manager = player_manager();
    // Eggs owned raise the progress, never lower it.
    if (const auto* egg = AchievementCatalog::get_by_id("EGG_TYCOON");
        egg && !is_unlocked(egg->id) && get_progress(egg->id) < egg->target_steps) {
        const int64_t owned = _count_owned(EGG_ITEM_PATH);
        if (owned > get_progress(egg->id)) increment(egg->id, owned - get_progress(egg->id));
    }
    if (!is_unlocked("HEART_OF_MIST") && _count_owned(MIST_HEART_ITEM_PATH) > 0) unlock("HEART_OF_MIST");
    if (!is_unlocked("COOKING_MASTER")) {
        int64_t level = 1;
        if (auto* cooking = autoload<AchievementCookingSource>(AchievementCookingSource::NODE_NAME)) {
            level = cooking->get_cooking_level();
        } else if (manager != nullptr) {
            const Json data = manager->persisted_profile().value("cooking_data", Json());
            if (data.is_object() && data.contains("level"))
                level = std::max<int64_t>(1, QuestCatalog::read_count(data["level"], 1));
        }
        notify_cooking_level_changed(level);
    }
    if (full) {
        if (manager != nullptr && manager->get_highest_survival_day() >= 2) unlock("FIRST_MIST_SUNRISE");
        if (_streak >= SEVEN_DAYS_STREAK_AT_TARGET) unlock("SEVEN_DAYS_NO_DEATH");
        if (manager != nullptr && !manager->get_cleared_island_boss_milestones().empty())
            unlock("MILESTONE_BOSS_BREAKER");
        _family_test();
        if (manager != nullptr && manager->is_npc_rescued(AchievementCatalog::NPC_BUTCHER)) unlock("BROTHER_LEGEND");
        if (auto* quests = autoload<QuestManager>()) {
            if (quests->get_quest_state(AchievementCatalog::QUEST_LEGENDARY_ROD) ==
                    QuestManager::QuestState::COMPLETED &&
                quests->get_definition(AchievementCatalog::QUEST_LEGENDARY_ROD))
                unlock("LEGENDARY_ANGLER");
            if (quests->get_quest_state(AchievementCatalog::QUEST_RESCUE_BUTCHER) ==
                    QuestManager::QuestState::COMPLETED &&
                quests->get_definition(AchievementCatalog::QUEST_RESCUE_BUTCHER))
                unlock("BROTHER_LEGEND");
        }
        if (auto* pets = autoload<AchievementPetSource>(AchievementPetSource::NODE_NAME);
            pets && pets->get_pet_count() > 0)
            unlock("FIRST_PET_HATCHED");
    }
    _unlock_reached_progress(true);
}

void AchievementManager::reconcile_after_inventories_ready() {
    if (!_loaded) {
        _ensure_loaded();
        return;
    }
    _retroactive_unlocks(false);
}

void AchievementManager::_submit(const std::string& id) {
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (store && store->is_plugin_present() && store->is_logged_in()) store->unlock_achievement(id);
    if (auto* steam = autoload<SteamIntegration>(); steam && steam->is_steam_active()) steam->unlock_achievement(id);
}

void AchievementManager::unlock(const std::string& id) {
    _ensure_loaded();
    if (id.empty() || is_unlocked(id)) return;
    const auto* def = AchievementCatalog::get_by_id(id);
    if (def == nullptr) {
        push_warning("AchievementManager: unknown achievement id '" + id + "'");
        return;
    }
    _unlocked.push_back(id);
    _progress[id] = def->target_steps;
    _submit(id);
    _persist();
    print_line("AchievementManager: unlocked " + id + " (" + def->display_name + ")");
    achievement_unlocked.emit(id);
}

void AchievementManager::increment(const std::string& id, int64_t steps) {
    _ensure_loaded();
    if (id.empty() || steps <= 0 || is_unlocked(id)) return;
    const auto* def = AchievementCatalog::get_by_id(id);
    if (def == nullptr) {
        push_warning("AchievementManager: unknown achievement id '" + id + "'");
        return;
    }
    const int64_t old = get_progress(id);
    const int64_t next = steps >= def->target_steps - old ? def->target_steps : old + steps;
    if (next == old) return;
    _progress[id] = next;
    _persist();
    print_line("AchievementManager: progress " + id + " " + std::to_string(next) + "/" +
               std::to_string(def->target_steps));
    if (next >= def->target_steps) unlock(id);
}

void AchievementManager::sync_unlocked_state_to_tap() {
    _ensure_loaded();
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (!store || !store->is_plugin_present() || !store->is_logged_in()) return;
    if (!_repaired) _run_repair();
    _unlock_reached_progress(false);
    for (const std::string& id : std::vector<std::string>(_unlocked)) store->unlock_achievement(id);
}

void AchievementManager::sync_unlocked_state_to_steam() {
    auto* steam = autoload<SteamIntegration>();
    if (steam == nullptr || !steam->is_steam_active()) return;
    for (const std::string& id : std::vector<std::string>(_unlocked)) steam->unlock_achievement(id);
}

bool AchievementManager::is_egg_item_static(const ItemData* item) {
    return matches_template(item, EGG_ITEM_PATH, "鸡蛋");
}

bool AchievementManager::is_mist_heart_item_static(const ItemData* item) {
    return matches_template(item, MIST_HEART_ITEM_PATH, "迷雾之心");
}

// ------------------------------------------------------------------------------------------------ notices

void AchievementManager::_family_test() {
    PlayerManager* manager = player_manager();
    if (manager != nullptr && manager->is_npc_rescued(AchievementCatalog::NPC_DAUGHTER) &&
        manager->is_npc_rescued(AchievementCatalog::NPC_LORD) && manager->is_npc_rescued(AchievementCatalog::NPC_LADY))
        unlock("ISLAND_FAMILY_REUNITED");
}

void AchievementManager::notify_survival_day_advanced(int64_t day) {
    _ensure_loaded();
    if (day >= 2) unlock("FIRST_MIST_SUNRISE");
    ++_streak;
    if (day >= SEVEN_DAYS_SURVIVAL_TARGET_DAY && _streak >= SEVEN_DAYS_STREAK_AT_TARGET) unlock("SEVEN_DAYS_NO_DEATH");
    _persist();
}

void AchievementManager::notify_player_death() {
    _ensure_loaded();
    if (_swordfish_mark) {
        unlock("SWORDFISH_DEATH");
        _swordfish_mark = false;
    }
    if (_streak > 0) {
        _streak = 0;
        _persist();
    }
}

void AchievementManager::notify_swordfish_combat_started() { _swordfish_mark = true; }
void AchievementManager::notify_swordfish_combat_ended() { _swordfish_mark = false; }
void AchievementManager::notify_island_boss_cleared() { unlock("MILESTONE_BOSS_BREAKER"); }

void AchievementManager::notify_returned_to_main_menu() {
    _ensure_loaded();
    _hub_reentry = true;
    _persist();
}

void AchievementManager::notify_level_enter_from_menu() {
    _ensure_loaded();
    if (!_hub_reentry) return;
    _hub_reentry = false;
    _persist();
    increment("HUB_AND_SPOKE");
}

void AchievementManager::notify_clone_defeated() { unlock("CLONE_BEAT_YOURSELF"); }
void AchievementManager::notify_velka_clone_defeated() { unlock("CLONE_PLAYER_DEFEATED"); }
void AchievementManager::notify_scarecrow_killed() { increment("SCARECROW_OVERKILL"); }

void AchievementManager::notify_eggs_collected(int64_t amount) {
    if (amount > 0) increment("EGG_TYCOON", amount);
}

void AchievementManager::notify_mist_heart_obtained() { unlock("HEART_OF_MIST"); }

void AchievementManager::notify_cooking_level_changed(int64_t level) {
    if (level >= MAX_COOKING_LEVEL) unlock("COOKING_MASTER");
}

void AchievementManager::notify_item_locked() { unlock("ANVIL_HEIRLOOM"); }
void AchievementManager::notify_pet_hatched() { unlock("FIRST_PET_HATCHED"); }

void AchievementManager::notify_npc_rescued() {
    PlayerManager* manager = player_manager();
    if (manager != nullptr && manager->is_npc_rescued(AchievementCatalog::NPC_BUTCHER)) unlock("BROTHER_LEGEND");
    _family_test();
}

void AchievementManager::notify_pinball_jackpot(int64_t multiplier) {
    if (multiplier >= AchievementCatalog::PINBALL_TOP_MULTIPLIER) unlock("PINBALL_JACKPOT");
}

void AchievementManager::on_enemy_died(Node* enemy) {
    if (enemy == nullptr) return;
    if (dynamic_cast<EnemySwordFish*>(enemy) != nullptr) {
        _swordfish_mark = false;
        unlock("SWORDFISH_SURPRISE");
        return;
    }
    for (const BossStep& step : BOSS_STEPS)
        if (step.is(enemy)) {
            increment(step.id);
            return;
        }
    if (auto* clone = dynamic_cast<AchievementMirrorClone*>(enemy); clone && !clone->is_justice_summon()) {
        Node* attacker = clone->get_last_mirror_attacker();
        if (attacker != nullptr && is_instance_valid(attacker) && !attacker->is_queued_for_deletion())
            if (auto* mirror = dynamic_cast<AchievementMirrorClone*>(attacker); mirror && mirror->is_justice_summon())
                unlock("SUMMONED_MIRROR_DEFEATS_MIRROR");
    }
}

void AchievementManager::on_quest_turned_in(const std::string& quest_id) {
    if (quest_id == AchievementCatalog::QUEST_LEGENDARY_ROD) unlock("LEGENDARY_ANGLER");
    if (quest_id == AchievementCatalog::QUEST_RESCUE_BUTCHER) unlock("BROTHER_LEGEND");
    _family_test();
}
