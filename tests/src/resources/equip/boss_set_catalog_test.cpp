// The boss set catalog and its cache: worn counts, star-raised tiers, merging across sets, the packaged
// pieces, lookups of copies, and the tooltip texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_name_catalog.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

using Bonus = BossSetCatalog::Bonus;

// A run-time copy of a packaged piece with a star level, as the inventories hold them.
std::shared_ptr<ItemData> piece(const std::string& path, int64_t stars = 0) {
    // A failed load gives null here rather than a failed check, so the caller must test the
    // result; wear() does this with ASSERT_NE.
    std::shared_ptr<ItemData> t = ItemTemplates::load_item(path, "test");
    if (!t) return nullptr;
    // The template is duplicated before the path and the stars are written, so these writes land
    // on the copy and not on the loaded template.
    std::shared_ptr<ItemData> copy = t->duplicate_item(true);
    copy->template_item_path = path;
    copy->star_level = stars;
    return copy;
}

// Wears the given pieces of a set (by index into its six paths) with the given stars.
void wear(InventoryDataEquip& equip, const std::string& set_id, const std::vector<int>& indexes,
          const std::vector<int64_t>& stars = {}) {
    // The slots must exist before slot_datas is indexed below. The set id must be a known one,
    // because the result of find_set is dereferenced without a check.
    equip.ensure_slot_count();
    const auto paths = BossSetCatalog::piece_paths(*BossSetCatalog::find_set(set_id));
    for (size_t i = 0; i < indexes.size(); ++i) {
        // Stars are matched by position in indexes, not by piece number: indexes {3, 4, 5} with
        // stars {2} gives piece 3 two stars and leaves 4 and 5 at 0.
        auto item = piece(paths[size_t(indexes[i])], i < stars.size() ? stars[i] : 0);
        // A failed ASSERT in this helper leaves only the helper. The calling test goes on with the
        // pieces worn so far, so look at this failure before any later one.
        ASSERT_NE(item, nullptr) << paths[size_t(indexes[i])];
        const int64_t slot = InventoryDataEquip::slot_index_for_item(item.get());
        ASSERT_GE(slot, 0);
        // The slot comes from the item itself, so wearing a second piece of the same kind replaces
        // the first. Tests use this to swap plain pieces for starred ones, and to mix two sets by
        // choosing indexes that do not overlap.
        equip.slot_datas[size_t(slot)] = std::make_shared<SlotData>(item, 1);
    }
}

const std::vector<int> kAll = {0, 1, 2, 3, 4, 5};

// Walks the pieces of each set and marks the equipment slot each one claims. A slot claimed twice
// would mean that two pieces of a set could not be worn together, which would put its 6-piece tier
// out of reach.
TEST(BossSetCatalog, EverySetHasSixPackagedPiecesOneForEachSlot) {
    for (const auto& set : BossSetCatalog::sets()) {
        std::vector<bool> seen(6, false);
        for (const std::string& p : BossSetCatalog::piece_paths(set)) {
            auto item = ItemTemplates::load_item(p, "test");
            ASSERT_NE(item, nullptr) << p;
            const int64_t slot = InventoryDataEquip::slot_index_for_item(item.get());
            ASSERT_GE(slot, 0) << p;
            EXPECT_FALSE(seen[size_t(slot)]) << p;
            seen[size_t(slot)] = true;
            // The lookup is given the loaded template itself here; the run-time copies have a test
            // of their own further down.
            EXPECT_EQ(BossSetCatalog::get_set_id_for_item(item.get()), set.id);
            EXPECT_TRUE(BossSetCatalog::is_boss_set_piece_path(p));
            EXPECT_FALSE(BossSetCatalog::get_piece_path_for_slot_kind(set.id, slot).empty());
        }
    }
    // An unknown set id is tolerated: the path lookup answers with an empty string, and the
    // display name falls back to the id that was passed in.
    EXPECT_EQ(BossSetCatalog::get_piece_path_for_slot_kind("nope", 0), "");
    EXPECT_EQ(BossSetCatalog::get_set_display_name("nope"), "nope");
}

