// A dungeon floor in a running tree: the player's start, building every room or only those round the
// player, load steps, the freeze during a fight, and rooms that come back as they were left.
#include <gtest/gtest.h>

#include "dungeon_test_support.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/scenes/decorations/island/island_decorations.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/levels/dungeon_scenes/decoration_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/fog_mask.hpp"
#include "src/scenes/levels/dungeon_scenes/mine_dungeon.hpp"
#include "src/scenes/levels/dungeon_scenes/rock_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"

using namespace dungeon_test;

namespace {

// Key that joins three places: the registration below, the elder_scene that FixedFloor puts on its
// rooms, and the keeper the merchant room then instantiates. A room given an unregistered key
// would have no FloorElder to find.
constexpr const char* FLOOR_ELDER = "res://tests/dungeon/floor_elder";

// A minimal shop keeper whose stock is a shared pointer the tests can compare by identity. Its
// node name matters as well, because the tests look it up in the merchant room with
// find_child("FloorElder").
class FloorElder : public Node2D, public DungeonShopKeeper {
    QM_CLASS(FloorElder, Node2D)
public:
    std::shared_ptr<InventoryData> stock;
    FloorElder() { set_name("FloorElder"); }
    std::shared_ptr<InventoryData> get_shop_inventory() const override { return stock; }
    void set_shop_inventory(const std::shared_ptr<InventoryData>& s) override { stock = s; }
    // Ignores the depth and makes a new inventory at each call. A rebuilt elder left with this
    // fresh stock would therefore hold a different pointer from the one saved before the unload,
    // and the comparison would fail.
    void setup_shop_for_depth(int64_t) override { stock = std::make_shared<InventoryData>(); }
};

// The lambda runs while this file's globals are initialised, so the scene is known before a test
// builds a floor. The bool exists just to give that call somewhere to happen.
const bool registered = [] {
    SceneRegistry::register_scene(FLOOR_ELDER, [] { return std::make_unique<FloorElder>(); });
    return true;
}();

// A floor with a fixed plan:      (0,0) S  (1,0) N  (2,0) M  (3,0) N
//                                 (0,1) N
//                                 (0,2) B
class FixedFloor : public ZabrelDungeonGenerator {
    QM_CLASS(FixedFloor, ZabrelDungeonGenerator)
public:
    // Replaces the random plan so tests can name cells directly. The second value in each record
    // is the number of steps from the start: 3 for (3, 0), 2 for the boss at (0, 2).
    void generate_dungeon_plan() override {
        dungeon_grid.clear();
        dungeon_grid.add({0, 0}, {RoomType::START, 0, 0});
        dungeon_grid.add({1, 0}, {RoomType::NORMAL, 1, 0});
        dungeon_grid.add({2, 0}, {RoomType::MERCHANT, 2, 0});
        dungeon_grid.add({3, 0}, {RoomType::NORMAL, 3, 0});
        dungeon_grid.add({0, 1}, {RoomType::NORMAL, 1, 0});
        dungeon_grid.add({0, 2}, {RoomType::BOSS, 2, 0});
    }
    // Lets the base class find or build the room, then points it at the test elder. Rebuilt rooms
    // come through here too, which is why the merchant has a FloorElder again after an unload. A
    // null result is passed on as it is.
    BaseRoom* _ensure_room_instance(Vector2i cell, bool immediate) override {
        BaseRoom* room = ZabrelDungeonGenerator::_ensure_room_instance(cell, immediate);
        if (room) room->elder_scene = FLOOR_ELDER;
        return room;
    }
};

class DungeonFloor : public DungeonWorld {
protected:
    // Set by add_floor and owned by the floor's sorted layer. A later add_floor call overwrites it
    // with the newest floor's player.
    TestPlayer* player = nullptr;

