#include "src/scenes/effects/thorns/thorns_sprite.hpp"

#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_frames.hpp"

QM_REGISTER_SCENE(ThornsSprite::SCENE_PATH, ThornsSprite)

ThornsSprite::ThornsSprite() {
    set_name("Thorns");
    // One read of the sheet; each picture deep-copies it when it enters the tree.
    static Ref<SpriteFrames> kept; // kept once the sheet has loaded whole; read again until then
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    Ref<SpriteFrames> frames = kept ? kept : SpriteFrames::load_sheet(SHEET);
    if (!kept && frames && !frames->has_missing_texture()) kept = frames;
    if (frames) set_sprite_frames(frames);
}

void ThornsSprite::_enter_tree() {
    AnimatedSprite2D::_enter_tree();
    Ref<SpriteFrames> frames = get_sprite_frames();
    if (!frames) {
        queue_free();
        return;
    }
    auto copy = std::dynamic_pointer_cast<SpriteFrames>(frames->duplicate(true));
    if (copy) set_sprite_frames(copy);
    frames = get_sprite_frames();
    if (!frames->has_animation(ANIMATION)) {
        queue_free();
        return;
    }
    frames->set_animation_loop(ANIMATION, false);
    animation_finished.connect([this]() { queue_free(); }, this, CONNECT_ONE_SHOT);
    play(ANIMATION);
}
