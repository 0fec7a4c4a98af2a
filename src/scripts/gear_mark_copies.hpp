#pragma once
// The machinery the three gear marks share (star outline, enhance glow, poise glow): a marked drawable
// gets copies of itself as its own children, named by the mark's prefix and an index ("_StarOutline_0",
// "_StarOutline_1" …), shifted one to three pixels in eight directions, drawn behind it as flat
// silhouettes in the mark's colours. What sticks out round the drawable's edge is the mark; being
// children, the copies move, turn, flip, scale and hide with it and go with it.
//
// A drawable is a Sprite2D, an AnimatedSprite2D or a TextureRect; the copies of the two sprite kinds
// follow its frames through a subscription to its frame and animation (or texture) notifications. Copies are found by
// name and reused: a sync that changes nothing changes no copy, creates nothing and connects nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/render/canvas_effects.hpp"
#include "engine/scene/node.hpp"

class Sprite2D;

namespace GearMarkCopies {

constexpr int MAX_RINGS = 3;
constexpr int MAX_COPIES = MAX_RINGS * 8;
// The eight directions of one ring, in the order copies take them.
constexpr std::array<Vector2i, 8> BASE_DIRS = {Vector2i(1, 0), Vector2i(-1, 0), Vector2i(0, 1),  Vector2i(0, -1),
                                               Vector2i(1, 1), Vector2i(-1, 1), Vector2i(1, -1), Vector2i(-1, -1)};

enum class Kind : uint8_t { NONE, SPRITE, ANIMATED, IMAGE };
Kind kind_of(const Node* node);

// ceil(width) held to 1..3: widths of 0 or less still give one ring, more than 3 still three.
int ring_count(float width);
inline int copy_count(float width) { return ring_count(width) * 8; }
// Copy i's shift: ring i / 8 + 1, direction i % 8.
Vector2 offset_of(int index);

// The interact highlight's copies: every mark's walk leaves them out with everything below them.
inline bool is_highlight_copy(std::string_view name) { return name.starts_with("_InteractHL_"); }

// A flat silhouette material: one colour, or two flowing at `speed` swings a second.
CanvasEffects silhouette_material(Color a, Color b, float speed);

// Per-mark state, held for the whole run by each mark's class: the copy prefix, the template materials by
// key, the animated sprites' subscriptions by object id.
struct Registry {
    explicit Registry(std::string_view copy_prefix) : prefix(copy_prefix) {}

    struct Subscription {
        Connection frame;
        Connection animation;
        int count = 0;
        CanvasEffects material;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };

    std::string_view prefix;
    std::unordered_map<std::string, CanvasEffects, KeyHash, std::equal_to<>> templates;
    std::unordered_map<ObjectID, Subscription, ObjectIDHash> subscriptions;

    // The template kept under `key`: `fresh` on first use, kept (never dropped) and answered afterwards.
    const CanvasEffects& template_for(std::string_view key, const CanvasEffects& fresh);
    // Forgets the subscriptions of drawables that are gone (run at the start of every apply).
    void drop_dead();
    // Cancels the drawable's subscription, if it has one.
    void cancel(const Node* drawable);
};

// Makes sure the drawable has `count` copies of this mark (creating the missing ones), copies its drawing
// state onto the first `count`, places them, paints them with `material`, shows them and hides the rest;
// an animated sprite or a sprite gets (or keeps) the subscription that keeps its copies on its frame. A node of
// another kind gets nothing.
void sync_on(Registry& registry, Node* drawable, int count, const CanvasEffects& material);
// A sprite whose offset moves every frame (a pickup's float) takes its copies along: every copy of every
// mark under it gets the sprite's offset. Children only, by kind: no names are looked at.
void follow_offset(Sprite2D& sprite);
// Removes the mark: the subscription is cancelled and the copies are hidden at once and freed at the
// end of the frame (they stop being children now, so a sync in the same frame starts afresh).
void sync_off(Registry& registry, Node* drawable);

// The drawable's own flag shows, its tint is not fully transparent and it has a texture (an animated
// sprite: `animated_needs_frames` asks that its frame set holds frames for its current animation, or its
// first one when none is set; otherwise it always counts).
bool qualifies(const Node* node, bool animated_needs_frames);

// Depth first from `root` (itself included), children in order: `skip(node)` leaves a node out with its
// subtree; every other node of one of the three kinds that qualifies reaches `visit`.
template <class Skip, class Visit>
void walk(Node* root, const Skip& skip, bool animated_needs_frames, const Visit& visit) {
    if (root == nullptr || skip(static_cast<const Node*>(root))) return;
    if (kind_of(root) != Kind::NONE && qualifies(root, animated_needs_frames)) visit(root);
    const int n = root->get_child_count();
    for (int i = 0; i < n && i < root->get_child_count(); ++i)
        walk(root->get_child(i), skip, animated_needs_frames, visit);
}

} // namespace GearMarkCopies
