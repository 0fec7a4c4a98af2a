// The interact outline: which sprites get copies, how many per width, no stacking, clearing, following
// an animated sprite, and the one cached silhouette per colour.
#include <gtest/gtest.h>

#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/resources/interact/interact_highlight_util.hpp"

namespace {
using U = InteractHighlightUtil;

// Counts the children whose names start with the highlight prefix. Copies already queued for
// deletion are left out, because they can still be listed as children until the tree has stepped.
int copies(const Node* sprite) {
    int n = 0;
    for (Node* c : sprite->get_children())
        if (c->get_name().rfind(U::HIGHLIGHT_LAYER_PREFIX, 0) == 0 && !c->is_queued_for_deletion()) ++n;
    return n;
}

// The texture matters: a sprite without one gets no outline, so a test that expects copies would
// fail for the wrong reason.
Sprite2D* sprite(Node* parent, const char* name) {
    auto* s = parent->make_child<Sprite2D>();
    s->set_name(name);
    s->set_texture(TextureLoader::make_placeholder({12, 12}));
    return s;
}

// Three sprites that differ only in their names, so any difference in how they are outlined comes
// from the name. The tree owns the nodes; the raw pointers are good only while the tree lives and
// the nodes are not freed.
struct Chest {
    SceneTree tree;
    Node2D* root = nullptr;
    Sprite2D* body = nullptr;
    Sprite2D* shadow = nullptr;
    Sprite2D* vfx = nullptr;
    Chest() {
        root = tree.get_root()->make_child<Node2D>();
        body = sprite(root, "Body");
        shadow = sprite(root, "DropShadow");
        vfx = sprite(root, "VFXSparkle");
    }
};
} // namespace

TEST(InteractHighlight, OutlinesTheBodyButNotShadowsOrEffectsAndNeverStacks) {
    Chest chest;
    U::highlight_node(chest.root);
    // Sixteen copies are two rings of eight directions, the same count as for a width of 2.
    EXPECT_EQ(copies(chest.body), 16);
    EXPECT_EQ(copies(chest.shadow), 0);
    EXPECT_EQ(copies(chest.vfx), 0);
    // The copies draw behind, first among the sprite's children, in the outline colour.
    Node* first = chest.body->get_child(0);
    auto* copy = dynamic_cast<Sprite2D*>(first);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_show_behind_parent());
    ASSERT_NE(copy->get_effects(), nullptr);
    // Full flash paints the copy in the flash colour, while the texture it shares with the body
    // gives it the shape.
    EXPECT_FLOAT_EQ(copy->get_effects()->flash_amount, 1.0f);
    EXPECT_EQ(copy->get_texture(), chest.body->get_texture());
    // A second highlight has to leave 16 copies, not 32.
    U::highlight_node(chest.root);
    EXPECT_EQ(copies(chest.body), 16);
    U::clear_node(chest.root);
    // The step lets queued deletions happen. The raw child count below would also see copies that
    // are merely queued, which copies() skips.
    chest.tree.step(1);
    EXPECT_EQ(copies(chest.body), 0);
    EXPECT_EQ(chest.body->get_child_count(), 0);
}

TEST(InteractHighlight, WidthGivesOneToThreeRingsOfEightDirections) {
    struct Case {
        float width;
        size_t offsets;
    };
    // A width below one still gives a full ring, and a width of 7 stops at three rings, so 24 is
    // the most copies a sprite gets here.
    for (const Case c : {Case{0.5f, 8}, Case{2.0f, 16}, Case{7.0f, 24}})
        EXPECT_EQ(U::outline_offsets(c.width).size(), c.offsets);
    // The offsets run ring by ring from the inside: index 0 opens the first ring, index 8 the
    // second, and index 15 is its last corner. Diagonals use the full step on both axes, so a
    // corner of ring 2 is (-2, -2).
    const auto two = U::outline_offsets(2.0f);
    EXPECT_EQ(two[0], Vector2(1, 0));
    EXPECT_EQ(two[8], Vector2(2, 0));
    EXPECT_EQ(two[15], Vector2(-2, -2));
    // A narrower outline on the same copies hides the ones beyond it.
    Chest chest;
    U::highlight_node(chest.root, U::DEFAULT_COLOR, 2.0f);
    // Width 1 needs only the first eight of the sixteen copies; the other eight are hidden, so the
    // loop below counts visible items and not children.
    U::highlight_node(chest.root, U::DEFAULT_COLOR, 1.0f);
    int visible = 0;
    for (Node* c : chest.body->get_children())
        if (auto* item = dynamic_cast<CanvasItem*>(c); item && item->is_visible()) ++visible;
    EXPECT_EQ(visible, 8);
}

