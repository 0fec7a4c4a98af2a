// The game scene's hot spots: outlining the interact target (four sprites, steady state and first time),
// an animated outline following one frame change, and bringing a detached hub of 3,000 nodes with
// bodies back into the tree after a dungeon trip.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/resources/interact/interact_highlight_util.hpp"

namespace {

Node2D* chest_with_four_sprites(Node* parent) {
    auto* root = parent->make_child<Node2D>();
    for (int i = 0; i < 4; ++i) {
        auto* s = root->make_child<Sprite2D>();
        s->set_name("Part" + std::to_string(i));
        s->set_texture(TextureLoader::make_placeholder({16, 16}));
    }
    return root;
}

// Highlighting the same target again (the player turns back to it): the copies exist and are reused.
void BM_HighlightFourSpritesAgain(benchmark::State& state) {
    SceneTree tree;
    Node2D* chest = chest_with_four_sprites(tree.get_root());
    InteractHighlightUtil::highlight_node(chest);
    for (auto _ : state) InteractHighlightUtil::highlight_node(chest);
}
BENCHMARK(BM_HighlightFourSpritesAgain)->Unit(benchmark::kMicrosecond);

// A new target: the 64 copies are made, then cleared again at the end of the frame.
void BM_HighlightFourSpritesFirstTime(benchmark::State& state) {
    SceneTree tree;
    Node2D* chest = chest_with_four_sprites(tree.get_root());
    for (auto _ : state) {
        InteractHighlightUtil::highlight_node(chest);
        state.PauseTiming();
        InteractHighlightUtil::clear_node(chest);
        tree.flush_end_of_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HighlightFourSpritesFirstTime)->Unit(benchmark::kMicrosecond);

// An outlined animated sprite steps one frame: its 16 copies follow.
void BM_AnimatedOutlineResync(benchmark::State& state) {
    SceneTree tree;
    auto* root = tree.get_root()->make_child<Node2D>();
    auto* anim = root->make_child<AnimatedSprite2D>();
    auto frames = std::make_shared<SpriteFrames>();
    for (int i = 0; i < 6; ++i) frames->add_frame("default", TextureLoader::make_placeholder({16, 16}));
    anim->set_sprite_frames(frames);
    anim->set_animation("default");
    InteractHighlightUtil::highlight_node(root);
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % 6;
        anim->set_frame(frame);
    }
    InteractHighlightUtil::clear_node(root);
}
BENCHMARK(BM_AnimatedOutlineResync)->Unit(benchmark::kMicrosecond);

// A hub of 3,000 nodes, a third of them static bodies with a shape, added back to the level container.
void BM_ReattachDetachedHub(benchmark::State& state) {
    SceneTree tree;
    auto* container = tree.get_root()->make_child<Node2D>();
    auto hub = std::make_unique<Node2D>();
    auto shape = std::make_shared<RectangleShape2D>(Vector2(16, 16));
    int nodes = 1;
    for (int i = 0; nodes < 3000; ++i) {
        auto* body = hub->make_child<StaticBody2D>();
        body->set_position({float((i % 40) * 24), float((i / 40) * 24)});
        body->set_collision_layer(4);
        body->make_child<CollisionShape2D>(shape);
        auto* deco = hub->make_child<Node2D>();
        deco->set_position(body->get_position());
        nodes += 3;
    }
    Node* attached = container->add_child(std::move(hub));
    tree.step(1);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Node> detached = container->remove_child(attached);
        tree.step(1);
        state.ResumeTiming();
        attached = container->add_child(std::move(detached));
        state.PauseTiming();
        tree.step(1);
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_ReattachDetachedHub)->Unit(benchmark::kMillisecond);

} // namespace
