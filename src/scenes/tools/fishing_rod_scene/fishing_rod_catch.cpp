// FishingRod: the catch on the hook and its delivery: one or two fish hopping out as pickups with their
// weight and length (each weight raises the best-catch record and goes to the phone leaderboard), or a
// scaled swordfish with its warning.
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/fishing/fish_leaderboard.hpp"
#include "src/resources/fishing/fishing_swordfish_service.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"

// Picks the sprite for the hook and, for a fish, rolls the weight and length that _spawn_fish_drop
// later gives to the first pickup. It has to run before the delivery, so that the fish shown and
// the fish dropped share one roll.
void FishingRod::_show_catch_at_hook() {
    if (_anchor_fish_sprite == nullptr) return;
    // The encounter branch returns before any stats are rolled, and _spawn_fish_drop also tests
    // these flags before it reads a weight. The lava flag wins in both places if both are set.
    if (_active_lava_swordfish_encounter || _active_swordfish_encounter) {
        Ref<Texture2D> texture =
            TextureLoader::load(_active_lava_swordfish_encounter ? FishingLavaSwordfishService::HOOK_TEXTURE
                                                                 : FishingSwordfishService::HOOK_TEXTURE);
        _anchor_fish_sprite->set_texture(texture);
        _anchor_fish_sprite->set_scale(ItemDisplay::get_world_pickup_scale(texture.get()));
        _show_fish_at_hook = true;
        // Without a hook area, the sprite is placed at the point where the line is anchored.
        _update_catch_sprite(_hook_area != nullptr ? _hook_area->get_global_position() : _line_anchor_global);
        return;
    }
    // Cleared first so that an item that is not a fish cannot keep the numbers of an earlier
    // catch.
    _active_fish_weight_kg = _active_fish_length_cm = 0.0;
    const bool is_fish = ItemDataFish::is_fish_item(_active_fish_item.get());
    if (is_fish) {
        const FishCatchStats stats = FishCatalog::roll_catch_stats(rng(), _active_fish_item.get(), _active_bait.get());
        _active_fish_weight_kg = stats.weight_kg;
        _active_fish_length_cm = stats.length_cm;
    }
    // An item that is not a fish leaves the hook sprite unshown, yet the sound at the end still
    // plays for it.
    _show_fish_at_hook = is_fish;
    if (is_fish) {
        Ref<Texture2D> texture = ItemDisplay::get_texture(_active_fish_item.get());
        const float mult =
            float(FishEconomy::get_hook_sprite_weight_mult(_active_fish_item.get(), _active_fish_weight_kg));
        _anchor_fish_sprite->set_texture(texture);
        _anchor_fish_sprite->set_scale(ItemDisplay::get_world_pickup_scale(texture.get()) * mult);
        _update_catch_sprite(_hook_area != nullptr ? _hook_area->get_global_position() : _line_anchor_global);
    }
    if (auto* audio = autoload<AudioManager>()) audio->play_fish_barrel_sfx(get_global_position());
}

// Tries the player's own drop point, then a spot 8 units along +y from any other wielder, then the
// rod tip when nobody holds the rod.
Vector2 FishingRod::_resolve_fish_drop_position() const {
    if (Player* player = player_wielder()) return player->get_drop_position();
    if (Node2D* w = wielder_node()) return w->get_global_position() + Vector2(0.0f, 8.0f);
    return get_rod_tip_global();
}

// Prefers the wielder's parent, which makes the drop a sibling of the wielder. The group lookup
// and the current scene need the tree, so a rod outside it with no such parent yields null, and
// callers must check for that.
Node* FishingRod::_resolve_drop_parent() const {
    if (Node2D* w = wielder_node())
        if (Node* parent = w->get_parent()) return parent;
    if (!is_inside_tree()) return nullptr;
    if (Node* ysort = get_tree()->get_first_node_in_group(GameGroups::YSORT)) return ysort;
    return get_tree()->get_current_scene();
}

