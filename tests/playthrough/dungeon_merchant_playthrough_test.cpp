// The dungeon's merchant room, by input events: floor 1 from the main menu's floor picker, the rooms on
// the way fought through, the mysterious elder walked up to and talked to with E. His speech bubble is then
// the last thing the world draws where it stands: nothing of the room (its torches, its walls, its tint)
// is drawn over it, and the frame shows the bubble's own pale fill at its edge. With QUELMOR_SHOT_DIR set
// the frame is also saved there, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "draw_list_checks.hpp"
#include "dungeon_script.hpp"
#include "engine/render/canvas_commands.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/image.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/scenes/entities/npc/mysterious_elder.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_plan.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

using namespace island_script;
using namespace menu_script;
using namespace dungeon_script;

namespace {

// What of the world (no screen layer) is drawn over `bubble` where it stands on the screen: one line per
// piece, empty when nothing is.
std::vector<std::string> drawn_over(const DrawList& list, const ChatBubble* bubble, Rect2 on_screen) {
    std::vector<std::string> out;
    bool bubble_seen = false;
    for (const CanvasDraw& canvas : list.canvases) {
        for (const DrawItem& d : canvas.items) {
            if (draw_list_checks::under(d.item, bubble)) {
                bubble_seen = true;
                continue;
            }
            if (!bubble_seen || d.commands == nullptr || d.commands->empty()) continue;
            bool screen_layer = false;
            for (const Node* p = d.item->get_parent(); p != nullptr; p = p->get_parent())
                screen_layer = screen_layer || dynamic_cast<const CanvasLayer*>(p) != nullptr;
            if (screen_layer) continue;
            if (draw_list_checks::on_screen(canvas, d).intersects(on_screen)) out.push_back(d.item->get_name());
        }
    }
    return out;
}

MysteriousElderNpc* elder_in(BaseRoom* room) {
    for (Node* child : room->get_children())
        if (auto* elder = dynamic_cast<MysteriousElderNpc*>(child)) return elder;
    return nullptr;
}

} // namespace

TEST(DungeonMerchantPlaythrough, TheEldersBubbleIsDrawnOverEverythingInHisRoom) {
    write_returning_player_profile(1, false, "金", 16);
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(open_floor_from_menu(d));
    ZabrelDungeonGenerator* floor = floor_of(d);
    ASSERT_NE(floor, nullptr);
    Vector2i merchant_cell;
    ASSERT_TRUE(floor->dungeon_grid.first_of_type(RoomType::MERCHANT, merchant_cell)) << "floor 1 has no merchant";
    bool met_boss = false;
    int rooms_cleared = 0;
    ASSERT_TRUE(walk_to_room(d, floor, merchant_cell, &met_boss, &rooms_cleared));
    BaseRoom* room = floor->get_player_room();
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->room_type, RoomType::MERCHANT);
    MysteriousElderNpc* elder = elder_in(room);
    ASSERT_NE(elder, nullptr) << "the merchant room holds no elder";

    ASSERT_TRUE(d.walk_beside(elder, 14.0f));
    d.tap_key(Key::E);
    d.seconds(0.5);
    ChatBubble* bubble = elder->get_chat_bubble();
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->is_panel_showing()) << "E by the elder showed no speech";

    // A control's global rectangle is where it shows in the view, the camera applied.
    const Rect2 on_screen = bubble->speech_panel->get_global_rect();
    ASSERT_TRUE(Viewport::main().get_visible_rect().encloses(on_screen))
        << "the bubble is off the screen: " << on_screen.position.x << ", " << on_screen.position.y << " size "
        << on_screen.size.x << " x " << on_screen.size.y;

    std::string error;
    Image frame;
    DrawList list;
    ASSERT_TRUE(d.draw_frame(frame, &error, &list)) << error;
    for (const std::string& piece : drawn_over(list, bubble, on_screen))
        ADD_FAILURE() << piece << " is drawn over the elder's speech bubble";
    if (const char* dir = std::getenv("QUELMOR_SHOT_DIR")) {
        EXPECT_TRUE(frame.save_png(std::string(dir) + "/dungeon_merchant_bubble.png"));
    }

    // Just inside the panel's top edge, between its border and its text: the bubble's pale fill, neither
    // darkened by the room's tint nor covered by a torch.
    const Transform2D stretch = Viewport::main().get_stretch_transform();
    const Vector2 edge = stretch.xform(Vector2(on_screen.get_center().x, on_screen.position.y + 2.5f));
    const Color seen = frame.get_pixel(int(edge.x), int(edge.y));
    const Color fill(0.98f, 0.96f, 0.9f);
    EXPECT_NEAR(seen.r, fill.r, 0.06f) << seen.to_html();
    EXPECT_NEAR(seen.g, fill.g, 0.06f) << seen.to_html();
    EXPECT_NEAR(seen.b, fill.b, 0.06f) << seen.to_html();
}
