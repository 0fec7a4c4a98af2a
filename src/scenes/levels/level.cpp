/*
 * Finds a level's shared child nodes by name, remembers the player found at start, and offers the
 * corpse layer to the whole program through one file-wide id. The engine enters at _ready, which
 * runs the overridable start step and then rasterises the pending textures. Both the corpse layer
 * and the player are kept as object ids, not pointers, so a node freed in the meantime resolves to
 * null on the next lookup.
 */
#include "src/scenes/levels/level.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_body.hpp"

namespace {
constexpr const char* PLAYER_SCENE = "res://scenes/entities/player/player";
// One per program: the level that started last names its corpse layer here.
ObjectID g_corpse_layer_id;
} // namespace

// The id is resolved on each call, so callers must expect null: before a level has started, after
// the layer was freed, and while its hub is detached.
Node2D* Level::corpse_layer() {
    auto* layer = dynamic_cast<Node2D*>(ObjectDB::get_instance(g_corpse_layer_id));
    return layer != nullptr && layer->is_inside_tree() ? layer : nullptr;
}

void Level::adopt_common_nodes() {
    // Pointers already set are kept, so a later call only fills gaps. The player id differs: it is
    // replaced whenever the group has a member.
    if (_enemies == nullptr) _enemies = dynamic_cast<Node2D*>(find_child("Enemies", true));
    if (_y_sort == nullptr) _y_sort = dynamic_cast<Node2D*>(find_child("YSort", true));
    if (_corpse_layer == nullptr) _corpse_layer = dynamic_cast<Node2D*>(find_child("CorpseLayer", true));
    if (_navigation_layer == nullptr)
        _navigation_layer = dynamic_cast<TileMapLayer*>(find_child("NavigationLayer", true));
    if (_canvas_modulate == nullptr) _canvas_modulate = find_child("CanvasModulate", true);
    if (SceneTree* tree = get_tree())
        if (Node* first = tree->get_first_node_in_group(GameGroups::PLAYER)) _player_id = first->get_instance_id();
}

PlayerBody* Level::add_player_when_missing() {
    SceneTree* tree = get_tree();
    // Inside the game scene the game scene brings the player (and binds it); so does a test's own body.
    if (!make_player_when_alone || tree == nullptr || tree->get_first_node_in_group(GameGroups::GAME) != nullptr ||
        tree->get_first_node_in_group(GameGroups::PLAYER) != nullptr)
        return nullptr;
    if (_y_sort == nullptr) _y_sort = dynamic_cast<Node2D*>(find_child("YSort", true));
    if (_y_sort == nullptr || !SceneRegistry::has(PLAYER_SCENE)) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(PLAYER_SCENE);
    auto* body = dynamic_cast<PlayerBody*>(made.get());
    if (body == nullptr) return nullptr;
    // Ownership is given up only after the cast succeeded; on the early return above the
    // unique_ptr still frees the node.
    made.release();
    body->set_name("Player");
    body->set_position(get_player_spawn_position());
    _y_sort->add_child(std::unique_ptr<Node>(body));
    return body;
}

void Level::publish_corpse_layer() {
    if (_corpse_layer != nullptr) g_corpse_layer_id = _corpse_layer->get_instance_id();
}

void Level::start_level() {
    adopt_common_nodes();
    publish_corpse_layer();
    if (_navigation_layer != nullptr) _navigation_layer->set_visible(false);
    if (auto* tint = dynamic_cast<CanvasItem*>(_canvas_modulate)) tint->set_visible(false);
}

void Level::_ready() {
    start_level();
    // The art the level loaded is rasterised with its load, not when it first comes on screen in play.
    TextureLoader::rasterise_pending();
}

PlayerBody* Level::get_player() const { return dynamic_cast<PlayerBody*>(ObjectDB::get_instance(_player_id)); }