bool FishingRod::_should_double_hook_catch() {
    if (!current_tool_data || !current_tool_data->has_legendary_double_hook()) return false;
    return rng().randf() <= current_tool_data->get_legendary_double_hook_chance();
}

void FishingRod::_spawn_fish_drop(Vector2 at) {
    if (_active_lava_swordfish_encounter) return _spawn_swordfish_at(at, true);
    if (_active_swordfish_encounter) return _spawn_swordfish_at(at, false);
    if (!_active_fish_item) return;
    // Rolled once per delivery, and the parent is looked up once, so both fish land under the same
    // node.
    const int count = _should_double_hook_catch() ? 2 : 1;
    Node* parent = _resolve_drop_parent();
    _spawn_one_fish_pickup(at, _active_fish_weight_kg, _active_fish_length_cm, parent);
    if (count == 2) {
        double w = 0.0, l = 0.0;
        // The second fish gets its own roll with the same bait, so the two usually differ in size;
        // only the first matches the sprite seen on the hook. Anything else is dropped with zeros.
        if (ItemDataFish::is_fish_item(_active_fish_item.get())) {
            const FishCatchStats second =
                FishCatalog::roll_catch_stats(rng(), _active_fish_item.get(), _active_bait.get());
            w = second.weight_kg, l = second.length_cm;
        }
        _spawn_one_fish_pickup(at, w, l, parent);
    }
}

void FishingRod::_spawn_one_fish_pickup(Vector2 at, double weight_kg, double length_cm, Node* parent) {
    auto slot = std::make_shared<SlotData>(_active_fish_item, 1);
    if (ItemDataFish::is_fish_item(_active_fish_item.get())) {
        slot->fish_weight_kg = weight_kg;
        slot->fish_length_cm = length_cm;
        // Done before the parent check, so a caught fish counts even when no pickup can be placed.
        // A double catch records both weights, one per call.
        FishLeaderboard::record_and_submit_catch_weight_kg(weight_kg);
    }
    if (parent == nullptr) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(PICK_UP_SCENE);
    // The raw pointer is taken before ownership moves to the parent and is used afterwards to
    // place and launch the pickup.
    auto* pickup = dynamic_cast<PickUp*>(made.get());
    if (pickup == nullptr) return;
    pickup->set_slot_data(slot);
    parent->add_child(std::move(made));
    // Set after add_child, because a global position depends on the parent's transform.
    pickup->set_global_position(at);
    Vector2 dir;
    if (Player* player = player_wielder())
        dir = player->get_effective_aim();
    else if (wielder_node() != nullptr)
        dir = _cast_direction;
    // A missing wielder or an idle aim leaves a vector of almost no length, which has no direction
    // to normalize; the pickup then hops straight up.
    if (dir.length_squared() <= 0.0001f) dir = {0.0f, -1.0f};
    pickup->launch(dir.normalized(), rng().randf_range(FISH_DROP_SPEED_MIN, FISH_DROP_SPEED_MAX));
}

// Puts a live enemy in the world instead of a pickup. With no parent or a failed spawn it returns
// early, so the achievement and the warning follow only a swordfish that exists.
void FishingRod::_spawn_swordfish_at(Vector2 at, bool lava) {
    Node* parent = _resolve_drop_parent();
    if (parent == nullptr) return;
    Enemy* enemy =
        lava ? FishingLavaSwordfishService::spawn_at(at, parent) : FishingSwordfishService::spawn_at(at, parent);
    if (enemy == nullptr) return;
    if (auto* achievements = autoload<AchievementManager>()) achievements->notify_swordfish_combat_started();
    if (auto* hub = autoload<GameNotificationHub>()) {
        // Both kinds take their tier from the same service; it replaces {0} in the translated
        // text, so tier 3 is shown as 3.
        const int64_t tier = FishingSwordfishService::get_progression_tier();
        hub->enqueue(LocaleManager::tr_fmt(lava ? "岩浆剑鱼上钩了！（强度 {0}）" : "深海剑鱼上钩了！（强度 {0}）",
                                           {std::to_string(tier)}),
                     GameNotificationHub::WARNING, 2.5);
    }
}
