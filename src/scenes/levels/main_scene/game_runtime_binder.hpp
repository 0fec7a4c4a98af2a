#pragma once
// GameRuntimeBinder: the part of the game scene that binds a level's player after start-up and after every
// swap (inventories, buffs carried across, camera, HUD, pets, placed objects, minimap), keeps the hub while
// the player is elsewhere (detached, not freed: its world stands still), places the player after a return,
// and runs the island challenge hooks.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

class Game;
class Node;
class PlayerBody;

class GameRuntimeBinder {
public:
    explicit GameRuntimeBinder(Game& game);
    ~GameRuntimeBinder();

    void bind_player_inventory(PlayerBody* new_player);
    void refresh_runtime_bindings(std::function<void()> done);
    void update_y_sort_reference();
    void make_active_player_camera(PlayerBody* player);
    void place_hub_player_after_dungeon_return(PlayerBody* player);
    void refresh_island_boss_on_hub_return();
    void shutdown_level_streamers(Node* level);
    void release_detached_hub();
    void _stash_player_run_resources_before_level_free();
    void sync_active_pets();
    void refresh_placed_objects_for_level();
    void update_dungeon_minimap(PlayerBody* player);
    void run_island_enter_assists();

    // Hub keeping: the hub taken out of the level container at the end of the frame is held here.
    void detach_hub_deferred();
    void detach_hub_now();
    std::unique_ptr<Node> take_detached_hub();
    bool holds_detached_hub() const { return _detached_hub != nullptr; }

    // The island challenge.
    void start_player_challenge(const Json& target);
    void end_player_challenge(bool lost);
    void on_player_challenge_ended();
    size_t get_stored_scarecrow_count() const { return _stored_scarecrows.size(); }

    // The player the rebinding found (the first "Player" below a level that is not going away).
    PlayerBody* find_active_player() const;

private:
    struct StoredScarecrow {
        WeakRef<Node> node;
        std::unique_ptr<Node> owned;
        WeakRef<Node> parent;
        Vector2 position;
        int index = 0;
    };
    void _remove_training_scarecrows();
    void _restore_training_scarecrows();

    Game& _game;
    std::unique_ptr<Node> _detached_hub;
    std::vector<StoredScarecrow> _stored_scarecrows;
    Connection _toggle_connection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
