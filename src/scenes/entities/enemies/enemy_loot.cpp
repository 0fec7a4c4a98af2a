// Enemy: the drops of a death (exclusive, special, boss pity, heaven, ingredient, festival, coins), the
// death burst and the corpse.

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/boss_drop_pity.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scripts/scene_reserve.hpp"

namespace {

// A world pickup from the pickup scene (a ready one from the tree's reserve when there is one); none
// when the scene is not registered.
std::unique_ptr<PickUp> make_pickup(SceneTree* tree) {
    // When the scene's root is not a PickUp, the unique_ptr frees it on return. Ownership is
    // released only after the cast has been checked.
    std::unique_ptr<Node> node = SceneReserve::instantiate(tree, Enemy::PICK_UP);
    if (dynamic_cast<PickUp*>(node.get()) == nullptr) return nullptr;
    return std::unique_ptr<PickUp>(static_cast<PickUp*>(node.release()));
}

Vector2 unit_at(double angle) { return Vector2(float(std::cos(angle)), float(std::sin(angle))); }

} // namespace

// ------------------------------------------------------------------------------------------- item drops

void Enemy::_try_drop_special_loot() {
    std::shared_ptr<ItemData> item;
    // The exclusive table goes first, and the special roll below happens only when it gave
    // nothing. Elites and bosses roll at the chance of their depth; an ordinary enemy rolls only
    // with a finite override of zero or more, so a negative one means no special drop.
    if (auto* exclusive = autoload<ExclusiveLootRoller>()) item = exclusive->try_roll_for_enemy(this, 0.0);
    if (item == nullptr) {
        if (auto* special = autoload<SpecialDropRoller>()) {
            if (_is_elite || _is_boss)
                item = special->roll_special_drop(dungeon_depth, _is_boss);
            else if (special_drop_chance_override >= 0.0 && std::isfinite(special_drop_chance_override))
                item = special->roll_special_drop_at_chance(dungeon_depth, _is_boss, special_drop_chance_override);
        }
    }
    if (item != nullptr) _spawn_special_loot_pickup(item);
    // The pity service is asked at each boss drop, also when item is null, so it learns whether
    // something fell. What it answers is spawned in addition to the first item.
    if (_is_boss)
        if (auto* pity = autoload<BossDropPity>())
            if (std::shared_ptr<ItemData> guaranteed = pity->on_boss_loot(this, item.get()))
                _spawn_special_loot_pickup(guaranteed);
    _try_drop_heaven_exclusive();
}

std::shared_ptr<ItemData> Enemy::_duplicate_loot_item(const std::shared_ptr<ItemData>& item) {
    if (item == nullptr) return nullptr;
    // Gear and its affixed wrappers keep run-time state (stars, enhance, quench, skin): each drop is its
    // own copy, so upgrading one never changes the template or a later drop.
    const bool gear = dynamic_cast<const ItemDataEquip*>(item.get()) != nullptr ||
                      dynamic_cast<const ItemDataTool*>(item.get()) != nullptr ||
                      dynamic_cast<const ItemDataAffixedTool*>(item.get()) != nullptr ||
                      dynamic_cast<const ItemDataAffixedEquip*>(item.get()) != nullptr;
    // Other items are handed out as the shared template itself, so code holding such a drop must
    // not modify it.
    if (!gear) return item;
    std::shared_ptr<ItemData> copy = item->duplicate_item(true);
    if (copy == nullptr) return nullptr;
    const std::string source = item->get_source_path();
    // The copy remembers which template it came from. An item without a source path of its own
    // passes on the path it already carries, so a copy of a copy still names the first template.
    copy->template_item_path = source.empty() ? item->template_item_path : source;
    return copy;
}

