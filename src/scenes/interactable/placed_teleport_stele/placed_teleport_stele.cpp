/*
 * Builds the stele's body, lists its destinations in a popup and acts on the choice. The popup's
 * callbacks carry a weak reference and an id, and each travel choice comes back through
 * teleport(), which works the locks out afresh instead of trusting what the popup showed. Travel
 * leaves as an event on GameEvents, while picking up goes to the placed-object service under
 * placed_id. That id has to be set first, through setup_new() or setup_from_save(), or pick_up()
 * does nothing.
 */
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

QM_REGISTER_SCENE(PlacedTeleportStele::SCENE_PATH, PlacedTeleportStele)

namespace {
// A missing raid service counts as no raid, so it locks nothing.
bool raid_running() {
    auto* raid = autoload<GameRaidService>(GameServiceNames::RAID);
    return raid != nullptr && raid->is_active();
}
// The default is the other way round from raid_running(): a missing quest service counts as not
// done, so the destination stays locked.
bool quest_done(const char* id) {
    auto* quests = autoload<GameQuestService>(GameServiceNames::QUESTS);
    return quests != nullptr && quests->is_quest_completed(id);
}
void warn(const std::string& text) {
    GameNotificationHub::toast(text, GameNotificationHub::WARNING, PlacedTeleportStele::TOAST_SEC);
}
} // namespace

PlacedTeleportStele::PlacedTeleportStele() {
    set_name("PlacedTeleportStele");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load("res://assets/Props/teleport_stele/teleport_stele"));
    sprite->set_offset({0.0f, -18.0f});
    make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(Vector2(16, 8)));
}

void PlacedTeleportStele::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    add_to_group(PLACED_OBJECT_GROUP);
    InteractDetectionZone::build(this, interact_detection_radius);
}

// The slot count, and below it the saved record, are ignored: the stele has no contents, and its
// id is all it takes from either setup.
void PlacedTeleportStele::setup_new(const std::string& id, int64_t) { placed_id = id; }
void PlacedTeleportStele::setup_from_save(const std::string& id, const Json&) { placed_id = id; }

std::vector<PlacedTeleportStele::Destination> PlacedTeleportStele::destinations() {
    auto* pm = autoload<PlayerManager>();
    const bool challenge = raid_running();
    // Each row starts with its refusal filled in, whether it is locked or not; the loop below
    // clears the text of the open ones. Without a PlayerManager the deep jungle counts as locked.
    std::vector<Destination> list = {
        {"deep_jungle", "迷雾丛林深处", "越往深处，敌人越强", !(pm && pm->is_npc_rescued(Game::DAUGHTER_NPC)),
         "需先救出岛主女儿"},
        {"other_world", "异界", "焦土裂隙，危机四伏", !quest_done(Game::OTHER_WORLD_QUEST),
         "需先完成岛主任务「异界通道」"},
        {"heaven", "天界", "云端圣境，危机四伏", !quest_done(Game::HEAVEN_GATEWAY_QUEST),
         "需先完成岛主任务「天界通道」方可前往天界"},
    };
    // A raid overrides progress. With the heaven quest done, the row starts as locked = false;
    // during a raid it becomes locked with MSG_CHALLENGE, otherwise it stays open and its reason
    // is emptied. With the quest not done and no raid, the row keeps its own reason.
    for (Destination& d : list) {
        if (challenge) {
            d.locked = true;
            d.reason = MSG_CHALLENGE;
        } else if (!d.locked) {
            d.reason.clear();
        }
    }
    return list;
}

void PlacedTeleportStele::interact() {
    if (!can_interact || get_tree() == nullptr) return;
    Node* parent = get_tree()->get_current_scene();
    if (parent == nullptr) return;
    ActionSelectPopup::Config config;
    config.title = "传送石碑";
    config.hint = "选择传送目的地";
    // The popup may outlive the stele, so the callbacks hold it weakly and do nothing once it is
    // gone.
    WeakRef<PlacedTeleportStele> self(this);
    for (const Destination& d : destinations()) {
        // Copied because d refers into the temporary list, which no longer exists when the
        // callback runs.
        const std::string id = d.id;
        ActionSelectPopup::Operation op = ActionSelectPopup::op(id, LocaleManager::tr(d.label), [self, id] {
            if (PlacedTeleportStele* s = self.get()) s->teleport(id);
        });
        op.description = LocaleManager::tr(d.description);
        op.disabled = d.locked;
        op.disabled_reason = d.reason;
        config.operations.push_back(std::move(op));
    }
    ActionSelectPopup::Operation pickup = ActionSelectPopup::op("pickup", LocaleManager::tr("收起石碑"), [self] {
        if (PlacedTeleportStele* s = self.get()) s->pick_up();
    });
    pickup.danger = true;
    config.operations.push_back(std::move(pickup));
    ActionSelectPopup::open(parent, config);
}

void PlacedTeleportStele::teleport(const std::string& destination_id) {
    // Tested before the lookup, so during a raid even an unknown id gets the challenge message;
    // without a raid an unknown id runs through the loop and ends silently.
    if (raid_running()) return warn(MSG_CHALLENGE);
    for (const Destination& d : destinations()) {
        if (d.id != destination_id) continue;
        if (d.locked) return warn(d.reason);
        auto* events = autoload<GameEvents>();
        if (events == nullptr) return;
        // These ids must match the rows of destinations(). A row added there without a branch here
        // would be offered but send no event.
        if (d.id == "deep_jungle")
            events->emit_deep_jungle_entered();
        else if (d.id == "other_world")
            events->emit_other_world_entered();
        else if (d.id == "heaven")
            events->emit_heaven_entered();
        return;
    }
}

void PlacedTeleportStele::pick_up() {
    auto* placed = autoload<GamePlacedObjectService>(GameServiceNames::PLACED_OBJECTS);
    if (placed_id.empty() || placed == nullptr || get_tree() == nullptr) return;
    auto* player = dynamic_cast<PlayerBody*>(get_tree()->get_first_node_in_group(GameGroups::PLAYER));
    if (player == nullptr || !player->get_inventory_data()) return warn(MSG_CANNOT_PICK_UP);
    // An empty reason means success. After this call only the local reason and static constants
    // are used, so the rest does not depend on the stele still existing.
    const std::string reason = placed->try_pickup_placed_object(placed_id, nullptr, player->get_inventory_data());
    if (reason.empty()) {
        GameNotificationHub::toast(MSG_PICKED_UP, GameNotificationHub::SUCCESS, TOAST_SEC);
        return;
    }
    // The placed-object service reports a full backpack itself in the pickup feed.
    if (reason != MSG_BACKPACK_FULL) warn(reason);
}