// Every set names a packaged weapon: its template loads as a tool of the kind the set's boss fights with, its
// icon and the in-hand sheet of its tool scene are on disk, and the name index finds it.
TEST(BossSetCatalog, EverySetHasItsWeaponWithIconInHandArtAndANameInTheIndex) {
    // The kind is a bit mask. It is compared with & below, so a tool scene that carries further
    // class bits still passes.
    struct Case {
        const char* set;
        uint32_t kind;
    };
    const Case cases[] = {
        {"minotaur", ToolSceneIdentity::AXE},        {"caster", ToolSceneIdentity::GUN},
        {"stone_statue", ToolSceneIdentity::SWORD},  {"dark_warrior", ToolSceneIdentity::SWORD},
        {"crystal_knight", ToolSceneIdentity::BOW},  {"bloodfiend", ToolSceneIdentity::STAFF},
        {"corruption", ToolSceneIdentity::SPEAR},    {"element_mage", ToolSceneIdentity::STAFF},
        {"cursed_spirit", ToolSceneIdentity::STAFF}, {"hell_cat", ToolSceneIdentity::GUN},
    };
    // Ties the table to the catalog: a set added there fails here until it gets a row with its
    // weapon kind.
    ASSERT_EQ(BossSetCatalog::sets().size(), std::size(cases));
    std::vector<std::string> in_hand_sheets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const std::string path = BossSetCatalog::get_weapon_path_for_set(c.set);
        ASSERT_FALSE(path.empty());
        // The cast gives null both when the set has no weapon and when the weapon is not a tool,
        // so the one ASSERT below covers both before the pointer is used.
        auto tool = std::dynamic_pointer_cast<ItemDataTool>(BossSetCatalog::get_weapon_for_set(c.set));
        ASSERT_NE(tool, nullptr);
        EXPECT_GT(tool->base_damage, 0);
        EXPECT_GT(tool->value, 0);
        EXPECT_FALSE(TextureLoader::resolve_file(ItemDisplay::get_texture_path(tool.get())).empty());
        // The unique_ptr owns the scene for this round of the loop. wielded and its sprite point
        // into it, so only the sheet's path is kept for the check after the loop.
        std::unique_ptr<Node> scene = SceneRegistry::instantiate(tool->tool_scene_path);
        auto* wielded = dynamic_cast<ToolScene*>(scene.get());
        ASSERT_NE(wielded, nullptr) << tool->tool_scene_path;
        EXPECT_NE(wielded->get_tool_class_bits() & c.kind, 0u);
        ASSERT_NE(wielded->get_sprite(), nullptr);
        const Ref<Texture2D> sheet = wielded->get_sprite()->get_texture();
        ASSERT_NE(sheet, nullptr);
        // One cell per skin: the sheet is as wide as the skins side by side.
        EXPECT_EQ(int(sheet->get_size().x) % wielded->get_skin_frame_count(), 0);
        EXPECT_FALSE(TextureLoader::resolve_file(sheet->get_path()).empty()) << sheet->get_path();
        in_hand_sheets.push_back(sheet->get_path());
        // The name search must lead back to the very path the set names. An item elsewhere with
        // the same name would show up here as a different path.
        EXPECT_EQ(ItemNameCatalog::find_item_path_by_name(tool->name), path);
    }
    // Each set's weapon is held with art of its own.
    std::sort(in_hand_sheets.begin(), in_hand_sheets.end());
    // Sorting puts equal paths side by side, so adjacent_find reaches the end only if no two
    // weapons share a sheet.
    EXPECT_EQ(std::adjacent_find(in_hand_sheets.begin(), in_hand_sheets.end()), in_hand_sheets.end());
}

