// Gear costs: the stats of an affixed legendary weapon, display names, the per-slot reads of a
// backpack, resolving wrappers and the gatling's bullet list.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

// Serves both as the path the base tool is loaded from and as the path stamped on the wrapper, so
// the two cannot drift apart.
constexpr const char* LONGSWORD = "res://resources/tools/weapons/sword/长剑";

// Builds the wrapper field by field around a base tool loaded from its template. Star, enhance and
// quench values are fixed here, so two wrappers differ in nothing but affix and power, and the
// timings that use them stay comparable.
std::shared_ptr<ItemDataAffixedTool> sword_wrapper(const char* affix, double power) {
    // Registration comes before the load and is repeated for every wrapper, so a benchmark picked
    // alone by a filter does not depend on another one having run first.
    ItemTemplates::ensure_kinds_registered();
    auto w = std::make_shared<ItemDataAffixedTool>();
    w->base_tool = ItemTemplates::load_as<ItemDataTool>(LONGSWORD, "bench");
    w->template_item_path = LONGSWORD;
    w->affix_id = affix;
    w->affix_power_mult = power;
    w->star_level = 2;
    w->enhance_level = 4;
    w->forged_quench_count = 6;
    return w;
}

// Times the getters alone: the wrapper is a temporary that is resolved once, before the loop, and
// the loop works on the resolved tool. The cost of resolving is measured by BM_ResolveTool.
void BM_AffixedLegendaryWeaponStats(benchmark::State& state) {
    // The longsword's own sword scene answers the kind tests.
    auto tool = sword_wrapper("sword_qi", 2.5)->resolve_tool();
    int64_t sum = 0;
    for (auto _ : state) {
        sum += tool->get_effective_base_damage();
        // Scaled by 100 before the cast so that two decimals reach the sum: 1.25 adds 125, where a
        // bare cast would add 1, and a chance below one would add nothing.
        sum += static_cast<int64_t>(tool->get_effective_attack_speed() * 100);
        sum += static_cast<int64_t>(tool->get_effective_range_multiplier() * 100);
        sum += static_cast<int64_t>(tool->get_effective_efficiency() * 100);
        sum += tool->get_effective_value();
        sum += tool->has_legendary_sword_qi() ? 1 : 0;
        sum += tool->get_legendary_sword_qi_damage();
        sum += tool->get_legendary_flying_sword_damage();
        sum += tool->get_legendary_spear_blossom_damage();
        sum += tool->get_legendary_multishot_count();
        sum += static_cast<int64_t>(tool->get_legendary_fortune_chance() * 100);
    }
    // Every getter feeds this one sum, and using it here keeps the compiler from dropping the
    // additions as dead work.
    benchmark::DoNotOptimize(sum);
    state.SetLabel("damage, speed, range, efficiency, value and six legendary getters; target < 2 us");
}
BENCHMARK(BM_AffixedLegendaryWeaponStats)->Unit(benchmark::kMicrosecond);

void BM_WrapperNameInEnglish(benchmark::State& state) {
    SceneTree tree;
    // The tree owns the node and `locale` merely points to it, so the service lives as long as
    // this function's tree. Name and language are set before the loop, which leaves the lookup of
    // the name as the timed work.
    auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    locale->set_locale("en");
    auto w = sword_wrapper("sharp", 1.0);
    size_t length = 0;
    for (auto _ : state) length += ItemDisplay::get_item_name(w.get()).size();
    benchmark::DoNotOptimize(length);
    state.SetLabel("\"Sharp Longsword\"; target < 5 us");
}
BENCHMARK(BM_WrapperNameInEnglish)->Unit(benchmark::kMicrosecond);

