/*
 * Builds the smallest items a widget test needs: the builders set a name and a few fields, and the
 * rest keeps the defaults of the item's class. An item passes through stack() to become a slot
 * entry, which a test then puts into one of the slots that inventory() has sized. TreeFixture
 * makes a fresh tree for each test, and add() hands a widget over to its root.
 */
#pragma once
// Small builders shared by the inventory widget tests: a tree, items of each kind and inventories.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/os.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data_placeable.hpp"

namespace inv_test {
inline std::shared_ptr<ItemData> material(const std::string& name = "木材", int64_t max_stack = 99) {
    auto item = std::make_shared<ItemData>();
    item->name = name;
    item->stackable = true;
    item->max_stack_size = max_stack;
    return item;
}
inline std::shared_ptr<ItemDataTool> sword(int64_t stars = 0, int64_t enhance = 0) {
    auto item = std::make_shared<ItemDataTool>();
    item->name = "长剑";
    item->star_level = stars;
    item->enhance_level = enhance;
    return item;
}
inline std::shared_ptr<ItemDataConsumable> potion(int64_t heal = 20) {
    auto item = std::make_shared<ItemDataConsumable>();
    item->name = "普通治疗药水";
    item->stackable = true;
    item->heal_value = heal;
    return item;
}
inline std::shared_ptr<ItemDataPlaceable> chest() {
    auto item = std::make_shared<ItemDataPlaceable>();
    item->name = "储物箱";
    return item;
}
inline SlotRef stack(const std::shared_ptr<ItemData>& item, int64_t quantity = 1) {
    return std::make_shared<SlotData>(item, quantity);
}
inline std::shared_ptr<InventoryData> inventory(int64_t slots) {
    auto inv = std::make_shared<InventoryData>();
    // The new slots are null, so inventory(8) gives eight empty ones. The count must not be
    // negative, since the cast would turn it into a huge size.
    inv->slot_datas.resize(size_t(slots));
    return inv;
}

// A tree with a root for the widget under test; the operating system name is put back afterwards.
struct TreeFixture : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    void SetUp() override { tree = std::make_unique<SceneTree>(); }
    void TearDown() override {
        // The tree goes before the override is cleared, so anything that runs while it is
        // destroyed still sees the platform the test chose.
        tree.reset();
        OS::set_name_override("");
    }
    template <class T>
    T* add(std::unique_ptr<T> node) {
        // The root takes ownership; the returned pointer is only borrowed and ends with the tree.
        return tree->get_root()->add_child(std::move(node));
    }
};
} // namespace inv_test