TEST(BossSetCatalog, TiersActivateAtThreeAndSixAndMergeAcrossSets) {
    InventoryDataEquip equip;
    wear(equip, "minotaur", {0, 1});
    // Index 0 is read as the minotaur's state, so this line depends on that set standing first in
    // the catalog's order.
    EXPECT_EQ(BossSetCatalog::collect_set_states(&equip)[0].count, 2);
    Bonus b = BossSetCatalog::get_merged_active_bonuses_from_inventory(&equip);
    EXPECT_EQ(b.max_health, 0);
    EXPECT_TRUE(b.granted_affixes.empty());

    InventoryDataEquip mixed;
    // Six pieces are worn, but three from each set. Pieces are counted per set, so both 3-piece
    // tiers are active and neither 6-piece tier is.
    wear(mixed, "minotaur", {0, 1, 2});
    wear(mixed, "caster", {3, 4, 5});
    b = BossSetCatalog::get_merged_active_bonuses_from_inventory(&mixed);
    // The minotaur's 3-piece tier gives 120 health and 18 defence, as the plain row of the next
    // test shows, which leaves 150 and 22 for the caster's. The regeneration of 0 further down
    // confirms that the minotaur's 6-piece tier, worth 20, is off.
    EXPECT_EQ(b.max_health, 270);
    EXPECT_EQ(b.defence, 40);
    EXPECT_TRUE(b.granted_affixes.empty());
    EXPECT_DOUBLE_EQ(b.health_regen_amount, 0.0);
}

// Plain values are multiplied by 1.15, 1.34 or 1.57 at tier level 1, 2 or 3, and whole numbers are
// rounded. At level 3, 120 health becomes 188.4 and so 188, and 18 defence becomes 28.26 and so
// 28; at level 1, 18 becomes 20.7 and so 21.
TEST(BossSetCatalog, StarsRaiseATierWhenEnoughWornPiecesCarryThem) {
    struct Case {
        std::vector<int64_t> stars;
        int64_t hp, def;
        double regen, thorns_power;
    };
    const Case cases[] = {
        {{3, 3, 3, 3, 3, 3}, 188, 28, 31.4, 5.71},
        {{1, 1, 1, 1, 1, 1}, 138, 21, 23.0, 4.45},
        {{0, 0, 0, 0, 0, 0}, 120, 18, 20.0, 4.0},
    };
    for (const Case& c : cases) {
        InventoryDataEquip equip;
        wear(equip, "minotaur", kAll, c.stars);
        const Bonus b = BossSetCatalog::get_merged_active_bonuses_from_inventory(&equip);
        EXPECT_EQ(b.max_health, c.hp);
        EXPECT_EQ(b.defence, c.def);
        EXPECT_NEAR(b.health_regen_amount, c.regen, 0.01);
        ASSERT_EQ(b.granted_affixes.size(), 1u);
        EXPECT_EQ(b.granted_affixes[0].affix_id, "thorns");
        // A power multiplier scales only its part above 1. Thorns at 4.0 becomes 1 + 3 x 1.15 =
        // 4.45 at level 1 and 1 + 3 x 1.57 = 5.71 at level 3.
        EXPECT_NEAR(b.granted_affixes[0].power_mult, c.thorns_power, 0.01);
    }
    // [3, 3, 1, 0, 0, 0]: the 3-piece tier at level 2 (7/3 rounds to 2), the 6-piece tier plain.
    BossSetCatalog::SetState st{6, {3, 3, 1, 0, 0, 0}};
    EXPECT_EQ(BossSetCatalog::tier_star_level(st, 3), 2);
    // The average over six pieces, 7/6, would round to 1, yet the level is 0 because only three of
    // the six pieces carry stars. A few highly starred pieces cannot lift the larger tier.
    EXPECT_EQ(BossSetCatalog::tier_star_level(st, 6), 0);

    InventoryDataEquip corruption;
    wear(corruption, "corruption", kAll, {2, 2, 2, 0, 0, 0});
    const Bonus b = BossSetCatalog::get_merged_active_bonuses_from_inventory(&corruption);
    EXPECT_EQ(b.max_health, 670); // 500 x 1.34
    EXPECT_NEAR(b.move_speed_mult, 1.12, 1e-9);
    EXPECT_NEAR(b.attack_speed_mult, 1.25, 1e-9);
    ASSERT_EQ(b.granted_affixes.size(), 1u);
    // The power stays at its plain 5.0, as the 6-piece tier has only three starred pieces. At
    // level 1 it would read 1 + 4 x 1.15 = 5.6.
    EXPECT_NEAR(b.granted_affixes[0].power_mult, 5.0, 1e-9);
    // Powers of exactly 1 never change.
    EXPECT_DOUBLE_EQ(BossSetCatalog::scale_mult_bonus(1.0, 3), 1.0);
}

