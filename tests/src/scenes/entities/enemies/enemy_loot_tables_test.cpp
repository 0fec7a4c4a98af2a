// A death's drops through the real loot service: a minotaur's kill gives its exclusive roll or the
// special drop of its depth, and always at least one piece of its boss equipment; an ordinary monster of a
// kind without a table drops nothing special.

#include <gtest/gtest.h>

#include "engine/scene/scene_registry.hpp"
#include "src/resources/dungeon/dungeon_loot_service.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

std::vector<PickUp*> pickups(World& w) {
    std::vector<PickUp*> out;
    for (Node* c : w.level->get_children())
        if (auto* p = dynamic_cast<PickUp*>(c); p != nullptr && !p->is_queued_for_deletion()) out.push_back(p);
    return out;
}

TEST(EnemyLootTables, AMinotaurKillAlwaysBringsItsBossGear) {
    World w;
    ItemTemplates::ensure_kinds_registered();
    w.tree.get_root()->add_child(std::make_unique<DungeonLootService>());
    int with_gear = 0;
    const int kills = 40;
    for (int i = 0; i < kills; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossMinotaur::SCENE_PATH);
        auto* boss = dynamic_cast<Enemy*>(made.get());
        ASSERT_NE(boss, nullptr);
        boss->set_is_boss(true);
        boss->dungeon_depth = 12;
        w.level->add_child(std::move(made));
        boss->_try_drop_special_loot();
        const auto got = pickups(w);
        ASSERT_GE(got.size(), 1u);
        ASSERT_LE(got.size(), 2u);
        bool gear = false;
        for (PickUp* p : got) {
            const auto& item = p->get_slot_data()->get_item_data();
            gear |= ExclusiveLootTables::is_boss_equipment_item(item.get());
            p->queue_free();
        }
        with_gear += gear;
        boss->queue_free();
        w.tree.step(1);
    }
    EXPECT_EQ(with_gear, kills);

    // A kind without a table and without a rank gets nothing special.
    DevGrunt* plain = w.spawn();
    w.tree.advance(0.5);
    plain->_try_drop_special_loot();
    EXPECT_TRUE(pickups(w).empty());
}

} // namespace
