/*
 * Offers the leaderboards in a popup and opens the chosen one over the current scene. Each popup
 * entry is bound to its own _open method, and these all end in _try_open_leaderboard(), which
 * opens the panel or shows a toast when that fails. The board and its popup refer to each other
 * only weakly, so either may go first.
 */
#include "src/scenes/interactable/ranking/ranking.hpp"

#include <memory>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/leaderboard_board/leaderboard_board_panel.hpp"

QM_REGISTER_SCENE(Ranking::SCENE_PATH, Ranking)

Ranking::Ranking() {
    set_name("Ranking");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load("res://assets/Props/ranking/ranking_board", {32, 48}));
    sprite->set_offset({0.0f, -22.0f});
    make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(Vector2(28, 6)));
}

void Ranking::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    InteractDetectionZone::build(this, interact_detection_radius);
}

// Null before the first interaction and again once the popup is gone.
ActionSelectPopup* Ranking::get_popup() const { return _popup.get(); }

void Ranking::interact() {
    if (!can_interact) return;
    SceneTree* tree = get_tree();
    Node* scene = tree ? tree->get_current_scene() : nullptr;
    if (scene == nullptr) return;
    WeakRef<Ranking> weak(this);
    // Turns a member function into a popup callback. The inner lambda copies the weak reference
    // and the member pointer, so it stays valid after interact() returns and does nothing if the
    // board has been freed.
    auto choose = [weak](void (Ranking::*open)()) {
        return [weak, open] {
            if (Ranking* r = weak.get()) (r->*open)();
        };
    };
    ActionSelectPopup::Config config;
    config.title = "排行榜";
    config.hint = "选择要查看的排行榜";
    // The callback alone decides which board opens; the id strings are not looked at again here. A
    // new entry needs its own _open method.
    config.operations = {ActionSelectPopup::op("coins", "金币排行榜", choose(&Ranking::_open_coins_leaderboard)),
                         ActionSelectPopup::op("jungle", "丛林排行榜", choose(&Ranking::_open_jungle_leaderboard)),
                         ActionSelectPopup::op("dungeon", "地牢排行榜", choose(&Ranking::_open_dungeon_leaderboard)),
                         ActionSelectPopup::op("fishing", "钓鱼排行榜", choose(&Ranking::_open_fishing_leaderboard))};
    // Held weakly, so this reference does not keep a closed popup alive.
    _popup = WeakRef<ActionSelectPopup>(ActionSelectPopup::open(scene, config));
}

// The titles repeat the popup's labels by hand, so a renamed entry has to be changed in both
// places.
void Ranking::_open_coins_leaderboard() { _try_open_leaderboard(LeaderboardCatalog::COINS(), "金币排行榜"); }
void Ranking::_open_jungle_leaderboard() { _try_open_leaderboard(LeaderboardCatalog::MIST_JUNGLE(), "丛林排行榜"); }
void Ranking::_open_dungeon_leaderboard() { _try_open_leaderboard(LeaderboardCatalog::DUNGEON(), "地牢排行榜"); }
void Ranking::_open_fishing_leaderboard() { _try_open_leaderboard(LeaderboardCatalog::FISHING(), "钓鱼排行榜"); }

void Ranking::_try_open_leaderboard(const std::string& board_id, const char* title) {
    // The board shows over the level: the store's own, or the rows a store without one answers with.
    SceneTree* tree = get_tree();
    Node* scene = tree ? tree->get_current_scene() : nullptr;
    // With no current scene the board itself becomes the parent, so opening is still tried. Only a
    // false result leads to the toast.
    if (!LeaderboardBoardPanel::open_board(scene != nullptr ? scene : this, board_id, title))
        GameNotificationHub::toast(MSG_ANDROID_ONLY, GameNotificationHub::WARNING, MSG_SECONDS);
}
