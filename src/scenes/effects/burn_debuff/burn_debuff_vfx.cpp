/*
 * Hangs a named effect scene on a character and takes it down again, with the node tree as the
 * only state. attach_scene and remove_visual both start from find_visual, which looks among the
 * host's own children and then in the container that visuals_container picks. A host that is null,
 * freed or queued for deletion leads to a null result or to no action.
 */
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"

namespace {

// is_queued_for_deletion comes last because it may run only on a pointer known to be a live node.
bool valid(const Node* host) { return host != nullptr && is_instance_valid(host) && !host->is_queued_for_deletion(); }

} // namespace

Node* BurnDebuffVfx::find_visual(Node* host, const std::string& name) {
    if (!valid(host)) return nullptr;
    // A visual already queued for deletion counts as absent, so an attach in the same frame as a
    // remove builds a new one.
    if (Node* direct = host->find_child(name, false); direct != nullptr && !direct->is_queued_for_deletion())
        return direct;
    Node* container = BurnDebuffVfx::visuals_container(host);
    if (container == nullptr || container == host) return nullptr;
    Node* inner = container->find_child(name, false);
    return inner != nullptr && !inner->is_queued_for_deletion() ? inner : nullptr;
}

Node* BurnDebuffVfx::attach_scene(Node* host, const std::string& name, const char* scene, bool light) {
    if (!valid(host) || find_visual(host, name) != nullptr) return nullptr;
    Node* parent = BurnDebuffVfx::visuals_container(host);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    // On this early return the unique_ptr destroys the scene that was made, so nothing leaks.
    if (parent == nullptr || !made) return nullptr;
    made->set_name(name);
    Node* node = parent->add_child(std::move(made));
    if (light)
        if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(node, true);
    return node;
}

void BurnDebuffVfx::remove_visual(Node* host, const std::string& name) {
    if (Node* visual = find_visual(host, name)) visual->queue_free();
}

Node* BurnDebuffVfx::visuals_container(Node* host) {
    if (!valid(host)) return nullptr;
    Node* member = nullptr;
    if (auto* enemy = dynamic_cast<Enemy*>(host))
        member = enemy->visuals;
    else if (auto* player = dynamic_cast<Player*>(host))
        member = player->visuals;
    if (member != nullptr && is_instance_valid(member)) return member;
    if (Node* child = host->find_child("Visuals", false)) return child;
    return host;
}

void BurnDebuffVfx::attach(Node* host, const std::string& name) { attach_scene(host, name, SCENE_PATH, true); }

void BurnDebuffVfx::remove(Node* host, const std::string& name) { remove_visual(host, name); }

Node* BurnDebuffVfx::find(Node* host, const std::string& name) { return find_visual(host, name); }

bool BurnDebuffVfx::is_burning(const Node* host) {
    // The cast only fits find_visual's signature; the search changes nothing on the host.
    auto* h = const_cast<Node*>(host);
    return find_visual(h, AFFIX_BURN_NODE_NAME) != nullptr || find_visual(h, DAY_BURN_NODE_NAME) != nullptr;
}
