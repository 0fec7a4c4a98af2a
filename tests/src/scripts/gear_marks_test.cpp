// The marks the game paints round gear and fighters: the star rim, the enhance glow and the poise glow,
// each made of shifted copies of the marked drawable kept as its children.
#include <gtest/gtest.h>

#include "engine/render/render_test_support.hpp"

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/interact/interact_highlight_util.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "src/scripts/gear_mark_copies.hpp"
#include "src/scripts/poise_glow_util.hpp"

namespace {

using Outline = EquipStarOutlineUtil;
using Glow = EnhanceGlowUtil;
using Poise = PoiseGlowUtil;

// Opaque dark grey by default, unlike any star or glow colour, so the on-screen test can tell the
// sprite's own pixels from its rim.
Ref<Texture2D> square(int size = 8, Color c = Color(0.2f, 0.2f, 0.2f, 1)) {
    return Texture2D::create_from_image(Image(size, size, c));
}

// The copies of one mark on a drawable, by index; hidden ones included.
std::vector<CanvasItem*> copies(const Node* drawable, const char* prefix) {
    // The result is in child order, not index order: new copies are put first, so the highest
    // index comes first. Comparing two results therefore also catches copies that were rebuilt or
    // reordered.
    std::vector<CanvasItem*> out;
    for (Node* c : drawable->get_children())
        if (c->get_name().starts_with(prefix)) out.push_back(as_canvas_item(c));
    return out;
}
CanvasItem* copy_at(const Node* drawable, const char* prefix, int index) {
    // The name is the prefix plus a number from 0, so index 1 is the second copy made. A missing
    // child gives no item, so check the count or test the pointer before reading through it.
    return as_canvas_item(drawable->get_node_or_null(std::string(prefix) + std::to_string(index)));
}
int shown(const Node* drawable, const char* prefix) {
    int n = 0;
    // This reads each copy's own visible flag, not whether the player could see it: the copies of
    // a hidden drawable still count, and the node-walk test relies on that.
    for (CanvasItem* c : copies(drawable, prefix)) n += c->is_visible() ? 1 : 0;
    return n;
}
void expect_color(Color a, Color b, const std::string& what) {
    // Each channel gets its own check, so a failure names the channel. The tolerance leaves room
    // for float rounding but is far smaller than the gap between two tiers' colours.
    EXPECT_NEAR(a.r, b.r, 0.001f) << what;
    EXPECT_NEAR(a.g, b.g, 0.001f) << what;
    EXPECT_NEAR(a.b, b.b, 0.001f) << what;
    EXPECT_NEAR(a.a, b.a, 0.001f) << what;
}

// The tree owns each node made under its root and frees it with the fixture, so tests hold plain
// pointers and delete nothing themselves.
class GearMarks : public ::testing::Test {
protected:
    SceneTree tree;
    Node* root() { return tree.get_root(); }
    // The name is more than a label: the outline's node walk decides by name what to skip. The
    // default is one it accepts, so only tests about the name rules need to choose with care.
    Sprite2D* sprite(Node* parent, const std::string& name = "Sprite") {
        auto* s = parent->make_child<Sprite2D>();
        s->set_name(name);
        s->set_texture(square());
        return s;
    }
};

} // namespace