    // Builds a floor of type F, puts a player in it, adds it to the tree and runs the given number
    // of frames. With frames = 0 the caller sees the state right after the floor enters the tree,
    // before a load step has run. The tree owns the floor, and the returned pointer only borrows
    // it.
    template <class F = ZabrelDungeonGenerator>
    F* add_floor(int64_t depth, bool culling = true, bool boss_room = false, int frames = 1) {
        (void)registered;
        auto floor = std::make_unique<F>();
        // Depth, culling and the player must all be in place before add_child below, because
        // entering the tree already builds the first room and places the player.
        floor->configure_dungeon_floor(depth, boss_room);
        floor->enable_room_view_culling = culling;
        player = floor->get_y_sort()->template make_child<TestPlayer>();
        F* f = tree->get_root()->add_child(std::move(floor));
        tree->step(frames);
        return f;
    }
    // Teleports rather than walks: floor_pos is in the sorted layer's coordinates and is converted
    // to global, then the frames give the floor time to notice. Passing 0 frames moves the player
    // and leaves the stepping to the caller.
    void walk(ZabrelDungeonGenerator* f, Vector2 floor_pos, int frames = 8) {
        player->set_global_position(f->get_y_sort()->to_global(floor_pos));
        tree->step(frames);
    }
    static Vector2 centre(Vector2i cell) { return DungeonPlan::cell_centre(cell); }
    // Looks at direct children only. Nodes queued for deletion are still in the child list until
    // the deletion is carried out, so they are skipped to avoid counting objects that are already
    // gone in effect.
    static int count_of(Node* root, const std::function<bool(Node*)>& pred) {
        int n = 0;
        for (Node* c : root->get_children())
            if (!c->is_queued_for_deletion() && pred(c)) ++n;
        return n;
    }
};

TEST_F(DungeonFloor, WithoutCullingEveryRoomIsBuiltAtOnceAndThePlayerStandsInTheStartRoom) {
    ZabrelDungeonGenerator* f = add_floor(4, false);
    EXPECT_EQ(f->dungeon_grid.size(), 15u);
    EXPECT_EQ(f->live_room_count(), 15);
    for (const auto& [cell, record] : f->dungeon_grid.rooms()) {
        BaseRoom* room = f->get_room(cell);
        ASSERT_NE(room, nullptr);
        EXPECT_TRUE(f->is_set_up(cell));
        EXPECT_EQ(room->room_type, record.type);
        EXPECT_EQ(room->active_doors_mask, record.door_mask);
        EXPECT_EQ(room->get_position(), DungeonPlan::cell_origin(cell));
        EXPECT_EQ(room->dungeon_depth, 4);
    }
    EXPECT_EQ(player->get_position(), Vector2(216.0f, 136.0f));
    EXPECT_EQ(player->light_on, 1);
    EXPECT_EQ(f->get_layer_label()->get_text(), "第4层");
    // Thirty more frames give culling a chance to act. If the switch were ignored, rooms away from
    // the player would be unloaded and the count would drop from 15 to at most MAX_KEEP.
    tree->step(30);
    EXPECT_EQ(f->live_room_count(), 15);
}

TEST_F(DungeonFloor, ClimbingUpPutsThePlayerInTheBossRoom) {
    ZabrelDungeonGenerator* f = add_floor(8, true, true);
    Vector2i boss;
    // The search writes the cell through its second argument, so the result has to be asserted
    // before boss is used.
    ASSERT_TRUE(f->dungeon_grid.first_of_type(RoomType::BOSS, boss));
    EXPECT_EQ(player->get_position(), centre(boss));
    ASSERT_NE(f->get_room(boss), nullptr);
}

TEST_F(DungeonFloor, CullingKeepsThePlayersRoomAndItsNeighboursBuiltTwoAStep) {
    ZabrelDungeonGenerator* f = add_floor(1, true, false, 0);
    // At start: the start room is built and set up at once, its neighbours are queued.
    EXPECT_EQ(f->live_room_count(), 1);
    Vector2i keep[ZabrelDungeonGenerator::MAX_KEEP];
    // keep_set fills the caller's array and returns how many cells it wrote, the player's own room
    // included. That room is already built, so the queue holds one fewer: with two neighbours n is
    // 3 and the queue 2.
    const int n = f->keep_set(keep);
    EXPECT_EQ(f->get_load_queue().size(), size_t(n - 1));
    f->max_rooms_instantiated_per_frame = 2;
    // One load step (odd frame) builds at most two.
    int before = f->live_room_count();
    tree->step(1);
    EXPECT_LE(f->live_room_count() - before, 2);
    // Load steps come every other frame, so six frames hold three of them, enough for six rooms at
    // two each. At most four neighbours were queued, so the whole keep set must be built by now.
    tree->step(6);
    EXPECT_EQ(f->live_room_count(), n);
    BaseRoom* start = f->get_room({0, 0});
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->is_visible());
    EXPECT_NE(start->get_process_mode(), Node::PROCESS_MODE_DISABLED);
    // Walk through the floor along its rooms: never more than five built.
    for (const auto& [cell, record] : f->dungeon_grid.rooms()) {
        walk(f, centre(cell), 2);
        EXPECT_LE(f->live_room_count(), ZabrelDungeonGenerator::MAX_KEEP);
        // A fight freezes loading and unloading, so walking on from here would no longer exercise
        // the limit.
        if (f->get_player_room() && f->get_player_room()->active_state == BaseRoom::COMBAT) break;
    }
}

