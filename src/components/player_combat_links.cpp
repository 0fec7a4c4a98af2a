#include "src/components/player_combat_links.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

const CombatGearRules* g_rules = nullptr;

// The player manager read through the upgrade interface.
class PlayerManagerUpgrades : public PermanentUpgradeSource {
public:
    explicit PlayerManagerUpgrades(PlayerManager* pm) : _pm(pm) {}
    double get_permanent_attack_total() override { return _pm->get_permanent_attack_total(); }
    double get_permanent_attack_percent_bonus() override { return _pm->get_permanent_attack_percent_bonus(); }
    int64_t get_permanent_attack_flat() override { return _pm->get_permanent_attack_flat(); }
    double get_permanent_attack_bonus() override { return _pm->get_permanent_attack_bonus(); }
    int64_t get_permanent_max_health_flat() override { return _pm->get_permanent_max_health_flat(); }
    PlayerManager* _pm;
};

} // namespace

bool CombatGearRules::has_limited_combat_bonus_efficiency(const ItemData&) const { return false; }

int64_t CombatGearRules::get_effective_base_damage(const ItemDataTool& tool) const { return tool.base_damage; }

int64_t CombatGearRules::get_effective_defence(const ItemDataEquip& equip) const { return equip.defence; }

double CombatGearRules::get_equip_damage_reduction(const ItemDataEquip&) const { return 0.0; }

double CombatGearRules::get_equip_move_speed_mult(const ItemDataEquip&) const { return 1.0; }

const ItemDataEquip* CombatGearRules::resolve_equip(const ItemData& item) const {
    return ItemServices::gear().resolve_equip(item);
}

std::string CombatGearRules::get_item_name(const ItemData& item) const {
    return ItemServices::gear().get_item_name(item);
}

const CombatGearRules& CombatGearRules::get() {
    static const CombatGearRules defaults;
    return g_rules != nullptr ? *g_rules : defaults;
}

void CombatGearRules::set(const CombatGearRules* rules) { g_rules = rules; }

double CombatGearRules::cap_gatling_bonus_fraction(double bonus) {
    return std::min(std::max(0.0, bonus), GATLING_MAX_COMBAT_BONUS_PERCENT);
}

double CombatGearRules::cap_gatling_multiplier(double mult) {
    return 1.0 + std::min(std::max(0.0, mult - 1.0), GATLING_MAX_COMBAT_BONUS_PERCENT);
}

double CombatGearRules::scale_gatling_bonus_amount(double bonus) {
    return std::max(0.0, bonus) * GATLING_MAX_COMBAT_BONUS_PERCENT;
}

int64_t CombatGearRules::scale_gatling_flat_bonus(int64_t bonus) {
    return std::max<int64_t>(0, std::llround(double(bonus) * GATLING_MAX_COMBAT_BONUS_PERCENT));
}

double CombatGearRules::scale_gatling_lifesteal_efficiency(double ratio) {
    return std::max(0.0, ratio) * GATLING_MAX_COMBAT_BONUS_PERCENT;
}

PermanentUpgradeSource* PlayerCombatServices::permanent_upgrades(const Node* from) {
    Node* node = from != nullptr && from->is_inside_tree() ? autoload<Node>(PlayerManager::NODE_NAME) : nullptr;
    if (auto* own = dynamic_cast<PermanentUpgradeSource*>(node)) return own;
    auto* pm = dynamic_cast<PlayerManager*>(node);
    if (pm == nullptr) return nullptr;
    thread_local PlayerManagerUpgrades adapter(nullptr);
    adapter._pm = pm;
    return &adapter;
}
