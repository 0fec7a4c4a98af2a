#pragma once
// MineTeleportService: sends the player into a mine of the teleport's kind through the game scene
// ("iron", "silver", "diamond", "gold", "mystery"; any other text gives the plain mine). Nothing happens
// without a valid player in the tree or without the game scene.

#include <string>

class PlayerBody;

class MineTeleportService {
public:
    static constexpr const char* GAME_GROUP = "game";
    static void enter_mine(PlayerBody* player, const std::string& mine_kind);
};