TEST_F(GearMarks, StarLevelsAreHeldToOneToThreeAndOnlyGearCounts) {
    struct Case {
        int64_t stored;
        int64_t level;
    };
    auto sword = std::make_shared<ItemDataTool>();
    // Negative and zero levels mean no star, and higher ones stop at three: -4 gives 0, 9 gives 3.
    // The item keeps the stored number; the limit is applied on reading.
    for (const Case& c : {Case{-4, 0}, Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{9, 3}}) {
        sword->star_level = c.stored;
        EXPECT_EQ(Outline::get_star_level(sword.get()), c.level) << c.stored;
    }
    EXPECT_EQ(Outline::get_star_level(nullptr), 0);
    expect_color(Outline::get_outline_color(1), Color(1.0f, 0.45f, 0.75f, 1.0f), "star 1 pink");
    expect_color(Outline::get_outline_color(2), Color(1.0f, 0.92f, 0.2f, 1.0f), "star 2 gold");
    expect_color(Outline::get_outline_color(3), Color(1.0f, 0.22f, 0.18f, 1.0f), "star 3 red");
    // The colour lookup has a different floor from the level: 0 means no star to get_star_level,
    // but here it yields the pink of one star. A caller must therefore test the level before it
    // asks for a colour.
    expect_color(Outline::get_outline_color(0), Outline::get_outline_color(1), "0 reads as one star");
    expect_color(Outline::get_outline_color(7), Outline::get_outline_color(3), "above 3 reads as three");
    EXPECT_TRUE(Outline::is_equip_or_tool_item(sword.get()));
    EXPECT_TRUE(Outline::is_equip_or_tool_item(std::make_shared<ItemDataEquipHelmet>().get()));
    EXPECT_FALSE(Outline::is_equip_or_tool_item(std::make_shared<ItemDataConsumable>().get()));
    EXPECT_FALSE(Outline::is_equip_or_tool_item(nullptr));
}

TEST_F(GearMarks, GlowTiersGiveColoursWidthsCopiesAndSpeeds) {
    struct Case {
        int64_t stored;
        int tier;
        Color a;
        int copies;
        float speed;
    };
    // Levels without a glow yield a fully transparent colour, no copies and zero speed.
    const Color none(0, 0, 0, 0);
    // The rows sit on both edges of each tier: 4 to 6, 7 to 9, 10 to 12 and 13 upwards. Moving a
    // threshold by one breaks a row. Below +4 there is no tier at all.
    const Case cases[] = {
        {-3, 0, none, 0, 0.0f},
        {3, 0, none, 0, 0.0f},
        {4, 1, Color(0.27f, 0.6f, 1.0f, 0.55f), 8, 1.5f},
        {6, 1, Color(0.27f, 0.6f, 1.0f, 0.55f), 8, 1.5f},
        {7, 2, Color(0.7f, 0.3f, 1.0f, 0.65f), 16, 2.0f},
        {9, 2, Color(0.7f, 0.3f, 1.0f, 0.65f), 16, 2.0f},
        {10, 3, Color(1.0f, 0.4f, 0.65f, 0.7f), 16, 2.5f},
        {12, 3, Color(1.0f, 0.4f, 0.65f, 0.7f), 16, 2.5f},
        {13, 4, Color(1.0f, 0.75f, 0.15f, 0.8f), 24, 3.0f},
        {99, 4, Color(1.0f, 0.75f, 0.15f, 0.8f), 24, 3.0f}, // read as +15
    };
    auto sword = std::make_shared<ItemDataTool>();
    for (const Case& c : cases) {
        const std::string what = std::string("+").append(std::to_string(c.stored));
        sword->enhance_level = c.stored;
        const int64_t level = Glow::get_enhance_level(sword.get());
        // Stored levels are held to 0 to 15 on reading, so -3 becomes 0 and 99 becomes 15. The
        // tier, colour and speed checks below all use this limited level.
        EXPECT_EQ(level, std::clamp<int64_t>(c.stored, 0, 15)) << what;
        EXPECT_EQ(Glow::glow_tier(level), c.tier) << what;
        EXPECT_EQ(Glow::has_glow(sword.get()), c.tier > 0) << what;
        expect_color(Glow::get_glow_color(level), c.a, what);
        EXPECT_FLOAT_EQ(Glow::get_glow_flow_speed(level), c.speed) << what;

        // Each row gets a new sprite. The count below includes hidden copies, so reusing one
        // sprite would mix in what earlier rows had left on it.
        Sprite2D* icon = sprite(root());
        Glow::apply_glow_to_canvas_item(icon, level);
        EXPECT_EQ(int(copies(icon, Glow::GLOW_COPY_PREFIX).size()), c.copies) << what;
        if (c.copies > 0) {
            // Looking at the last index shows that numbering reaches the end of the outermost ring
            // and that this ring carries the tier's colours too: for +7 it is copy 15 of 16.
            const CanvasEffects* fx = copy_at(icon, Glow::GLOW_COPY_PREFIX, c.copies - 1)->get_effects();
            ASSERT_NE(fx, nullptr);
            EXPECT_TRUE(fx->silhouette);
            expect_color(fx->silhouette_color, c.a, what);
            expect_color(fx->silhouette_color_2, Glow::get_glow_color_b(level), what);
            EXPECT_FLOAT_EQ(fx->silhouette_flow_speed, c.speed) << what;
        }
        icon->queue_free();
    }
    auto potion = std::make_shared<ItemDataConsumable>();
    // A tool at +9 glows in tier 2, so this row shows that the kind of item decides as well as the
    // level.
    potion->enhance_level = 9;
    EXPECT_FALSE(Glow::has_glow(potion.get()));
}

