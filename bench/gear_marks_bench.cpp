// Gear marks: an unchanged re-sync of a marked icon (no copy made); a marked player with poise (helmet,
// armour, tool and body sprites) plus 40 marked pickup sprites marked again in one frame; and the share
// of the marks in a boss-night frame: 300 animated monsters round a marked, poised player with 40 marked
// pickups floating, each frame the tree's step and its draw list, with and without the marks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "src/scripts/gear_mark_copies.hpp"
#include "src/scripts/poise_glow_util.hpp"

namespace {

// Every sprite in these benchmarks shows this one 32 by 32 picture, so differences in timing come
// from the marks and the node count, not from the art.
Ref<Texture2D> icon() { return TextureLoader::load("res://assets/Characters/npc/blacksmith", {32, 32}); }

// Puts both marks on once, untimed, then repeats the same calls with the same values. The copies
// hang under the sprite as children, so the child count tells whether a repeat made another.
void BM_MarksUnchangedResync(benchmark::State& state) {
    Sprite2D sprite;
    sprite.set_texture(icon());
    EquipStarOutlineUtil::sync_canvas_item_outline(&sprite, 2);
    EnhanceGlowUtil::apply_glow_to_canvas_item(&sprite, 10);
    // Read after the first marking, so the copies made there belong to the baseline.
    const size_t children = sprite.get_children().size();
    for (auto _ : state) {
        EquipStarOutlineUtil::sync_canvas_item_outline(&sprite, 2);
        EnhanceGlowUtil::apply_glow_to_canvas_item(&sprite, 10);
    }
    // Checked once after the loop, which keeps the test out of the timing; a changed count turns
    // the result into an error.
    if (sprite.get_children().size() != children) state.SkipWithError("a re-sync made a copy");
    state.SetLabel("star rim and +10 glow of one sprite, nothing changed; target < 5 us, no copy made");
}

// The marks are put on inside the loop: the first pass creates what is missing, and later passes
// repeat the same stars and levels on the same nodes. No SceneTree is involved, so no frame step
// is part of the time.
void BM_MarksPoisedPlayerAndFortyPickups(benchmark::State& state) {
    Node2D player;
    Node2D* visuals = player.make_child<Node2D>();
    visuals->set_name("Visuals");
    for (int i = 0; i < 6; ++i) visuals->make_child<Sprite2D>()->set_texture(icon());
    Node2D* hand = visuals->make_child<Node2D>();
    hand->set_name("HandPivot");
    hand->make_child<Sprite2D>()->set_texture(icon());
    // These sprites have no parent node, so the vector owns them. Unique pointers also keep each
    // sprite at one address while the vector grows.
    std::vector<std::unique_ptr<Sprite2D>> pickups;
    for (int i = 0; i < 40; ++i) {
        pickups.push_back(std::make_unique<Sprite2D>());
        pickups.back()->set_texture(icon());
    }
    // Poise is told to leave out the hand pivot, while the star outline and the glow get the whole
    // of `visuals`, the hand's sprite included.
    const std::vector<Node*> excluded{hand};
    for (auto _ : state) {
        EquipStarOutlineUtil::sync_node_outline(visuals, 3);
        EnhanceGlowUtil::apply_glow(visuals, 13);
        PoiseGlowUtil::apply_poise(visuals, excluded);
        for (size_t i = 0; i < pickups.size(); ++i) {
            // Stars run 1 to 3 and enhance levels 0 to 15, so unenhanced pickups are in the mix.
            // Pickup 17 gets 1 + 17 % 3 = 3 stars and level 17 % 16 = 1.
            EquipStarOutlineUtil::sync_canvas_item_outline(pickups[i].get(), int64_t(1 + i % 3), 1.0f);
            EnhanceGlowUtil::apply_glow_to_canvas_item(pickups[i].get(), int64_t(i % 16));
        }
    }
    state.SetLabel("every mark of the player and 40 pickups applied again");
}

// A boss night's crowd in a y-sorted world: 300 walking monsters, the player's body, helmet, armour and
// wielded tool (the tool in the hand pivot), 40 pickups; with `marked` the player wears three-star +13
// gear with poise on, and the pickups are gear of every star and enhance level.
struct MarkedNight {
    // Owns every node of the night; `player_visuals` and `pickups` are plain pointers into it and
    // are valid for as long as it lives.
    SceneTree tree;
    Node2D* player_visuals = nullptr;
    std::vector<Sprite2D*> pickups;
    bool marked = false;
    int frames = 0;

