// Worn helmets and body armour: the kept skin frame and the scale.
#include <gtest/gtest.h>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/scenes/equip/armor.hpp"
#include "src/scenes/equip/helmet.hpp"

namespace {

// Makes helmet data for the armour tests too, as the visual only needs the common equipment
// fields. A frame of -1 means that no skin was chosen yet.
std::shared_ptr<ItemDataEquip> piece(int64_t frame, double scale = 1.0) {
    auto p = std::make_shared<ItemDataEquipHelmet>();
    p->runtime_skin_frame = frame;
    p->range_multiplier = scale;
    return p;
}

// Gives null if the path's scene is not a worn visual, in which case the node is freed here.
// Otherwise the tree takes ownership, and the pointer stays good because moving the unique_ptr
// does not move the node.
WornEquipVisual* spawn(SceneTree& tree, const char* path) {
    std::unique_ptr<Node> node = SceneRegistry::instantiate(path);
    auto* visual = dynamic_cast<WornEquipVisual*>(node.get());
    if (visual == nullptr) return nullptr;
    tree.get_root()->add_child(std::move(node));
    return visual;
}

TEST(WornEquipVisual, EveryLookIsAHelmetOrArmourWithItsSheet) {
    SceneTree tree;
    for (const char* look :
         {"iron", "silver", "gold", "minotaur", "caster", "stone_statue", "dark_warrior", "crystal_knight",
          "bloodfiend", "corruption", "element_mage", "cursed_spirit", "hell_cat"}) {
        // These nodes never enter a tree; they are freed at the end of each round.
        auto helmet = SceneRegistry::instantiate(std::string("res://scenes/equip/helmet_") + look);
        auto armor = SceneRegistry::instantiate(std::string("res://scenes/equip/armor_") + look);
        ASSERT_TRUE(dynamic_cast<Helmet*>(helmet.get())) << look;
        ASSERT_TRUE(dynamic_cast<Armor*>(armor.get())) << look;
        auto* sprite = dynamic_cast<Sprite2D*>(armor->get_node_or_null("Sprite"));
        ASSERT_TRUE(sprite && sprite->get_texture()) << look;
        // A placeholder is a texture as well, so the null check alone would let a look without its
        // real sheet pass.
        EXPECT_FALSE(sprite->get_texture()->is_placeholder()) << look;
        EXPECT_EQ(sprite->get_texture()->get_width(), 36) << look;
    }
}

TEST(WornEquipVisual, AStoredFrameBeyondTheSheetShowsAndKeepsTheLast) {
    SceneTree tree;
    WornEquipVisual* v = spawn(tree, "res://scenes/equip/helmet_iron");
    ASSERT_TRUE(v);
    // The helmet's sheet has three frames, 0 to 2. The stored 7 is shown as 2 and the 2 is written
    // back into the item, so data and sprite agree from then on.
    auto data = piece(7);
    v->setup(nullptr, data); // an armour stand passes no wielder
    EXPECT_EQ(v->sprite->get_frame(), 2);
    EXPECT_EQ(data->runtime_skin_frame, 2);
    // An unset frame is drawn once and kept.
    auto fresh = piece(-1);
    v->setup(nullptr, fresh);
    ASSERT_GE(fresh->runtime_skin_frame, 0);
    ASSERT_LT(fresh->runtime_skin_frame, 3);
    const int64_t drawn = fresh->runtime_skin_frame;
    // The second setup finds a frame already stored in the item and must use it instead of drawing
    // again. That is how a piece keeps its look when it is put on again.
    v->setup(nullptr, fresh);
    EXPECT_EQ(fresh->runtime_skin_frame, drawn);
    EXPECT_EQ(v->sprite->get_frame(), drawn);
}

TEST(WornEquipVisual, ScaleFollowsTheRangeMultiplier) {
    SceneTree tree;
    WornEquipVisual* v = spawn(tree, "res://scenes/equip/armor_gold");
    Node wearer;
    v->setup(&wearer, piece(0, 1.2));
    // The multiplier scales the visual's own node. The sprite below it has its separate scale,
    // checked further down, which must not be overwritten by it.
    EXPECT_EQ(v->get_scale(), Vector2(1.2f, 1.2f));
    EXPECT_EQ(v->wielder.get(), &wearer);
    // The armour sprite keeps its worn-size scale against the anchor.
    EXPECT_NEAR(v->sprite->get_scale().x, 2.0f, 1e-4f);
    EXPECT_NEAR(v->sprite->get_scale().y, 3.333f, 1e-4f);
}

TEST(WornEquipVisual, SetUpBeforeEnteringTheTreeAppliesAtTheEndOfTheFrame) {
    SceneTree tree;
    auto node = SceneRegistry::instantiate("res://scenes/equip/helmet_silver");
    auto* v = dynamic_cast<WornEquipVisual*>(node.get());
    auto data = piece(1, 0.5);
    v->setup(nullptr, data);
    // Outside the tree setup() only queues its work, so the scale is still 1. The node has to join
    // the tree before the flush for the queued step to take effect.
    EXPECT_EQ(v->get_scale(), Vector2(1, 1));
    tree.get_root()->add_child(std::move(node));
    tree.flush_end_of_frame();
    EXPECT_EQ(v->get_scale(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(v->sprite->get_frame(), 1);
    // One freed before the end of the frame does nothing.
    auto gone = SceneRegistry::instantiate("res://scenes/equip/helmet_silver");
    auto late = piece(2);
    static_cast<WornEquipVisual*>(gone.get())->setup(nullptr, late);
    // The queued setup outlives its node here, so the flush has to notice that the node is gone
    // instead of using it.
    gone.reset();
    tree.flush_end_of_frame();
    EXPECT_EQ(late->runtime_skin_frame, 2);
}

TEST(WornEquipVisual, ASpriteWithoutTextureShowsTheFirstFrameAndKeepsTheStoredOne) {
    SceneTree tree;
    // Made without its scene, so the sprite child and the pointer to it are supplied by hand.
    auto* v = tree.get_root()->make_child<Helmet>();
    auto* sprite = v->make_child<Sprite2D>();
    sprite->set_name("Sprite");
    v->sprite = sprite;
    auto data = piece(5);
    v->setup(nullptr, data);
    // Without a texture the frame count is 1, so only frame 0 can be shown. The stored 5 is not
    // cut down to match, unlike with a real sheet: a missing picture must not cost the item its
    // look.
    EXPECT_EQ(sprite->get_frame(), 0);
    EXPECT_EQ(data->runtime_skin_frame, 5);
    EXPECT_EQ(v->get_skin_frame_count(), 1);
    // Without a "Sprite" child the skin step does nothing, the scale still applies.
    auto* bare = tree.get_root()->make_child<Armor>();
    auto bare_data = piece(-1, 2.0);
    bare->setup(nullptr, bare_data);
    // With no sprite there is no frame count to draw from, so the item stays unset and can still
    // get its look later.
    EXPECT_EQ(bare_data->runtime_skin_frame, -1);
    EXPECT_EQ(bare->get_scale(), Vector2(2, 2));
}

} // namespace
