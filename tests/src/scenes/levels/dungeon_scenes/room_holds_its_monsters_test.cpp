// A locked dungeon room holds what fights in it. Every boss of the dungeon's boss bands fights a minute in
// its boss room, on several seeds, while its target stands by one wall or corner after another (so each
// retreat, shift, dodge, charge and jump is made against a wall), and every ordinary monster kind does
// the same in a normal room; through real physics frames, no body may end a frame outside the walkable
// floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dungeon_test_support.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"

using namespace dungeon_test;

namespace {

// The places the target stands by in turn, in room coordinates: each corner and the middle of each wall,
// a little off the wall, then the middle of the room.
const std::vector<Vector2> TARGET_STANDS = {
    {40.0f, 232.0f}, {392.0f, 40.0f}, {40.0f, 40.0f},   {392.0f, 232.0f}, {216.0f, 232.0f},
    {216.0f, 40.0f}, {40.0f, 136.0f}, {392.0f, 136.0f}, {216.0f, 136.0f}, {60.0f, 200.0f},
};
constexpr int FRAMES_PER_STAND = 6 * 60;
// Every so often each fighter takes a hard hit from the middle of the room, which knocks it toward a wall.
constexpr int FRAMES_PER_KNOCK = 90;
constexpr double KNOCK_POWER = 3.0;

// The floor inside the walls, in world coordinates: where a body may stand.
Rect2 walkable_floor(const BaseRoom& room) {
    const float t = float(BaseRoom::TILE);
    return Rect2(room.get_global_position() + Vector2(t, t),
                 Vector2(BaseRoom::WIDTH - 2.0f * t, BaseRoom::HEIGHT - 2.0f * t));
}

struct BodyCircle {
    Vector2 centre;
    float radius = 0.0f;
};

BodyCircle body_of(Enemy& e) {
    auto* shape = dynamic_cast<CollisionShape2D*>(e.get_node_or_null("CollisionShape2D"));
    if (shape == nullptr) return {e.get_global_position(), 0.0f};
    auto* circle = dynamic_cast<CircleShape2D*>(shape->get_shape().get());
    const float r = circle != nullptr ? circle->get_radius() * std::abs(shape->get_global_scale().x) : 0.0f;
    return {shape->get_global_position(), r};
}

// The whole body on the floor: a body in a wall is not standing in the room (and the physics pushes a body
// out of a wall on its nearer side, which for the one-tile frame can be the void beyond). The physics
// keeps a safe margin well under the pixel allowed here.
constexpr float WALL_TOUCH_PX = 1.0f;
bool inside(const Rect2& floor, const BodyCircle& b) {
    const float r = std::max(0.0f, b.radius - WALL_TOUCH_PX);
    return b.centre.x - r >= floor.position.x && b.centre.x + r <= floor.end().x &&
           b.centre.y - r >= floor.position.y && b.centre.y + r <= floor.end().y;
}

class TargetWithHealth : public TestPlayer {
    QM_CLASS(TargetWithHealth, TestPlayer)
public:
    TargetWithHealth() {
        auto* hc = make_child<HealthComponent>();
        hc->set_name(HealthComponent::NODE_NAME);
        hc->set_max_health(1000000);
        hc->set_current_health(1000000);
    }
};

class RoomFight : public DungeonWorld {
protected:
    Node2D* layer = nullptr;
    TargetWithHealth* target = nullptr;
    BaseRoom* room = nullptr;