TEST_F(GearMarks, CopiesAreNamedChildrenInRingsOfEightBehindTheirDrawable) {
    struct Case {
        float width;
        int copies;
    };
    // Each whole or started pixel of width is one ring of eight, with at least one ring and at
    // most three: 1.5 needs two rings, so 16 copies, while 7.0 stops at 24 and -1.0 still gives 8.
    for (const Case& c : {Case{-1.0f, 8}, Case{0.0f, 8}, Case{1.0f, 8}, Case{1.5f, 16}, Case{2.0f, 16}, Case{2.5f, 24},
                          Case{3.0f, 24}, Case{7.0f, 24}})
        EXPECT_EQ(GearMarkCopies::copy_count(c.width), c.copies) << c.width;

    Sprite2D* helmet = sprite(root(), "Helmet");
    // The following settings all differ from a fresh sprite's, so a property that is not carried
    // over to the copies shows up. The two columns come first because frame 1 exists only with
    // them.
    helmet->set_hframes(2);
    helmet->set_frame(1);
    helmet->set_flip_h(true);
    helmet->set_offset({3, -2});
    helmet->set_centered(false);
    // The explicit width of 3.0 asks for three rings. Calls that leave the width out get a single
    // ring of 8 copies.
    Outline::sync_canvas_item_outline(helmet, 1, 3.0f);
    ASSERT_EQ(copies(helmet, Outline::OUTLINE_LAYER_PREFIX).size(), 24u);
    // The directions within a ring run sides first, then diagonals. The order is part of the
    // contract, since a copy's index alone fixes where it stands.
    const Vector2 expected[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 24; ++i) {
        auto* copy = dynamic_cast<Sprite2D*>(copy_at(helmet, Outline::OUTLINE_LAYER_PREFIX, i));
        ASSERT_NE(copy, nullptr) << i;
        // The remainder picks the direction and the quotient the ring: copy 13 has direction 5,
        // (-1, 1), in ring 2, so it stands at (-2, 2). Diagonals are not shortened to the ring's
        // radius.
        EXPECT_EQ(copy->get_position(), expected[i % 8] * float(i / 8 + 1)) << i;
        EXPECT_TRUE(copy->is_show_behind_parent());
        EXPECT_EQ(copy->get_texture(), helmet->get_texture());
        EXPECT_EQ(copy->get_frame(), 1);
        EXPECT_TRUE(copy->is_flipped_h());
        EXPECT_EQ(copy->get_offset(), Vector2(3, -2));
        EXPECT_FALSE(copy->is_centered());
        // The copy's own modulate stays white; the mark's colour is held in its effects.
        EXPECT_EQ(copy->get_modulate(), Color(1, 1, 1, 1));
    }
    // Each new copy goes first, so later copies lie behind earlier ones.
    EXPECT_EQ(helmet->get_child(0)->get_name(), std::string(Outline::OUTLINE_LAYER_PREFIX) + "23");
}

