/*
 * Supplies the player body's default harvest damage, the lookup of the current body, and the
 * bookkeeping for its two ally slots. Both slots share the same three helpers and hold weak
 * references, so registering a summon never keeps it alive. Reading a slot also empties it once
 * its summon is gone.
 */
#include "src/scenes/entities/player/player_body.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

int64_t PlayerBody::compute_gather_damage(double efficiency) {
    // Converting NaN or infinity to an integer is undefined, so these yield the minimum.
    if (!std::isfinite(efficiency)) return 1;
    // Halves round away from zero: 2.5 gives 3, while 0.4 rounds to 0 and is raised to 1.
    return std::max<int64_t>(1, int64_t(std::round(efficiency)));
}

PlayerBody* PlayerBody::live_player() {
    if (PlayerManager* manager = autoload<PlayerManager>())
        if (auto* body = dynamic_cast<PlayerBody*>(manager->get_player())) return body;
    SceneTree* tree = SceneTree::get_singleton();
    return tree ? dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}

namespace {
Node* live_summon(WeakRef<Node>& slot) {
    Node* summon = slot.get();
    if (summon == nullptr || summon->is_queued_for_deletion()) {
        slot.reset();
        return nullptr;
    }
    return summon;
}

void register_summon(WeakRef<Node>& slot, Node* summon) {
    // A rejected summon leaves the earlier registration in place.
    if (summon != nullptr && is_instance_valid(summon) && !summon->is_queued_for_deletion())
        slot = WeakRef<Node>(summon);
}

void clear_summon(WeakRef<Node>& slot, Node* summon) {
    // Matching by id keeps a replaced summon's late clear from dropping its successor.
    if (summon == nullptr || slot.id() == summon->get_instance_id()) slot.reset();
}
} // namespace

Node* PlayerBody::get_eye_ally_summon() { return live_summon(_eye_ally_summon); }
void PlayerBody::register_eye_ally_summon(Node* summon) { register_summon(_eye_ally_summon, summon); }
void PlayerBody::clear_eye_ally_summon(Node* summon) { clear_summon(_eye_ally_summon, summon); }
Node* PlayerBody::get_skull_king_ally_summon() { return live_summon(_skull_king_ally_summon); }
void PlayerBody::register_skull_king_ally_summon(Node* summon) { register_summon(_skull_king_ally_summon, summon); }
void PlayerBody::clear_skull_king_ally_summon(Node* summon) { clear_summon(_skull_king_ally_summon, summon); }
