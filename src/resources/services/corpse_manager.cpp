/*
 * Keeps corpses as object ids in order of arrival and evicts from the front once the cap is
 * passed. Ids, unlike pointers, can be looked up after a corpse is freed.
 */
#include "src/resources/services/corpse_manager.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/deferred.hpp"

bool CorpseManager::is_registered(const Node* corpse) const {
    if (corpse == nullptr) return false;
    return std::find(_corpses.begin(), _corpses.end(), corpse->get_instance_id()) != _corpses.end();
}

void CorpseManager::register_corpse(Node* corpse) {
    if (corpse == nullptr || !ObjectDB::is_valid(corpse->get_instance_id()) || corpse->is_queued_for_deletion()) return;
    if (is_registered(corpse)) return;
    _corpses.push_back(corpse->get_instance_id());
    // The 21st corpse makes the size 21 > 20, so the front one goes.
    while (int(_corpses.size()) > MAX_CORPSES) {
        const ObjectID oldest = _corpses.front();
        // Erased before the node leaves the tree, so an unregister_corpse call during removal
        // finds nothing to erase.
        _corpses.erase(_corpses.begin());
        auto* node = dynamic_cast<Node*>(ObjectDB::get_instance(oldest));
        // Already freed: dropping its id was enough.
        if (node == nullptr) continue;
        // Out of the world now, freed at the end of the frame.
        if (Node* parent = node->get_parent()) {
            std::shared_ptr<Node> held(parent->remove_child(node).release());
            call_deferred([held]() mutable { held.reset(); });
        } else {
            node->queue_free();
        }
    }
}

void CorpseManager::unregister_corpse(Node* corpse) {
    if (corpse == nullptr) return;
    auto it = std::find(_corpses.begin(), _corpses.end(), corpse->get_instance_id());
    if (it != _corpses.end()) _corpses.erase(it);
}
