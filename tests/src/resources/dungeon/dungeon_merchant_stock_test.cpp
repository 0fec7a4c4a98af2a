// The mysterious elder's stock by depth: the healing potion line, the other consumables of the window,
// the pet lines' chances and quantities, the affixed gear (own copies, one line per template), the shop's
// size; and the elder in a merchant room.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/rng.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/dungeon/dungeon_merchant_stock.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/npc/mysterious_elder.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "tests/src/scenes/levels/dungeon_scenes/dungeon_test_support.hpp"

namespace {

using DMS = DungeonMerchantStock;
using DLT = DungeonLootTables;

// Checks how DungeonMerchantStock fills the elder's shop for a floor, first by its figures and
// then by whole shops. The rules test compares quantities, line counts and chances with fixed
// tables. The stock tests build random shops from a seeded global generator, reduce each to its
// filled slots in slot order, and sort the lines by template path into consumables and affixed
// gear. The same figures then bound what a shop may hold. The last test follows a floor number
// from the room's setup to the elder it places.
struct Lines {
    std::vector<std::shared_ptr<SlotData>> all;
    size_t slots = 0;
};
// Empty slots count towards the size but yield no line. The result shares ownership of the slots,
// so it stays valid after the shop it was taken from is gone.
Lines lines_of(const std::shared_ptr<InventoryData>& shop) {
    Lines out;
    out.slots = shop->slot_datas.size();
    for (const auto& s : shop->slot_datas)
        if (s != nullptr && s->get_item_data() != nullptr) out.all.push_back(s);
    return out;
}

struct MerchantStock : ::testing::Test {
    RandomNumberGenerator rng{112};
    void SetUp() override {
        ItemTemplates::ensure_kinds_registered();
        RandomNumberGenerator::set_global(&rng);
    }
    // The generator dies with the fixture, so the global pointer is cleared first.
    void TearDown() override { RandomNumberGenerator::set_global(nullptr); }
};

TEST(MerchantStockRules, QuantitiesAndCountsByFloor) {
    struct Case {
        int64_t depth;
        int64_t potion_q;
        int potion_tier;
        int64_t lines, tries;
        int64_t basic_max, premium_max, inc_max, inc_premium_max;
    };
    // The line count fits 3 + floor / 2 in whole numbers: floor 7 gives 3 + 3 = 6. The affixed
    // tries fit 2 + floor / 2, held at 8: floor 14 would give 9. The first two pet lines grow by
    // one every three floors, so floor 10 gives 4 + 3 = 7 and 2 + 3 = 5, while the last two stop
    // at 3 and 2. Floor -3 gives the figures of floor 1.
    const Case cases[] = {
        {-3, 5, 0, 3, 2, 4, 2, 1, 1},   {1, 5, 0, 3, 2, 4, 2, 1, 1},         {3, 7, 0, 4, 3, 5, 3, 1, 1},
        {4, 6, 1, 5, 4, 5, 3, 2, 1},    {7, 7, 2, 6, 5, 6, 4, 2, 1},         {10, 10, 2, 8, 7, 7, 5, 3, 2},
        {14, 14, 2, 10, 8, 8, 6, 3, 2}, {20, 20, 2, 13, 8, 10, 8, 3, 3 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        EXPECT_EQ(DMS::health_potion_quantity(c.depth, c.potion_tier), c.potion_q);
        EXPECT_EQ(DMS::consumable_line_count(c.depth), c.lines);
        EXPECT_EQ(DMS::affixed_try_count(c.depth), c.tries);
        EXPECT_EQ(DMS::pet_line(0, c.depth).max_quantity, c.basic_max);
        EXPECT_EQ(DMS::pet_line(1, c.depth).max_quantity, c.premium_max);
        EXPECT_EQ(DMS::pet_line(2, c.depth).max_quantity, c.inc_max);
        EXPECT_EQ(DMS::pet_line(3, c.depth).max_quantity, c.inc_premium_max);
    }
    // Tier 3 and up come in half stacks: floor 14 gives 6 of tier 3, 5 of tier 4; floor 20 8 and 7.
    EXPECT_EQ(DMS::consumable_quantity(14, 3), 6);
    // The figures fit 4 + floor - 2 * tier, halved from tier 3 on: floor 14 with tier 4 gives (4 +
    // 14 - 8) / 2 = 5, and floor 10 with tier 2 gives 10 unhalved. The largest depth must end at
    // the cap of 20 and not overflow on the way.
    EXPECT_EQ(DMS::consumable_quantity(14, 4), 5);
    EXPECT_EQ(DMS::consumable_quantity(20, 4), 8);
    EXPECT_EQ(DMS::consumable_quantity(20, 5), 7);
    EXPECT_EQ(DMS::consumable_quantity(10, 2), 10);
    EXPECT_EQ(DMS::consumable_quantity(10, 3), 4);
    EXPECT_EQ(DMS::consumable_quantity(INT64_MAX, 0), 20);
    EXPECT_EQ(DMS::health_potion_quantity(INT64_MAX, 2), 20);
    struct Chance {
        int64_t depth;
        double premium, inc, inc_premium;
    };
    // The premium chance gains 0.035 a floor: 0.3 + 9 * 0.035 = 0.615 on floor 10, and 0.65 on
    // floor 11 is held at 0.62. The next two gain 0.02 and 0.03 and are held at 0.65 and 0.48. The
    // first line stays at 0.7 on each floor tried.
    for (const Chance& c : {Chance{1, 0.3, 0.45, 0.2}, Chance{10, 0.615, 0.63, 0.47}, Chance{11, 0.62, 0.65, 0.48},
                            Chance{500, 0.62, 0.65, 0.48}}) {
        EXPECT_NEAR(DMS::pet_line(0, c.depth).chance, 0.7, 1e-9);
        EXPECT_NEAR(DMS::pet_line(1, c.depth).chance, c.premium, 1e-9) << c.depth;
        EXPECT_NEAR(DMS::pet_line(2, c.depth).chance, c.inc, 1e-9) << c.depth;
        EXPECT_NEAR(DMS::pet_line(3, c.depth).chance, c.inc_premium, 1e-9) << c.depth;
    }
}

TEST_F(MerchantStock, StocksOfFloorsOneTenFourteenAndTwenty) {
    struct Case {
        int64_t depth;
        const char* potion;
        int64_t potion_q;
        int bottom, top;
    };
    // The healing potion's tier does not follow the window: on floors 14 and 20 it is still tier
    // 2, below the bottom of 3 or 4 that binds the other consumables.
    const Case cases[] = {{0, "普通生命药水", 5, 0, 0},
                          {1, "普通生命药水", 5, 0, 0},
                          {10, "极品生命药水", 10, 2, 3},
                          {14, "极品生命药水", 14, 3, 4},
                          {20, "极品生命药水", 20, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        // The generator runs on between rounds, so the ten shops of a depth are different draws.
        for (int round = 0; round < 10; ++round) {
            const Lines shop = lines_of(DMS::build_elder_shop(c.depth));
            EXPECT_GE(shop.slots, 32u);
            ASSERT_FALSE(shop.all.empty());
            // The healing potion holds the first line; the loop below starts after it, since its
            // tier may lie outside the window.
            EXPECT_EQ(shop.all[0]->get_item_data()->name, c.potion);
            EXPECT_EQ(shop.all[0]->get_quantity(), c.potion_q);
            std::set<std::string> gear_paths;
            for (size_t i = 1; i < shop.all.size(); ++i) {
                const auto& item = shop.all[i]->get_item_data();
                const std::string path = item->get_template_path();
                if (path.rfind(DLT::CONSUMABLE_DIR, 0) == 0) {
                    const int t = DLT::tier_index_from_name(item->name);
                    EXPECT_GE(t, c.bottom) << item->name;
                    EXPECT_LE(t, c.top) << item->name;
                    auto* consumable = dynamic_cast<const ItemDataConsumable*>(item.get());
                    // Healing belongs to the first line alone, so no later consumable may heal.
                    EXPECT_FALSE(consumable != nullptr && consumable->is_healing_consumable()) << item->name;
                    EXPECT_FALSE(item->get_source_path().empty()) << "consumable lines are the shared template";
                    EXPECT_EQ(shop.all[i]->get_quantity(), DMS::consumable_quantity(c.depth, t));
                } else if (path.find("/affixed/") != std::string::npos) {
                    EXPECT_TRUE(item->get_source_path().empty()) << "a gear line is its own copy: " << path;
                    // The insert fails on a path already seen, which catches a template offered
                    // twice in one shop.
                    EXPECT_TRUE(gear_paths.insert(path).second) << "one line per template: " << path;
                    EXPECT_EQ(shop.all[i]->get_quantity(), 1);
                }
            }
            // The number of tries is an upper bound and not a promise, since a shop may end up
            // with fewer gear lines.
            EXPECT_LE(int64_t(gear_paths.size()), DMS::affixed_try_count(c.depth));
        }
    }
}

// Gear lines must be copies because upgrades are written into the item itself. If a line were the
// cached template, the levels set here would show up in the template and in later shops.
TEST_F(MerchantStock, BuyingAndUpgradingAGearLineLeavesTheTemplateAlone) {
    std::shared_ptr<ItemData> bought;
    // Gear is random, so shops are built until one offers some. The inner break leaves one shop,
    // and the null test in the outer loop ends the search. Looping over a member of the returned
    // Lines keeps that temporary alive for the whole loop.
    for (int i = 0; i < 50 && bought == nullptr; ++i)
        for (const auto& s : lines_of(DMS::build_elder_shop(12)).all)
            if (s->get_item_data()->get_template_path().find("/affixed/") != std::string::npos) {
                bought = s->get_item_data();
                break;
            }
    ASSERT_NE(bought, nullptr);
    const std::string path = bought->get_template_path();
    bought->star_level = 3;
    bought->enhance_level = 9;
    std::shared_ptr<ItemData> tmpl = DLT::load_cached(path);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->star_level, 0);
    EXPECT_EQ(tmpl->enhance_level, 0);
    // Thirty more shops give the same template a chance to come up again, and each new copy must
    // start at level 0.
    for (int i = 0; i < 30; ++i)
        for (const auto& s : lines_of(DMS::build_elder_shop(12)).all)
            if (s->get_item_data()->get_template_path() == path) {
                EXPECT_EQ(s->get_item_data()->star_level, 0);
                EXPECT_EQ(s->get_item_data()->enhance_level, 0);
            }
}

class ElderInRoom : public dungeon_test::DungeonWorld {};

TEST_F(ElderInRoom, TheMerchantRoomPlacesTheElderWithTheFloorsStock) {
    ItemTemplates::ensure_kinds_registered();
    // The tree takes ownership of the room, so the raw pointer is good for as long as the tree
    // holds it.
    auto* room = static_cast<BaseRoom*>(tree->get_root()->add_child(std::make_unique<BaseRoom>()));
    // The third argument is the floor: it must arrive as the elder's shop depth and turn up in the
    // shop's source id.
    room->setup(2, "Merchant", 37);
    MysteriousElderNpc* elder = nullptr;
    for (Node* n : room->get_children())
        if (auto* e = dynamic_cast<MysteriousElderNpc*>(n)) elder = e;
    ASSERT_NE(elder, nullptr);
    EXPECT_EQ(elder->shop_depth, 37);
    EXPECT_EQ(elder->get_position(), BaseRoom::ROOM_CENTER_LOCAL);
    ASSERT_NE(elder->inventory_data, nullptr);
    EXPECT_GE(elder->inventory_data->slot_datas.size(), 32u);
    EXPECT_TRUE(elder->can_trade);
    EXPECT_EQ(elder->shop_title, "神秘货摊");
    EXPECT_EQ(MysteriousElderNpc::shop_source_id(37), "dungeon_elder:depth_37");
    // A stock handed over is kept as it is.
    auto kept = std::make_shared<InventoryData>();
    MysteriousElderNpc restored;
    // The inventory handed over is empty, so the pointer check also shows that an empty stock is
    // not taken for a missing one and refilled.
    restored.set_shop_inventory(kept);
    EXPECT_EQ(restored.get_shop_inventory(), kept);
}

} // namespace
