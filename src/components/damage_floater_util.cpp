/*
 * Puts a floating number into the scene for a hit, a heal or poison damage. The public spawn calls
 * differ only in what they pass to _spawn, which turns away cases with nothing to show, builds the
 * label from its scene, places it and adds it to the node found by resolve_spawn_parent. The
 * number itself is filled in by a deferred call, so the returned label does not have it yet.
 */
#include "src/components/damage_floater_util.hpp"

#include "engine/core/deferred.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/ui/damage_label/damage_label.hpp"
#include "src/scripts/scene_reserve.hpp"

namespace {
SceneTree* tree_of(const Node* node) {
    if (node && node->get_tree()) return node->get_tree();
    return SceneTree::get_singleton();
}

Vector2 global_position_of(Node* node) {
    if (auto* n2d = dynamic_cast<Node2D*>(node)) return n2d->get_global_position();
    if (auto* control = dynamic_cast<Control*>(node)) return control->get_global_position();
    // A node that is neither a Node2D nor a Control counts as standing at the origin.
    return {};
}
} // namespace

bool DamageFloaterUtil::is_display_enabled(const Node* host) {
    if (tree_of(host) == nullptr) return true;
    const auto* settings = autoload<GameSettings>();
    return settings == nullptr || settings->is_damage_display_enabled();
}

Node* DamageFloaterUtil::resolve_spawn_parent(Node* host) {
    // The search begins at the host itself and climbs, so the nearest holder wins.
    for (Node* n = host; n != nullptr; n = n->get_parent()) {
        if (Node* holder = n->get_node_or_null(WORLD_EFFECTS_NODE)) {
            if (holder->get_parent() == n) return holder;
        }
    }
    if (SceneTree* tree = tree_of(host); tree && tree->get_root()) {
        if (Node* holder = tree->get_root()->get_node_or_null(WORLD_EFFECTS_NODE)) return holder;
    }
    // From here on the host must not be null; _spawn has checked that before asking.
    if (host->get_parent()) return host->get_parent();
    return host;
}

Vector2 DamageFloaterUtil::resolve_start_point(Node* host, Node* marker) {
    if (marker && is_instance_valid(marker)) return global_position_of(marker);
    return global_position_of(host) + DEFAULT_OFFSET;
}

DamageLabelUi* DamageFloaterUtil::spawn_damage(Node* host, Node* marker, int64_t amount, bool is_critical) {
    return _spawn(host, marker, amount, is_critical, Kind::DAMAGE);
}
DamageLabelUi* DamageFloaterUtil::spawn_heal(Node* host, Node* marker, int64_t amount) {
    return _spawn(host, marker, amount, false, Kind::HEAL);
}
DamageLabelUi* DamageFloaterUtil::spawn_poison_damage(Node* host, Node* marker, int64_t amount) {
    return _spawn(host, marker, amount, false, Kind::POISON);
}

DamageLabelUi* DamageFloaterUtil::_spawn(Node* host, Node* marker, int64_t amount, bool is_critical, Kind kind) {
    if (amount <= 0 || host == nullptr || !is_instance_valid(host) || host->is_queued_for_deletion()) return nullptr;
    if (!is_display_enabled(host)) return nullptr;
    std::unique_ptr<Node> made = SceneReserve::instantiate(tree_of(host), LABEL_SCENE);
    auto* typed = dynamic_cast<DamageLabelUi*>(made.get());
    if (typed == nullptr) return nullptr;
    made.release();
    // Ownership passes to the typed pointer only after the cast has succeeded; on the failed path
    // above, `made` still owns the node and frees it.
    std::unique_ptr<DamageLabelUi> owned(typed);
    const Vector2 start = resolve_start_point(host, marker);
    owned->set_meta(SPAWN_ANCHOR_META, Variant(start));
    // Top level frees the label from its parent's transform, which is why the global start point
    // can be set as its plain position below. The absolute z index likewise ignores the parent's.
    owned->set_top_level(true);
    owned->set_z_as_relative(false);
    owned->set_z_index(FLOATER_Z_INDEX);
    // The number keeps running while the tree is paused.
    owned->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    owned->set_position(start);
    auto* label = static_cast<DamageLabelUi*>(resolve_spawn_parent(host)->add_child(std::move(owned)));
    // The label may be freed before the deferred call runs; the weak reference then gives null and
    // the call does nothing.
    WeakRef<DamageLabelUi> weak(label);
    call_deferred([weak, amount, is_critical, kind] {
        DamageLabelUi* l = weak.get();
        if (l == nullptr) return;
        if (kind == Kind::HEAL)
            l->set_heal(amount);
        else if (kind == Kind::POISON)
            l->set_poison_damage(amount);
        else
            l->set_damage(amount, is_critical);
    });
    return label;
}