TEST_F(GearMarks, AnUnchangedResyncMakesNothingAndALowerTierHidesTheSurplus) {
    Sprite2D* sword = sprite(root());
    Glow::apply_glow_to_canvas_item(sword, 13);
    ASSERT_EQ(shown(sword, Glow::GLOW_COPY_PREFIX), 24);
    std::vector<CanvasItem*> before = copies(sword, Glow::GLOW_COPY_PREFIX);
    // With the flags cleared here, a pending redraw found later can only come from the second
    // call.
    for (CanvasItem* c : before) c->clear_redraw_pending();
    // +13 and +14 are both tier 4 and look the same, so this call has nothing to change. Marks can
    // be synced again freely without the cost of new nodes or redraws.
    Glow::apply_glow_to_canvas_item(sword, 14);
    EXPECT_EQ(copies(sword, Glow::GLOW_COPY_PREFIX), before);
    for (CanvasItem* c : before) EXPECT_FALSE(c->is_redraw_pending()) << c->get_name();

    // From tier 4 to tier 1: the 24 copies stay, the first 8 show the tier-1 colours, the rest hide.
    Glow::apply_glow_to_canvas_item(sword, 5);
    // The same pointers in the same order: the surplus is kept hidden for a later rise in tier
    // instead of being freed and built again.
    EXPECT_EQ(copies(sword, Glow::GLOW_COPY_PREFIX), before);
    EXPECT_EQ(shown(sword, Glow::GLOW_COPY_PREFIX), 8);
    for (int i = 0; i < 8; ++i) {
        // The lowest indices stay in use, which are the innermost ring, so the narrower glow needs
        // no copy to be moved.
        CanvasItem* c = copy_at(sword, Glow::GLOW_COPY_PREFIX, i);
        EXPECT_TRUE(c->is_visible()) << i;
        expect_color(c->get_effects()->silhouette_color, Glow::get_glow_color(5), "tier 1");
    }
    // Below +4 the copies go at once.
    Glow::apply_glow_to_canvas_item(sword, 3);
    // The helper counts hidden copies as well, so an empty list means they have left the child
    // list already, with no frame run in between.
    EXPECT_TRUE(copies(sword, Glow::GLOW_COPY_PREFIX).empty());
}

TEST_F(GearMarks, TheNodeWalksFollowTheirNameRules) {
    // A weapon scene: its blade, a shadow under it, an effect sprite, a hidden part and a transparent one.
    Node2D* weapon = root()->make_child<Node2D>();
    Sprite2D* blade = sprite(weapon, "Blade");
    // The names Shadow and VFXSpark keep these two sprites out of the rim only; the glow has no
    // such name rule and marks both, as the table below shows.
    Sprite2D* shadow = sprite(weapon, "Shadow");
    Sprite2D* vfx = sprite(weapon, "VFXSpark");
    Sprite2D* hidden = sprite(weapon, "Hidden");
    hidden->hide();
    Sprite2D* faded = sprite(weapon, "Faded");
    // Full transparency counts like being hidden: neither mark is placed on this sprite.
    faded->set_modulate(Color(1, 1, 1, 0.0f));
    Sprite2D* under_shadow = sprite(shadow, "Gem"); // children of an unmarked drawable are still walked

    // The rim goes on first, so the glow's walk meets the rim copies among the children and has to
    // pass over them.
    Outline::sync_node_outline(weapon, 2);
    Glow::apply_glow(weapon, 10);
    struct Case {
        Sprite2D* node;
        int rims;
        int glows;
    };
    // One ring of rim gives 8, and a +10 glow is tier 3 with 16. The gem gets both, although its
    // parent takes no rim.
    for (const Case& c : {Case{blade, 8, 16}, Case{shadow, 0, 16}, Case{vfx, 0, 16}, Case{hidden, 0, 0},
                          Case{faded, 0, 0}, Case{under_shadow, 8, 16}}) {
        EXPECT_EQ(shown(c.node, Outline::OUTLINE_LAYER_PREFIX), c.rims) << c.node->get_name();
        EXPECT_EQ(shown(c.node, Glow::GLOW_COPY_PREFIX), c.glows) << c.node->get_name();
        // The marks' copies never carry copies of their own.
        for (CanvasItem* copy : copies(c.node, Glow::GLOW_COPY_PREFIX)) EXPECT_EQ(copy->get_child_count(), 0);
    }

    // A removal visits only drawables that qualify now: the blade hidden during it keeps its rim.
    blade->hide();
    // The blade is hidden by now, so this walk passes it by. Code that hides a part and then
    // clears the marks will find the rim still there when the part is shown again.
    Outline::clear_node_outline(weapon);
    EXPECT_EQ(shown(blade, Outline::OUTLINE_LAYER_PREFIX), 8);
    EXPECT_EQ(shown(under_shadow, Outline::OUTLINE_LAYER_PREFIX), 0);
    Glow::clear_glow(weapon);
    EXPECT_EQ(shown(shadow, Glow::GLOW_COPY_PREFIX), 0);
}

