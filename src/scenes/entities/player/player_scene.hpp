#pragma once
// PlayerScene: builds the player's child nodes (sprites, animations, components, areas, light, camera)
// and stores them in the body's fields. Run once by the body's constructor.

class Player;

class PlayerScene {
public:
    static void build(Player& player);
};
