#pragma once
// VastrelCaveScrollService: sends the player into the Vastrel cave (monsters 100 to 300) through the game scene, which
// saves, fades and swaps the level (and refuses while a level change is under way). Nothing happens, and nothing is
// shown, without a valid player in the tree or without the game scene; the scroll has been used up by then.

class PlayerBody;

class VastrelCaveScrollService {
public:
    static constexpr const char* GAME_GROUP = "game";
    static void enter_cave(PlayerBody* player);
};
