// The skill tree's maximum health on a real player body: a player entering with a worn max-health affix
// and a boss set starts at the full maximum, and learning and resetting skills moves it with the health
// share kept.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/scene_registry.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "tests/src/scenes/entities/player/player_test_support.hpp"

namespace {

class SkillTreePlayerHealth : public player_test::PlayerWorld {
protected:
    BossSetEffects* sets = nullptr;
    SkillTreeManager* skills = nullptr;
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();

    void SetUp() override {
        PlayerWorld::SetUp();
        FileAccess::set_res_root(saved_res_root);
        ResourceLoader::clear_cache();
        ItemTemplates::ensure_kinds_registered();
        Node* root = tree->get_root();
        root->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        start(false);
        sets = add_autoload<BossSetEffects>(root);
        add_autoload<EquipAffixEffects>(root);
        add_autoload<PlayerProgression>(root);
        skills = add_autoload<SkillTreeManager>(root);
        // wear_set_with_affix writes into slot_datas by index and adds no entries, so the list
        // needs its full length before that.
        equip->ensure_slot_count();
    }

    // The minotaur set, its armour carrying the blood demon affix.
    void wear_set_with_affix() {
        for (const std::string& p : BossSetCatalog::piece_paths(*BossSetCatalog::find_set("minotaur"))) {
            auto item =
                std::dynamic_pointer_cast<ItemDataEquip>(ItemTemplates::load_item(p, "test")->duplicate_item(true));
            ASSERT_NE(item, nullptr) << p;
            // The item is a duplicate, so the path and the affix set here stay off the loaded
            // template.
            item->template_item_path = p;
            const int64_t slot = InventoryDataEquip::slot_index_for_item(item.get());
            if (slot == 1) item->affix_id = "blood_demon";
            equip->slot_datas[size_t(slot)] = std::make_shared<SlotData>(item, 1);
        }
    }

    Player* enter() {
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The raw pointer is taken before the move and stays usable because the tree then owns the
        // node. The equipment is handed over before the node enters the tree, so that the body
        // already wears it on entry; the single step lets the entry finish.
        auto* player = dynamic_cast<Player*>(node.get());
        player->set_equip_inventory_data(equip);
        tree->get_root()->make_child<Node2D>()->add_child(std::move(node));
        tree->step(1);
        return player;
    }
};

TEST_F(SkillTreePlayerHealth, AWornAffixAndBossSetReachTheFullMaximumOnEntry) {
    wear_set_with_affix();
    Player* player = enter();
    ASSERT_NE(player->health_component, nullptr);
    // The bonuses are read from the catalogs, so new balance values do not break the test. Both
    // must be above 0, or a body that ignored its gear would pass as well.
    const int64_t affix = EquipAffix::get_max_health_bonus("blood_demon");
    ASSERT_GT(affix, 0);
    ASSERT_GT(sets->get_max_health_bonus(), 0);
    // No skill has a rank here, so base, affix and set make up the whole maximum.
    const int64_t expected = SkillTreeManager::BASE_PLAYER_MAX_HEALTH + affix + sets->get_max_health_bonus();
    EXPECT_EQ(player->health_component->get_max_health(), expected);
    EXPECT_EQ(player->health_component->get_current_health(), expected);
}

TEST_F(SkillTreePlayerHealth, LearningAndResettingMovesTheMaximumKeepingTheShare) {
    // Level 10 gives a budget of 9*2 + 1 = 19, more than enough for the three ranks learned below.
    manager->merge_profile_and_save(Json{{"player_level", 10}});
    Player* player = enter();
    HealthComponent* health = player->health_component;
    ASSERT_EQ(health->get_max_health(), 100);
    // Half health is kept at each step: 50 of 100, 56 of 112, 62 of 124, then 65 of 130 as
    // thorn_skin adds 6, and 50 of 100 after the reset. The halves come out even, so rounding does
    // not blur the result.
    health->set_current_health(50);
    ASSERT_TRUE(skills->try_upgrade("mist_heart"));
    ASSERT_TRUE(skills->try_upgrade("mist_heart"));
    EXPECT_EQ(health->get_max_health(), 124);
    EXPECT_EQ(health->get_current_health(), 62);
    ASSERT_TRUE(skills->try_upgrade("thorn_skin"));
    EXPECT_EQ(player->get_total_defence() >= 1, true);
    // The first reset is free, so the test sets no coins.
    ASSERT_TRUE(skills->reset_all_ranks());
    EXPECT_EQ(health->get_max_health(), 100);
    EXPECT_EQ(health->get_current_health(), 50);
}

} // namespace
