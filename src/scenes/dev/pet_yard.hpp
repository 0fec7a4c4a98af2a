#pragma once
// Developer scene res://scenes/dev/pet_yard: the pets. The game scene in the walled test room with a
// training dummy; the pet service's collection is staged with 12 pets (three capped minotaur twins for a
// fusion, a 3-star, a healer, an active pair), and the backpack with eggs, incubators and pet food.
//   page 1 (default): the pet workshop open over the backpack and the collection;
//   QUELMOR_DEV_PAGE=2: the player with the two active pets beside the dummy (the healer heals after 4 s);
//   3: the workshop with the healer selected; 4: the workshop with a backpack egg selected.
// Keys: O opens or closes the workshop, H hurts the player by 30, J kills the player (the pets hide), V
// revives the player at half health (the healer has work), P swaps the active pair and respawns them.
// Run with QUELMOR_USER_DIR=$(mktemp -d): the collection is saved.

#include <string>

#include "src/scenes/levels/main_scene/game.hpp"

class InventoryData;
class Label;
class PetWorkshop;

class PetYardDevScene : public Game {
    QM_CLASS(PetYardDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/pet_yard";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";

    PetYardDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    // The dev keys.
    void toggle_workshop();
    void hurt_player(int64_t amount);
    void kill_player();
    void revive_player();
    void swap_pets();
    PetWorkshop* get_workshop() const { return _workshop; }
    const std::shared_ptr<InventoryData>& get_backpack() const { return _backpack; }

    // Fills `backpack` with the yard's eggs, incubators and food (and the workshop's first slots).
    static void stock_backpack(const std::shared_ptr<InventoryData>& backpack);

private:
    void _stage_collection();
    void _respawn_pets();
    PetWorkshop* _workshop = nullptr;
    std::shared_ptr<InventoryData> _backpack;
    Label* _status = nullptr;
    bool _pair_swapped = false;
};