TEST_F(DungeonFloor, NothingIsBuiltOrUnloadedWhileThePlayersRoomFights) {
    auto* f = add_floor<FixedFloor>(1);
    walk(f, centre({0, 0}), 10);
    walk(f, centre({0, 1}), 12); // the Normal room below: its fight starts
    BaseRoom* fighting = f->get_room({0, 1});
    ASSERT_NE(fighting, nullptr);
    // The freeze depends on this state. Without a running fight the unchanged values below would
    // prove nothing.
    ASSERT_EQ(fighting->active_state, BaseRoom::COMBAT);
    const int64_t counter = f->get_frame_counter();
    const int live = f->live_room_count();
    // Pushed far east, the floor changes nothing until the fight ends.
    player->set_position(centre({0, 1}) + Vector2(100.0f, 0.0f));
    tree->step(10);
    // An unchanged counter shows that the floor's own frame work stopped, not merely that there
    // happened to be nothing to load or unload.
    EXPECT_EQ(f->get_frame_counter(), counter);
    EXPECT_EQ(f->live_room_count(), live);
    EXPECT_EQ(f->get_room({0, 1}), fighting);
}

TEST_F(DungeonFloor, RoomsComeBackAsTheyWereLeft) {
    auto* f = add_floor<FixedFloor>(1);
    walk(f, centre({0, 0}), 10);
    // Clear the room east of the start: enter it and beat its round.
    walk(f, centre({1, 0}), 12);
    BaseRoom* east = f->get_room({1, 0});
    ASSERT_NE(east, nullptr);
    // The rebuilt room may reuse the freed one's memory: its identity is its object id.
    const ObjectID east_id = east->get_instance_id();
    ASSERT_EQ(east->active_state, BaseRoom::COMBAT);
    // Iterates over a copy because a death can change active_enemies during the loop. The weak
    // references cover enemies that are already gone, and damage of current health plus one is
    // sure to kill.
    for (const auto& w : std::vector<WeakRef<Enemy>>(east->get_enemy_manager()->active_enemies))
        if (Enemy* e = w.get())
            e->health_component->take_true_damage(e->health_component->get_current_health() + 1, false);
    // No frame runs between the last blow and this check, so the room has to become cleared within
    // the damage calls themselves.
    ASSERT_EQ(east->active_state, BaseRoom::CLEARED);
    tree->step(200); // the fog reveal ends
    ASSERT_TRUE(east->_fog_revealed);
    // Leave a partly mined rock and a mushroom's drop in it.
    RockManager* rocks = east->get_rock_manager();
    // This rock is just a template for a saved state. It is given stage 1 with 2 health left, its
    // state is handed to the manager, which places a rock from it, and the template is then freed.
    auto extra = std::make_unique<Rock>();
    extra->mineral = "Iron";
    Rock* rock = east->add_child(std::move(extra));
    rock->restore_from(Json{{"stage_index", 1}, {"stage_health", 2}});
    rock->set_position({100.0f, 100.0f});
    rocks->restore_states({rock->collect_state()}, 1);
    rock->queue_free();
    const int rocks_left = int(rocks->collect_states().size());
    const int decorations_left = int(east->collect_decoration_states().size());
    auto pickup = std::make_unique<PickUp>();
    PickUp* drop = east->add_child(std::move(pickup));
    drop->set_position({150.0f, 90.0f});
    // Saved as a global position because unloading moves the drop from the room to the floor's
    // sorted layer, where the same local position would mean another place.
    const Vector2 drop_at = drop->get_global_position();
    // The merchant room (2, 0): note its shop.
    walk(f, centre({2, 0}), 12);
    BaseRoom* merchant = f->get_room({2, 0});
    ASSERT_NE(merchant, nullptr);
    auto* elder = dynamic_cast<FloorElder*>(merchant->find_child("FloorElder", false));
    ASSERT_NE(elder, nullptr);
    // Holding a shared pointer keeps the inventory alive after its elder is gone. Its address
    // cannot be reused meanwhile, so pointer equality later really means the same stock.
    const std::shared_ptr<InventoryData> shop = elder->stock;
    ASSERT_TRUE(shop);
    // Go far west and south: (1, 0) and (2, 0) are unloaded.
    walk(f, centre({0, 0}), 12);
    // Moves without stepping, so the loop below sees every frame from the arrival on and can end
    // the fight as it starts. While it lasted, the frozen floor would not unload the rooms to the
    // east.
    walk(f, centre({0, 1}), 0);
    // (0, 1) is a Normal room: its fight starts; beat it so the floor moves on.
    for (int frame = 0; frame < 30; ++frame) {
        tree->step(1);
        // Fetched anew each frame, since the room may not be built yet. The loop also continues
        // after a kill, which catches enemies that appear in later frames.
        BaseRoom* south = f->get_room({0, 1});
        if (south == nullptr || south->active_state != BaseRoom::COMBAT) continue;
        for (const auto& w : std::vector<WeakRef<Enemy>>(south->get_enemy_manager()->active_enemies))
            if (Enemy* e = w.get())
                e->health_component->take_true_damage(e->health_component->get_current_health() + 1, false);
    }
    ASSERT_NE(f->get_room({0, 1}), nullptr);
    ASSERT_EQ(f->get_room({0, 1})->active_state, BaseRoom::CLEARED);
    tree->step(12);
    // From here on the pointers into the two eastern rooms are stale. The checks below rely on the
    // saved id, counts, positions and shop pointer instead.
    EXPECT_EQ(f->get_room({1, 0}), nullptr);
    EXPECT_EQ(f->get_room({2, 0}), nullptr);
    EXPECT_EQ(f->_rooms_cleared.count({1, 0}), 1u);
    EXPECT_TRUE(f->_rooms_fog_revealed[Vector2i(1, 0)]);
    EXPECT_EQ(f->get_cached_merchant_stock({2, 0}), shop);
    // The drop lies where it was, on the floor's sorted layer, still a live pickup.
    EXPECT_EQ(drop->get_parent(), f->get_y_sort());
    EXPECT_EQ(drop->get_global_position(), drop_at);
    // Back east: the rooms are rebuilt as they were left.
    walk(f, centre({0, 0}), 12);
    walk(f, centre({1, 0}) + Vector2(0.0f, 60.0f), 12);
    BaseRoom* again = f->get_room({1, 0});
    ASSERT_NE(again, nullptr);
    // Proves that the room was really unloaded and built again. Had it stayed alive, all the
    // checks on restored state would pass without testing anything.
    ASSERT_NE(again->get_instance_id(), east_id);
    EXPECT_TRUE(again->_skip_spawn);
    EXPECT_EQ(again->active_state, BaseRoom::CLEARED);
    EXPECT_FALSE(again->get_fog_mask()->is_visible());
    EXPECT_EQ(again->get_spawn_area(), nullptr);
    // An equal count rules out both a fresh roll of rocks and restored rocks being added on top of
    // newly rolled ones.
    EXPECT_EQ(int(again->collect_rock_states().size()), rocks_left);
    EXPECT_EQ(int(again->collect_decoration_states().size()), decorations_left);
    bool found_partly_mined = false;
    // Searches by content because the order of the saved states is not part of what is promised.
    for (const Json& s : again->collect_rock_states())
        if (JsonUtil::get_int(s, "stage_index") == 1 && JsonUtil::get_int(s, "stage_health") == 2)
            found_partly_mined = true;
    EXPECT_TRUE(found_partly_mined);
    walk(f, centre({2, 0}), 12);
    BaseRoom* merchant_again = f->get_room({2, 0});
    ASSERT_NE(merchant_again, nullptr);
    auto* elder_again = dynamic_cast<FloorElder*>(merchant_again->find_child("FloorElder", false));
    ASSERT_NE(elder_again, nullptr);
    EXPECT_EQ(elder_again->stock, shop);
}