TEST_F(GearMarks, TheOutlineUnclipsAnImageControlAndTheGlowLeavesItClipped) {
    struct Case {
        bool outline;
        bool still_clips;
    };
    // Each icon receives one mark only, so a change in its clipping can be put down to that mark.
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        auto* icon = root()->make_child<TextureRect>();
        icon->set_texture(square(16));
        icon->set_size({16, 16});
        // A clipping control cuts off whatever its children draw beyond its own rectangle, and the
        // copies reach at least one pixel past it. That is why the outline has to switch clipping
        // off to be seen at the edge.
        icon->set_clip_contents(true);
        icon->set_flip_v(true);
        icon->set_stretch_mode(TextureRect::STRETCH_KEEP_CENTERED);
        const char* prefix = c.outline ? Outline::OUTLINE_LAYER_PREFIX : Glow::GLOW_COPY_PREFIX;
        if (c.outline)
            Outline::sync_canvas_item_outline(icon, 3);
        else
            Glow::apply_glow_to_canvas_item(icon, 4);
        EXPECT_EQ(icon->is_clipping_contents(), c.still_clips) << prefix;
        // Index 1 has direction (-1, 0). Index 0 would test the right-hand shift, and either one
        // shows that control copies use the same table of offsets as sprites.
        auto* copy = dynamic_cast<TextureRect*>(copy_at(icon, prefix, 1)); // shifted one pixel left
        ASSERT_NE(copy, nullptr) << prefix;
        // A copy that took mouse events could catch clicks and hovers meant for the icon or for
        // controls near it.
        EXPECT_EQ(copy->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
        EXPECT_TRUE(copy->is_flipped_v());
        EXPECT_EQ(copy->get_stretch_mode(), TextureRect::STRETCH_KEEP_CENTERED);
        EXPECT_EQ(copy->get_position(), Vector2(-1, 0)) << prefix;
        // The copy is shifted, not enlarged: a larger size would rescale or recentre the picture
        // and spoil the even rim.
        EXPECT_EQ(copy->get_size(), Vector2(16, 16)) << prefix;
        icon->queue_free();
    }
}

