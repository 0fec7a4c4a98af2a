// The fishing room played by input events only: a legendary rod at three stars with legendary bait casts
// into the pond, waits for the bite, reels a fish in that hops out beside the player with its weight and
// length and is picked up; the best catch is recorded; a forced swordfish comes out of the lava instead.
#include <gtest/gtest.h>

#include "tests/support/input_events.hpp"

#include <memory>
#include <string>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/game_item_kinds.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/dev/fishing.hpp"
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"

namespace {

using State = FishingRod::LineState;

class FishingDevSceneTest : public ::testing::Test {
protected:
    ScopedUserDir user;
    SceneTree tree;
    FishingDev* scene = nullptr;

    // Where the pointer is kept, relative to the player, while the camera follows it (none: left alone).
    Vector2 aim_offset;
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            Player* p = scene->get_room_player();
            if (p != nullptr && aim_offset != Vector2()) {
                InputEventMouseMotion motion(Viewport::main().world_to_view(p->get_global_position() + aim_offset), {});
                Input::get_singleton().parse_input_event(motion);
            }
            tree.step(1);
        }
    }
    void SetUp() override {
        Time::use_virtual_clock(true);
        InputMap::get_singleton().load_defaults();
        GameItemKinds::install();
        Node* root = tree.get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<PickupRegistry>(root);
        add_autoload<BossSetEffects>(root);
        add_autoload<EquipAffixEffects>(root);
        Node* added = root->add_child(SceneRegistry::instantiate(FishingDev::SCENE_PATH));
        tree.set_current_scene(added);
        scene = dynamic_cast<FishingDev*>(added);
        ASSERT_NE(scene, nullptr);
        tree.step(3);
    }
    void TearDown() override {
        Time::use_virtual_clock(false);
        ItemDisplay::set_kinds(nullptr);
        ItemTooltip::set_sources(nullptr);
    }

    void press(Key k) {
        InputEventKey down(k, true);
        tree.push_input(down);
        InputEventKey up(k, false);
        tree.push_input(up);
        tree.step(1);
    }
    // One swing of the rod by the left button.
    void swing() {
        test_input::mouse_button(true);
        step(2);
        test_input::mouse_button(false);
        step(60);
    }
    // Steps until the rod has a bite (at most `frames`).
    bool wait_for_bite(int frames) {
        for (int i = 0; i < frames; ++i) {
            FishingRod* rod = scene->get_rod();
            if (rod != nullptr && rod->is_fish_biting()) return true;
            step(1);
        }
        return false;
    }
    int64_t fish_in_backpack(Player* p) {
        int64_t n = 0;
        for (const SlotRef& s : p->get_inventory_data()->slot_datas)
            if (s && ItemDataFish::is_fish_item(s->get_item_data().get()) && s->has_fish_stats())
                n += s->get_quantity();
        return n;
    }
};

TEST_F(FishingDevSceneTest, ACastIntoThePondBitesAndTheReeledFishHopsIntoTheBackpackWithItsSize) {
    Player* player = scene->get_room_player();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 3; ++i) press(Key::V); // three stars on every rod
    for (int i = 0; i < 5; ++i) press(Key::B); // legendary bait: every reeled bite is caught
    press(Key::F), press(Key::F);              // no swordfish this time: a fish
    press(Key::KEY_5);                         // the fifth slot: the legendary rod
    aim_offset = {-120.0f, 0.0f};              // straight west, over the pond
    step(2);
    FishingRod* rod = scene->get_rod();
    ASSERT_NE(rod, nullptr);
    EXPECT_EQ(rod->get_star_level(), 3);
    EXPECT_DOUBLE_EQ(rod->get_fishing_speed_mult(), 1.5);

    swing();
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    ASSERT_TRUE(rod->is_anchor_in_water());
    // A legendary rod at three stars waits 5-10 s x 1/2 / 1.5: at most 3.34 s.
    EXPECT_LE(rod->get_fish_wait_duration(), 10.0 * 0.5 + 1e-9);
    ASSERT_TRUE(wait_for_bite(60 * 4)) << int(rod->get_line_state()) << " " << rod->get_fish_wait_elapsed() << "/"
                                       << rod->get_fish_wait_duration();
    ASSERT_NE(rod->get_active_bait(), nullptr); // the legendary bait was used by the bite

    test_input::mouse_button(true);
    step(2);
    test_input::mouse_button(false);
    ASSERT_TRUE(rod->is_fish_caught_this_cast());
    step(60);
    EXPECT_EQ(rod->get_line_state(), State::IDLE);
    // The fish hops out a little way along the aim: walk left over it.
    Input::get_singleton().action_press("move_left");
    step(20);
    Input::get_singleton().action_release("move_left");
    step(30);
    EXPECT_EQ(fish_in_backpack(player), 1) << tree.get_nodes_in_group("pickup").size() << " pickups left";
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    EXPECT_GT(pm->get_best_fish_catch_weight_grams(), 0);
}

TEST_F(FishingDevSceneTest, AForcedLavaBiteBringsOutAScaledLavaSwordfish) {
    for (int i = 0; i < 3; ++i) press(Key::V);
    press(Key::KEY_5);
    press(Key::F);               // the next bite is a swordfish
    press(Key::T);               // tier 1
    aim_offset = {120.0f, 0.0f}; // straight east, over the lava
    FishingRod* rod = scene->get_rod();
    ASSERT_NE(rod, nullptr);
    // The lava pool lies farther than a short throw: walk the player up to it first.
    // Stand west of the lava pool, level with it.
    scene->get_room_player()->set_global_position({220.0f, 105.0f});
    step(2);
    swing();
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    ASSERT_TRUE(rod->is_anchor_in_lava());
    ASSERT_TRUE(wait_for_bite(60 * 4)) << int(rod->get_line_state()) << " " << rod->get_fish_wait_elapsed() << "/"
                                       << rod->get_fish_wait_duration();
    EXPECT_TRUE(rod->is_lava_swordfish_encounter());
    EXPECT_EQ(rod->get_active_fish(), nullptr);
    swing();
    int lava_fish = 0;
    for (Node* e : tree.get_nodes_in_group("enemy"))
        if (dynamic_cast<EnemyLavaSwordFish*>(e) != nullptr) ++lava_fish;
    EXPECT_EQ(lava_fish, 1);
}

} // namespace
