/*
 * Turns a use of the compass into a toast with the player's distance from the deep jungle's centre
 * and current cell. A reading passes the cooldown, then the level check, then needs both a
 * streamer for the centre and a ground layer to convert the position to a cell. Only a complete
 * reading stores its time, so every earlier return leaves the cooldown untouched.
 */
#include "src/resources/items/rare/compass_service.hpp"

#include <cmath>

#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/items/rare/boss_summon_kit.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"

namespace {
void warn(const char* text) {
    GameNotificationHub::toast(text, GameNotificationHub::WARNING, CompassService::WARNING_SEC);
}

Node* top_scene(SceneTree* tree) { return tree != nullptr ? tree->get_current_scene() : nullptr; }

// The first node named `name` below `root`, depth first.
Node* find_named(Node* root, const char* name) {
    if (root == nullptr) return nullptr;
    for (Node* child : root->get_children()) {
        if (child->get_name() == name) return child;
        if (Node* found = find_named(child, name)) return found;
    }
    return nullptr;
}
} // namespace

// Works in double so that the subtraction cannot overflow an int; (0, 0) to (3, 4) gives 5, and to
// (1, 1) gives 1 from 1.41.
int64_t CompassService::tile_distance(Vector2i a, Vector2i b) {
    const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y);
    return int64_t(std::llround(std::sqrt(dx * dx + dy * dy)));
}

// The group is searched first and members of other types are passed over; the scene's
// "DeepGenerator" node is only the fallback.
DeepJungleCenterSource* CompassService::find_streamer(SceneTree* tree) {
    if (tree == nullptr) return nullptr;
    for (Node* node : tree->get_nodes_in_group(GameGroups::ISLAND_NAV_STREAMER))
        if (auto* source = dynamic_cast<DeepJungleCenterSource*>(node)) return source;
    if (Node* top = top_scene(tree))
        return dynamic_cast<DeepJungleCenterSource*>(top->find_child("DeepGenerator", false));
    return nullptr;
}

TileMapLayer* CompassService::find_ground(SceneTree* tree) {
    Node* top = top_scene(tree);
    if (top == nullptr) return nullptr;
    // A node of that name but another type does not end the search; the depth-first pass follows,
    // and its first match decides.
    if (auto* ground = dynamic_cast<TileMapLayer*>(top->find_child("Ground", false))) return ground;
    return dynamic_cast<TileMapLayer*>(find_named(top, "Ground"));
}

void CompassService::try_read(PlayerBody* player) {
    if (player == nullptr || !is_instance_valid(player)) return warn(MSG_UNAVAILABLE);
    const uint64_t now = BossSummonKit::now_msec();
    const uint64_t last = BossSummonKit::ready_msec(READY_KEY);
    // The key holds the time of the last reading, not a ready time: after one at 5000 ms, uses up
    // to 5599 ms end silently and 5600 ms reads again.
    if (last != 0 && now < last + uint64_t(std::llround(COOLDOWN_SEC * 1000.0))) return;
    SceneTree* tree = player->get_tree();
    if (tree == nullptr) return warn(MSG_UNAVAILABLE);
    Node* top = top_scene(tree);
    DeepJungleCenterSource* streamer = find_streamer(tree);
    // The level's name or scene path also counts as deep, so a level whose streamer is absent gets
    // the missing-coordinates warning instead of the wrong-place one.
    const bool in_deep =
        streamer != nullptr || (top != nullptr && (top->get_name() == DEEP_LEVEL_NAME ||
                                                   top->get_scene_file_path() == MistJungleDeepLevel::SCENE_PATH));
    if (!in_deep) return warn(MSG_NOT_DEEP);
    TileMapLayer* ground = find_ground(tree);
    if (streamer == nullptr || ground == nullptr) return warn(MSG_NO_COORDS);
    const Vector2i cell = ground->local_to_map(ground->to_local(player->get_global_position()));
    const int64_t distance = tile_distance(cell, streamer->get_world_center_tiles());
    // Read at least 1 ms after start so that "never read" (0) stays apart from a reading.
    BossSummonKit::set_ready_msec(READY_KEY, std::max<uint64_t>(1, now));
    const std::string text = TextFormat::fill(
        LocaleManager::tr(MSG_READING), {std::to_string(distance), std::to_string(cell.x), std::to_string(cell.y)});
    GameNotificationHub::toast(text, GameNotificationHub::INFO, READING_SEC);
}
