#pragma once
// DungeonLootService (node "DungeonLootTables" under the root): the one service through which the rest of
// the game reaches the dungeon's loot rules: an enemy's death asks it for the exclusive drop of its kind
// and the special drop of its depth, the boss drop pity for the guaranteed boss piece, the gift codes for
// random affixed gear. The rules themselves are the static DungeonLootTables and ExclusiveLootTables.

#include "engine/scene/node.hpp"
#include "src/resources/tap_gift/tap_gift_links.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"

class DungeonLootService : public Node, public ExclusiveLootRoller, public SpecialDropRoller, public GiftAffixedRoller {
    QM_CLASS(DungeonLootService, Node)
public:
    static constexpr const char* NODE_NAME = TapGiftLinks::DUNGEON_LOOT;

    std::shared_ptr<ItemData> try_roll_for_enemy(Enemy* enemy, double boss_set_equip_chance_bonus) override;
    bool is_boss_equipment_item(const ItemData* item) const override;
    std::shared_ptr<ItemData> roll_guaranteed_boss_equipment(Enemy* boss) override;

    std::shared_ptr<ItemData> roll_special_drop(int64_t depth, bool is_boss) override;
    std::shared_ptr<ItemData> roll_special_drop_at_chance(int64_t depth, bool is_boss, double chance) override;

    std::shared_ptr<ItemData> roll_procedural_affixed_drop(bool weapon, int64_t depth) override;

    // The worlds' chest tables are installed while the service is in the tree.
    void _enter_tree() override;
    void _exit_tree() override;
};
