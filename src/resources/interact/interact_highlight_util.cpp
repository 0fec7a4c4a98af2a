/*
 * Outlines sprites by placing shifted, single-coloured copies of each one behind it as its own
 * children. highlight_node collects the drawable sprites, and _outline_sprite creates or reuses
 * copies numbered from 0 and fills them through _copy_state. Animated sprites also get an entry in
 * a shared registry, whose signal connections call _resync when the frame or animation changes.
 * clear_node removes copies and connections; since the copies live in the same tree, the walks
 * must recognise them by name and skip them.
 */
#include "src/resources/interact/interact_highlight_util.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "engine/ui/widgets.hpp"

namespace {
// rfind with position 0 can match only at the start, which makes this a prefix test.
bool is_copy(const Node* node) { return node->get_name().rfind(InteractHighlightUtil::HIGHLIGHT_LAYER_PREFIX, 0) == 0; }

// What the highlight's walks leave out with everything below: its own copies and the gear marks' copies
// (star rim, enhance and poise glows) of a piece on display. The highlight goes round the piece, never
// round copies.
bool is_walk_skipped(const Node* node) {
    const std::string& name = node->get_name();
    return is_copy(node) || name.starts_with("_StarOutline") || name.starts_with("_EnhanceGlow") ||
           name.starts_with("_PoiseGlow");
}

// "shadow" counts anywhere and in any case, so "GroundShadow" is excluded. "VFX" counts only in
// capitals at the start: "VFX_Glow" is excluded, "MyVFX" is not.
bool name_excluded(const std::string& name) {
    std::string lower = name;
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // of non-ASCII names may give.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("shadow") != std::string::npos || name.rfind("VFX", 0) == 0;
}

// Counts hidden copies too but not those waiting for deletion. _outline_sprite uses the result as
// the next free number, so live copies have to be numbered from 0 without gaps.
int copy_count(const Node* sprite) {
    int n = 0;
    for (int i = 0; i < sprite->get_child_count(); ++i)
        if (Node* c = sprite->get_child(i); is_copy(c) && !c->is_queued_for_deletion()) ++n;
    return n;
}

CanvasItem* copy_at(Node* sprite, int index) {
    const std::string name = std::string(InteractHighlightUtil::HIGHLIGHT_LAYER_PREFIX) + std::to_string(index);
    return dynamic_cast<CanvasItem*>(sprite->find_child(name, false));
}
} // namespace

std::unordered_map<std::string, CanvasEffects>& InteractHighlightUtil::_cache() {
    static std::unordered_map<std::string, CanvasEffects> cache;
    return cache;
}

std::unordered_map<uint64_t, InteractHighlightUtil::Follow>& InteractHighlightUtil::_registry() {
    static std::unordered_map<uint64_t, Follow> registry;
    return registry;
}

size_t InteractHighlightUtil::animated_registry_size() { return _registry().size(); }
size_t InteractHighlightUtil::material_cache_size() { return _cache().size(); }

// The returned reference stays good when more colours are added, because unordered_map does not
// move its elements on a rehash.
const CanvasEffects& InteractHighlightUtil::silhouette_material(Color color) {
    // The key leaves alpha out, which fits the entry: its flash colour is made opaque, so colours
    // differing only in alpha give the same silhouette.
    const std::string key = color.to_html(false);
    auto it = _cache().find(key);
    if (it != _cache().end()) return it->second;
    CanvasEffects fx;
    // The silhouette: every visible pixel of the copy painted in the outline colour.
    fx.flash_amount = 1.0f;
    fx.flash_color = Color(color.r, color.g, color.b, 1.0f);
    return _cache().emplace(key, fx).first->second;
}

std::vector<Vector2> InteractHighlightUtil::outline_offsets(float width) {
    // A width is rounded up to whole rings and held between one and the maximum: 0 still gives one
    // ring, and 1.2 gives two if the maximum allows.
    const int rings = std::clamp(int(std::ceil(width)), 1, OUTLINE_MAX_RINGS);
    std::vector<Vector2> offsets;
    offsets.reserve(size_t(rings) * 8);
    // Offsets run from the inner ring outwards, so a copy's number stands for the same shift
    // whatever the width. A narrower outline can therefore keep the first copies and hide the
    // rest.
    for (int ring = 1; ring <= rings; ++ring)
        for (const Vector2& dir : OUTLINE_BASE_DIRS) offsets.push_back(dir * float(ring));
    return offsets;
}

// `item` must not be null; the callers test the drawable type first. A sprite that is hidden,
// nearly transparent or without a picture gets no copies, as there would be nothing to outline.
bool InteractHighlightUtil::_qualifies(CanvasItem* item) {
    if (!item->is_visible() || item->get_modulate().a <= 0.01f || name_excluded(item->get_name())) return false;
    if (auto* sprite = dynamic_cast<Sprite2D*>(item)) return sprite->get_texture() != nullptr;
    if (auto* rect = dynamic_cast<TextureRect*>(item)) return rect->get_texture() != nullptr;
    if (auto* anim = dynamic_cast<AnimatedSprite2D*>(item)) {
        Ref<SpriteFrames> frames = anim->get_sprite_frames();
        if (!frames) return false;
        std::string name = anim->get_animation();
        // With no animation chosen, the first one in the frames stands in for the check.
        if (name.empty()) {
            const auto names = frames->get_animation_names();
            if (names.empty()) return false;
            name = names.front();
        }
        return frames->get_frame_count(name) > 0;
    }
    return false;
}

