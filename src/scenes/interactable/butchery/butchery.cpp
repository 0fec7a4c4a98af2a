/*
 * Builds the station together with its panel and opens that panel for the player's backpack. The
 * panel is created once in the constructor, under a canvas layer of its own, and reused for each
 * opening. interact then gathers what an opening needs: first a backpack, without which it shows a
 * toast and stops, then a config whose hint depends on the butcher's assist.
 */
#include "src/scenes/interactable/butchery/butchery.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"

QM_REGISTER_SCENE(Butchery::SCENE_PATH, Butchery)

Butchery::Butchery() {
    set_name("Butchery");
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _sprite->set_offset({0.0f, -10.0f});
    auto* box = make_child<CollisionShape2D>();
    box->set_name("CollisionShape2D");
    box->set_position({0.0f, -3.0f});
    box->set_shape(std::make_shared<RectangleShape2D>(Vector2(28.0f, 6.0f)));
    auto* layer = make_child<CanvasLayer>();
    layer->set_name("ButcheryPanelLayer");
    layer->set_layer(ButcheryPanel::LAYER);
    if (std::unique_ptr<Node> made = SceneRegistry::instantiate(ButcheryPanel::SCENE_PATH)) {
        // The typed pointer is taken before the move hands ownership to the layer; _panel merely
        // borrows the node. If the scene is of another type, _panel stays null and interact does
        // nothing.
        _panel = dynamic_cast<ButcheryPanel*>(made.get());
        layer->add_child(std::move(made));
    }
}

void Butchery::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    // A radius of zero or less builds no zone; changing it after this point has no effect here.
    if (interact_detection_radius > 0.0f) InteractDetectionZone::build(this, interact_detection_radius);
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
}

void Butchery::interact() {
    // A panel that is already showing is left as it is, so a repeated interaction does not open it
    // again with a fresh config.
    if (!can_interact || _panel == nullptr || _panel->is_visible()) return;
    std::shared_ptr<InventoryData> backpack;
    if (PlayerBody* player = PlayerBody::live_player()) backpack = player->get_inventory_data();
    // The group lookup is a second try, used when there is no live player and also when that
    // player returned no backpack.
    if (!backpack)
        if (SceneTree* tree = get_tree())
            if (auto* player = dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER)))
                backpack = player->get_inventory_data();
    if (!backpack) {
        GameNotificationHub::toast(MSG_NO_BACKPACK, GameNotificationHub::WARNING, TOAST_SEC);
        return;
    }
    ButcheryPanel::Config config;
    // Asked at each opening, so an unlock shows up the next time the panel opens. Without the
    // queue manager or the unlock, the config keeps its default hint.
    if (auto* queue = autoload<ButcheryQueueManager>(); queue && queue->is_butchery_assist_unlocked())
        config.hint = LocaleManager::tr(HINT_FISH) + "\n" + LocaleManager::tr(HINT_LIVESTOCK) + "\n" +
                      LocaleManager::tr(HINT_STORAGE);
    _panel->open(backpack, config);
}
