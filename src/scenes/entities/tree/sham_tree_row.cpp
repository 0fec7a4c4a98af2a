/*
 * Draws a row of trees and blocks the way with one capsule per unbroken run instead of one per
 * tree. Fill it with begin_row, then add_tree for each tree, then end_row, which builds the
 * collision and asks for a redraw. Trees must be added in order of rising x, because runs are
 * found from the gap between each tree and the one before. Surplus shapes are disabled and kept,
 * so a row can pass through the pool and be filled again.
 */
#include "src/scenes/entities/tree/sham_tree_row.hpp"

#include <cmath>
#include <unordered_map>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(ShamTreeRow::SCENE_PATH, ShamTreeRow)

namespace {
constexpr const char* TREE_TEXTURE = "res://assets/Props/tree/tree";
constexpr const char* TREE2_TEXTURE = "res://assets/Props/tree/tree2";
// A lone tree's sprite stands 21 px above its trunk's foot (as the sham tree's own sprite).
constexpr float SPRITE_RISE = 21.0f;
// Neighbouring trees stand one cell apart; trees farther apart start a new run.
constexpr float RUN_GAP = 17.0f;

// One trunk-wide capsule per run length, shared by every row (shapes are never edited once made).
const Ref<Shape2D>& run_capsule(float span) {
    static std::unordered_map<int, Ref<Shape2D>> capsules;
    // Spans are keyed in half pixels, so tiny float differences share a capsule: 48.0 and 48.1
    // both give 96.
    const int key = int(std::lround(span * 2.0f));
    Ref<Shape2D>& made = capsules[key];
    if (!made)
        made = std::make_shared<CapsuleShape2D>(ShamTreeRow::TRUNK_RADIUS, span + 2.0f * ShamTreeRow::TRUNK_RADIUS);
    // References to values in an unordered_map stay valid when more are inserted, so the caller's
    // reference holds.
    return made;
}
} // namespace

ShamTreeRow::ShamTreeRow() {
    set_name("ShamTreeRow");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    _texture = TextureLoader::load(TREE_TEXTURE, ArtUse::WORLD);
    _texture2 = TextureLoader::load(TREE2_TEXTURE, ArtUse::WORLD);
    _trees.reserve(16);
}

void ShamTreeRow::begin_row() { _trees.clear(); }

void ShamTreeRow::add_tree(Vector2i cell, float x, bool variant2) { _trees.push_back({cell, x, variant2}); }

void ShamTreeRow::_set_shape_count(int count) {
    while (int(_shapes.size()) < count) {
        auto* shape = make_child<CollisionShape2D>();
        shape->set_name("CollisionShape2D");
        shape->set_rotation(float(Math::PI / 2.0)); // the capsules lie along the row
        _shapes.push_back(shape);
    }
    // Shapes from an earlier, longer filling stay as children but are disabled.
    for (int i = 0; i < int(_shapes.size()); ++i) _shapes[size_t(i)]->set_disabled(i >= count);
    _active_shapes = count;
}

void ShamTreeRow::end_row() {
    // Runs of neighbouring trees: [first, last] offsets.
    int runs = 0;
    // Runs are counted first so that the shapes exist before the second pass indexes them; both
    // passes must use the same gap test. Trees at 0, 16, 32 and 80 make two runs: one of span 32
    // centred at 16, and a lone tree of span 0 at 80.
    for (size_t i = 0; i < _trees.size(); ++i)
        if (i == 0 || _trees[i].x - _trees[i - 1].x > RUN_GAP) ++runs;
    _set_shape_count(runs);
    int run = -1;
    float first = 0.0f;
    for (size_t i = 0; i < _trees.size(); ++i) {
        if (i == 0 || _trees[i].x - _trees[i - 1].x > RUN_GAP) {
            ++run;
            first = _trees[i].x;
        }
        const bool run_ends = i + 1 == _trees.size() || _trees[i + 1].x - _trees[i].x > RUN_GAP;
        if (!run_ends) continue;
        CollisionShape2D* shape = _shapes[size_t(run)];
        const Ref<Shape2D>& capsule = run_capsule(_trees[i].x - first);
        // A refill that gives the same run leaves the shape untouched.
        if (shape->get_shape() != capsule) shape->set_shape(capsule);
        const Vector2 centre{(first + _trees[i].x) * 0.5f, 0.0f};
        if (shape->get_position() != centre) shape->set_position(centre);
    }
    queue_redraw();
}

void ShamTreeRow::activate_from_pool() {
    add_to_group(GameGroups::PASSABLE_PROP);
    set_visible(true);
    set_process_mode(PROCESS_MODE_INHERIT);
    // A negative value means nothing was saved, so a row that was never released keeps its current
    // layers.
    if (_saved_layer >= 0) {
        set_collision_layer(uint32_t(_saved_layer));
        set_collision_mask(uint32_t(_saved_mask));
    }
    for (int i = 0; i < _active_shapes; ++i) _shapes[size_t(i)]->set_disabled(false);
}

void ShamTreeRow::release_to_pool() {
    // Saved on the first release only; a second release in a row would otherwise store the zeros
    // written below.
    if (_saved_layer < 0) {
        _saved_layer = int64_t(get_collision_layer());
        _saved_mask = int64_t(get_collision_mask());
    }
    set_collision_layer(0);
    set_collision_mask(0);
    for (CollisionShape2D* shape : _shapes) shape->set_disabled(true);
    remove_from_group(GameGroups::island_generated_prop_group());
}

void ShamTreeRow::_draw() {
    for (const ShamTreeSpot& t : _trees) {
        const Ref<Texture2D>& tex = t.variant2 ? _texture2 : _texture;
        // The texture is placed by its top left corner, so half its size is taken off to centre
        // it.
        const Vector2 size = tex->get_size();
        draw_texture(tex, Vector2{t.x, -SPRITE_RISE} - size * 0.5f, visual_modulate);
    }
}
