#pragma once
// The step the travel and recall services share: the game scene's root of a valid player in the tree.

class Game;
class PlayerBody;

namespace TravelScrollKit {
// The first member of the group "game" that is the game scene; none for an invalid player, a player
// outside the tree, or no game scene.
Game* game_for(PlayerBody* player);
} // namespace TravelScrollKit
