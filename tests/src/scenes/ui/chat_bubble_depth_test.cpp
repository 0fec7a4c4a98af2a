// A character's speech bubble against the world it stands in: every kind of prop the levels place in their
// y-sorted layer (decorations, rocks, trees, pickups, stations, portals, towers, farm pieces), standing in
// front of the character and raised the way a dungeon room raises its decorations, is drawn before the
// bubble, and the bubble looks the same on the screen with the prop there as without it. With
// QUELMOR_SHOT_DIR set, the frame of the raised torch behind the bubble is saved there, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_test_support.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/decorations/island/island_decorations.hpp"
#include "src/scenes/entities/npc/mysterious_elder.hpp"
#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

namespace {

// The scene folders of what the levels stand in their sorted world layer beside the characters.
const char* const PROP_FOLDERS[] = {
    "res://scenes/decorations/",
    "res://scenes/interactable/",
    "res://scenes/farm/",
    "res://scenes/entities/rock/",
    "res://scenes/entities/tree/",
    "res://scenes/entities/pick_up_object/",
    "res://scenes/entities/defense_tower/",
    "res://scenes/entities/dungeon_entrance/",
    "res://scenes/entities/deep_jungle_entrance/",
    "res://scenes/entities/go_deeper/",
    "res://scenes/entities/return_to_hub/",
    "res://scenes/entities/return_to_outer_jungle/",
};

// A dungeon room gives each decoration, rock and portal it places this drawing order.
constexpr int ROOM_PROP_Z = 1;

bool under(const CanvasItem* item, const Node* top) {
    for (const Node* n = item; n != nullptr; n = n->get_parent())
        if (n == top) return true;
    return false;
}

class ChatBubbleDepth : public RenderFixture {
protected:
    Node2D* world = nullptr;
    Npc* elder = nullptr;
    ChatBubble* bubble = nullptr;

    void SetUp() override {
        RenderFixture::SetUp();
        world = add<Node2D>(root());
        world->set_name("YSort");
        world->set_y_sort_enabled(true);
        std::unique_ptr<Node> made = SceneRegistry::instantiate(MysteriousElderNpc::SCENE_PATH);
        ASSERT_NE(dynamic_cast<Npc*>(made.get()), nullptr);
        elder = static_cast<Npc*>(world->add_child(std::move(made)));
        elder->set_position({240, 200});
        tree.step(1);
        bubble = elder->get_chat_bubble();
        ASSERT_NE(bubble, nullptr);
        bubble->show_text("年轻人，地牢深处凶险，先挑些趁手的东西吧。", "神秘老人");
        tree.step(2);                                        // the fit, then the layout settled
        tree.advance(ChatBubble::SHOW_ANIMATION_SEC + 0.05); // the fade-in over
    }

    // The bubble's panel on the screen (the view has no camera: world and screen are one).
    Rect2 panel_rect() const { return bubble->speech_panel->get_global_rect(); }

    // Whether every piece the prop draws comes before the bubble's first piece.
    ::testing::AssertionResult drawn_before_bubble(const Node2D* prop) {
        CanvasRenderer renderer;
        DrawList list;
        renderer.build(root(), list);
        const std::vector<const CanvasItem*> order = list.items_in_order();
        long first_bubble = -1, last_prop = -1;
        for (size_t i = 0; i < order.size(); ++i) {
            if (first_bubble < 0 && under(order[i], bubble)) first_bubble = long(i);
            if (under(order[i], prop)) last_prop = long(i);
        }
        if (first_bubble < 0) return ::testing::AssertionFailure() << "the bubble draws nothing";
        if (last_prop > first_bubble)
            return ::testing::AssertionFailure()
                   << order[size_t(last_prop)]->get_name() << " is drawn over the bubble (piece " << last_prop << " of "
                   << order.size() << ", the bubble from " << first_bubble << ")";
        return ::testing::AssertionSuccess();
    }

    Image shot() {
        TextureLoader::rasterise_pending();
        return render();
    }

    // The largest difference of one channel (0..255) between two pictures inside `r`.
    static int largest_difference(const Image& a, const Image& b, Rect2 r) {
        int worst = 0;
        const int x0 = std::max(0, int(std::ceil(r.position.x))), y0 = std::max(0, int(std::ceil(r.position.y)));
        const int x1 = std::min(a.get_width(), int(r.end().x)), y1 = std::min(a.get_height(), int(r.end().y));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = a.get_pixel_rgba8(x, y), q = b.get_pixel_rgba8(x, y);
                for (int shift = 8; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            }
        return worst;
    }
};

TEST_F(ChatBubbleDepth, EveryWorldPropInFrontOrRaisedDrawsUnderTheBubble) {
    ASSERT_TRUE(bubble->is_panel_showing());
    const Rect2 panel = panel_rect();
    // Inside its rounded corners, where the panel paints every pixel.
    const Rect2 filled = panel.grow(-4.0f);
    ASSERT_GT(panel.size.x, 20.0f);
    ASSERT_LT(panel.end().y, elder->get_position().y) << "the bubble stands over the character's head";
    const Image bare = shot();
    bubble->hide();
    const Image empty_world = shot();
    bubble->show();
    // The panel's fill lets a twenty-fifth of what lies behind it through: that much may change.
    constexpr int SEEN_THROUGH = 14;

    int props = 0, covering = 0;
    for (const std::string& path : SceneRegistry::registered_paths()) {
        if (std::none_of(std::begin(PROP_FOLDERS), std::end(PROP_FOLDERS),
                         [&](const char* folder) { return path.rfind(folder, 0) == 0; }))
            continue;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(path);
        if (dynamic_cast<Node2D*>(made.get()) == nullptr) continue; // a popup of the folder, no world prop
        ++props;
        SCOPED_TRACE(path);
        auto* prop = static_cast<Node2D*>(world->add_child(std::move(made)));
        const int own_z = prop->get_z_index();
        bool covers = false;
        const struct {
            const char* how;
            Vector2 at;
            int z;
        } placements[] = {
            // Lower on the screen than the character's feet: sorted after it.
            {"in front", elder->get_position() + Vector2(0, 3), own_z},
            // Behind the character, standing just under the panel's lower left so that its picture reaches
            // up over the panel's edge, raised as a room raises its decorations.
            {"raised", Vector2(panel.position.x + 14, panel.end().y + 6), ROOM_PROP_Z},
        };
        for (const auto& p : placements) {
            SCOPED_TRACE(p.how);
            prop->set_position(p.at);
            prop->set_z_index(p.z);
            tree.step(1);
            EXPECT_TRUE(drawn_before_bubble(prop));
            bubble->hide();
            const Image prop_alone = shot();
            bubble->show();
            covers = covers || largest_difference(prop_alone, empty_world, filled) > 0;
            const Image both = shot();
            EXPECT_LE(largest_difference(both, bare, filled), SEEN_THROUGH) << "the prop shows over the bubble's panel";
            const char* dir = std::getenv("QUELMOR_SHOT_DIR");
            if (dir != nullptr && path == Torch::SCENE_PATH && p.z == ROOM_PROP_Z) {
                EXPECT_TRUE(both.save_png(std::string(dir) + "/bubble_over_raised_torch.png"));
            }
        }
        if (covers) ++covering;
        prop->queue_free();
        tree.step(1);
    }
    // The folders hold the torches, graves, mushrooms, rocks, trees, chests, stations and portals.
    EXPECT_GE(props, 20);
    // Where the bubble stands, most of them draw something of their own.
    EXPECT_GE(covering, props / 2);
}

} // namespace
