#pragma once
// Developer scene res://scenes/dev/inventory_screen: the inventory screen over a 40-slot sample backpack
// (potions, minerals, a 长剑, armour built in code, a locked and a named stack) and 500 coins. Keys 1-5 open
// a chest, a fish barrel, a placed chest, the warehouse and a shop beside it; Tab / I opens and closes the
// backpack. QUELMOR_DEV_PAGE=2 shows it as the main menu's warehouse does (no world drops); 3 to 7 start
// with key 1 to 5 already pressed (for screenshots).

#include <memory>
#include <vector>

#include "engine/scene/node2d.hpp"

class InventoryData;
class InventoryInterface;
class Node2D;

class InventoryScreenDevScene : public Node2D {
    QM_CLASS(InventoryScreenDevScene, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/inventory_screen";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr int BACKPACK_SLOTS = 40;
    static constexpr int64_t START_COINS = 500;

    InventoryScreenDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    InventoryInterface* get_screen() const { return _screen; }
    // Opens container `index` (0 chest, 1 fish barrel, 2 placed chest, 3 warehouse) or, for 4, the shop.
    void open_source(int index);
    static std::shared_ptr<InventoryData> make_sample_backpack();

private:
    void _open_screen();
    void _close_screen();

    InventoryInterface* _screen = nullptr;
    std::vector<Node2D*> _containers;
    std::shared_ptr<InventoryData> _backpack;
    std::shared_ptr<InventoryData> _shop;
    std::vector<std::shared_ptr<class SlotData>> _dropped;
};
