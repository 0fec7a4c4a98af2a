#pragma once
// EquipStarUpgradeService: the anvil's "装备升星". Three unlocked backpack items of one template and one
// star level (below 3) become one item of that template with a star more (EquipStarUtil builds it: the
// best affix of the three, the highest enhance level). A group chooser lists the groups of three or more,
// the item chooser takes exactly three of the group, and the exchange checks the choice again, counts the
// room for the result before anything is taken and saves at once. Nothing is kept between the popups but
// what their callbacks carry.

#include <memory>
#include <string>
#include <vector>

#include "src/resources/items/item_lock_util.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

class InventoryData;
class ItemData;
class Node;

class EquipStarUpgradeService {
public:
    EquipStarUpgradeService() = delete;
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

    struct Group {
        std::string key;
        std::vector<ItemSelectEntry> entries;
    };

    // True when the group chooser opened; false after a warning toast.
    static bool try_begin_anvil_star_upgrade(Node* popup_parent = nullptr);
    // The groups of at least three candidates in the order of their first entries (locked slots left out).
    static std::vector<Group> collect_groups(const InventoryList& sources);
    // The exchange of a confirmed choice of `key`'s group; the message shown (a translation key with its
    // arguments) comes back through the toast queue. True on success.
    static bool confirm_materials(const InventoryList& sources, const std::string& key,
                                  const std::vector<SelectionEntry>& chosen);
    static void open_material_selector(Node* parent, const InventoryList& sources, const Group& group);
};