void InteractHighlightUtil::_collect(Node* node, std::vector<CanvasItem*>& out) {
    for (int i = 0; i < node->get_child_count(); ++i) {
        Node* child = node->get_child(i);
        // Only this test cuts off a whole branch. A child that merely fails to qualify is still
        // searched for sprites below it.
        if (is_walk_skipped(child)) continue;
        auto* item = dynamic_cast<CanvasItem*>(child);
        const bool drawable = dynamic_cast<Sprite2D*>(child) || dynamic_cast<AnimatedSprite2D*>(child) ||
                              dynamic_cast<TextureRect*>(child);
        if (drawable && _qualifies(item)) out.push_back(item);
        _collect(child, out);
    }
}

std::vector<CanvasItem*> InteractHighlightUtil::collect_sprites(Node* root) {
    std::vector<CanvasItem*> out;
    if (root == nullptr) return out;
    auto* self = dynamic_cast<CanvasItem*>(root);
    const bool drawable =
        dynamic_cast<Sprite2D*>(root) || dynamic_cast<AnimatedSprite2D*>(root) || dynamic_cast<TextureRect*>(root);
    // The root is judged by the same rules as its descendants, but its children are searched
    // whatever the outcome.
    if (drawable && !is_walk_skipped(root) && _qualifies(self)) out.push_back(self);
    _collect(root, out);
    return out;
}

void InteractHighlightUtil::prune() {
    for (auto it = _registry().begin(); it != _registry().end();) {
        // Covers sprites that were freed without clear_node. erase returns the next iterator, so
        // only the other branch advances by itself.
        if (!ObjectDB::is_valid(ObjectID(it->first)))
            it = _registry().erase(it);
        else
            ++it;
    }
}

void InteractHighlightUtil::highlight_node(Node* root, Color color, float width) {
    prune();
    if (root == nullptr || !ObjectDB::is_valid(root->get_instance_id()) || root->is_queued_for_deletion()) return;
    // The sprites are collected in full before the first copy is added, so the walk does not run
    // over a tree that is changing.
    for (CanvasItem* sprite : collect_sprites(root)) _outline_sprite(sprite, color, width);
}

// Gathers all canvas items outside skipped branches and not just those collect_sprites would give:
// a sprite that was hidden or lost its texture after being highlighted no longer qualifies but
// still has copies to remove.
void InteractHighlightUtil::clear_node(Node* root) {
    prune();
    if (root == nullptr || !ObjectDB::is_valid(root->get_instance_id())) return;
    std::vector<Node*> stack{root};
    std::vector<CanvasItem*> sprites;
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (is_walk_skipped(n)) continue;
        if (auto* item = dynamic_cast<CanvasItem*>(n)) sprites.push_back(item);
        for (int i = 0; i < n->get_child_count(); ++i) stack.push_back(n->get_child(i));
    }
    for (CanvasItem* sprite : sprites) _clear_sprite(sprite);
}

// `copy` must be of the sprite's own class, because the casts below are unchecked; _outline_sprite
// creates it that way. Being a child of the sprite, the copy needs only the offset as its
// position.
void InteractHighlightUtil::_copy_state(CanvasItem* sprite, CanvasItem* copy, Vector2 offset, Color color) {
    if (auto* s = dynamic_cast<Sprite2D*>(sprite)) {
        auto* c = static_cast<Sprite2D*>(copy);
        c->set_texture(s->get_texture());
        c->set_hframes(s->get_hframes());
        c->set_vframes(s->get_vframes());
        c->set_frame(s->get_frame());
        c->set_region_enabled(s->is_region_enabled());
        c->set_region_rect(s->get_region_rect());
        c->set_centered(s->is_centered());
        c->set_offset(s->get_offset());
        c->set_flip_h(s->is_flipped_h());
        c->set_flip_v(s->is_flipped_v());
        c->set_position(offset);
    } else if (auto* a = dynamic_cast<AnimatedSprite2D*>(sprite)) {
        auto* c = static_cast<AnimatedSprite2D*>(copy);
        // Frames and animation go first, because the frame number set afterwards belongs to them.
        // Each is set only when it differs.
        if (c->get_sprite_frames() != a->get_sprite_frames()) c->set_sprite_frames(a->get_sprite_frames());
        if (c->get_animation() != a->get_animation()) c->set_animation(a->get_animation());
        c->set_frame_and_progress(a->get_frame(), a->get_frame_progress());
        c->set_speed_scale(a->get_speed_scale());
        c->set_centered(a->is_centered());
        c->set_offset(a->get_offset());
        c->set_flip_h(a->is_flipped_h());
        c->set_flip_v(a->is_flipped_v());
        c->set_position(offset);
    } else if (auto* r = dynamic_cast<TextureRect*>(sprite)) {
        auto* c = static_cast<TextureRect*>(copy);
        c->set_texture(r->get_texture());
        // Full-rect anchors tie the copy to its parent's size, and equal offsets on opposite sides
        // then move it without resizing: (2, 0) puts both the left and right edges 2 to the right.
        c->set_anchors_preset(Control::PRESET_FULL_RECT);
        c->set_offset(Control::SIDE_LEFT, offset.x);
        c->set_offset(Control::SIDE_RIGHT, offset.x);
        c->set_offset(Control::SIDE_TOP, offset.y);
        c->set_offset(Control::SIDE_BOTTOM, offset.y);
    }
    copy->set_show_behind_parent(true);
    copy->set_modulate(Color(1, 1, 1, 1));
    // A private copy of the colour's cached silhouette options.
    copy->effects() = silhouette_material(color);
    // A reused copy may have been hidden by an earlier, narrower outline.
    copy->set_visible(true);
}