    explicit MarkedNight(bool with_marks) : marked(with_marks) {
        // The main viewport is shared by the whole process, so it is reset before this night is
        // built and again when the night goes.
        Viewport::main().reset();
        Node2D* world = tree.get_root()->make_child<Node2D>();
        world->set_y_sort_enabled(true);
        // Inside the constructor this name hides the `frames` counter of the struct, which frame()
        // counts up. All monsters and the player's body share this one animation set.
        auto frames = std::make_shared<SpriteFrames>();
        frames->add_animation("walk");
        for (int i = 0; i < 4; ++i) frames->add_frame("walk", icon());
        frames->set_animation_speed("walk", 8.0f);
        // A fixed seed gives the plain and the marked night the same layout. The draws come in one
        // order, x before y, first for 300 monsters and then for 40 pickups, and marking draws
        // nothing; an extra draw in one night would shift all that follow.
        RandomNumberGenerator rng(7);
        for (int i = 0; i < 300; ++i) {
            auto* monster = world->make_child<AnimatedSprite2D>();
            monster->set_sprite_frames(frames);
            monster->play("walk");
            monster->set_position({float(rng.randf_range(0.0, 480.0)), float(rng.randf_range(0.0, 270.0))});
        }
        Node2D* player = world->make_child<Node2D>();
        player->set_position({240, 135});
        player_visuals = player->make_child<Node2D>();
        auto* body = player_visuals->make_child<AnimatedSprite2D>();
        body->set_sprite_frames(frames);
        body->play("walk");
        Node2D* helmet = player_visuals->make_child<Node2D>();
        helmet->make_child<Sprite2D>()->set_texture(icon());
        Node2D* armour = player_visuals->make_child<Node2D>();
        armour->make_child<Sprite2D>()->set_texture(icon());
        Node2D* hand = player_visuals->make_child<Node2D>();
        Node2D* tool = hand->make_child<Node2D>();
        tool->make_child<Sprite2D>()->set_texture(icon());
        for (int i = 0; i < 40; ++i) {
            auto* pickup = world->make_child<Sprite2D>();
            pickup->set_texture(icon());
            pickup->set_position({float(rng.randf_range(0.0, 480.0)), float(rng.randf_range(0.0, 270.0))});
            pickups.push_back(pickup);
        }
        if (marked) {
            // Stars and glow go on the three pieces one by one, so the body gets neither. Poise
            // starts at `player_visuals` and reaches the body, but skips the hand and with it the
            // tool.
            for (Node* piece : {helmet, armour, tool}) {
                EquipStarOutlineUtil::schedule_node_outline_sync(piece, 3);
                EnhanceGlowUtil::apply_glow(piece, 13);
            }
            PoiseGlowUtil::apply_poise(player_visuals, {hand});
            for (size_t i = 0; i < pickups.size(); ++i) {
                EquipStarOutlineUtil::sync_canvas_item_outline(pickups[i], int64_t(1 + i % 3),
                                                               EquipStarOutlineUtil::OUTLINE_WIDTH_WORLD);
                EnhanceGlowUtil::apply_glow_to_canvas_item(pickups[i], int64_t(i % 16));
            }
        }
        // Both nights take two steps before any timed frame, which gives the scheduled outline
        // syncs time to run and keeps first-frame work out of the comparison.
        tree.step(2);
    }
    ~MarkedNight() { Viewport::main().reset(); }

    // One frame: the pickups' float (their marks float along), the step and the draw list; answers its
    // time in ms.
    double frame(CanvasRenderer& renderer, DrawList& list) {
        const auto start = std::chrono::steady_clock::now();
        // A triangle wave over 96 frames between 0 and -1.5. Frame 24 gives -1.5 * 24 / 48 =
        // -0.75, frame 48 the full -1.5, frame 72 is back at -0.75 and frame 96 at 0. The counter
        // rises in the condition, so both branches see the new value.
        const float lift = -1.5f * float((++frames % 96) < 48 ? frames % 48 : 48 - frames % 48) / 48.0f;
        for (Sprite2D* pickup : pickups) {
            pickup->set_offset({0.0f, lift});
            // Comes after set_offset because the copies take over the offset the pickup has now;
            // the other way round they would trail it by a frame. This call is part of the marks'
            // share.
            if (marked) GearMarkCopies::follow_offset(*pickup);
        }
        // The step runs before the build, so the draw list shows this frame's state and not the
        // last one's.
        tree.step(1);
        renderer.build(tree.get_root(), list);
        benchmark::DoNotOptimize(list.canvases.data());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// The two nights advance in turn within each iteration, so a slow spell of the machine tends to
// hit both. The benchmark's own time is therefore the sum of both frames; the counters hold the
// split.
void BM_MarksShareOfABossNightFrame(benchmark::State& state) {
    MarkedNight plain(false);
    MarkedNight marked(true);
    // Each night keeps its own renderer and draw list, so neither frame works with what the other
    // one left behind.
    CanvasRenderer renderer_plain, renderer_marked;
    DrawList list_plain, list_marked;
    double plain_ms = 0.0, marked_ms = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        plain_ms += plain.frame(renderer_plain, list_plain);
        marked_ms += marked.frame(renderer_marked, list_marked);
        ++frames;
    }
    if (frames == 0) return;
    state.counters["plain_frame_ms"] = plain_ms / double(frames);
    state.counters["marked_frame_ms"] = marked_ms / double(frames);
    // The mean difference per frame. It comes from two measured times, so noise can push a very
    // small share below zero.
    state.counters["marks_ms"] = (marked_ms - plain_ms) / double(frames);
    state.SetLabel("300 animated monsters; marks_ms = a poised 3-star +13 player and 40 marked pickups; "
                   "target marks_ms < 0.3 ms");
}

} // namespace

BENCHMARK(BM_MarksUnchangedResync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarksPoisedPlayerAndFortyPickups)->Unit(benchmark::kMicrosecond);
// The fixed 300 iterations cover a little over three of the 96-frame floats, so the mean takes in
// every height of the pickups.
BENCHMARK(BM_MarksShareOfABossNightFrame)->Iterations(300)->Unit(benchmark::kMillisecond);