TEST_F(DungeonFloor, ABrokenMushroomIsNotKeptButItsDropIs) {
    auto* f = add_floor<FixedFloor>(1);
    BaseRoom* start = f->get_room({0, 0});
    ASSERT_NE(start, nullptr);
    DecorationManager* decorations = start->get_decoration_manager();
    // The first two records are well formed. The third names an unknown scene and the fourth has a
    // number for its position and no scene, and the call must get past both. The count is taken
    // afterwards, so the test does not depend on what becomes of them.
    decorations->restore_states({Json{{"position", {60.0, 60.0}}, {"scene_path", Mushroom::RED_SCENE}},
                                 Json{{"position", {90.0, 60.0}}, {"scene_path", Torch::SCENE_PATH}},
                                 Json{{"scene_path", "res://scenes/decorations/no_such_prop"}}, Json{{"position", 3}}});
    tree->step(1);
    Mushroom* mushroom = nullptr;
    for (Node* c : start->get_children())
        if (auto* m = dynamic_cast<Mushroom*>(c); m && m->get_global_position() == Vector2(60.0f, 60.0f)) mushroom = m;
    ASSERT_NE(mushroom, nullptr);
    const int before = int(decorations->collect_states().size());
    mushroom->take_damage(Mushroom::MAX_HEALTH, false);
    tree->step(2);
    EXPECT_EQ(int(decorations->collect_states().size()), before - 1);
    const int drops = count_of(start, [](Node* n) { return dynamic_cast<PickUp*>(n) != nullptr; });
    EXPECT_GE(drops, 1);
    // Called directly and checked without a step, so the drops must change parent during the call.
    // Equal counts before and after mean none was lost with the room.
    f->_unload_room({0, 0});
    EXPECT_EQ(count_of(f->get_y_sort(), [](Node* n) { return dynamic_cast<PickUp*>(n) != nullptr; }), drops);
    const auto& kept = f->_rooms_decoration_states[Vector2i(0, 0)];
    EXPECT_EQ(int(kept.size()), before - 1);
}

