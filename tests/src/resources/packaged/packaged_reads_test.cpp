// Packaged data kept for the run (tile sets, tables, templates, sheets, configuration): a read that failed
// is never kept as if it were the data. With the packaged folder out of reach each keeper answers short;
// with the folder back the same ask answers whole, and keeps answering so.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/compendium/equip_compendium_catalog.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"
#include "src/resources/items/item_name_catalog.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/skills/skill_tree_catalog.hpp"
#include "src/resources/workbench/workbench_craft_catalog.hpp"
#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/resources/world/other_world_chest_loot.hpp"
#include "src/scenes/effects/thorns/thorns_sprite.hpp"
#include "src/scenes/effects/thunder/thunder_effect.hpp"
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"
#include "src/scenes/levels/fishing_pond/fishing_pond.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "tests/support/packaged_folder_gone.hpp"

namespace {

// The answer is a callable, not a stored value, because the test asks each row three times and
// every ask has to reach the keeper anew.
struct Case {
    const char* what;
    std::function<bool()> whole; // whether the keeper's answer holds the packaged data
};

// The null test comes first since the later checks dereference the frames. More than one frame in
// "default" is required, so a sheet that shrank to a single frame counts as short even when no
// texture is reported missing.
bool frames_whole(const AnimatedSprite2D& sprite) {
    Ref<SpriteFrames> f = sprite.get_sprite_frames();
    return f != nullptr && !f->has_missing_texture() && f->get_frame_count("default") > 1;
}

const std::vector<Case>& cases() {
    // Building the list reads no packaged data: the lambdas are only stored here and run later,
    // inside the loop, once the folder is out of reach.
    static const std::vector<Case> list = {
        {"island ground tile set",
         [] { return !ProceduralIslandLevel::make_ground_tile_set()->has_missing_texture(); }},
        {"island navigation tile set",
         [] { return !ProceduralIslandLevel::make_navigation_tile_set()->has_missing_texture(); }},
        {"pond tile set",
         [] {
             SceneTree tree;
             // The tree is local to the ask, so each ask builds a new layer. The tile set is
             // examined in the return expression, before the tree is destroyed.
             TileMapLayer* layer = FishingPond::add_layer(tree.get_root(), Rect2i(0, 0, 2, 2), false);
             return layer != nullptr && !layer->get_tile_set()->has_missing_texture();
         }},
        {"thunder sheet", [] { return frames_whole(ThunderEffect()); }},
        {"thorns sheet", [] { return frames_whole(ThornsSprite()); }},
        {"skill tree", [] { return !SkillTreeCatalog::build_definitions().empty(); }},
        {"enemy rosters", [] { return !EnemyRosterTable::world("jungle_deep").scenes.empty(); }},
        {"quests", [] { return !QuestCatalog::build_quests().empty(); }},
        {"advert configuration", [] { return !AdSdkConfig::app_id().empty(); }},
        {"dungeon rounds", [] { return !DungeonRoundTable::get().bosses.empty(); }},
        {"exclusive drops", [] { return !ExclusiveLootTables::table().drops.empty(); }},
        {"a loot template", [] { return DungeonLootTables::load_cached("res://resources/items/coal") != nullptr; }},
        {"jungle chest gear", [] { return JungleDeepChestLoot::cached_equipment_count() > 0; }},
        {"other world chest potions",
         [] {
             // One filled tier is enough. No tiers and only empty tiers both count as short.
             for (const auto& tier : OtherWorldChestLoot::potion_tiers())
                 if (!tier.empty()) return true;
             return false;
         }},
        {"item names", [] { return !ItemNameCatalog::find_item_path_by_name("煤炭").empty(); }},
        {"workbench recipes",
         [] {
             // A recipe list can be present and still be short: one recipe without its result item
             // fails the row. An empty list passes through the loop and is caught by the last
             // line.
             const auto& recipes = WorkbenchCraftCatalog::get_all_recipes();
             for (const auto& r : recipes)
                 if (!r->result_item) return false;
             return !recipes.empty();
         }},
        {"equipment compendium",
         [] {
             // The kept entries are measured against a build that bypasses the cache, so a partly
             // filled cache fails too. The test for more than zero is needed because 0 == 0 would
             // otherwise pass as whole.
             const size_t kept = EquipCompendiumCatalog::build_entries().size();
             return kept > 0 && kept == EquipCompendiumCatalog::build_entries_uncached().size();
         }},
    };
    return list;
}

TEST(PackagedReads, AReadThatFailedIsReadAgainAndAnswersWholeOnceTheDataIsThere) {
    ItemTemplates::ensure_kinds_registered();
    // A keeper must not have answered whole earlier in the same process: its kept data would make
    // the first ask succeed and fail the row. A new row therefore needs a keeper that no earlier
    // row fills.
    for (const Case& c : cases()) {
        LogCapture quiet;
        PackagedFolderGone gone;
        EXPECT_FALSE(c.whole()) << c.what << ": answered whole with no packaged folder";
        // The folder is brought back by hand, not at the end of the scope, because the two whole
        // asks belong to the same pass.
        gone.back();
        EXPECT_TRUE(c.whole()) << c.what << ": the failed read was kept";
        EXPECT_TRUE(c.whole()) << c.what << ": the read that came through was not kept";
    }
}

} // namespace
