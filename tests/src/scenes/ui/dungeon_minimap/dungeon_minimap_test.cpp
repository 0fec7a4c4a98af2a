// The dungeon minimap: binding to a floor, the layout of a plan on a canvas, what is drawn before and
// after the player explores, the cleared tint, the player dot and the saved open flag.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/label.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap.hpp"
#include "tests/src/scenes/levels/dungeon_scenes/dungeon_test_support.hpp"

using namespace dungeon_test;

namespace {

// Records what the map draws.
class Recorder : public MinimapPainter {
public:
    // One record serves every shape, so rect changes meaning with what: a line keeps its start and
    // the offset to its end, a disc or ring its centre and its radius in both size fields, a text
    // only its position.
    struct Call {
        std::string what;
        Rect2 rect;
        Color colour;
        bool filled = true;
        float width = 0.0f;
        std::string text;
    };
    // Tests may change this before painting; the map lays itself out from size().
    Vector2 canvas{100.0f, 64.0f};
    std::vector<Call> calls;
    Vector2 size() const override { return canvas; }
    void rect(Rect2 r, Color c, bool filled, float width) override {
        calls.push_back({"rect", r, c, filled, width, ""});
    }
    void line(Vector2 a, Vector2 b, Color c, float width) override {
        calls.push_back({"line", Rect2(a, b - a), c, true, width, ""});
    }
    void disc(Vector2 centre, float radius, Color c) override {
        calls.push_back({"disc", Rect2(centre, Vector2(radius, radius)), c, true, 0.0f, ""});
    }
    void ring(Vector2 centre, float radius, int, Color c, float width) override {
        calls.push_back({"ring", Rect2(centre, Vector2(radius, radius)), c, false, width, ""});
    }
    // The size depends on the font size alone, not on the string or a loaded font: size 10 gives 6
    // x 10. Text placement is thus the same on every machine.
    Vector2 text_size(const std::string&, int font_size) const override {
        return {float(font_size) * 0.6f, float(font_size)};
    }
    void text(Vector2 at, const std::string& t, int, Color c) override {
        calls.push_back({"text", Rect2(at, {}), c, true, 0.0f, t});
    }

    // Colours must match exactly, so a room whose fill is blended with another colour is not
    // counted under either one.
    int count(const std::string& what, Color c) const {
        int n = 0;
        for (const Call& call : calls)
            if (call.what == what && call.colour == c) ++n;
        return n;
    }
    // Finds the first filled rect whose top left corner lies within 0.001 of the given one; the
    // size is not compared. The pointer refers into calls, so it must not be kept across further
    // painting.
    const Call* filled_at(Rect2 r) const {
        for (const Call& call : calls)
            if (call.what == "rect" && call.filled && std::abs(call.rect.position.x - r.position.x) < 1e-3f &&
                std::abs(call.rect.position.y - r.position.y) < 1e-3f)
                return &call;
        return nullptr;
    }
};

// A floor of 5 x 3 cells:  (0,0) S (1,0) N (2,0) N (3,0) N (4,0) B
//                                  (1,1) M
//                                  (1,2) N
class SpanFloor : public ZabrelDungeonGenerator {
    QM_CLASS(SpanFloor, ZabrelDungeonGenerator)
public:
    // Replaces the generator's plan with a fixed one, so that cell sizes, room counts and door
    // counts can be worked out by hand. Clearing first keeps a repeated call from piling rooms
    // onto an old plan.
    void generate_dungeon_plan() override {
        dungeon_grid.clear();
        dungeon_grid.add({0, 0}, {RoomType::START, 0, 0});
        dungeon_grid.add({1, 0}, {RoomType::NORMAL, 1, 0});
        dungeon_grid.add({2, 0}, {RoomType::NORMAL, 2, 0});
        dungeon_grid.add({3, 0}, {RoomType::NORMAL, 3, 0});
        dungeon_grid.add({4, 0}, {RoomType::BOSS, 4, 0});
        dungeon_grid.add({1, 1}, {RoomType::MERCHANT, 2, 0});
        dungeon_grid.add({1, 2}, {RoomType::NORMAL, 3, 0});
    }
};

class DungeonMinimapTest : public DungeonWorld {
protected:
    // The tree owns all three nodes; these are plain pointers for the tests to use. The player is
    // a child of the floor's sorted layer and goes away with the floor.
    SpanFloor* floor = nullptr;
    TestPlayer* player = nullptr;
    DungeonMinimap* map = nullptr;

