/*
 * Answers two kinds of question for the combat numbers: what a piece of gear gives, and who holds
 * the permanent upgrades. The gear calls keep no formula here; they forward to the item's own
 * rules or to the item services. The upgrade lookup finds a node through the tree and returns
 * either that node, when it offers the interface itself, or a per-thread adapter around the player
 * manager.
 */
#include "src/components/player_combat_links.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

// The player manager read through the upgrade interface.
class PlayerManagerUpgrades : public PermanentUpgradeSource {
public:
    // Borrows the manager without owning it. The getters don't test _pm, so it must be set before
    // the first of them is called.
    explicit PlayerManagerUpgrades(PlayerManager* pm) : _pm(pm) {}
    double get_permanent_attack_total() override { return _pm->get_permanent_attack_total(); }
    double get_permanent_attack_percent_bonus() override { return _pm->get_permanent_attack_percent_bonus(); }
    int64_t get_permanent_attack_flat() override { return _pm->get_permanent_attack_flat(); }
    double get_permanent_attack_bonus() override { return _pm->get_permanent_attack_bonus(); }
    int64_t get_permanent_max_health_flat() override { return _pm->get_permanent_max_health_flat(); }
    PlayerManager* _pm;
};

} // namespace

bool CombatGearRules::has_limited_combat_bonus_efficiency(const ItemData& item) const {
    if (const auto* tool = dynamic_cast<const ItemDataTool*>(&item)) return tool->has_limited_combat_bonus_efficiency();
    if (const auto* wrapper = dynamic_cast<const ItemDataAffixedTool*>(&item)) {
        // An affixed weapon is judged by the tool it wraps; a wrapper without a base counts as not
        // limited.
        const std::shared_ptr<ItemDataTool> base = wrapper->get_pristine_base();
        return base && base->has_limited_combat_bonus_efficiency();
    }
    return false;
}

int64_t CombatGearRules::get_effective_base_damage(const ItemDataTool& tool) const {
    return tool.get_effective_base_damage();
}

int64_t CombatGearRules::get_effective_defence(const ItemDataEquip& equip) const {
    return equip.get_effective_defence();
}

double CombatGearRules::get_equip_damage_reduction(const ItemDataEquip& equip) const {
    return equip.get_equip_damage_reduction();
}

double CombatGearRules::get_equip_move_speed_mult(const ItemDataEquip& equip) const {
    return equip.get_equip_move_speed_mult();
}

std::shared_ptr<const ItemDataEquip> CombatGearRules::resolve_equip(const std::shared_ptr<ItemData>& item) const {
    return ItemDisplay::resolve_equip(item);
}

std::string CombatGearRules::get_item_name(const ItemData& item) const {
    return ItemServices::gear().get_item_name(item);
}

const CombatGearRules& CombatGearRules::get() {
    static const CombatGearRules gear_rules;
    return gear_rules;
}

PermanentUpgradeSource* PlayerCombatServices::permanent_upgrades(const Node* from) {
    // A null node, or one outside the tree, ends in a null result, so callers have to test what
    // they get.
    Node* node = from != nullptr && from->is_inside_tree() ? autoload<Node>(PlayerManager::NODE_NAME) : nullptr;
    if (auto* own = dynamic_cast<PermanentUpgradeSource*>(node)) return own;
    auto* pm = dynamic_cast<PlayerManager*>(node);
    if (pm == nullptr) return nullptr;
    // One adapter per thread is pointed at the current manager on each call. The result is
    // borrowed: use it at once, and don't delete or keep it.
    thread_local PlayerManagerUpgrades adapter(nullptr);
    adapter._pm = pm;
    return &adapter;
}