TEST(InteractHighlight, HiddenOrTransparentSpritesAreLeftAlone) {
    Chest chest;
    chest.body->set_visible(false);
    // Two more sprites to be skipped, beside the hidden body: one visible but with an alpha of
    // only 0.01, one without a texture.
    Sprite2D* faint = sprite(chest.root, "Faint");
    faint->set_modulate(Color(1, 1, 1, 0.01f));
    Sprite2D* empty = sprite(chest.root, "Empty");
    empty->set_texture(nullptr);
    U::highlight_node(chest.root);
    EXPECT_EQ(copies(chest.body), 0);
    EXPECT_EQ(copies(faint), 0);
    EXPECT_EQ(copies(empty), 0);
    // A freed root is simply ignored.
    U::highlight_node(nullptr);
    U::clear_node(nullptr);
}

TEST(InteractHighlight, AnAnimatedOutlineFollowsEveryFrameUntilCleared) {
    SceneTree tree;
    auto* root = tree.get_root()->make_child<Node2D>();
    auto* anim = root->make_child<AnimatedSprite2D>();
    auto frames = std::make_shared<SpriteFrames>();
    // Three frames, so frame 2 set below is the last one and differs from the frame the copies
    // started on.
    for (int i = 0; i < 3; ++i) frames->add_frame("default", TextureLoader::make_placeholder({8, 8}));
    anim->set_sprite_frames(frames);
    anim->set_animation("default");
    U::highlight_node(root);
    ASSERT_EQ(copies(anim), 16);
    // The registry counts sprites and not copies: sixteen copies, one entry.
    EXPECT_EQ(U::animated_registry_size(), 1u);
    // No tree step comes between this and the check, so the copy must follow at once when the
    // sprite's frame changes.
    anim->set_frame(2);
    auto* copy = dynamic_cast<AnimatedSprite2D*>(anim->get_child(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_frame(), 2);
    U::clear_node(root);
    // Clearing removes the entry at once, without a step or a call to prune().
    EXPECT_EQ(U::animated_registry_size(), 0u);
    // The sprite going away prunes its entry too.
    U::highlight_node(root);
    // The order counts: the step carries out the queued deletion, and only then does prune() look
    // for entries whose sprite is gone.
    anim->queue_free();
    tree.step(1);
    U::prune();
    EXPECT_EQ(U::animated_registry_size(), 0u);
}

TEST(InteractHighlight, OneCachedSilhouettePerColour) {
    // The cache lives as long as the process: a colour asked for before (by an earlier run) is already in it.
    const size_t before = U::material_cache_size();
    const CanvasEffects& a = U::silhouette_material(Color(0.1f, 0.2f, 0.3f, 1.0f));
    const size_t after_first = U::material_cache_size();
    EXPECT_LE(after_first, before + 1);
    // Same red, green and blue with another alpha. The addresses are compared, so both calls must
    // return the very same cached object, and the first reference must still be good after the
    // second call.
    const CanvasEffects& b = U::silhouette_material(Color(0.1f, 0.2f, 0.3f, 0.5f));
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(U::material_cache_size(), after_first) << "the alpha makes no second entry";
    EXPECT_NEAR(a.flash_color.b, 0.3f, 0.01f);
}
