// Floor 1's boss room by input events: the floor picker opens floor 1, the rooms on the way are fought
// through, and the minotaur is met and fought twice over. First with the player against the room's top
// wall, the boss coming up from below: its whole body, head and health bar, stays inside its room, where
// nothing of the next room (its fog, its dark rim) is drawn over it. Then from the room's bottom, the boss
// coming down from above and swinging from just north of the player: its health bar passes where the
// floor label "第1层" stands at the top of the screen, and the label steps aside while it does. With
// QUELMOR_SHOT_DIR set the frames are saved there, to look at.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "draw_list_checks.hpp"
#include "dungeon_script.hpp"
#include "engine/render/canvas_commands.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"

using namespace island_script;
using namespace menu_script;
using namespace dungeon_script;
using draw_list_checks::on_screen;
using draw_list_checks::under;

namespace {

const BaseRoom* room_of(const Node* n) {
    for (; n != nullptr; n = n->get_parent())
        if (auto* room = dynamic_cast<const BaseRoom*>(n)) return room;
    return nullptr;
}

// What of another room is drawn over the boss where it shows on the screen: one line per piece.
std::vector<std::string> other_rooms_over(const DrawList& list, const Enemy* boss, const BaseRoom* own) {
    std::vector<std::string> out;
    for (const CanvasDraw& canvas : list.canvases) {
        Rect2 body;
        bool seen = false;
        for (const DrawItem& d : canvas.items) {
            if (d.commands == nullptr || d.commands->empty()) continue;
            if (under(d.item, boss)) {
                const Rect2 r = on_screen(canvas, d);
                body = seen ? body.merge(r) : r;
                seen = true;
                continue;
            }
            if (!seen) continue;
            const BaseRoom* room = room_of(d.item);
            if (room == nullptr || room == own) continue;
            if (on_screen(canvas, d).intersects(body.grow(-0.5f)))
                out.push_back(room->get_name() + "/" + d.item->get_name());
        }
    }
    return out;
}

// The floor label is drawn (shown and not faded out).
bool label_drawn(const Label* label) { return label->is_visible_in_tree() && label->get_modulate().a > 0.0f; }

// Swings at the boss now and then and drinks when low, for `sec` or until the boss is dead or gone,
// checking `each_frame(boss)` every frame it still stands.
void fight_here(GameDriver& d, const WeakRef<Enemy>& boss_ref, double sec,
                const std::function<void(Enemy*)>& each_frame) {
    const int frames = int(sec * 60.0);
    for (int f = 0; f < frames; ++f) {
        Enemy* boss = boss_ref.get();
        if (boss == nullptr || boss->active_state == Enemy::State::DEAD) return;
        if (f % 40 == 0) {
            d.move_mouse(d.world_to_view(boss->get_global_position()));
            d.mouse_down(d.world_to_view(boss->get_global_position()));
        }
        if (f % 40 == 4) d.mouse_up(d.world_to_view(boss->get_global_position()));
        if (f % 60 == 0) drink_when_low(d);
        d.frames(1);
        if (Enemy* still = boss_ref.get()) each_frame(still);
    }
}

} // namespace

TEST(BossRoomView, TheBossShowsWholeInItsRoomAndTheFloorLabelStepsAsideForItsBar) {
    write_returning_player_profile(1, false, "金", 16);
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(open_floor_from_menu(d));
    bool met_boss = false;
    int rooms_cleared = 0;
    ZabrelDungeonGenerator* floor = walk_to_boss_room(d, 1, &met_boss, &rooms_cleared, true);
    ASSERT_NE(floor, nullptr);
    ASSERT_TRUE(met_boss);
    BaseRoom* room = floor->get_player_room();
    ASSERT_NE(room, nullptr);
    Enemy* boss = nearest_living_enemy(d);
    ASSERT_NE(boss, nullptr);
    ASSERT_TRUE(boss->is_boss());
    Label* label = floor->get_layer_label();
    ASSERT_NE(label, nullptr);
    const Vector2 origin = room->get_global_position();
    const WeakRef<Enemy> boss_ref(boss);

    // Against the top wall, the boss coming up from below.
    ASSERT_TRUE(d.walk_around_to(origin + Vector2(BaseRoom::WIDTH * 0.5f, float(BaseRoom::TILE) + 8.0f), 10.0, 20.0));
    d.release_all_keys();
    float highest_top = 1e9f;
    int frame = 0;
    bool shot_top = false;
    fight_here(d, boss_ref, 10.0, [&](Enemy* boss) {
        const float top = boss->get_global_position().y - boss->get_drawn_height();
        highest_top = std::min(highest_top, top);
        EXPECT_GE(top, origin.y - 0.5f) << "the boss's head rose out of its room, " << origin.y - top << " px";
        if (++frame % 15 != 0) return;
        Image picture;
        DrawList list;
        std::string error;
        ASSERT_TRUE(d.draw_frame(picture, &error, &list)) << error;
        for (const std::string& piece : other_rooms_over(list, boss, room))
            ADD_FAILURE() << piece << " is drawn over the boss";
        if (!shot_top && top < origin.y + float(BaseRoom::TILE) * 2.0f) {
            d.save_shot("boss_room_top_wall");
            shot_top = true;
        }
    });
    EXPECT_LT(highest_top, origin.y + float(BaseRoom::TILE) * 2.0f)
        << "the boss never came up to the top wall: the test saw nothing of its head there";

    // From the room's bottom, the boss coming down from above: its bar passes under the floor label.
    ASSERT_TRUE(d.walk_around_to(origin + Vector2(BaseRoom::WIDTH * 0.5f, BaseRoom::HEIGHT - 24.0f), 10.0, 20.0));
    d.release_all_keys();
    int bar_in_label_spot = 0;
    std::optional<Key> held;
    fight_here(d, boss_ref, 12.0, [&](Enemy* boss) {
        // The player squares up under the boss, a step left or right until it stands straight above, and
        // closes in to strike from just below it.
        const Vector2 rel = boss->get_global_position() - d.player_position();
        std::optional<Key> want;
        if (rel.x > 5.0f)
            want = Key::D;
        else if (rel.x < -5.0f)
            want = Key::A;
        else if (rel.y < -40.0f)
            want = Key::W;
        if (want != held) {
            if (held) d.key_up(*held);
            if (want) d.key_down(*want);
            held = want;
        }
        if (boss->health_bar == nullptr) return;
        const Rect2 bar = boss->health_bar->get_global_rect();
        if (!bar.intersects(label->get_global_rect())) return;
        ++bar_in_label_spot;
        EXPECT_FALSE(label_drawn(label)) << "the floor label is drawn over the boss's health bar";
        if (bar_in_label_spot == 1) d.save_shot("boss_room_bar_at_the_label");
    });
    d.release_all_keys();
    EXPECT_GT(bar_in_label_spot, 0) << "the boss's bar never came where the floor label stands";
    // Once the bar has passed, the label is back.
    d.walk_around_to(origin + Vector2(BaseRoom::WIDTH * 0.5f, BaseRoom::HEIGHT * 0.5f), 10.0, 5.0);
    auto bar_near_label = [&] {
        Enemy* still = boss_ref.get();
        return still != nullptr && still->health_bar != nullptr &&
               still->health_bar->get_global_rect().grow(8.0f).intersects(label->get_global_rect());
    };
    for (int i = 0; i < 600 && bar_near_label(); ++i) d.frames(1);
    d.frames(2);
    EXPECT_TRUE(label_drawn(label)) << "the floor label stayed away after the bar had passed";
}