void Enemy::_spawn_special_loot_pickup(const std::shared_ptr<ItemData>& item) {
    // A null item passes through the duplication as null and ends here without a drop.
    std::shared_ptr<ItemData> copy = _duplicate_loot_item(item);
    if (copy == nullptr) return;
    Node* parent = get_parent();
    if (parent == nullptr) return;
    std::unique_ptr<PickUp> node = make_pickup(get_tree());
    if (node == nullptr) return;
    node->set_slot_data(std::make_shared<SlotData>(copy, 1));
    // The parent owns the node from here on and the unique_ptr is empty, so the launch goes
    // through the returned pointer. The static cast relies on make_pickup having checked the type.
    auto* pickup = static_cast<PickUp*>(_place_in_world(std::move(node), parent, get_global_position()));
    pickup->launch(unit_at(randf_range(0.0, Math::TAU)), randf_range(30.0, 55.0));
}

bool Enemy::_is_in_heaven() const {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return false;
    Node* heaven = tree->get_first_node_in_group(GameGroups::HEAVEN);
    return heaven != nullptr && heaven->is_inside_tree();
}

void Enemy::_try_drop_heaven_exclusive() {
    if (!_is_in_heaven()) return;
    // The tiers exclude each other: a boss that is also elite takes the boss branch alone. Inside
    // a branch, the core and the scroll are separate, so one death can give both.
    if (_is_boss) {
        _spawn_multi_item_pickup(HEAVEN_MAGIC_CORE_PATH, randi_range(HEAVEN_BOSS_CORE_MIN, HEAVEN_BOSS_CORE_MAX));
        if (randf() < HEAVEN_BOSS_SCROLL_CHANCE) _spawn_multi_item_pickup(HEAVEN_PROTECTION_SCROLL_PATH, 1);
    } else if (_is_elite) {
        if (randf() < HEAVEN_ELITE_CORE_CHANCE) _spawn_multi_item_pickup(HEAVEN_MAGIC_CORE_PATH, 1);
        if (randf() < HEAVEN_ELITE_SCROLL_CHANCE) _spawn_multi_item_pickup(HEAVEN_PROTECTION_SCROLL_PATH, 1);
    } else if (randf() < HEAVEN_NORMAL_CORE_CHANCE) {
        _spawn_multi_item_pickup(HEAVEN_MAGIC_CORE_PATH, 1);
    }
}

void Enemy::_spawn_multi_item_pickup(const std::string& item_path, int64_t count) {
    if (count <= 0) return;
    // One template is loaded and shared by all the pickups, without _duplicate_loot_item. This
    // fits plain items, not gear with run-time state.
    std::shared_ptr<ItemData> item = ItemTemplates::load_item(item_path, "Enemy");
    Node* parent = get_parent();
    if (item == nullptr || parent == nullptr) return;
    for (int64_t i = 0; i < count; ++i) {
        std::unique_ptr<PickUp> node = make_pickup(get_tree());
        if (node == nullptr) return;
        node->set_slot_data(std::make_shared<SlotData>(item, 1));
        auto* pickup = static_cast<PickUp*>(_place_in_world(std::move(node), parent, get_global_position()));
        pickup->launch(unit_at(randf_range(0.0, Math::TAU)), randf_range(30.0, 55.0));
    }
}

// ------------------------------------------------------------------------------------------- coins

void Enemy::drop_loot() {
    // Resolved before any roll: without a parent for the loot, the ingredient and festival rolls
    // are skipped along with the coins.
    Node* parent_node = _resolve_loot_parent();
    if (parent_node == nullptr) return;
    if (auto* ingredients = autoload<IngredientDropRoller>())
        if (std::shared_ptr<ItemData> item = ingredients->roll_ingredient(this)) _spawn_special_loot_pickup(item);
    if (auto* festival = autoload<FestivalDropRoller>())
        if (std::shared_ptr<ItemData> item = festival->roll_zongzi(this)) _spawn_special_loot_pickup(item);
    // The random part can take one coin off, so a base of 0 or 1 could reach zero or less; the
    // floor still pays one coin.
    int64_t amount = std::max<int64_t>(1, coin_drop_amount + randi_range(-1, 2));
    if (auto* daily = autoload<DailyGoldMultiplierSource>()) {
        const double mult = daily->get_daily_random_gold_multiplier();
        if (std::isfinite(mult) && mult > 0.0) {
            const double scaled = std::round(double(amount) * mult);
            // Converting a double beyond the int64 range is undefined, so large values saturate
            // before the cast. A small multiplier still pays: 1 x 0.3 rounds to 0 and is raised to
            // 1.
            amount = scaled >= 9.0e18 ? INT64_MAX : std::max<int64_t>(1, int64_t(scaled));
        } else {
            push_warning("Enemy: a daily gold multiplier that is not a positive number is ignored");
        }
    }
    _spawn_stacked_coin_pickup(parent_node, amount);
}

