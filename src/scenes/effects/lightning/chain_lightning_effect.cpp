/*
 * Turns a list of targets into one jagged line per link and draws the links with a fading glow,
 * core and end circles. `spawn` stores the target offsets before adding the node, because entering
 * the tree builds the chain at once. After that the shape stays fixed, and `_process` only
 * advances the clock that `_draw` turns into a fade. Group membership follows the tree, which is
 * what `count_under` relies on.
 */
#include "src/scenes/effects/lightning/chain_lightning_effect.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"

ChainLightningEffect::ChainLightningEffect() {
    set_name("ChainLightningEffect");
    set_z_index(20);
}

ChainLightningEffect* ChainLightningEffect::spawn(Node* parent, Vector2 start_global,
                                                  const std::vector<Node2D*>& targets, Node* source) {
    (void)source;
    if (parent == nullptr || !is_instance_valid(parent)) return nullptr;
    auto made = std::make_unique<ChainLightningEffect>();
    made->_local_targets.reserve(targets.size());
    // Offsets from the start serve as local points, since the node is placed at the start below.
    for (Node2D* t : targets)
        if (t != nullptr && is_instance_valid(t))
            made->_local_targets.push_back(t->get_global_position() - start_global);
    auto* effect = static_cast<ChainLightningEffect*>(parent->add_child(std::move(made)));
    effect->set_global_position(start_global);
    return effect;
}

int ChainLightningEffect::count_under(Node* parent) {
    if (parent == nullptr) return 0;
    SceneTree* tree = parent->get_tree();
    // Outside a tree there is no group to ask, so the direct children are checked by type.
    if (tree == nullptr) {
        int n = 0;
        for (int i = 0; i < parent->get_child_count(); ++i)
            if (dynamic_cast<ChainLightningEffect*>(parent->get_child(i)) != nullptr) ++n;
        return n;
    }
    int n = 0;
    // A bolt queued for deletion stays in the group until it leaves the tree, so it is left out
    // here.
    for (Node* bolt : tree->get_group_members(GameGroups::CHAIN_LIGHTNING))
        if (bolt->get_parent() == parent && !bolt->is_queued_for_deletion()) ++n;
    return n;
}

void ChainLightningEffect::build_chain() {
    _built = true;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    _end_points.assign(1, Vector2());
    _bolts.clear();
    Vector2 previous;
    for (const Vector2& target : _local_targets) {
        std::vector<Vector2> bolt;
        bolt.push_back(previous);
        const Vector2 span = target - previous;
        // A shorter link keeps a single point, which `_draw` skips, and has no useful direction to
        // normalize. Its end point is still recorded.
        if (span.length() >= 1.0f) {
            const Vector2 side = span.normalized().orthogonal();
            for (int i = 1; i < SEGMENTS; ++i) {
                const float t = float(i) / float(SEGMENTS);
                const float r = float(rng.randf_range(-JITTER, JITTER));
                // The sine pins both ends: at i = 1 the stray is at most 14 * sin(pi/7), about 6
                // px, and at i = 3 about 13.6 px.
                bolt.push_back(previous + span * t + side * (r * std::sin(t * float(Math::PI))));
            }
            bolt.push_back(target);
        }
        _bolts.push_back(std::move(bolt));
        _end_points.push_back(target);
        previous = target;
    }
}

void ChainLightningEffect::_enter_tree() {
    Node2D::_enter_tree();
    add_to_group(GameGroups::CHAIN_LIGHTNING);
    // Entering again must not roll a new shape or start a second timer.
    if (_built) return;
    build_chain();
    if (SceneTree* tree = get_tree()) {
        // The timer belongs to the tree and may outlast this node, hence the weak reference.
        WeakRef<Node> self(this);
        tree->create_timer(LIFETIME, true)->timeout.connect([self]() {
            if (Node* n = self.get()) n->queue_free();
        });
    }
    set_process(true);
    queue_redraw();
}

void ChainLightningEffect::_exit_tree() {
    remove_from_group(GameGroups::CHAIN_LIGHTNING);
    Node2D::_exit_tree();
}

void ChainLightningEffect::_process(double delta) {
    _elapsed += delta;
    queue_redraw();
}

void ChainLightningEffect::_draw() {
    // The clamp keeps alpha from going negative if a frame is drawn past LIFETIME. Half-way, fade
    // is 0.5 and the end circles have radius 10 * 0.8 = 8.
    const float fade = 1.0f - float(std::clamp(_elapsed / LIFETIME, 0.0, 1.0));
    auto faded = [fade](Color c, float alpha) {
        c.a = alpha * fade;
        return c;
    };
    for (const std::vector<Vector2>& bolt : _bolts) {
        if (bolt.size() < 2) continue;
        draw_polyline(bolt, faded(BOLT_GLOW, BOLT_GLOW.a), 6.0f, true);
        draw_polyline(bolt, faded(BOLT_CORE, BOLT_CORE.a), 2.0f, true);
    }
    const float r = 10.0f * (0.6f + 0.4f * fade);
    for (const Vector2& p : _end_points) {
        draw_circle(p, r, faded(ENDPOINT, 0.35f));
        draw_circle(p, r * 0.5f, faded(BOLT_CORE, BOLT_CORE.a));
    }
}