void InteractHighlightUtil::_outline_sprite(CanvasItem* sprite, Color color, float width) {
    const std::vector<Vector2> offsets = outline_offsets(width);
    int have = copy_count(sprite);
    // Makes only what is missing: with 8 copies present and 16 offsets, numbers 8 to 15 are added.
    while (have < int(offsets.size())) {
        std::unique_ptr<CanvasItem> made;
        if (dynamic_cast<AnimatedSprite2D*>(sprite))
            made = std::make_unique<AnimatedSprite2D>();
        else if (dynamic_cast<Sprite2D*>(sprite))
            made = std::make_unique<Sprite2D>();
        else {
            auto rect = std::make_unique<TextureRect>();
            // Keeps the copy from catching mouse input meant for the control it outlines.
            rect->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
            rect->set_texture_filter(TextureFilter::NEAREST);
            made = std::move(rect);
        }
        made->set_name(std::string(HIGHLIGHT_LAYER_PREFIX) + std::to_string(have));
        made->set_show_behind_parent(true);
        made->set_z_index(0);
        made->set_z_as_relative(true);
        CanvasItem* added = static_cast<CanvasItem*>(sprite->add_child(std::unique_ptr<Node>(std::move(made))));
        // Moved to the front of the child list, so the copy comes before the sprite's other
        // children in draw order.
        sprite->move_child(added, 0);
        ++have;
    }
    for (size_t i = 0; i < offsets.size(); ++i)
        if (CanvasItem* copy = copy_at(sprite, int(i))) _copy_state(sprite, copy, offsets[i], color);
    // Copies beyond the needed number are hidden and not freed, so a later wider outline can use
    // them again.
    for (int i = int(offsets.size()); i < have; ++i)
        if (CanvasItem* copy = copy_at(sprite, i)) copy->set_visible(false);
    if (auto* anim = dynamic_cast<AnimatedSprite2D*>(sprite)) {
        const uint64_t key = anim->get_instance_id().value;
        // Connects once per sprite; repeated highlighting would otherwise add handlers and run
        // _resync several times for one change.
        if (_registry().count(key) == 0) {
            // The handlers capture the id and not the pointer, so _resync can look the sprite up
            // and stop when it is gone.
            const ObjectID id = anim->get_instance_id();
            Follow follow;
            follow.frame = anim->frame_changed.connect([id, width, color] { _resync(id, width, color); });
            follow.animation = anim->animation_changed.connect([id, width, color] { _resync(id, width, color); });
            _registry().emplace(key, std::move(follow));
        }
    }
}

void InteractHighlightUtil::_resync(ObjectID sprite_id, float width, Color color) {
    auto* anim = dynamic_cast<AnimatedSprite2D*>(ObjectDB::get_instance(sprite_id));
    if (anim == nullptr) return;
    const std::vector<Vector2> offsets = outline_offsets(width);
    // Updates only copies that exist and are needed, and creates none; hidden extras stay hidden.
    const int n = std::min(int(offsets.size()), copy_count(anim));
    for (int i = 0; i < n; ++i)
        if (CanvasItem* copy = copy_at(anim, i)) _copy_state(anim, copy, offsets[size_t(i)], color);
}

void InteractHighlightUtil::_clear_sprite(CanvasItem* sprite) {
    auto it = _registry().find(sprite->get_instance_id().value);
    if (it != _registry().end()) {
        // Both connections are cut before the entry that holds them is erased, so no later frame
        // change reaches _resync.
        it->second.frame.disconnect();
        it->second.animation.disconnect();
        _registry().erase(it);
    }
    for (int i = 0; i < sprite->get_child_count(); ++i)
        if (Node* child = sprite->get_child(i); is_copy(child) && !child->is_queued_for_deletion()) {
            // queue_free takes effect later, so the numbered name is given up at once; otherwise
            // copy_at could find the dying copy when the sprite is highlighted again in the same
            // frame. The new name keeps the prefix, so the walks still skip it.
            child->set_name(std::string(HIGHLIGHT_LAYER_PREFIX) + "gone");
            child->queue_free();
        }
}