TEST_F(GearMarks, AnAnimatedSpritesCopiesFollowItsFramesThroughOneSubscription) {
    auto frames = std::make_shared<SpriteFrames>();
    frames->add_animation("walk");
    // Each frame has its own shade of red, so the four are different textures.
    for (int i = 0; i < 4; ++i) frames->add_frame("walk", square(8, Color(0.1f * float(i + 1), 0, 0, 1)));
    // This animation has a name but no frames, the case in which the rim and the glows behave
    // differently below.
    frames->add_animation("empty");
    auto* body = root()->make_child<AnimatedSprite2D>();
    body->set_sprite_frames(frames);
    body->set_animation("walk");
    Poise::apply_poise(body);
    ASSERT_EQ(shown(body, Poise::GLOW_COPY_PREFIX), 16);
    EXPECT_TRUE(Poise::has_poise(body));
    // Counted after the first call, so it already includes the poise subscription. A second one
    // would make it one higher.
    const int connections = body->frame_changed.get_connection_count();
    Poise::apply_poise(body); // again: the subscription is replaced, not doubled
    EXPECT_EQ(body->frame_changed.get_connection_count(), connections);

    // Nothing is applied again after this: the copies have to follow through the subscription
    // alone.
    body->set_frame(2);
    for (int i = 0; i < 16; ++i) {
        auto* copy = dynamic_cast<AnimatedSprite2D*>(copy_at(body, Poise::GLOW_COPY_PREFIX, i));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_frame(), 2) << i;
        // The copies are stepped by the body. If they also played by themselves, their frames
        // could drift away from it.
        EXPECT_FALSE(copy->is_playing());
    }
    body->set_animation("empty");
    EXPECT_EQ(dynamic_cast<AnimatedSprite2D*>(copy_at(body, Poise::GLOW_COPY_PREFIX, 0))->get_animation(), "empty");

    // The star rim takes an animated sprite only while its animation has frames; the glows always do.
    Outline::sync_node_outline(body, 1);
    EXPECT_EQ(shown(body, Outline::OUTLINE_LAYER_PREFIX), 0);
    // The rim is not added by itself once frames exist again; it takes the new sync on the next
    // line.
    body->set_animation("walk");
    Outline::sync_node_outline(body, 1);
    EXPECT_EQ(shown(body, Outline::OUTLINE_LAYER_PREFIX), 8);

    // The rim added one subscription and this removes the poise's, so the total returns to the
    // number counted when poise was alone. Removing both would leave it one short.
    Poise::clear_poise(body);
    EXPECT_FALSE(Poise::has_poise(body));
    EXPECT_TRUE(copies(body, Poise::GLOW_COPY_PREFIX).empty());
    // The poise subscription went; the rim's (made since) stays.
    EXPECT_EQ(body->frame_changed.get_connection_count(), connections);
    body->set_frame(1); // nothing left to follow: no fault
}

TEST_F(GearMarks, ASpritesCopiesFollowItsFrameStepsAndTextureChanges) {
    // The player's body steps a frame grid while walking; its poise copies step with it.
    Sprite2D* body = sprite(root(), "Body");
    // Four columns make frame 3 the last valid frame.
    body->set_hframes(4);
    // Poise is applied once, before the frame and the texture change, so the checks below can pass
    // only if the copies follow the sprite unprompted.
    Poise::apply_poise(body);
    body->set_frame(3);
    const Ref<Texture2D> other = square(8, Color(0.5f, 0.1f, 0.1f, 1));
    body->set_texture(other);
    for (int i = 0; i < 16; ++i) {
        auto* copy = dynamic_cast<Sprite2D*>(copy_at(body, Poise::GLOW_COPY_PREFIX, i));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_frame(), 3) << i;
        EXPECT_EQ(copy->get_texture(), other) << i;
        // Following the sprite must leave each copy's shift alone: copy 8 stays two pixels to the
        // right, as the first of the second ring.
        EXPECT_EQ(copy->get_position(), GearMarkCopies::offset_of(i)) << i;
    }
}

TEST_F(GearMarks, PoiseLeavesOutTheHandPivotAndTheOtherMarksCopies) {
    Node2D* visuals = root()->make_child<Node2D>();
    Sprite2D* body = sprite(visuals, "Body");
    Node2D* helmet_anchor = visuals->make_child<Node2D>();
    Sprite2D* helmet = sprite(helmet_anchor, "Helmet");
    Node2D* hand = visuals->make_child<Node2D>();
    Sprite2D* tool = sprite(hand, "Tool");
    // The helmet gets its rim and glow before poise, so the poise walk finds 8 and 24 foreign
    // copies under it.
    Outline::sync_node_outline(helmet_anchor, 3);
    Glow::apply_glow(helmet_anchor, 13);
    // A listed node is left out with everything beneath it: the tool is not in the list itself but
    // hangs under the hand.
    Poise::apply_poise(visuals, {hand});
    EXPECT_EQ(shown(body, Poise::GLOW_COPY_PREFIX), 16);
    EXPECT_EQ(shown(helmet, Poise::GLOW_COPY_PREFIX), 16);
    EXPECT_EQ(shown(tool, Poise::GLOW_COPY_PREFIX), 0);
    for (const char* prefix : {Outline::OUTLINE_LAYER_PREFIX, Glow::GLOW_COPY_PREFIX})
        for (CanvasItem* copy : copies(helmet, prefix)) EXPECT_EQ(copy->get_child_count(), 0) << prefix;
    const CanvasEffects* fx = copy_at(body, Poise::GLOW_COPY_PREFIX, 15)->get_effects();
    expect_color(fx->silhouette_color, Poise::POISE_COLOR_A, "poise A");
    expect_color(fx->silhouette_color_2, Poise::POISE_COLOR_B, "poise B");
    // No list of exceptions is passed here. Each mark finds its copies by its own prefix, which is
    // what lets the three be removed independently.
    Poise::clear_poise(visuals);
    EXPECT_EQ(shown(helmet, Poise::GLOW_COPY_PREFIX), 0);
    EXPECT_EQ(shown(helmet, Outline::OUTLINE_LAYER_PREFIX), 8); // the other marks stay
    EXPECT_EQ(shown(helmet, Glow::GLOW_COPY_PREFIX), 24);
}