int Enemy::split_coin_piles(int64_t amount, int64_t out_piles[MAX_COIN_PICKUPS_PER_DROP]) {
    if (amount <= 0) return 0;
    // No more piles than coins, so no pile is empty. The first piles take the remainder one coin
    // each: 10 coins in 4 piles give 3, 3, 2, 2, and the sum stays exact. Entries past the
    // returned count are left unwritten.
    const int piles = int(std::min<int64_t>(MAX_COIN_PICKUPS_PER_DROP, amount));
    const int64_t base = amount / piles;
    const int64_t rest = amount % piles;
    for (int i = 0; i < piles; ++i) out_piles[i] = base + (i < rest ? 1 : 0);
    return piles;
}

void Enemy::_spawn_stacked_coin_pickup(Node* parent_node, int64_t amount) {
    if (parent_node == nullptr) return;
    int64_t piles[MAX_COIN_PICKUPS_PER_DROP];
    const int n = split_coin_piles(amount, piles);
    if (n == 0) return;
    std::shared_ptr<ItemData> coin = ItemTemplates::load_item(COIN_ITEM, "Enemy");
    if (coin == nullptr) return;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<PickUp> node = make_pickup(get_tree());
        if (node == nullptr) return;
        auto slot = std::make_shared<SlotData>(coin, 1);
        // The slot's quantity stops at 3, while coin_credit_amount keeps the full worth: a pile of
        // 40 has quantity 3 and credit 40.
        slot->set_pickup_quantity(std::min<int64_t>(piles[i], 3));
        node->coin_credit_amount = piles[i];
        node->set_slot_data(slot);
        auto* pickup = static_cast<PickUp*>(_place_in_world(std::move(node), parent_node, get_global_position()));
        // The piles fan out evenly around the enemy: four start a quarter turn apart, each shifted
        // by up to 0.35 rad, about 20 degrees, either way.
        const double angle = Math::TAU / double(n) * double(i) + randf_range(-0.35, 0.35);
        pickup->launch(unit_at(angle), randf_range(25.0, 50.0));
    }
}

// ------------------------------------------------------------------------------------------- burst and corpse

Node* Enemy::_place_in_world(std::unique_ptr<Node> node, Node* parent, Vector2 at) {
    // Added to the parent before it is positioned, because a global position depends on the
    // parent's transform. The returned pointer does not own the node, and a node that is not a
    // Node2D is added without a position.
    Node* added = parent->add_child(std::move(node));
    if (auto* n2d = dynamic_cast<Node2D*>(added)) n2d->set_global_position(at);
    return added;
}

void Enemy::spawn_death_particles() {
    // Only a settings service that says no suppresses the burst; when the service is absent the
    // burst is shown.
    if (auto* settings = autoload<GameSettings>(); settings != nullptr && !settings->is_particles_enabled()) return;
    if (death_packed.empty()) return;
    Node* parent = get_parent();
    if (parent == nullptr) return;
    std::unique_ptr<Node> burst = SceneRegistry::instantiate(death_packed);
    if (burst == nullptr) return;
    _place_in_world(std::move(burst), parent, get_global_position());
}

void Enemy::spawn_corpse() {
    if (corpse_packed.empty()) return;
    std::unique_ptr<Node> corpse = SceneRegistry::instantiate(corpse_packed);
    if (corpse == nullptr) return;
    // The level's corpse layer is preferred, with the enemy's own parent as the fallback when
    // there is none or it is being deleted. If neither exists, the corpse is freed by its
    // unique_ptr.
    Node* layer = Level::corpse_layer();
    if (layer == nullptr || layer->is_queued_for_deletion()) layer = get_parent();
    if (layer == nullptr) return;
    _place_in_world(std::move(corpse), layer, get_global_position());
}