    // The floor is configured before it enters the tree, and a frame is run before the map is
    // bound, so that binding finds a floor that is ready. Moving the unique_ptr does not move the
    // floor itself, so the player pointer taken earlier stays good.
    void make(int64_t depth = 6) {
        auto f = std::make_unique<SpanFloor>();
        f->configure_dungeon_floor(depth, false);
        player = f->get_y_sort()->make_child<TestPlayer>();
        floor = tree->get_root()->add_child(std::move(f));
        map = tree->get_root()->make_child<DungeonMinimap>();
        tree->step(1);
        map->bind_dungeon(floor, player);
    }
};

TEST_F(DungeonMinimapTest, AFiveByThreePlanFillsTheWidthAndIsCentredInTheHeight) {
    make();
    ASSERT_TRUE(map->is_bound());
    // With a margin of 2 on each side the width allows (100 - 4) / 5 = 19.2 a cell and the height
    // (64 - 4) / 3 = 20; the smaller one wins so that the whole plan fits. The rows then take 57.6
    // of the 64, and half of the rest, 3.2, is the top offset.
    const DungeonMinimap::Layout l = map->layout_for({100.0f, 64.0f});
    EXPECT_NEAR(l.cell, 19.2f, 1e-4f);
    EXPECT_NEAR(l.origin.x, 2.0f, 1e-4f);
    EXPECT_NEAR(l.origin.y, 3.2f, 1e-4f);
    const Rect2 sq = map->room_square(l, {1, 2});
    EXPECT_NEAR(sq.position.x, 2.0f + 19.2f, 1e-4f);
    EXPECT_NEAR(sq.position.y, 3.2f + 2 * 19.2f, 1e-4f);
    // A room's square covers 0.88 of its cell, 19.2 x 0.88 = 16.896, and starts at the cell's
    // corner. The remainder is the gap between neighbours.
    EXPECT_NEAR(sq.size.x, 16.896f, 1e-3f);
    EXPECT_EQ(map->get_depth_label()->get_text(), "第6层");
}

TEST_F(DungeonMinimapTest, OnlyStartBossAndMerchantShowAtFirstAndAWalkColoursTheNextRoom) {
    make();
    Recorder r;
    map->paint_map(r);
    ASSERT_FALSE(r.calls.empty());
    // The background has to be the first call, since anything drawn before it would be covered.
    EXPECT_EQ(r.calls.front().what, "rect");
    EXPECT_EQ(r.calls.front().colour, DungeonMinimap::COLOR_BG);
    EXPECT_EQ(r.count("rect", DungeonMinimap::COLOR_START), 1);
    EXPECT_EQ(r.count("rect", DungeonMinimap::COLOR_BOSS), 1);
    EXPECT_EQ(r.count("rect", DungeonMinimap::COLOR_MERCHANT), 1);
    // The four normal rooms. With the start, the boss and the merchant they make up the seven
    // rooms of the plan, so each room is drawn once.
    EXPECT_EQ(r.count("rect", DungeonMinimap::COLOR_UNDISCOVERED), 4);
    EXPECT_EQ(r.count("rect", DungeonMinimap::COLOR_NORMAL), 0);
    int letters = 0;
    for (const auto& c : r.calls)
        if (c.what == "text") letters += (c.text == "B" || c.text == "M") ? 1 : 0;
    EXPECT_EQ(letters, 2);
    // Doors: the start's east, the boss's west, the merchant's north and south.
    EXPECT_EQ(r.count("line", DungeonMinimap::COLOR_DOOR), 4);
    // The player stands at the start room's centre: the dot at its square's centre.
    const DungeonMinimap::Layout l = map->layout_for(r.canvas);
    // The recorder keeps a disc's centre in rect.position, so it can be compared with the square's
    // centre directly.
    const Rect2 start_sq = map->room_square(l, {0, 0});
    bool dot = false;
    for (const auto& c : r.calls)
        if (c.what == "disc" && c.colour == DungeonMinimap::COLOR_PLAYER)
            dot = c.rect.position.distance_to(start_sq.get_center()) < 1e-3f;
    EXPECT_TRUE(dot);

    // Into the room east: coloured on the next frame, with its doors.
    player->set_position(DungeonPlan::cell_centre({1, 0}));
    // Discovery happens as the map processes a frame, not when the player's position is set.
    tree->step(1);
    EXPECT_TRUE(map->is_discovered({1, 0}));
    Recorder after;
    map->paint_map(after);
    EXPECT_EQ(after.count("rect", DungeonMinimap::COLOR_NORMAL), 1);
    EXPECT_EQ(after.count("rect", DungeonMinimap::COLOR_UNDISCOVERED), 3);
    EXPECT_EQ(after.count("rect", DungeonMinimap::COLOR_CURRENT), 1);
    // The new room adds its west, east and south doors. The door it shares with the start is drawn
    // from both sides, which is why it counts again here.
    EXPECT_EQ(after.count("line", DungeonMinimap::COLOR_DOOR), 4 + 3);
}

TEST_F(DungeonMinimapTest, ARoomTheFloorRemembersAsClearedIsTinted) {
    make();
    player->set_position(DungeonPlan::cell_centre({1, 0}));
    tree->step(1);
    // Set on the floor directly and checked with no frame in between: the map asks the floor for
    // cleared rooms and keeps no copy that could go stale.
    floor->_rooms_cleared[{1, 0}] = true;
    EXPECT_TRUE(map->is_cleared({1, 0}));
    Recorder r;
    map->paint_map(r);
    // The room is discovered, but its blended fill no longer equals the plain colour, so the exact
    // count is zero and the fill has to be found by position.
    EXPECT_EQ(r.count("rect", DungeonMinimap::COLOR_NORMAL), 0);
    const Rect2 sq = map->room_square(map->layout_for(r.canvas), {1, 0});
    const Recorder::Call* fill = r.filled_at(sq);
    ASSERT_NE(fill, nullptr);
    const Color n = DungeonMinimap::COLOR_NORMAL, c = DungeonMinimap::COLOR_CLEARED;
    // The fill goes 55% of the way from the normal to the cleared colour. A channel going from 0.2
    // to 0.6 would end at 0.2 + 0.4 x 0.55 = 0.42.
    EXPECT_NEAR(fill->colour.g, n.g + (c.g - n.g) * 0.55f, 1e-4f);
    EXPECT_NEAR(fill->colour.b, n.b + (c.b - n.b) * 0.55f, 1e-4f);
}

TEST_F(DungeonMinimapTest, TheOpenFlagIsSavedAndReadOnTheNextFloor) {
    make();
    EXPECT_TRUE(map->is_panel_open()); // open by default
    EXPECT_TRUE(map->is_visible());
    map->toggle_panel();
    EXPECT_FALSE(map->is_panel_open());
    EXPECT_FALSE(map->is_visible());
    // The toggle reaches the manager at once, without waiting for the map to close or the floor to
    // end.
    EXPECT_FALSE(manager->get_dungeon_minimap_panel_open());
    auto* second = tree->get_root()->make_child<DungeonMinimap>();
    // Binding is where a new map takes up the saved flag: this one never had its own panel
    // toggled, yet it comes up closed.
    second->bind_dungeon(floor, player);
    EXPECT_TRUE(second->is_bound());
    EXPECT_FALSE(second->is_panel_open());
    EXPECT_FALSE(second->is_visible());
    // Unbound: toggling does nothing and saves nothing.
    second->unbind();
    // The saved flag is false at this point, so a toggle that still worked would show the map and
    // turn the flag to true.
    second->toggle_panel();
    EXPECT_FALSE(second->is_visible());
    EXPECT_FALSE(manager->get_dungeon_minimap_panel_open());
}

TEST_F(DungeonMinimapTest, ALevelWithoutAPlanLeavesTheMapUnboundAndHidden) {
    make();
    auto* plain = tree->get_root()->make_child<Level>();
    // The map was bound to a dungeon a moment ago, so this also shows that a failed binding lets
    // go of the old floor and does not keep drawing its rooms.
    map->bind_dungeon(plain, player);
    EXPECT_FALSE(map->is_bound());
    EXPECT_FALSE(map->is_visible());
    Recorder r;
    map->paint_map(r);
    ASSERT_EQ(r.calls.size(), 1u); // the background only
    Recorder tiny;
    // A canvas 1 wide is smaller than the margins alone, 1 - 4 = -3, so not even the background is
    // drawn.
    tiny.canvas = {1.0f, 40.0f};
    map->paint_map(tiny);
    EXPECT_TRUE(tiny.calls.empty());
}

} // namespace
