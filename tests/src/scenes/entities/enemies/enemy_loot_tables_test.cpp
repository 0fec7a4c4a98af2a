// A death's drops through the real loot service: a minotaur's kill gives its exclusive roll or the
// special drop of its depth, and always at least one piece of its boss equipment; an ordinary monster of a
// kind without a table drops nothing special; the elites' own pieces and the caster's rifle drop in play.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/dungeon/dungeon_loot_service.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "src/scenes/entities/enemies/enemy_charger/enemy_charger.hpp"
#include "src/scenes/entities/enemies/enemy_jumper/enemy_jumper.hpp"
#include "src/scenes/entities/enemies/enemy_shooter/enemy_shooter.hpp"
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

// Every kind's own pieces drop from a kill of that kind: an elite shooter's fireball gun, an elite
// jumper's hook blade and boots, an elite charger's war plate, the caster's AK12 (by its roll or by the
// boss pity). Each drop is the player's own copy that remembers its template; an ordinary shooter (no
// elite) never drops the gun. The generator is pinned, so the kills are the same on every run.
TEST(EnemyLootTables, EachKindsOwnPiecesDropFromItsKills) {
    World w;
    ItemTemplates::ensure_kinds_registered();
    w.tree.get_root()->add_child(std::make_unique<DungeonLootService>());
    RandomNumberGenerator pinned(5446);
    RandomNumberGenerator::set_global(&pinned);
    struct Case {
        const char* scene;
        bool boss, elite;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {EnemyShooter::SCENE_PATH, false, true, {"res://resources/tools/unique/火球枪"}},
        {EnemyJumper::SCENE_PATH,
         false,
         true,
         {"res://resources/tools/unique/突袭者的钩刃", "res://resources/equip/unique/突袭者之靴"}},
        {EnemyCharger::SCENE_PATH, false, true, {"res://resources/equip/unique/冲锋者的战铠"}},
        {EnemyBossCaster::SCENE_PATH, true, false, {"res://resources/tools/weapons/gun/AK12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::map<std::string, int> seen;
        for (int i = 0; i < 200; ++i) {
            std::unique_ptr<Node> made = SceneRegistry::instantiate(c.scene);
            auto* enemy = dynamic_cast<Enemy*>(made.get());
            ASSERT_NE(enemy, nullptr);
            enemy->set_is_boss(c.boss);
            enemy->dungeon_depth = 5;
            w.level->add_child(std::move(made));
            if (c.elite) enemy->apply_as_elite();
            ASSERT_EQ(enemy->is_elite(), c.elite);
            enemy->_try_drop_special_loot();
            for (PickUp* p : pickups(w)) {
                const auto& item = p->get_slot_data()->get_item_data();
                ASSERT_NE(item, nullptr);
                const std::string path = item->get_template_path();
                for (const std::string& want : c.expected)
                    if (path == want) {
                        ++seen[want];
                        EXPECT_NE(item, ItemTemplates::load_item(want, "test")) << "a drop is a copy";
                    }
                p->queue_free();
            }
            enemy->queue_free();
            w.tree.step(1);
        }
        for (const std::string& want : c.expected) EXPECT_GT(seen[want], 0) << want;
    }
    // Without the elite rank the shooter's gun is out of reach.
    int guns = 0;
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyShooter::SCENE_PATH);
        auto* enemy = static_cast<Enemy*>(made.get());
        w.level->add_child(std::move(made));
        enemy->_try_drop_special_loot();
        for (PickUp* p : pickups(w)) {
            guns += p->get_slot_data()->get_item_data()->get_template_path() == "res://resources/tools/unique/火球枪";
            p->queue_free();
        }
        enemy->queue_free();
        w.tree.step(1);
    }
    EXPECT_EQ(guns, 0);
    RandomNumberGenerator::set_global(nullptr);
}

} // namespace