    void SetUp() override {
        DungeonWorld::SetUp();
        layer = tree->get_root()->make_child<Node2D>();
        layer->set_name("YSort");
        target = layer->make_child<TargetWithHealth>();
        target->set_position({-400.0f, -400.0f});
        tree->step(1);
    }
    // A room with a doorway to the west, entered: the fight starts and locks the doorway.
    void enter_room(const std::string& type, int64_t depth, const DungeonRoundTable* table = nullptr) {
        auto made = std::make_unique<BaseRoom>();
        made->set_position({432.0f, 0.0f});
        made->get_enemy_manager()->round_table = table;
        made->setup(8, type, depth);
        room = layer->add_child(std::move(made));
        tree->step(1);
        target->set_global_position(room->to_global(BaseRoom::ROOM_CENTER_LOCAL));
        tree->step(3);
    }
    std::vector<Enemy*> fighters() const {
        std::vector<Enemy*> out;
        for (Node* n : tree->get_nodes_in_group(GameGroups::ENEMY))
            if (auto* e = dynamic_cast<Enemy*>(n); e != nullptr && !e->is_queued_for_deletion()) out.push_back(e);
        return out;
    }
    // Runs the fight with the target by each wall in turn; answers the first frame a body stood outside
    // the floor (empty when none did). The target never dies, so the fight runs on.
    std::string fight_by_every_wall() {
        const Rect2 floor = walkable_floor(*room);
        int frame = 0;
        for (Vector2 stand : TARGET_STANDS) {
            target->set_global_position(room->to_global(stand));
            for (int i = 0; i < FRAMES_PER_STAND; ++i, ++frame) {
                if (frame % FRAMES_PER_KNOCK == FRAMES_PER_KNOCK - 1)
                    for (Enemy* e : fighters())
                        e->knock_back(room->to_global(BaseRoom::ROOM_CENTER_LOCAL), KNOCK_POWER);
                tree->step(1);
                for (Enemy* e : fighters()) {
                    const BodyCircle b = body_of(*e);
                    if (inside(floor, b)) continue;
                    std::ostringstream why;
                    why << e->get_name() << " left the floor at frame " << frame << " (" << frame / 60.0
                        << " s): body of radius " << b.radius << " at (" << b.centre.x - room->get_global_position().x
                        << ", " << b.centre.y - room->get_global_position().y << ") in room coordinates, state "
                        << int(e->active_state) << ", target by (" << stand.x << ", " << stand.y << ")";
                    return why.str();
                }
            }
        }
        return {};
    }
};

// ------------------------------------------------------------------------------------------- bosses

struct BossCase {
    int64_t depth;
    const char* boss;
};

// The fight's seed decides which attacks, dodges and rolls a boss draws, and so which of its moves are made
// against which wall. A move that can end in a wall does so only on some draws: a dodge slide that did
// not stop where the cursed spirit's body first touched a wall put the body into the wall on a quarter
// to two fifths of the seeds, and never on this test's first seed. Sixteen seeds per boss miss a fault
// that shows on a quarter of them about once in a hundred; a fight takes well under a second.
constexpr uint64_t FIRST_SEED = 20261231;
constexpr int SEEDS_PER_BOSS = 16;

class BossArena : public RoomFight, public ::testing::WithParamInterface<std::tuple<BossCase, int>> {};

TEST_P(BossArena, EveryMoveKeepsTheBossInside) {
    const auto& [c, seed_index] = GetParam();
    const uint64_t seed = FIRST_SEED + uint64_t(seed_index);
    rng.set_seed(seed);
    enter_room("Boss", c.depth);
    ASSERT_EQ(room->active_state, BaseRoom::COMBAT);
    std::vector<Enemy*> bosses = fighters();
    ASSERT_EQ(bosses.size(), 1u);
    ASSERT_TRUE(bosses.front()->is_boss());
    const std::string escaped = fight_by_every_wall();
    EXPECT_TRUE(escaped.empty()) << c.boss << " at depth " << c.depth << ", seed " << seed << ": " << escaped;
}

// One depth in each boss band of the dungeon (the boss challenge fights the same bosses at the same depths).
INSTANTIATE_TEST_SUITE_P(
    EveryDungeonBoss, BossArena,
    ::testing::Combine(::testing::Values(BossCase{5, "minotaur"}, BossCase{15, "caster"}, BossCase{25, "stone_statue"},
                                         BossCase{35, "dark_warrior"}, BossCase{45, "crystal_knight"},
                                         BossCase{57, "bloodfiend"}, BossCase{65, "corruption"},
                                         BossCase{75, "element_mage"}, BossCase{85, "hell_cat"},
                                         BossCase{95, "cursed_spirit"}),
                       ::testing::Range(0, SEEDS_PER_BOSS)),
    [](const ::testing::TestParamInfo<std::tuple<BossCase, int>>& i) {
        return std::string(std::get<0>(i.param).boss) + "_seed" + std::to_string(std::get<1>(i.param));
    });

// ------------------------------------------------------------------------------------------- monsters

struct MonsterCase {
    const char* kind;
};

class DungeonRoom : public RoomFight, public ::testing::WithParamInterface<MonsterCase> {
protected:
    DungeonRoundTable only_this_kind;
};

TEST_P(DungeonRoom, EveryMonsterMoveStaysInTheRoom) {
    const std::string kind = GetParam().kind;
    const DungeonRoundTable& packaged = DungeonRoundTable::get();
    for (const DungeonRoundTable::Kind& k : packaged.kinds)
        if (k.id == kind) only_this_kind.kinds.push_back(k);
    ASSERT_EQ(only_this_kind.kinds.size(), 1u) << kind;
    only_this_kind.pools.push_back(DungeonRoundTable::Pool{1, INT64_MAX, {100}});
    only_this_kind.bosses = packaged.bosses;
    only_this_kind.round = packaged.round;
    // Deep enough for full rounds with elites, fast monsters and the room's rocks and graves.
    enter_room("Normal", 30, &only_this_kind);
    ASSERT_EQ(room->active_state, BaseRoom::COMBAT);
    ASSERT_FALSE(fighters().empty());
    const std::string escaped = fight_by_every_wall();
    EXPECT_TRUE(escaped.empty()) << kind << ": " << escaped;
}

INSTANTIATE_TEST_SUITE_P(EveryMonsterKind, DungeonRoom,
                         ::testing::Values(MonsterCase{"normal"}, MonsterCase{"shooter"}, MonsterCase{"charger"},
                                           MonsterCase{"jumper"}, MonsterCase{"zombie"}, MonsterCase{"giant"},
                                           MonsterCase{"bat"}),
                         [](const ::testing::TestParamInfo<MonsterCase>& i) { return std::string(i.param.kind); });

} // namespace
