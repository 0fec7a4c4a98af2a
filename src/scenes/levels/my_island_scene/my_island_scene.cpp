#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/npc/hub_service_characters.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/farm/farm_range_anchor.hpp"
#include "src/scenes/farm/island_livestock_spawner.hpp"
#include "src/scenes/farm/my_island_farm_visuals.hpp"
#include "src/scenes/interactable/anvil/anvil.hpp"
#include "src/scenes/interactable/butchery/butchery.hpp"
#include "src/scenes/interactable/farm_building/farm_building.hpp"
#include "src/scenes/interactable/fridge/fridge.hpp"
#include "src/scenes/interactable/planting_box/planting_box.hpp"
#include "src/scenes/interactable/pot/pot.hpp"
#include "src/scenes/interactable/workbench/workbench.hpp"
#include "src/scenes/levels/fishing_pond/fishing_pond.hpp"
#include "src/scenes/levels/my_island_scene/clouds.hpp"
#include "src/scenes/levels/my_island_scene/my_island_rescue_npcs.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

QM_REGISTER_SCENE(MyIslandScene::SCENE_PATH, MyIslandScene)

namespace {
template <class T>
T* named(Node* parent, const char* name) {
    auto* n = parent->make_child<T>();
    n->set_name(name);
    return n;
}

void add_wall(Node* parent, Vector2 centre, Vector2 size) {
    auto* body = parent->make_child<StaticBody2D>();
    body->set_name("Wall");
    body->set_position(centre);
    body->set_collision_layer(PhysicsLayers::WALLS);
    body->set_collision_mask(0);
    body->make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(size));
}

void place(Node* parent, const char* scene, Vector2 at) {
    if (std::unique_ptr<Node> made = SceneRegistry::instantiate(scene)) {
        if (auto* node = dynamic_cast<Node2D*>(parent->add_child(std::move(made)))) node->set_position(at);
    }
}
} // namespace