TEST(BossSetCatalog, CopiesAreFoundByTheirTemplateOrBaseNameAndLockedStacksDoNotCount) {
    const std::string helmet = "res://resources/equip/unique/牛头人的头盔";
    auto by_template = piece(helmet);
    EXPECT_EQ(BossSetCatalog::get_set_id_for_item(by_template.get()), "minotaur");
    auto by_name = piece(helmet);
    // Without the template path only the item's base name is left to go by. The lookup must still
    // find the set, and resolve_item_path must return the full packaged path.
    by_name->template_item_path.clear();
    EXPECT_EQ(BossSetCatalog::get_set_id_for_item(by_name.get()), "minotaur");
    EXPECT_EQ(BossSetCatalog::resolve_item_path(by_name.get()), helmet);
    auto stranger = piece("res://resources/equip/helmet/铁盔");
    EXPECT_EQ(BossSetCatalog::get_set_id_for_item(stranger.get()), "");
    // A count of -1 marks an item that belongs to no set, which keeps it apart from a set of which
    // 0 pieces are worn.
    EXPECT_EQ(BossSetCatalog::get_equipped_set_state_for_item(stranger.get()).count, -1);
    EXPECT_TRUE(BossSetCatalog::format_set_tooltip_entries(stranger.get(), 2).empty());

    InventoryData bag;
    bag.slot_datas = {std::make_shared<SlotData>(piece(helmet), 1), std::make_shared<SlotData>(piece(helmet), 1),
                      std::make_shared<SlotData>(piece(helmet), 1)};
    bag.slot_datas[1]->is_locked = true;
    bag.slot_datas.push_back(std::make_shared<SlotData>(piece("res://resources/equip/unique/牛头人的项链"), 1));
    // Two unlocked helmets and the necklace make 3. Two copies of one piece count as two here, and
    // the locked helmet is left out; counting it would give 4.
    EXPECT_EQ(BossSetCatalog::count_set_pieces_across({&bag}, "minotaur"), 3);
    EXPECT_EQ(BossSetCatalog::count_set_pieces_across({&bag}, ""), 0);
}

TEST(BossSetCatalog, TooltipNamesTheSetItsCountAndEachTierInItsColour) {
    auto helmet = piece("res://resources/equip/unique/牛头人的头盔");
    // The second argument is the worn count. With 4 pieces the 3-piece tier is shown as active and
    // the 6-piece tier as inactive, after the title entry.
    const auto entries = BossSetCatalog::format_set_tooltip_entries(helmet.get(), 4);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_NE(entries[0].text.find("(4/6)"), std::string::npos);
    EXPECT_EQ(entries[0].color, BossSetCatalog::COLOR_SET_TITLE);
    EXPECT_EQ(entries[1].color, BossSetCatalog::COLOR_SET_ACTIVE);
    EXPECT_NE(entries[1].text.find("120"), std::string::npos);
    EXPECT_NE(entries[1].text.find("18"), std::string::npos);
    EXPECT_EQ(entries[2].color, BossSetCatalog::COLOR_SET_INACTIVE);
    EXPECT_NE(entries[2].text.find("800"), std::string::npos); // thorns at power 4: 800 %
    const auto lines = BossSetCatalog::format_set_tooltip_lines(helmet.get());
    ASSERT_EQ(lines.size(), 3u);
    // This variant takes no worn count, so the title must not show a bracketed one.
    EXPECT_EQ(lines[0].find("("), std::string::npos);
    const std::string rich = BossSetCatalog::format_set_tooltip_bbcode(helmet.get());
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the colour tag.
    EXPECT_EQ(rich.rfind("[color=#FF9933]", 0), 0u);

    // The bonus is built by hand with one granted affix and one flag, and each of them must give a
    // line of its own.
    Bonus element;
    element.granted_affixes = {{"element_orb", 1.0}};
    element.curse_formation_on_hit = true;
    const auto l = BossSetCatalog::format_bonus_lines(element);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NE(l[1].find("8"), std::string::npos);
}