TEST_F(DungeonFloor, ARestoredRockStateTakesSafeDefaults) {
    auto* f = add_floor<FixedFloor>(1);
    BaseRoom* start = f->get_room({0, 0});
    RockManager* rocks = start->get_rock_manager();
    const size_t before = rocks->get_placed().size();
    // One state is empty, the other has an unknown mineral and text where coordinates belong.
    // Neither may be discarded: both become plain rocks at the origin in stage 0.
    rocks->restore_states({Json::object(), Json{{"mineral", "Unobtainium"}, {"position", {"x", "y"}}}}, 1);
    ASSERT_EQ(rocks->get_placed().size(), before + 2);
    // Restored rocks are appended after those the room already had, so the two new ones sit at
    // before and before + 1.
    for (size_t i = before; i < before + 2; ++i) {
        auto* rock = dynamic_cast<Rock*>(rocks->get_placed()[i].get());
        ASSERT_NE(rock, nullptr);
        EXPECT_EQ(rock->mineral, "Rock");
        EXPECT_EQ(rock->get_global_position(), Vector2(0.0f, 0.0f));
        EXPECT_EQ(rock->get_stage_index(), 0);
    }
}

TEST_F(DungeonFloor, AMineIsAPeacefulCorridorWithItsExitInTheFarRoom) {
    auto* mine = add_floor<MineDungeonGenerator>(1, false);
    (void)mine;
    // Configured the way the game scene does it, on a fresh mine.
    auto fresh = std::make_unique<MineDungeonGenerator>();
    // Must precede add_child, as the plan, label and rocks are made once the mine is in the tree.
    // The list limits every rock to gold and the second argument becomes the label's text.
    fresh->configure_mine({"Gold"}, "黄金矿洞");
    fresh->enable_room_view_culling = false;
    fresh->create_player_when_missing = false;
    MineDungeonGenerator* m = tree->get_root()->add_child(std::move(fresh));
    tree->step(2);
    EXPECT_GE(m->dungeon_grid.size(), 10u);
    EXPECT_LE(m->dungeon_grid.size(), 15u);
    EXPECT_EQ(m->get_layer_label()->get_text(), "黄金矿洞");
    const Vector2i exit = m->get_mine_exit_cell();
    // The corridor runs along row 0 from x = 0, so the last cell is the size minus one: a mine of
    // 12 rooms has its exit at (11, 0).
    EXPECT_EQ(exit, Vector2i(int(m->dungeon_grid.size()) - 1, 0));
    int rocks = 0;
    for (const auto& [cell, record] : m->dungeon_grid.rooms()) {
        BaseRoom* room = m->get_room(cell);
        ASSERT_NE(room, nullptr);
        EXPECT_TRUE(room->combat_disabled);
        // Compared in both directions, so the far room must carry the flag and no other room may.
        EXPECT_EQ(room->is_mine_exit_room, cell == exit);
        const int here = int(room->get_rock_manager()->get_placed().size());
        EXPECT_GE(here, 16);
        EXPECT_LE(here, 24);
        for (const auto& w : room->get_rock_manager()->get_placed())
            if (auto* r = dynamic_cast<Rock*>(w.get())) {
                EXPECT_EQ(r->mineral, "Gold");
            }
        rocks += here;
    }
    EXPECT_GT(rocks, 0);
    BaseRoom* far = m->get_room(exit);
    tree->step(1);
    EXPECT_TRUE(far->get_return_portal()->is_mine_exit);
    EXPECT_TRUE(far->get_return_portal()->is_visible());
    EXPECT_EQ(far->get_return_portal()->get_position(), Vector2(208.0f, 168.0f));
    EXPECT_FALSE(far->get_go_deeper()->is_visible());
}

