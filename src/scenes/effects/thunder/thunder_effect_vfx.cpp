/*
 * Adds a strike under the host's visuals container and arranges one of two endings: the end of its
 * animation, or a timer when that animation is absent. Both callbacks hold a weak reference, so a
 * strike already freed along with its host is left alone.
 */
#include "src/scenes/effects/thunder/thunder_effect_vfx.hpp"

#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"

Node* ThunderEffectVfx::play(Node* host) {
    Node* parent = BurnDebuffVfx::visuals_container(host);
    if (parent == nullptr) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(SCENE_PATH);
    if (!made) return nullptr;
    Node* node = parent->add_child(std::move(made));
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(node, true);
    auto* sprite = dynamic_cast<AnimatedSprite2D*>(node);
    Ref<SpriteFrames> frames = sprite != nullptr ? sprite->get_sprite_frames() : nullptr;
    WeakRef<Node> ref(node);
    if (frames && frames->has_animation(ANIMATION)) {
        // A looping animation would not emit animation_finished, so the loop goes off before play.
        frames->set_animation_loop(ANIMATION, false);
        sprite->animation_finished.connect(
            [ref]() {
                if (Node* n = ref.get()) n->queue_free();
            },
            node, CONNECT_ONE_SHOT);
        sprite->play(ANIMATION);
        return node;
    }
    // The timer belongs to the tree; without one nothing could end the strike, so it is freed here
    // and the caller gets none.
    SceneTree* tree = node->get_tree();
    if (tree == nullptr) {
        node->queue_free();
        return nullptr;
    }
    tree->create_timer(FALLBACK_DURATION)->timeout.connect([ref]() {
        if (Node* n = ref.get()) n->queue_free();
    });
    return node;
}
