#pragma once
// Level: the base of the outdoor level scenes (the procedural island, and later the deep jungle, the
// other world and the heaven realm). The game scene hosts one level at a time; it finds the level's
// sorted layer and puts the player into it, and asks the level the hooks below during a swap.
//
// Every level has:
//   "Enemies"      root of the level's enemies                    (`get_enemies_root`)
//   "YSort"        layer sorted by height: player, enemies, pickups, pets and placed objects stand in it
//   "CorpseLayer"  where corpses lie; the level that entered last publishes it as `corpse_layer()`
//   a navigation tile layer (hidden in game) and a colour tint node (optional)
// A subclass builds those children in its constructor or `_ready` and calls `adopt_common_nodes()`.

#include <string>

#include "engine/scene/node2d.hpp"

class TileMapLayer;
class CanvasModulate;
class PlayerBody;

class Level : public Node2D {
    QM_CLASS(Level, Node2D)

public:
    Level() = default;

    void _enter_tree() override;
    void _exit_tree() override;

    // The corpse layer of the level that entered the tree last; none while no level is in the tree.
    static Node2D* corpse_layer();

    Node2D* get_enemies_root() const { return _enemies; }
    Node2D* get_y_sort() const { return _y_sort; }
    Node2D* get_corpse_layer_node() const { return _corpse_layer; }
    TileMapLayer* get_navigation_layer() const { return _navigation_layer; }
    PlayerBody* get_player() const;

    // ---------------------------------------------------------------- hooks the game scene calls
    // Where a new player body stands when it enters this level. Default: the origin.
    virtual Vector2 get_player_spawn_position() const { return {}; }
    // The music track of the level. Default: none (the game scene keeps what plays).
    virtual std::string get_music_name() const { return ""; }
    // Whether the level stays detached (not freed) while the player visits a level reached from it,
    // so its world and clock survive the trip (the outer island). Default: no.
    virtual bool is_hub() const { return false; }
    // Called after the player body was put into the level and bound (first entry and every swap back).
    virtual void on_player_bound(PlayerBody* player) { (void)player; }
    // Called right before the game scene detaches or frees the level.
    virtual void on_level_leaving() {}

protected:
    // Finds the common children by name (a direct child or anywhere below) and hides the navigation
    // layer; subclasses that build their nodes later call it again.
    void adopt_common_nodes();

    Node2D* _enemies = nullptr;
    Node2D* _y_sort = nullptr;
    Node2D* _corpse_layer = nullptr;
    TileMapLayer* _navigation_layer = nullptr;
    Node* _canvas_modulate = nullptr;
    ObjectID _player_id;
};