void BM_SixtyFourSlotsNamesValuesIcons(benchmark::State& state) {
    SceneTree tree;
    auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    locale->set_locale("en");
    ItemTemplates::ensure_kinds_registered();
    const char* paths[] = {"res://resources/items/coal",
                           "res://resources/items/iron",
                           "res://resources/equip/helmet/铁盔",
                           "res://resources/equip/armor/金甲",
                           LONGSWORD,
                           "res://resources/items/collectibles/迷雾之心"};
    std::vector<SlotRef> slots;
    // Slots 0, 4, 8 and so on hold wrappers, 16 of the 64, half of them "sharp" and half
    // "thunder". The other 48 cycle through `paths`: slot 7 takes 7 % 6 = 1, the iron, and slot 10
    // takes 4, a longsword without an affix.
    for (int i = 0; i < 64; ++i) {
        std::shared_ptr<ItemData> item;
        if (i % 4 == 0) {
            item = sword_wrapper(i % 8 == 0 ? "sharp" : "thunder", 1.5);
        } else {
            // Each slot gets its own duplicate, and the template path on the next line is written
            // to that duplicate, not to the item load_item returned.
            item = ItemTemplates::load_item(paths[i % 6], "bench")->duplicate_item(true);
            item->template_item_path = paths[i % 6];
        }
        slots.push_back(std::make_shared<SlotData>(item, 1));
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (const SlotRef& slot : slots) {
            sum += static_cast<int64_t>(ItemDisplay::get_slot_display_name(slot.get()).size());
            sum += ItemDisplay::get_slot_value(slot.get());
            // Comparing with null turns the icon lookup into a number for the sum; an item without
            // a texture adds 0.
            sum += ItemDisplay::get_texture(slot->get_item_data().get()) != nullptr ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetLabel("a backpack of 64 mixed slots, a quarter of them affixed wrappers; target < 400 us");
}
BENCHMARK(BM_SixtyFourSlotsNamesValuesIcons)->Unit(benchmark::kMicrosecond);

void BM_ResolveTool(benchmark::State& state) {
    auto w = sword_wrapper("thunder", 2.0);
    // The wrapper is made once and resolved anew in each pass. The result is a temporary, so
    // letting go of it counts towards the time as well.
    for (auto _ : state) benchmark::DoNotOptimize(w->resolve_tool());
    state.SetLabel("one stamped copy of a wrapper; target < 20 us");
}
BENCHMARK(BM_ResolveTool)->Unit(benchmark::kMicrosecond);

void BM_SixEquippedWrappersResolved(benchmark::State& state) {
    ItemTemplates::ensure_kinds_registered();
    const char* pieces[] = {"res://resources/equip/helmet/铁盔",     "res://resources/equip/armor/铁甲",
                            "res://resources/equip/necklace/银项链", "res://resources/equip/gloves/银手套",
                            "res://resources/equip/pants/金裤",      "res://resources/equip/shoes/金鞋"};
    // Held as plain ItemData, so resolve_equip is handed the base type and the loop does not say
    // which kind of item it passes.
    std::vector<std::shared_ptr<ItemData>> equipped;
    for (const char* path : pieces) {
        auto w = std::make_shared<ItemDataAffixedEquip>();
        // Every path in `pieces` has to load as an ItemDataEquip; a path of another kind does not
        // belong in this list.
        w->base_equip = ItemTemplates::load_as<ItemDataEquip>(path, "bench");
        w->template_item_path = path;
        w->affix_id = "guardian";
        w->affix_power_mult = 1.8;
        w->star_level = 1;
        equipped.push_back(w);
    }
    int64_t defence = 0;
    for (auto _ : state) {
        for (const auto& item : equipped) {
            // Resolved again for each piece in every pass, so one iteration covers six resolves
            // and six defence reads.
            auto worn = ItemDisplay::resolve_equip(item);
            defence += worn->get_effective_defence();
        }
    }
    benchmark::DoNotOptimize(defence);
    state.SetLabel("six worn wrappers resolved and their defence summed; target < 100 us");
}
BENCHMARK(BM_SixEquippedWrappersResolved)->Unit(benchmark::kMicrosecond);

void BM_GatlingShotUpkeepAt150(benchmark::State& state) {
    SceneTree tree;
    Node* level = tree.get_root()->make_child<Node>();
    // Fills the bullet list before timing, with the same prepare-then-register order as a shot.
    // From then on each shot frees one bullet and adds one, which holds the count at 150.
    for (int i = 0; i < 150; ++i) {
        ItemDataTool::prepare_gatling_projectile_spawn(&tree);
        ItemDataTool::register_gatling_projectile(level->make_child<Node>());
    }
    for (auto _ : state) {
        ItemDataTool::prepare_gatling_projectile_spawn(&tree); // frees the oldest
        ItemDataTool::register_gatling_projectile(level->make_child<Node>());
        // The end-of-frame flush runs with the clock stopped, so its work is not charged to the
        // shot. It still has to run in every pass, or work left for the frame's end would pile up
        // over the iterations.
        state.PauseTiming();
        tree.flush_end_of_frame();
        state.ResumeTiming();
    }
    state.SetLabel("one shot's prepare and register with 150 live bullets; target < 3 us");
}
BENCHMARK(BM_GatlingShotUpkeepAt150)->Unit(benchmark::kMicrosecond);

} // namespace
