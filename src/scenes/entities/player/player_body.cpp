#include "src/scenes/entities/player/player_body.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

int64_t PlayerBody::compute_gather_damage(double efficiency) {
    if (!std::isfinite(efficiency)) return 1;
    return std::max<int64_t>(1, int64_t(std::round(efficiency)));
}

PlayerBody* PlayerBody::live_player() {
    if (PlayerManager* manager = autoload<PlayerManager>())
        if (auto* body = dynamic_cast<PlayerBody*>(manager->get_player())) return body;
    SceneTree* tree = SceneTree::get_singleton();
    return tree ? dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}