// tree is declared before sets because members are initialised in that order, and sets is created
// under the tree's root.
class BossSetEffectsTest : public ::testing::Test {
protected:
    SceneTree tree;
    BossSetEffects* sets = tree.get_root()->make_child<BossSetEffects>();
};

// Stands in for the player when the effects service is refreshed. It offers worn equipment only:
// the backpack is null and its setter drops what it is given.
class EquipHolder : public Node, public PlayerInventoryHolder {
public:
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    std::shared_ptr<InventoryData> get_inventory_data() const override { return nullptr; }
    void set_inventory_data(std::shared_ptr<InventoryData>) override {}
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return equip; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> e) override { equip = std::move(e); }
};

TEST_F(BossSetEffectsTest, NeutralBeforeARefreshAndTheWornSetsAfterIt) {
    // Before the first refresh, added bonuses read 0 and multipliers 1.0, so code that applies
    // them changes nothing. The curse formation multiplier is the exception, with a default of
    // 0.3.
    EXPECT_EQ(sets->get_max_health_bonus(), 0);
    EXPECT_DOUBLE_EQ(sets->get_move_speed_mult(), 1.0);
    EXPECT_DOUBLE_EQ(sets->get_curse_formation_damage_mult(), 0.3);
    EXPECT_FALSE(sets->has_granted_affix("aegis"));
    EXPECT_DOUBLE_EQ(sets->get_granted_affix_power_mult("aegis"), 1.0);

    EquipHolder holder;
    wear(*holder.equip, "stone_statue", kAll);
    sets->refresh_from_player(&holder);
    EXPECT_TRUE(sets->has_granted_affix("aegis"));
    EXPECT_DOUBLE_EQ(sets->get_granted_affix_power_mult("aegis"), 3.0);
    // An affix that the worn set does not grant keeps the neutral 1.0, even while another affix is
    // active.
    EXPECT_DOUBLE_EQ(sets->get_granted_affix_power_mult("thorns"), 1.0);
    // The same six slots are overwritten with starred copies, and the service is refreshed again
    // before it is read. Aegis then goes from 3.0 to 1 + 2 x 1.57 = 4.14.
    wear(*holder.equip, "stone_statue", kAll, {3, 3, 3, 3, 3, 3});
    sets->refresh_from_player(&holder);
    EXPECT_NEAR(sets->get_granted_affix_power_mult("aegis"), 4.14, 1e-9);

    EquipHolder mixed;
    wear(*mixed.equip, "dark_warrior", {0, 1, 2});
    wear(*mixed.equip, "crystal_knight", {3, 4, 5});
    sets->refresh_from_player(&mixed);
    // Health and defence are the sums of the two 3-piece tiers. Attack speed, which neither tier
    // raises, stays at 1.0.
    EXPECT_EQ(sets->get_max_health_bonus(), 600);
    EXPECT_EQ(sets->get_defence_bonus(), 103);
    EXPECT_NEAR(sets->get_damage_reduction(), 0.05, 1e-9);
    EXPECT_NEAR(sets->get_move_speed_mult(), 1.08, 1e-9);
    EXPECT_DOUBLE_EQ(sets->get_attack_speed_mult(), 1.0);
}

} // namespace