TEST(DungeonMinerals, DepthWeightsFollowTheTableAndAFilterWins) {
    struct Case {
        int64_t depth;
        int64_t w[6];
    };
    // For depth d the first five weights follow 2d-1, 3d+1, 2d+6, 2d+18 and d+19. The last is what
    // remains of 100, but never below 5. At depth 5 the five sum to 93 and leave 7; at depth 6
    // they sum to 103, so the floor of 5 applies and the total grows to 108. Depth -4 gives the
    // same row as depth 1.
    const Case cases[] = {{1, {1, 4, 8, 20, 20, 47}},    {3, {5, 10, 12, 24, 22, 27}},
                          {5, {9, 16, 16, 28, 24, 7}},   {6, {11, 19, 18, 30, 25, 5}},
                          {10, {19, 31, 26, 38, 29, 5}}, {60, {119, 181, 126, 138, 79, 5}},
                          {-4, {1, 4, 8, 20, 20, 47}}};
    for (const Case& c : cases) {
        int64_t w[6];
        RockManager::mineral_weights(c.depth, w);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], c.w[i]) << c.depth << " " << i;
    }
    // Draws walk the weights in order. At depth 1 Diamond has weight 1 and so owns draw 0 alone;
    // the first five weights sum to 53, so 52 is the last Coal and 53 to 99 are Rock.
    EXPECT_EQ(RockManager::mineral_for_draw(1, 0), "Diamond");
    EXPECT_EQ(RockManager::mineral_for_draw(1, 52), "Coal");
    EXPECT_EQ(RockManager::mineral_for_draw(1, 53), "Rock");
    EXPECT_EQ(RockManager::mineral_for_draw(1, 99), "Rock");
    int64_t huge[6];
    // Multiplying the largest depth would overflow and could turn weights negative, so they must
    // stay positive even here.
    RockManager::mineral_weights(INT64_MAX, huge);
    for (int64_t x : huge) EXPECT_GT(x, 0);
    RockManager manager;
    manager.mineral_filter = {"Silver"};
    for (int i = 0; i < 50; ++i) EXPECT_EQ(manager.pick_mineral(60), "Silver");
    struct Count {
        int64_t min, max, lo, hi;
    };
    // Each case gives the configured bounds and the range expected from them. Both 0 to 0 and the
    // reversed 5 to 3 roll 0 to 5, a proper range is used as given, and 100 to 200 is capped at
    // 64.
    for (const Count& c : {Count{0, 0, 0, 5}, Count{5, 3, 0, 5}, Count{16, 24, 16, 24}, Count{100, 200, 64, 64}}) {
        manager.rocks_per_room_min = c.min;
        manager.rocks_per_room_max = c.max;
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        // Both ends of the range must turn up, not just stay unbroken. With at most nine possible
        // values, 500 rolls make missing one of them practically impossible.
        for (int i = 0; i < 500; ++i) {
            const int64_t n = manager.roll_count();
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

} // namespace
