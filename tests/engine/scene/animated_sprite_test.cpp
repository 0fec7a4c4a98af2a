// An animated sprite keeps the animation it plays at hand between frames; every change to its frames
// (added, taken away, renamed, sped up, a copy assigned over them) must reach what it plays and draws.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// The size is what identifies a frame in these tests: each frame gets its own width and height, so
// the sprite's rectangle tells which one is current.
Ref<Texture2D> texture_of(int w, int h) { return Texture2D::create_from_image(Image(w, h, Color(1, 1, 1, 1))); }

// "run": two frames, 10x10 then 20x10, at 10 fps, looping.
Ref<SpriteFrames> run_frames() {
    auto frames = std::make_shared<SpriteFrames>();
    frames->add_animation("run");
    frames->add_frame("run", texture_of(10, 10));
    frames->add_frame("run", texture_of(20, 10));
    frames->set_animation_speed("run", 10.0f);
    return frames;
}

TEST(AnimatedSpriteFrames, FollowEveryChangeToTheFrames) {
    struct Case {
        const char* name;
        std::function<void(Ref<SpriteFrames>&)> change;
        // Read straight after the change, before time moves on; {0, 0} when "run" is missing or
        // has no frames.
        Vector2 size; // of the current frame's rectangle afterwards
        int frame;    // after 0.25 s of play from frame 0
        // Stays true even when "run" is emptied, removed or renamed; only running off the end of a
        // non-looping animation turns it false.
        bool playing; // then
    };
    const std::vector<Case> cases = {
        {"nothing", [](Ref<SpriteFrames>&) {}, {10, 10}, 0, true},
        {"a frame put first",
         [](Ref<SpriteFrames>& f) { f->add_frame("run", texture_of(30, 4), 1.0f, 0); },
         {30, 4},
         2,
         true},
        {"the first frame taken away", [](Ref<SpriteFrames>& f) { f->remove_frame("run", 0); }, {20, 10}, 0, true},
        {"emptied", [](Ref<SpriteFrames>& f) { f->clear("run"); }, {0, 0}, 0, true},
        {"the animation taken away", [](Ref<SpriteFrames>& f) { f->remove_animation("run"); }, {0, 0}, 0, true},
        {"all taken away", [](Ref<SpriteFrames>& f) { f->clear_all(); }, {0, 0}, 0, true},
        {"renamed", [](Ref<SpriteFrames>& f) { f->rename_animation("run", "dash"); }, {0, 0}, 0, true},
        {"renamed and back",
         [](Ref<SpriteFrames>& f) {
             // The name ends as it began, so the sprite must find "run" again and match the
             // untouched case.
             f->rename_animation("run", "dash");
             f->rename_animation("dash", "run");
         },
         {10, 10},
         0,
         true},
        {"slowed down", [](Ref<SpriteFrames>& f) { f->set_animation_speed("run", 2.0f); }, {10, 10}, 0, true},
        {"made to stop at its end",
         [](Ref<SpriteFrames>& f) {
             // At 20 fps, 0.25 s is worth five frames, more than the two there are, so play halts
             // on the last one, frame 1.
             f->set_animation_loop("run", false);
             f->set_animation_speed("run", 20.0f);
         },
         {10, 10},
         1,
         false},
        {"another animation's frames assigned over them",
         [](Ref<SpriteFrames>& f) {
             // Assigning through *f replaces the contents of the object the sprite was given;
             // repointing f would change only the test's own pointer.
             Ref<SpriteFrames> other = std::make_shared<SpriteFrames>();
             other->add_animation("run");
             other->add_frame("run", texture_of(7, 3));
             other->set_animation_speed("run", 10.0f);
             *f = *other;
         },
         {7, 3},
         0,
         true},
        {"a copy of themselves assigned over them",
         [](Ref<SpriteFrames>& f) {
             Ref<SpriteFrames> copy = std::static_pointer_cast<SpriteFrames>(f->duplicate());
             *f = *copy;
         },
         {10, 10},
         0,
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new tree, sprite and frames for each case, since the changes alter the frames in
        // place.
        SceneTree tree;
        auto* sprite = tree.get_root()->make_child<AnimatedSprite2D>();
        Ref<SpriteFrames> frames = run_frames();
        sprite->set_sprite_frames(frames);
        sprite->play("run");
        // The animation is at hand before the change.
        sprite->_process(0.01);
        EXPECT_EQ(sprite->get_rect().size, Vector2(10, 10));
        k.change(frames);
        // No _process runs between the change and this check, so the new frames must show without
        // waiting for a tick.
        EXPECT_EQ(sprite->get_rect().size, k.size);
        // At 10 fps the earlier 0.01 s and this 0.25 s make 2.6 frames: two looping frames go 0,
        // 1, 0, while three reach frame 2. At 2 fps it is 0.1 + 0.5 = 0.6, still frame 0.
        sprite->_process(0.25);
        EXPECT_EQ(sprite->get_frame(), k.frame);
        EXPECT_EQ(sprite->is_playing(), k.playing);
    }
}

} // namespace
