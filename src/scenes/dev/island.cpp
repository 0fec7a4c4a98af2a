#include "src/scenes/dev/island.hpp"

#include <cmath>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/my_island_scene/my_island_rescue_npcs.hpp"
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
// N rescues the next character not yet rescued (the daughter, the lord, the lady, the butcher), as a
// rescue in the world would: the switch beside them shows it at once.
class RescueDevKey : public Node {
public:
    void _unhandled_input(InputEvent& event) override {
        auto* key = dynamic_cast<InputEventKey*>(&event);
        if (key == nullptr || !key->pressed || key->echo || key->keycode != Key::N) return;
        event.set_handled(true);
        PlayerManager* manager = autoload<PlayerManager>();
        if (manager == nullptr) return;
        for (const MyIslandRescueNpcs::RescuedCharacter& c : MyIslandRescueNpcs::CHARACTERS)
            if (!manager->is_npc_rescued(c.rescue_id)) {
                RescueNpc::mark_rescued(c.rescue_id);
                return;
            }
    }
};

// Page 5: the festival. The festival clock stands inside the window while the scene lives; twelve
// bosses fall in a ring round the player (each drops the festival food at 1 in 3), and F fells twelve more.
class FestivalDevKills : public Node {
public:
    static constexpr const char* NORMAL_ENEMY = "res://scenes/entities/enemies/enemy_normal/enemy_normal";
    FestivalDevKills() {
        set_name("FestivalDevKills");
        DuanwuEventSchedule::set_clock([] { return LocalDateTime{2026, 6, 20, 12, 0, 0}; });
    }
    ~FestivalDevKills() override { DuanwuEventSchedule::set_clock({}); }
    void _ready() override {
        WeakRef<FestivalDevKills> weak(this);
        get_tree()->create_timer(0.5, false)->timeout.connect([weak] {
            if (FestivalDevKills* k = weak.get()) k->fell_ring();
        });
    }
    void _unhandled_input(InputEvent& event) override {
        auto* key = dynamic_cast<InputEventKey*>(&event);
        if (key == nullptr || !key->pressed || key->echo || key->keycode != Key::F) return;
        event.set_handled(true);
        fell_ring();
    }
    void fell_ring() {
        SceneTree* tree = get_tree();
        if (tree == nullptr) return;
        Node2D* player = nullptr;
        for (Node* n : tree->get_nodes_in_group(GameGroups::PLAYER))
            if ((player = dynamic_cast<Node2D*>(n)) != nullptr) break;
        if (player == nullptr || player->get_parent() == nullptr) return;
        for (int i = 0; i < 12; ++i) {
            std::unique_ptr<Node> scene = SceneRegistry::instantiate(NORMAL_ENEMY);
            auto* enemy = dynamic_cast<Enemy*>(scene.get());
            if (enemy == nullptr) return;
            const double a = Math::TAU * i / 12.0;
            enemy->set_position(player->get_position() + Vector2(float(std::cos(a)), float(std::sin(a))) * 48.0f);
            enemy->set_is_boss(true);
            player->get_parent()->add_child(std::move(scene));
            enemy->take_damage(100000000);
        }
    }
};

// The home island's four rescued characters and their switch, a few steps north of the player's start.
void add_rescued_characters(Node2D* y_sort, Vector2 centre) {
    struct Spot {
        const char* scene;
        Vector2 offset;
    };
    for (const Spot& s :
         {Spot{RescueNpc::DAUGHTER_SCENE, {-42.0f, -30.0f}}, Spot{RescueNpc::LORD_SCENE, {-14.0f, -44.0f}},
          Spot{RescueNpc::LADY_SCENE, {14.0f, -44.0f}}, Spot{RescueNpc::BUTCHER_SCENE, {42.0f, -30.0f}}})
        if (std::unique_ptr<Node> npc = SceneRegistry::instantiate(s.scene)) {
            auto* placed = dynamic_cast<Node2D*>(y_sort->add_child(std::move(npc)));
            if (placed != nullptr) placed->set_position(centre + s.offset);
        }
    // After the characters, so it finds them when it enters the tree.
    y_sort->make_child<MyIslandRescueNpcs>();
}
} // namespace

IslandDevScene::IslandDevScene() {
    set_name("IslandDev");
    // Page 2: the night of day 10 (the caster's boss night); page 3: a dawn that finds survivors burning.
    const std::string page = OS::get_environment(PAGE_ENV);
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        if (page == "2") manager->record_current_island_state(10, true);
        if (page == "3") manager->record_current_island_state(3, true);
        // Page 4: the home island's characters with the daughter and the lord already rescued.
        if (page == "4") {
            RescueNpc::mark_rescued("island_lord_daughter");
            RescueNpc::mark_rescued("island_lord");
        }
    }
    auto level = std::make_unique<ProceduralIslandLevel>();
    level->generation_seed = 20261231;
    std::unique_ptr<Node> player =
        SceneRegistry::has(PLAYER_SCENE) ? SceneRegistry::instantiate(PLAYER_SCENE) : nullptr;
    if (!player) player = std::make_unique<DevWalker>();
    level->get_y_sort()->add_child(std::move(player));
    add_rescued_characters(level->get_y_sort(), Vector2{8.0f, 8.0f});
    make_child<RescueDevKey>()->set_name("RescueDevKey");
    if (page == "5") make_child<FestivalDevKills>();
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
