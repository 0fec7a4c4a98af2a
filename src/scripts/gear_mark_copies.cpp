/*
 * Keeps a drawable matched by copies of itself that are its own children. sync_on creates the
 * missing copies, dresses the first `count`, hides the rest and, for the two sprite kinds,
 * connects a callback that runs follow_frames whenever the drawable announces a change. The
 * children's names are the record of which copies exist, so a sync finds them again by prefix and
 * stores no pointers to them. What outlives a call sits in the Registry: subscriptions by object
 * id and template materials by key. sync_off takes it all down in a fixed order: cancel, hide,
 * detach, free.
 */
#include "src/scripts/gear_mark_copies.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "engine/core/deferred.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/widgets.hpp"

namespace GearMarkCopies {

namespace {

// The index in a copy's name (prefix + decimal), or -1 for another name.
int copy_index(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
    int index = -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    auto [end, err] = std::from_chars(first, last, index);
    // from_chars stops at the first character that is no digit, so `end != last` turns away a
    // tail: after "_PoiseGlow_", "12" gives 12 and "1b" gives -1. It also reads a minus sign,
    // hence the test for negatives, and reports a number too large for int as an error.
    if (err != std::errc() || end != last || index < 0) return -1;
    return index;
}

// The drawable's copies by index (the first MAX_COPIES), from one pass over its children.
struct Copies {
    std::array<Node*, MAX_COPIES> at{};
    int count = 0; // children whose names begin with the prefix
};

// `count` may exceed the number of filled slots: a child with the prefix but no valid index, or an
// index of 24 or more, is counted and gets no slot. If two children carry the same index, the
// later one takes the slot.
Copies find_copies(const Node* drawable, std::string_view prefix) {
    Copies out;
    const int n = drawable->get_child_count();
    for (int i = 0; i < n; ++i) {
        Node* c = drawable->get_child(i);
        if (!c->get_name().starts_with(prefix)) continue;
        ++out.count;
        const int index = copy_index(c->get_name(), prefix);
        if (index >= 0 && index < MAX_COPIES) out.at[size_t(index)] = c;
    }
    return out;
}

// Setters that leave an unchanged value alone, so that an unchanged sync redraws nothing.
template <class T, class Get, class Set>
void keep(const T& want, Get get, Set set) {
    if (!(get() == want)) set(want);
}

// The grid sizes go in before the frame, which is a number within that grid.
void copy_sprite(const Sprite2D& from, Sprite2D& to, Vector2 offset) {
    keep(
        from.get_texture(), [&] { return to.get_texture(); }, [&](const Ref<Texture2D>& v) { to.set_texture(v); });
    keep(
        from.get_hframes(), [&] { return to.get_hframes(); }, [&](int v) { to.set_hframes(v); });
    keep(
        from.get_vframes(), [&] { return to.get_vframes(); }, [&](int v) { to.set_vframes(v); });
    keep(
        from.get_frame(), [&] { return to.get_frame(); }, [&](int v) { to.set_frame(v); });
    keep(
        from.is_region_enabled(), [&] { return to.is_region_enabled(); }, [&](bool v) { to.set_region_enabled(v); });
    keep(
        from.get_region_rect(), [&] { return to.get_region_rect(); }, [&](Rect2 v) { to.set_region_rect(v); });
    keep(
        from.is_centered(), [&] { return to.is_centered(); }, [&](bool v) { to.set_centered(v); });
    keep(
        from.get_offset(), [&] { return to.get_offset(); }, [&](Vector2 v) { to.set_offset(v); });
    keep(
        from.is_flipped_h(), [&] { return to.is_flipped_h(); }, [&](bool v) { to.set_flip_h(v); });
    keep(
        from.is_flipped_v(), [&] { return to.is_flipped_v(); }, [&](bool v) { to.set_flip_v(v); });
    // Two different offsets meet here: the drawing offset above is the drawable's own, while the
    // mark's shift goes into the copy's position. That position is relative to the drawable, its
    // parent, so the shift alone places it.
    keep(
        offset, [&] { return to.get_position(); }, [&](Vector2 v) { to.set_position(v); });
}

// The order runs from the outside in: frame set, then the animation in it, then the frame within
// that animation. Nothing here starts playback on the copy; its frame and progress are written
// from the drawable each time.
void copy_animation(const AnimatedSprite2D& from, AnimatedSprite2D& to, Vector2 offset) {
    if (to.get_sprite_frames() != from.get_sprite_frames()) to.set_sprite_frames(from.get_sprite_frames());
    if (to.get_animation() != from.get_animation()) to.set_animation(from.get_animation());
    if (to.get_frame() != from.get_frame() || to.get_frame_progress() != from.get_frame_progress())
        to.set_frame_and_progress(from.get_frame(), from.get_frame_progress());
    keep(
        from.get_speed_scale(), [&] { return to.get_speed_scale(); }, [&](float v) { to.set_speed_scale(v); });
    keep(
        from.is_centered(), [&] { return to.is_centered(); }, [&](bool v) { to.set_centered(v); });
    keep(
        from.get_offset(), [&] { return to.get_offset(); }, [&](Vector2 v) { to.set_offset(v); });
    keep(
        from.is_flipped_h(), [&] { return to.is_flipped_h(); }, [&](bool v) { to.set_flip_h(v); });
    keep(
        from.is_flipped_v(), [&] { return to.is_flipped_v(); }, [&](bool v) { to.set_flip_v(v); });
    keep(
        offset, [&] { return to.get_position(); }, [&](Vector2 v) { to.set_position(v); });
}

void copy_image(const TextureRect& from, TextureRect& to, Vector2 offset) {
    if (to.get_texture() != from.get_texture()) to.set_texture(from.get_texture());
    keep(
        from.get_expand_mode(), [&] { return to.get_expand_mode(); },
        [&](TextureRect::ExpandMode v) { to.set_expand_mode(v); });
    keep(
        from.get_stretch_mode(), [&] { return to.get_stretch_mode(); },
        [&](TextureRect::StretchMode v) { to.set_stretch_mode(v); });
    keep(
        from.is_flipped_h(), [&] { return to.is_flipped_h(); }, [&](bool v) { to.set_flip_h(v); });
    keep(
        from.is_flipped_v(), [&] { return to.is_flipped_v(); }, [&](bool v) { to.set_flip_v(v); });
    // The drawable's whole rectangle, every edge moved by the shift: the same size, shifted.
    for (Control::Side side : {Control::SIDE_LEFT, Control::SIDE_TOP, Control::SIDE_RIGHT, Control::SIDE_BOTTOM}) {
        // Left and top hang on the parent's near edges, right and bottom on its far edges. For a
        // 100 x 40 drawable and a shift of (1, -1) the copy runs from 1 to 101 across and from -1
        // to 39 down, and it follows when the drawable is resized.
        const float anchor = (side == Control::SIDE_LEFT || side == Control::SIDE_TOP) ? 0.0f : 1.0f;
        if (to.get_anchor(side) != anchor) to.set_anchor(side, anchor);
        const float edge = (side == Control::SIDE_LEFT || side == Control::SIDE_RIGHT) ? offset.x : offset.y;
        if (to.get_offset(side) != edge) to.set_offset(side, edge);
    }
}

// Drawing state, placement, tint and material onto one copy.
void dress(Node* drawable, Kind kind, Node* copy, int index, const CanvasEffects& material) {
    const Vector2 offset = offset_of(index);
    // The casts are unchecked, so both nodes must be of the given kind; sync_on compares the
    // copy's kind before it calls this.
    switch (kind) {
    case Kind::SPRITE: copy_sprite(*static_cast<Sprite2D*>(drawable), *static_cast<Sprite2D*>(copy), offset); break;
    case Kind::ANIMATED:
        copy_animation(*static_cast<AnimatedSprite2D*>(drawable), *static_cast<AnimatedSprite2D*>(copy), offset);
        break;
    case Kind::IMAGE: copy_image(*static_cast<TextureRect*>(drawable), *static_cast<TextureRect*>(copy), offset); break;
    case Kind::NONE: return;
    }
    auto* item = static_cast<CanvasItem*>(copy);
    if (!item->is_show_behind_parent()) item->set_show_behind_parent(true);
    // The copy's own tints are held at white so that they do not colour the silhouette a second
    // time.
    const Color white(1, 1, 1, 1);
    if (item->get_modulate() != white) item->set_modulate(white);
    if (item->get_self_modulate() != white) item->set_self_modulate(white);
    // get_effects may answer null, so that is tested before the comparison; effects() is reached
    // only when there is something to write.
    if (item->get_effects() == nullptr || !(*item->get_effects() == material)) item->effects() = material;
    // Brings back a copy that an earlier sync with a smaller count had hidden.
    if (!item->is_visible()) item->set_visible(true);
}

// The null for NONE must not reach sync_on, which uses the result unchecked; it returns early for
// that kind.
std::unique_ptr<Node> make_copy(Kind kind) {
    switch (kind) {
    case Kind::SPRITE: return std::make_unique<Sprite2D>();
    case Kind::ANIMATED: return std::make_unique<AnimatedSprite2D>();
    case Kind::IMAGE: {
        auto image = std::make_unique<TextureRect>();
        // The copy overlaps the drawable, so it must not take mouse input meant for the controls
        // there.
        image->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
        image->set_texture_filter(TextureFilter::NEAREST);
        return image;
    }
    case Kind::NONE: break;
    }
    return nullptr;
}

// Follows the drawable's frames: the first `count` copies take its animation (or sprite) state again.
void follow_frames(Registry* registry, ObjectID drawable_id, int count, const CanvasEffects& material) {
    // The callback carries an id, not a pointer, so a drawable that has been freed is noticed here
    // instead of being dereferenced.
    auto* drawable = object_from_id<Node>(drawable_id);
    if (drawable == nullptr) return; // freed before the notification reached us
    const Kind kind = kind_of(drawable);
    const Copies copies = find_copies(drawable, registry->prefix);
    const int n = std::min(count, copies.count);
    for (int i = 0; i < n && i < MAX_COPIES; ++i) {
        Node* copy = copies.at[size_t(i)];
        if (copy == nullptr || kind_of(copy) != kind) continue;
        // The else branch may assume a Sprite2D because sync_on connects this callback for the two
        // sprite kinds only. Subscribing a further kind would need a branch of its own here.
        if (kind == Kind::ANIMATED)
            copy_animation(*static_cast<AnimatedSprite2D*>(drawable), *static_cast<AnimatedSprite2D*>(copy),
                           offset_of(i));
        else
            copy_sprite(*static_cast<Sprite2D*>(drawable), *static_cast<Sprite2D*>(copy), offset_of(i));
        // The material is renewed as well, but tint, visibility and draw order are left as dress
        // set them.
        auto* item = static_cast<CanvasItem*>(copy);
        if (item->get_effects() == nullptr || !(*item->get_effects() == material)) item->effects() = material;
    }
}

} // namespace

// The dynamic casts let classes derived from the three kinds count as that kind. A node for which
// this answers SPRITE, ANIMATED or IMAGE can be cast statically to the matching class, and the
// rest of the code relies on that.
Kind kind_of(const Node* node) {
    if (node == nullptr) return Kind::NONE;
    if (dynamic_cast<const Sprite2D*>(node) != nullptr) return Kind::SPRITE;
    if (dynamic_cast<const AnimatedSprite2D*>(node) != nullptr) return Kind::ANIMATED;
    if (dynamic_cast<const TextureRect*>(node) != nullptr) return Kind::IMAGE;
    return Kind::NONE;
}

// A width of 1.5 rounds up to 2 rings, and so to 16 copies; 2.0 stays at 2.
int ring_count(float width) { return std::clamp(int(std::ceil(width)), 1, MAX_RINGS); }

// Index 13 is in ring 13 / 8 + 1 = 2 with direction 13 % 8 = 5, which is (-1, 1), so the shift is
// (-2, 2). The index must not be negative, since it selects an entry of BASE_DIRS.
Vector2 offset_of(int index) {
    const int ring = index / 8 + 1;
    const Vector2i dir = BASE_DIRS[size_t(index % 8)];
    return Vector2(float(dir.x * ring), float(dir.y * ring));
}

// Fields not set here keep their defaults, so two materials made from the same values compare
// equal, which is what lets a repeated sync change nothing.
CanvasEffects silhouette_material(Color a, Color b, float speed) {
    CanvasEffects fx;
    fx.silhouette = true;
    fx.silhouette_color = a;
    fx.silhouette_color_2 = b;
    fx.silhouette_flow_speed = speed;
    return fx;
}

// The lookup works on the view itself, and a string is built only on a miss. Once a key exists
// `fresh` is ignored, so the key has to tell apart materials that differ. The returned reference
// stays good as more templates are added, because an unordered_map does not move its elements when
// it grows.
const CanvasEffects& Registry::template_for(std::string_view key, const CanvasEffects& fresh) {
    auto it = templates.find(key);
    if (it == templates.end()) it = templates.emplace(std::string(key), fresh).first;
    return it->second;
}

// erase answers the next entry, so the iterator is advanced by hand only when an entry is kept.
void Registry::drop_dead() {
    for (auto it = subscriptions.begin(); it != subscriptions.end();) {
        if (ObjectDB::is_valid(it->first))
            ++it;
        else
            it = subscriptions.erase(it);
    }
}

// Both connections are cut before the entry that holds them is erased. The drawable must not be
// null.
void Registry::cancel(const Node* drawable) {
    auto it = subscriptions.find(drawable->get_instance_id());
    if (it == subscriptions.end()) return;
    it->second.frame.disconnect();
    it->second.animation.disconnect();
    subscriptions.erase(it);
}

void sync_on(Registry& registry, Node* drawable, int count, const CanvasEffects& material) {
    if (drawable == nullptr) return;
    const Kind kind = kind_of(drawable);
    if (kind == Kind::NONE) return;
    // A count of 0 creates nothing and hides every copy of the drawable's kind that has a slot.
    count = std::clamp(count, 0, MAX_COPIES);
    Copies copies = find_copies(drawable, registry.prefix);
    // Missing copies, each named by the number the drawable has, put first so that later ones lie behind.
    while (copies.count < count) {
        std::unique_ptr<Node> made = make_copy(kind);
        // New numbers continue from the number present: with 8 copies and a count of 16, the names
        // end in 8 to 15.
        const int index = copies.count;
        std::string name(registry.prefix);
        name += std::to_string(index);
        made->set_name(std::move(name));
        static_cast<CanvasItem*>(made.get())->set_show_behind_parent(true);
        static_cast<CanvasItem*>(made.get())->set_z_index(0);
        static_cast<CanvasItem*>(made.get())->set_z_as_relative(true);
        // add_child takes over ownership, so from here on only the returned pointer may be used.
        Node* added = drawable->add_child(std::move(made));
        drawable->move_child(added, 0);
        if (index < MAX_COPIES) copies.at[size_t(index)] = added;
        ++copies.count;
    }
    // Goes over all the slots, not just the first `count`, so that copies left from a wider mark
    // are hidden. They stay as children and are reused if the count grows again.
    for (int i = 0; i < MAX_COPIES; ++i) {
        Node* copy = copies.at[size_t(i)];
        if (copy == nullptr || kind_of(copy) != kind) continue;
        if (i < count)
            dress(drawable, kind, copy, i, material);
        else if (static_cast<CanvasItem*>(copy)->is_visible())
            static_cast<CanvasItem*>(copy)->set_visible(false);
    }
    // Images get no subscription: a later change of texture reaches their copies at the next sync.
    if (kind == Kind::IMAGE) return;
    // One subscription per drawable and mark, bound to this sync's values; an unchanged sync keeps it. An
    // animated sprite is followed on its frame and animation changes, a sprite (the player's body and
    // hair step their frame grids so) on its frame and texture changes.
    const ObjectID id = drawable->get_instance_id();
    auto it = registry.subscriptions.find(id);
    if (it != registry.subscriptions.end() && it->second.count == count && it->second.material == material &&
        it->second.frame.is_connected() && it->second.animation.is_connected())
        return;
    // The old callbacks hold the earlier count and material; left connected, they would go on
    // painting those beside the new ones.
    registry.cancel(drawable);
    Registry::Subscription sub;
    sub.count = count;
    sub.material = material;
    Registry* reg = &registry;
    // Everything is captured by value, the material included, so the callback does not depend on
    // the caller's reference. The registry is held by pointer and must therefore outlive the
    // connections.
    auto follow = [reg, id, count, material]() { follow_frames(reg, id, count, material); };
    if (kind == Kind::ANIMATED) {
        auto* sprite = static_cast<AnimatedSprite2D*>(drawable);
        sub.frame = sprite->frame_changed.connect(follow, sprite);
        sub.animation = sprite->animation_changed.connect(follow, sprite);
    } else {
        auto* sprite = static_cast<Sprite2D*>(drawable);
        sub.frame = sprite->frame_changed.connect(follow, sprite);
        sub.animation = sprite->texture_changed.connect(follow, sprite);
    }
    registry.subscriptions[id] = std::move(sub);
}

void follow_offset(Sprite2D& sprite) {
    const Vector2 offset = sprite.get_offset();
    const int n = sprite.get_child_count();
    for (int i = 0; i < n; ++i) {
        auto* copy = dynamic_cast<Sprite2D*>(sprite.get_child(i));
        // Drawing behind the parent is the mark of a copy here, so a Sprite2D child drawn in front
        // keeps its own offset.
        if (copy != nullptr && copy->is_show_behind_parent() && copy->get_offset() != offset) copy->set_offset(offset);
    }
}

void sync_off(Registry& registry, Node* drawable) {
    if (drawable == nullptr) return;
    // Cancelled first, so that no frame change can call back while the copies are being taken
    // away.
    registry.cancel(drawable);
    // Runs backwards because removing a child moves the later ones down by one; going forwards
    // would step over the next copy.
    for (int i = drawable->get_child_count() - 1; i >= 0; --i) {
        Node* c = drawable->get_child(i);
        if (!c->get_name().starts_with(registry.prefix)) continue;
        if (auto* item = as_canvas_item(c)) item->set_visible(false);
        // The closure holds the last reference, so the node lives until the deferred call has been
        // run and discarded. A shared_ptr is used because it lets the closure be copied, which a
        // unique_ptr would not.
        std::shared_ptr<Node> gone(drawable->remove_child(c));
        call_deferred([gone]() {});
    }
}

bool qualifies(const Node* node, bool animated_needs_frames) {
    const auto* item = as_canvas_item(node);
    // Only the node's own flag and tint are read, not its ancestors'. An alpha of exactly 0.01 or
    // less counts as transparent.
    if (item == nullptr || !item->is_visible() || item->get_modulate().a <= 0.01f) return false;
    switch (kind_of(node)) {
    case Kind::SPRITE: return static_cast<const Sprite2D*>(node)->get_texture() != nullptr;
    case Kind::IMAGE: return static_cast<const TextureRect*>(node)->get_texture() != nullptr;
    case Kind::ANIMATED: {
        if (!animated_needs_frames) return true;
        const auto* sprite = static_cast<const AnimatedSprite2D*>(node);
        const Ref<SpriteFrames> frames = sprite->get_sprite_frames();
        if (!frames) return false;
        const std::string& animation = sprite->get_animation();
        // A name that the frame set does not know is treated like an empty one and falls through
        // to the first animation. A known animation decides alone: if it has no frames the answer
        // is false, even when others have some.
        if (!animation.empty() && frames->has_animation(animation)) return frames->get_frame_count(animation) > 0;
        const std::vector<std::string> names = frames->get_animation_names();
        return !names.empty() && frames->get_frame_count(names.front()) > 0;
    }
    case Kind::NONE: break;
    }
    return false;
}

} // namespace GearMarkCopies
