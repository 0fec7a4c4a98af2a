#pragma once
// Items and a scene for the tooltip, info popup and chooser tests: run-time copies of packaged items, a
// player manager that wears what the test puts on, and a tree with the translation service.

#include <memory>
#include <string>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace popup_test {

inline std::shared_ptr<ItemData> copy_of(const std::string& path) {
    auto t = ItemTemplates::load_item(path, "test");
    if (!t) return nullptr;
    auto c = t->duplicate_item(true);
    c->template_item_path = path;
    return c;
}

template <class T>
std::shared_ptr<T> copy_as(const std::string& path) {
    return std::dynamic_pointer_cast<T>(copy_of(path));
}

struct Wearer : PlayerManagerHooks {
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    Wearer() { equip->ensure_slot_count(); }
    void add_coins(int64_t) override {}
    void use_slot_data(const std::shared_ptr<SlotData>&) override {}
    std::shared_ptr<InventoryDataEquip> get_active_equip_inventory() const override { return equip; }
    void wear(const std::shared_ptr<ItemData>& piece) {
        const int64_t slot = InventoryDataEquip::slot_index_for_item(piece.get());
        if (slot >= 0) equip->slot_datas[size_t(slot)] = std::make_shared<SlotData>(piece, 1);
    }
};

// A tree with the translation service and a full-screen control to host panels.
struct Scene {
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    Control* host = nullptr;
    Wearer wearer;
    Scene() {
        auto* locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        host = tree->get_root()->make_child<Control>();
        host->set_name("Host");
        host->set_position({0, 0});
        host->set_size({480, 270});
        ItemServices::set_player_manager(&wearer);
        tree->step(1);
    }
    ~Scene() {
        tree.reset();
        ItemServices::set_player_manager(nullptr);
    }
};

} // namespace popup_test
