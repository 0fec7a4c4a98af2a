// Every scan of the consumables by tier, over every depth band: the tier windows, the potion of an elite's
// or a boss's special drop, the mysterious elder's stock and the other world's chest potions give only
// consumables, each of a tier its rule allows. The packaged consumables folder also keeps items that are
// no potion (the nameplate, the reforge stone's old template): no scan may hand them out as one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/dungeon/dungeon_merchant_stock.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/world/other_world_chest_loot.hpp"

namespace {

using DLT = DungeonLootTables;
using ItemRef = std::shared_ptr<ItemData>;

struct TierScans : ::testing::Test {
    RandomNumberGenerator rng{67};
    void SetUp() override {
        ItemTemplates::ensure_kinds_registered();
        RandomNumberGenerator::set_global(&rng);
    }
    void TearDown() override { RandomNumberGenerator::set_global(nullptr); }
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "" when `item` is a consumable whose tier lies in lo..hi; else what is wrong with it.
std::string check(const ItemData* item, int lo, int hi) {
    if (item == nullptr) return "no item";
    const std::string what = item->name + " (" + item->get_template_path() + ")";
    if (dynamic_cast<const ItemDataConsumable*>(item) == nullptr) return what + " is no consumable";
    const int tier = DLT::tier_index_from_name(item->name);
    if (tier < lo || tier > hi)
        return what + " is of tier " + std::to_string(tier) + ", not " + std::to_string(lo) + ".." + std::to_string(hi);
    return "";
}

// One depth band: the plain and the high tier window, and the top tier of an elite's and a boss's potion.
struct Band {
    int64_t depth;
    int lo, hi;           // the window (the elder's stock, an elite's empty tier)
    int high_lo, high_hi; // the window with the higher tiers preferred (a boss's empty tier)
    int elite_top, boss_top;
};
constexpr Band BANDS[] = {
    {-3, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0},  {3, 0, 0, 0, 0, 0, 0},  {4, 0, 1, 0, 2, 1, 2},
    {6, 0, 1, 0, 2, 1, 2},  {7, 1, 2, 2, 3, 2, 3},  {9, 1, 2, 2, 3, 2, 3},  {10, 2, 3, 3, 4, 3, 4},
    {12, 2, 3, 3, 4, 3, 4}, {13, 3, 4, 4, 5, 4, 5}, {15, 3, 4, 4, 5, 4, 5}, {16, 4, 5, 4, 5, 5, 5},
    {40, 4, 5, 4, 5, 5, 5},
};

TEST_F(TierScans, EveryScanOfEveryDepthBandGivesConsumablesOfItsTiers) {
    // The folder does hold items that are no potion, so the scans below have something to leave out.
    std::vector<std::string> kept_out;
    for (const ItemRef& item : DLT::load_folder(DLT::CONSUMABLE_DIR))
        if (dynamic_cast<const ItemDataConsumable*>(item.get()) == nullptr) kept_out.push_back(item->name);
    EXPECT_FALSE(kept_out.empty()) << "the consumables folder no longer holds the nameplate or the old stone";

    for (const Band& b : BANDS) {
        SCOPED_TRACE("depth " + std::to_string(b.depth));
        struct Scan {
            const char* name;
            std::vector<ItemRef> items;
            int lo, hi;
        };
        std::vector<Scan> scans = {
            {"the tier window", DLT::consumables_in_tier_range(b.depth, false), b.lo, b.hi},
            {"the high tier window", DLT::consumables_in_tier_range(b.depth, true), b.high_lo, b.high_hi},
        };
        // The potion of a special drop: every pool the tier roll can land in, and the draws themselves.
        for (bool boss : {false, true}) {
            const int top = boss ? b.boss_top : b.elite_top;
            ASSERT_EQ(DLT::potion_top_tier(b.depth, boss), top);
            Scan pools{boss ? "a boss's potion pools" : "an elite's potion pools", {}, 0, top};
            for (int t = 0; t <= top; ++t)
                for (ItemRef& item : DLT::potion_pool(t, b.depth, boss)) pools.items.push_back(std::move(item));
            scans.push_back(std::move(pools));
            Scan drawn{boss ? "a boss's potion drops" : "an elite's potion drops", {}, 0, top};
            for (int i = 0; i < 120; ++i) drawn.items.push_back(DLT::pick_potion_for_depth(b.depth, boss));
            scans.push_back(std::move(drawn));
        }
        // The elder's stock: everything but the pet goods and the ready-made gear is a consumable of the
        // window (its healing potion may come from a lower tier).
        Scan stock{"the elder's stock", {}, 0, b.hi};
        for (int i = 0; i < 12; ++i) {
            const std::shared_ptr<InventoryData> shop = DungeonMerchantStock::build_elder_shop(b.depth);
            for (const auto& slot : shop->slot_datas) {
                if (slot == nullptr || slot->get_item_data() == nullptr) continue;
                const std::string path = slot->get_item_data()->get_template_path();
                if (starts_with(path, "res://resources/items/pets/") || starts_with(path, DLT::AFFIXED_WEAPON_DIR) ||
                    starts_with(path, DLT::AFFIXED_TOOL_DIR) || starts_with(path, DLT::AFFIXED_EQUIP_DIR))
                    continue;
                stock.items.push_back(slot->get_item_data());
            }
        }
        scans.push_back(std::move(stock));

        for (const Scan& scan : scans) {
            EXPECT_FALSE(scan.items.empty()) << scan.name << " gives nothing";
            for (const ItemRef& item : scan.items) {
                const std::string fault = check(item.get(), scan.lo, scan.hi);
                EXPECT_EQ(fault, "") << "from " << scan.name;
            }
        }
    }
}

TEST_F(TierScans, TheOtherWorldsChestPotionsAreConsumablesOfTheirTier) {
    const auto& tiers = OtherWorldChestLoot::potion_tiers();
    ASSERT_EQ(tiers.size(), size_t(DLT::TIER_COUNT));
    for (int t = 0; t < DLT::TIER_COUNT; ++t) {
        SCOPED_TRACE("tier " + std::to_string(t));
        EXPECT_FALSE(tiers[size_t(t)].empty()) << "the packaged data has a potion of every tier";
        for (const ItemRef& item : tiers[size_t(t)]) EXPECT_EQ(check(item.get(), t, t), "");
    }
    // What the chests place from their potion row.
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        RandomNumberGenerator chest_rng(seed);
        for (const auto& slot : OtherWorldChestLoot::generate_slots(0, chest_rng)) {
            if (slot == nullptr || slot->get_item_data() == nullptr) continue;
            const ItemData* item = slot->get_item_data().get();
            if (starts_with(item->get_template_path(), DLT::CONSUMABLE_DIR)) {
                EXPECT_EQ(check(item, 0, DLT::TIER_COUNT - 1), "") << "seed " << seed;
            }
        }
    }
}

} // namespace
