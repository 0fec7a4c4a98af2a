#pragma once
// Developer scene res://scenes/dev/inventory_gallery: the inventory widgets with sample items, for
// screenshots and for trying them by hand. QUELMOR_DEV_PAGE picks the page: 1 (or unset) a 72-slot
// backpack grid (scrolling, with its trash cell and the kept hot bar row), the equipment bar, the hot bar
// and the shop panel's place; 2 and 3 the tooltips, the item icon rows, the info popup and the chooser.
// QUELMOR_OS_NAME=Android shows the phone paths.

#include <memory>

#include "engine/ui/control.hpp"

class InventoryData;
class InventoryDataEquip;

class InventoryGalleryDevScene : public Control {
    QM_CLASS(InventoryGalleryDevScene, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/inventory_gallery";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr int BACKPACK_SLOTS = 72;

    InventoryGalleryDevScene();
    void _ready() override;

    // The sample backpack and equipment of page 1 (also used by the other pages).
    static std::shared_ptr<InventoryData> make_sample_backpack();
    static std::shared_ptr<InventoryDataEquip> make_sample_equipment();

    const std::shared_ptr<InventoryData>& get_backpack() const { return _backpack; }
    const std::shared_ptr<InventoryDataEquip>& get_equipment() const { return _equipment; }

private:
    void _build_slots_page();

    std::shared_ptr<InventoryData> _backpack;
    std::shared_ptr<InventoryDataEquip> _equipment;
};
