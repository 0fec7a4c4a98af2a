#pragma once
// Developer scene res://scenes/dev/store_menu: the login screen and the main menu as a phone that uses
// the store sees them, over a scripted store (DevScriptedStore): a logged-in account after the login,
// one cloud archive kept in memory (upload creates or updates it, download reads it back), and gift codes
// ("QUELMOR2026" grants coins, diamonds and an unknown prize; any other code is refused), and boards that
// answer with their rows (two other players on the coin board, and whatever this account submits). The festival
// clock stands inside the festival window, so its button and panel show. In a throwaway user folder (QUELMOR_USER_DIR
// set) the player level is raised to 3 so the gift button shows. QUELMOR_DEV_PAGE=2 opens the menu directly instead of
// the login screen; 3 shows the ranking board of the levels with its list of boards.

#include "engine/scene/node.hpp"

class StoreMenuDevScene : public Node {
    QM_CLASS(StoreMenuDevScene, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/store_menu";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr const char* GIFT_CODE = "QUELMOR2026";
    StoreMenuDevScene();
    void _ready() override;
};
