#pragma once
// MysteriousCaveScrollService: sends the player into the mysterious cave (monsters 0 to 100) through the game scene,
// which saves, fades and swaps the level (and refuses while a level change is under way). Nothing happens, and nothing
// is shown, without a valid player in the tree or without the game scene; the scroll has been used up by then.

class PlayerBody;

class MysteriousCaveScrollService {
public:
    static constexpr const char* GAME_GROUP = "game";
    static void enter_cave(PlayerBody* player);
};
