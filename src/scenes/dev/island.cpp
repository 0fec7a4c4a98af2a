#include "src/scenes/dev/island.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/island_night_spawner.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

QM_REGISTER_SCENE(IslandDevScene::SCENE_PATH, IslandDevScene)

namespace {
constexpr const char* PLAYER_SCENE = "res://scenes/entities/player/player";

// Stands in for the player body while the real one is not registered: walks with the move keys.
class DevWalker : public PlayerBody {
public:
    DevWalker() {
        set_name("Player");
        set_collision_layer(PhysicsLayers::PLAYER_BODY);
        set_collision_mask(PhysicsLayers::WALLS);
        make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(4.0f));
        auto* sprite = make_child<Sprite2D>();
        sprite->set_texture(TextureLoader::load("res://assets/Characters/Human/shadow"));
        auto* body = make_child<Sprite2D>();
        body->set_texture(TextureLoader::load("res://assets/Icons/items/coin"));
        body->set_position({0.0f, -8.0f});
        make_child<Camera2D>()->make_current();
    }
    void _enter_tree() override {
        PlayerBody::_enter_tree();
        add_to_group(GameGroups::PLAYER);
    }
    void _physics_process(double) override {
        const Vector2 dir = Input::get_singleton().get_vector("move_left", "move_right", "move_up", "move_down");
        set_velocity(dir * 85.0f);
        move_and_slide();
    }
};
} // namespace

IslandDevScene::IslandDevScene() {
    set_name("IslandDev");
    // Page 2: the night of day 10 (the caster's boss night); page 3: a dawn that finds survivors burning.
    const std::string page = OS::get_environment(PAGE_ENV);
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        if (page == "2") manager->record_current_island_state(10, true);
        if (page == "3") manager->record_current_island_state(3, true);
    }
    auto level = std::make_unique<ProceduralIslandLevel>();
    level->generation_seed = 20261231;
    std::unique_ptr<Node> player =
        SceneRegistry::has(PLAYER_SCENE) ? SceneRegistry::instantiate(PLAYER_SCENE) : nullptr;
    if (!player) player = std::make_unique<DevWalker>();
    level->get_y_sort()->add_child(std::move(player));
    ProceduralIslandLevel* added = add_child(std::move(level));
    if (page == "3") {
        WeakRef<ProceduralIslandLevel> weak(added);
        SceneTree::get_singleton()->create_timer(0.5, false)->timeout.connect([weak] {
            ProceduralIslandLevel* l = weak.get();
            if (l == nullptr) return;
            for (int i = 0; i < 6; ++i) l->get_night_spawner()->spawn_one();
            l->get_cycle()->time_left_sec = 1.0;
        });
    }
}