TEST_F(GearMarks, AHighlightedPieceOnDisplayKeepsItsMarksAndTheHighlightApart) {
    // A rack's weapon with a rim and a glow, highlighted as the player walks up, then marked again.
    Node2D* rack = root()->make_child<Node2D>();
    Sprite2D* weapon = sprite(rack, "Weapon");
    Outline::sync_node_outline(rack, 2);
    Glow::apply_glow(rack, 7);
    // The highlight comes between two rounds of marking to test both directions: it must pass over
    // the rim and glow copies already there, and the later walks must pass over the highlight's.
    InteractHighlightUtil::highlight_node(rack);
    Outline::sync_node_outline(rack, 3);
    // From +7 to +10 the tier changes but the number of copies stays 16, so the second round only
    // restyles them. The same holds for the 8 of the rim.
    Glow::apply_glow(rack, 10);
    Poise::apply_poise(rack);
    int highlights = 0;
    for (Node* c : weapon->get_children()) {
        highlights += c->get_name().starts_with(InteractHighlightUtil::HIGHLIGHT_LAYER_PREFIX) ? 1 : 0;
        EXPECT_EQ(c->get_child_count(), 0) << c->get_name(); // no copy of a copy, either way
    }
    EXPECT_EQ(highlights, 16);
    EXPECT_EQ(shown(weapon, Outline::OUTLINE_LAYER_PREFIX), 8);
    EXPECT_EQ(shown(weapon, Glow::GLOW_COPY_PREFIX), 16);
}

TEST_F(GearMarks, ScheduledOutlinesShareOneNextFramePassWithTheLaterStar) {
    Node2D* armour = root()->make_child<Node2D>();
    Node2D* tool = root()->make_child<Node2D>();
    Outline::schedule_node_outline_sync(armour, 1);
    Outline::schedule_node_outline_sync(tool, 2);
    Outline::schedule_node_outline_sync(armour, 3); // the later call for the same root wins
    // Three calls but two roots: the waiting list is kept by root, and a repeated call replaces
    // the star instead of adding an entry.
    EXPECT_EQ(Outline::pending_pass_count(), 2u);
    // Parts built after the call: only the pass reaches them.
    Sprite2D* plate = sprite(armour, "Plate");
    Sprite2D* blade = sprite(tool, "Blade");
    EXPECT_EQ(shown(plate, Outline::OUTLINE_LAYER_PREFIX), 0);
    // Both roots wait on a single listener. It must remove itself after the pass, so the count
    // falls by exactly one, not two.
    const int listeners = tree.process_frame.get_connection_count();
    tree.step(1);
    EXPECT_EQ(Outline::pending_pass_count(), 0u);
    EXPECT_EQ(tree.process_frame.get_connection_count(), listeners - 1);
    EXPECT_EQ(shown(plate, Outline::OUTLINE_LAYER_PREFIX), 8);
    // Seeing the three-star colour proves the replacement; one star, the first request for this
    // root, would show pink.
    expect_color(copy_at(plate, Outline::OUTLINE_LAYER_PREFIX, 0)->get_effects()->silhouette_color,
                 Outline::get_outline_color(3), "later star");
    expect_color(copy_at(blade, Outline::OUTLINE_LAYER_PREFIX, 0)->get_effects()->silhouette_color,
                 Outline::get_outline_color(2), "other root");

    // A star of 0 cancels the waiting pass; a root freed before its pass is skipped.
    Outline::schedule_node_outline_sync(armour, 2);
    // Without this cancelling, a piece whose star is taken away in the same frame would still
    // receive the rim asked for earlier.
    Outline::schedule_node_outline_sync(armour, 0);
    EXPECT_EQ(Outline::pending_pass_count(), 0u);
    Outline::schedule_node_outline_sync(tool, 1);
    tool->queue_free();
    // The entry of the freed root has to be dropped as well as skipped, or the waiting list would
    // never become empty.
    tree.step(2);
    EXPECT_EQ(Outline::pending_pass_count(), 0u);
}

