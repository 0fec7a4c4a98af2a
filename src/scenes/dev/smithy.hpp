#pragma once
// Developer scene res://scenes/dev/smithy: the game scene with the walled test room as its level, the
// player, the blacksmith at his post (E talks; his forge button raises the event bus's forge request,
// which opens the game's forge workshop over the paused game) and the enhancer (his "魔核强化" opens the
// enhance panel). Keys: F fills the backpack with the forge's materials, coins, magic cores, a protection
// scroll, reforge stones, three longswords and six minotaur set pieces; longswords with star and enhance
// marks lie on the ground; an anvil stands north of the player; G raises the forge request directly; H opens the
// enhance panel on the first piece of gear; J puts that piece at +12. QUELMOR_DEV_PAGE=2 fills the backpack and opens
// the forge a moment after start, 3 also starts forging an iron helmet, 4 opens the enhance panel on a +13 longsword, 5
// the anvil's menu, 6 the main menu's compendium, 7 the forge's abandon question.

#include <memory>

#include "src/scenes/levels/main_scene/game.hpp"

class InventoryData;

class SmithyDevScene : public Game {
    QM_CLASS(SmithyDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/smithy";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr double PAGE_DELAY_SEC = 0.5;
    static constexpr int64_t DEV_COINS = 2000000000;

    SmithyDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    void fill_backpack();
    void request_forge();
    void open_enhance_panel();
    // Dev key: the first piece of gear in the backpack at this enhance level.
    void raise_first_sword(int64_t level);

private:
    std::shared_ptr<InventoryData> _backpack() const;
    int64_t _first_sword_slot() const;
    void _open_page(const std::string& page);
};
