// The enemy crowd scene's block for the skull kit, the lava sword fish, the hell cat, the eye and the
// skull king (as foes and as the target's summoned allies) and the island boss mode.

#include <cmath>

#include "engine/audio/audio_stream.hpp"
#include "engine/input/keys.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/rare/eye_boss_summon_service.hpp"
#include "src/resources/items/rare/skull_king_boss_summon_service.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/dev/enemy_crowd.hpp"
#include "src/scenes/entities/enemies/enemy_boss_eye/enemy_boss_eye.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat.hpp"
#include "src/scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king.hpp"
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/player/player_body.hpp"

namespace {

constexpr double MAP_REBUILD_SEC = 3.0;

// The first boss night a boss of this block meets on the island (the eye and the king have none).
constexpr int64_t HELL_CAT_DAY = 80;

Node* enemies_of(Node* scene) { return scene->find_child("Enemies", true); }

} // namespace

bool EnemyCrowdDevScene::_spawn_kinds_page(const std::string& page) {
    auto* owner = dynamic_cast<PlayerBody*>(_target);
    if (page == "hell_cat") {
        _spawn_page_boss(EnemyBossHellCat::SCENE_PATH, HELL_CAT_DAY);
        if (AudioManager* audio = autoload<AudioManager>()) audio->notify_boss_started();
        return true;
    }
    if (page == "eye" || page == "skull_king") {
        _spawn_page_boss(page == "eye" ? EnemyBossEye::SCENE_PATH : EnemyBossSkullKing::SCENE_PATH, 5);
        // The eye flies over walls: its arena keeps it in the yard, as a boss room does.
        if (Node* enemies = enemies_of(this))
            for (Node* n : enemies->get_children())
                if (auto* e = dynamic_cast<Enemy*>(n))
                    e->set_arena_bounds({14.0f, 14.0f}, {YARD_W - 28.0f, YARD_H - 28.0f});
        return true;
    }
    if (page == "eye_ally" || page == "skull_king_ally") {
        spawn_grunts(8);
        if (page == "eye_ally")
            EyeBossSummonService::spawn_ally(owner);
        else
            SkullKingBossSummonService::spawn_ally(owner, 2);
        return true;
    }
    if (page != "island") return false;
    // A tree line across the yard: a plain normal stops at it, the island mode walks through.
    _kinds_island_page = true;
    _auto_hits = false;
    _kinds_map_rebuild_left = MAP_REBUILD_SEC;
    Ref<Texture2D> tree = TextureLoader::load("res://assets/Props/tree/tree");
    for (int i = 0; i < 13; ++i) {
        auto* body = make_child<StaticBody2D>();
        body->set_collision_layer(PhysicsLayers::WALLS);
        body->set_collision_mask(0);
        body->add_to_group(GameGroups::PASSABLE_PROP);
        body->set_position({250.0f + float(i % 2) * 6.0f, 22.0f + 19.0f * float(i)});
        body->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(9.0f));
        auto* sprite = body->make_child<Sprite2D>();
        if (tree != nullptr) sprite->set_texture(tree);
        sprite->set_offset({0.0f, -21.0f});
        body->set_y_sort_enabled(true);
    }
    Node* enemies = enemies_of(this);
    for (int k = 0; k < 2; ++k) {
        std::unique_ptr<Node> node = SceneRegistry::instantiate(EnemyNormal::SCENE_PATH);
        auto* e = dynamic_cast<Enemy*>(node.get());
        if (e == nullptr || enemies == nullptr) return true;
        e->set_position({90.0f, k == 0 ? 215.0f : 245.0f});
        e->aggro_range = 600.0;
        enemies->add_child(std::move(node));
        if (k == 0) e->prepare_island_boss_navigation();
    }
    _target->set_position({292.0f, 150.0f});
    return true;
}

void EnemyCrowdDevScene::_tick_kinds_page(double delta) {
    if (!_kinds_island_page) return;
    _kinds_map_rebuild_left -= delta;
    if (_kinds_map_rebuild_left > 0.0) return;
    _kinds_map_rebuild_left = MAP_REBUILD_SEC;
    // As the island's streaming does: the map is rebuilt, its iteration rises, the island mode re-plans.
    Ref<NavigationMap> map = NavigationServer2D::get(get_tree())->map_for_world(this);
    const Vector2i corner{1, 1};
    map->set_cell(corner, !map->is_cell_walkable(corner));
}

bool EnemyCrowdDevScene::_kinds_key(int keycode) {
    auto* owner = dynamic_cast<PlayerBody*>(_target);
    switch (static_cast<Key>(keycode)) {
    case Key::Y: spawn_kind_beside_target(EnemySkull::SCENE_PATH); return true;
    case Key::R: spawn_kind_beside_target(EnemyLavaSwordFish::SCENE_PATH); return true;
    case Key::Q: spawn_kind_beside_target(EnemyBossHellCat::SCENE_PATH); return true;
    case Key::KEY_0: EyeBossSummonService::spawn_hostile(owner); return true;
    case Key::F1: EyeBossSummonService::spawn_ally(owner); return true;
    case Key::F2: spawn_kind_beside_target(EnemyBossSkullKing::SCENE_PATH); return true;
    case Key::F3: SkullKingBossSummonService::spawn_ally(owner, 2); return true;
    default: return false;
    }
}