TEST_F(GearMarks, ARootOutsideTheTreeGetsItsPassOnceItHasEntered) {
    auto stand = std::make_unique<Node2D>();
    // Ownership moves to the root in add_child below; the node itself stays where it is, so this
    // pointer remains usable.
    Node2D* raw = stand.get();
    Outline::schedule_node_outline_sync(raw, 2);
    Outline::schedule_node_outline_sync(raw, 2); // waits once
    Sprite2D* piece = sprite(raw, "Piece");
    // Outside the tree the request waits on the node's ready signal. Two calls must leave one
    // connection, or the pass would be asked for twice.
    EXPECT_EQ(raw->ready.get_connection_count(), 1);
    // Entering the tree only queues the pass. The rim appears in the next frame, which gives parts
    // added during entry time to be there.
    root()->add_child(std::move(stand));
    EXPECT_EQ(shown(piece, Outline::OUTLINE_LAYER_PREFIX), 0);
    tree.step(1);
    EXPECT_EQ(shown(piece, Outline::OUTLINE_LAYER_PREFIX), 8);
}

TEST_F(GearMarks, ADrawableOfAnotherKindGetsNoCopiesAndLosesAnOutline) {
    auto* label = root()->make_child<Label>();
    // A label is neither a sprite nor an image control, so there is no picture to copy and both
    // marks leave it without children.
    Outline::sync_canvas_item_outline(label, 2);
    Glow::apply_glow_to_canvas_item(label, 15);
    EXPECT_EQ(label->get_child_count(), 0);
    // Null is accepted by each of these entry points and does nothing.
    Outline::sync_canvas_item_outline(nullptr, 2);
    Glow::apply_glow(nullptr, 15);
    Poise::apply_poise(nullptr);
}

// What the player sees: a one-star sprite is ringed by a one-pixel pink rim, the sprite itself unchanged.
class GearMarksOnScreen : public RenderFixture {};

TEST_F(GearMarksOnScreen, AStarredSpriteShowsItsRimOnePixelOut) {
    auto* s = add<Sprite2D>(root());
    s->set_texture(square(8));
    // Without centring, the position is the top left corner: the square fills x 40 to 47 and y 10
    // to 17, so the rim lies at x 39 and 48 and at y 9 and 18.
    s->set_centered(false);
    s->set_position({40, 10});
    Outline::sync_canvas_item_outline(s, 1);
    Image out = render();
    const Color pink = Outline::get_outline_color(1);
    EXPECT_TRUE(ColorNear(out.get_pixel(43, 13), Color(0.2f, 0.2f, 0.2f, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(39, 13), pink));
    EXPECT_TRUE(ColorNear(out.get_pixel(48, 13), pink));
    EXPECT_TRUE(ColorNear(out.get_pixel(43, 9), pink));
    // Three pixels out the background is still black, so the rim does not spread beyond its one
    // pixel.
    EXPECT_TRUE(ColorNear(out.get_pixel(37, 13), Color(0, 0, 0, 1)));
}