MyIslandScene::MyIslandScene() {
    set_name("MyIslandScene");
    const int hw = HALF_WIDTH_TILES, hh = HALF_HEIGHT_TILES;
    _ground = named<TileMapLayer>(this, "Ground");
    _ground->set_tile_set(ProceduralIslandLevel::make_ground_tile_set());
    _ground->set_z_index(-10);
    _ground2 = named<TileMapLayer>(this, "Ground2");
    _ground2->set_tile_set(ProceduralIslandLevel::make_ground_tile_set());
    _ground2->set_z_index(-9);
    std::vector<TileMapLayer::CellWrite> cells;
    for (int y = -hh; y < hh; ++y)
        for (int x = -hw; x < hw; ++x) {
            // A fixed scatter of the grass variants, so the island looks the same on every visit. The
            // products wrap in unsigned arithmetic: a signed one overflows past 29 cells, and an optimiser
            // that assumes it cannot turned this loop into one that never ended.
            const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
            const Vector2i atlas = (h % 7 == 0) ? InfiniteGrasslandStreamer::GRASS_CELLS[1 + (h / 7) % 12]
                                                : InfiniteGrasslandStreamer::GRASS_CELLS[0];
            cells.push_back({{x, y}, 0, atlas, 0});
        }
    _ground->set_cells(cells);
    // The pond in the west, fourteen cells each way with grass all round it. A rod throws 100 to 200 px
    // from its tip whatever the aim, so a throw straight across from any of its four shores lands on the
    // water: the pond is 224 px across, the farthest throw reaches about 210 px past the shore's edge.
    FishingPond::add_layer(this, Rect2i({-30, -11}, {14, 14}), false);
    named<Node2D>(this, "CorpseLayer")->set_z_index(-5);
    auto* ysort = named<Node2D>(this, "YSort");
    ysort->set_y_sort_enabled(true);
    ysort->add_to_group(GameGroups::YSORT);
    named<Node2D>(ysort, "Enemies")->set_y_sort_enabled(true);

    // The farm: plots to the west, the hens and the livestock to the east.
    _farm = ysort->make_child<MyIslandFarmVisuals>();
    _farm->get_farmland_range()->set_position({-150.0f, 70.0f});
    _farm->get_farmland_range()->set_rect({}, {144.0f, 128.0f});
    _farm->get_ranch_range()->set_position({150.0f, 70.0f});
    _farm->get_ranch_range()->set_rect({}, {144.0f, 112.0f});
    _farm->make_child<IslandLivestockSpawner>()->set_position({150.0f, 70.0f});
    place(ysort, FarmBuilding::SCENE_PATH, {-150.0f, -40.0f});
    place(ysort, PlantingBox::SCENE_PATH, {-96.0f, -20.0f});
    place(ysort, Workbench::SCENE_PATH, {-200.0f, -20.0f});
    // The kitchen east of the farmhouse: the pot and the fridge.
    place(ysort, Pot::SCENE_PATH, {-60.0f, -30.0f});
    place(ysort, Fridge::SCENE_PATH, {-36.0f, -36.0f});
    // The butchery station beside the kitchen.
    place(ysort, Butchery::SCENE_PATH, {-4.0f, -30.0f});
    place(ysort, DungeonEntrance::SCENE_PATH, {0.0f, -150.0f});
    auto* back = named<Node2D>(ysort, "DungeonReturnPoint");
    back->set_position({0.0f, -122.0f});
    // The rescued characters, north-east of the start, and their switch after them.
    struct Spot {
        const char* scene;
        Vector2 at;
    };
    for (const Spot& s :
         {Spot{RescueNpc::DAUGHTER_SCENE, {60.0f, -110.0f}}, Spot{RescueNpc::LORD_SCENE, {96.0f, -124.0f}},
          Spot{RescueNpc::LADY_SCENE, {132.0f, -124.0f}}, Spot{RescueNpc::BUTCHER_SCENE, {168.0f, -110.0f}}})
        place(ysort, s.scene, s.at);
    ysort->make_child<MyIslandRescueNpcs>();
    // The blacksmith by the farmhouse and the fishing guy south of the start.
    HubServiceCharacters::place(ysort, {-96.0f, -70.0f}, {40.0f, 150.0f});
    HubServiceCharacters::place_enhancer(ysort, {-136.0f, -70.0f});
    // The anvil on the blacksmith's other side.
    place(ysort, Anvil::SCENE_PATH, {-64.0f, -72.0f});

    auto* walls = named<Node2D>(this, "Walls");
    const float w = float(hw * 32), h = float(hh * 32);
    add_wall(walls, {0, -h / 2 - WALL / 2}, {w + 2 * WALL, WALL});
    add_wall(walls, {0, h / 2 + WALL / 2}, {w + 2 * WALL, WALL});
    add_wall(walls, {-w / 2 - WALL / 2, 0}, {WALL, h});
    add_wall(walls, {w / 2 + WALL / 2, 0}, {WALL, h});
    auto clouds = std::make_unique<CloudController>();
    clouds->set_name("Clouds");
    add_child(std::move(clouds));
}

void MyIslandScene::_draw() {
    const float w = float(HALF_WIDTH_TILES * 32), h = float(HALF_HEIGHT_TILES * 32);
    // A wooden fence round the island: rails on the edge, posts every two tiles.
    const Color rail = Color::from_html("#A9774B"), post = Color::from_html("#6E4A2C");
    draw_rect(Rect2(-w / 2 - WALL, -h / 2 - WALL, w + 2 * WALL, 6), rail);
    draw_rect(Rect2(-w / 2 - WALL, h / 2 + WALL - 6, w + 2 * WALL, 6), rail);
    draw_rect(Rect2(-w / 2 - WALL, -h / 2 - WALL, 6, h + 2 * WALL), rail);
    draw_rect(Rect2(w / 2 + WALL - 6, -h / 2 - WALL, 6, h + 2 * WALL), rail);
    for (float x = -w / 2 - WALL; x <= w / 2 + WALL; x += 32) {
        draw_rect(Rect2(x, -h / 2 - WALL - 2, 4, 10), post);
        draw_rect(Rect2(x, h / 2 + WALL - 8, 4, 10), post);
    }
    for (float y = -h / 2 - WALL; y <= h / 2 + WALL; y += 32) {
        draw_rect(Rect2(-w / 2 - WALL - 1, y, 8, 4), post);
        draw_rect(Rect2(w / 2 + WALL - 7, y, 8, 4), post);
    }
}
