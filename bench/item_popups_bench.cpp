// The item popups: one tooltip of a piece of set armour (the richest tooltip: affixless stats, stars, the
// set-bonus rows with the worn count), built and freed, and the item chooser opened on a backpack of 100
// slots (listing with the coin merge and sorting, 100 cells, the pause) and closed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_memory.hpp"
#include "engine/render/font.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip_content.hpp"

namespace {

// Returns null when the template can't be loaded. The path and stars are written to a duplicate,
// so the loaded template keeps its own values.
std::shared_ptr<ItemData> copy_of(const std::string& path, int64_t stars = 0) {
    auto t = ItemTemplates::load_item(path, "bench");
    if (!t) return nullptr;
    auto c = t->duplicate_item(true);
    c->template_item_path = path;
    c->star_level = stars;
    return c;
}

struct PopupScene {
    SceneTree tree;
    Control* host = nullptr;
    // Construct this before making any items: it registers the item kinds that the loads in
    // copy_of rely on. The locale manager and the host are added before the one frame step, so
    // both are in the tree when a benchmark starts. The tree owns the host; the pointer is only
    // borrowed.
    PopupScene() {
        Viewport::main().reset();
        Font::get_default();
        ItemTemplates::ensure_kinds_registered();
        auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        host = tree.get_root()->make_child<Control>();
        host->set_size({480, 270});
        tree.step(1);
    }
};

// Takes the first piece path of the set and gives it two stars. The catalog must know the set id
// and list at least one piece.
std::shared_ptr<ItemData> set_helmet() {
    const auto paths = BossSetCatalog::piece_paths(*BossSetCatalog::find_set("minotaur"));
    return copy_of(paths[0], 2);
}

void BM_TooltipOfSetArmour(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    PopupScene scene;
    auto helmet = set_helmet();
    probe.start_loop();
    for (auto _ : state) {
        auto made = std::make_unique<ItemTooltip>();
        // The item is handed over before the tooltip enters the tree, so it is never added empty.
        made->set_tooltip_data(helmet);
        ItemTooltip* tooltip = scene.host->add_child(std::move(made));
        benchmark::DoNotOptimize(tooltip->get_size());
        // The returned owner is dropped here, which destroys the tooltip within the timed
        // iteration: the figure covers building and freeing.
        scene.host->remove_child(tooltip);
    }
    probe.report(state);
}
BENCHMARK(BM_TooltipOfSetArmour)->Unit(benchmark::kMicrosecond);

// Builds the tooltip's content without a control or a tree change. Set against the benchmark
// above, it shows how much of a tooltip's cost is gathering the rows.
void BM_TooltipRowsOfSetArmour(benchmark::State& state) {
    PopupScene scene;
    auto helmet = set_helmet();
    for (auto _ : state) {
        ItemTooltipContent rows = ItemTooltipContent::build(helmet.get());
        benchmark::DoNotOptimize(rows.set_rows.size());
    }
}
BENCHMARK(BM_TooltipRowsOfSetArmour)->Unit(benchmark::kMicrosecond);

std::shared_ptr<InventoryData> backpack_of_100() {
    const char* paths[] = {"res://resources/items/coin",
                           "res://resources/items/consumables/普通治疗药水",
                           "res://resources/tools/weapons/sword/长剑",
                           "res://resources/items/wood",
                           "res://resources/equip/helmet/铁盔",
                           "res://resources/items/iron",
                           "res://resources/items/food/粽子",
                           "res://resources/items/rare/魔核"};
    auto inv = std::make_shared<InventoryData>();
    for (int i = 0; i < 100; ++i) {
        // As 8 is a multiple of 4, each path always comes with the same stars: slots 2, 10 and 18
        // are all the third path with 2 stars. The 100 slots thus hold 8 kinds of item, the first
        // four paths 13 times and the others 12 times.
        auto slot = std::make_shared<SlotData>(copy_of(paths[i % 8], i % 4), 1);
        // Stackable items get 1 to 9 pieces: slot 8 gets 9, slot 9 gets 1. The rest keep the
        // single piece they were made with.
        if (slot->get_item_data()->stackable) slot->set_pickup_quantity(1 + i % 9);
        inv->slot_datas.push_back(slot);
    }
    return inv;
}

void BM_ChooserListing100Slots(benchmark::State& state) {
    PopupScene scene;
    const std::vector<std::shared_ptr<InventoryData>> inventories = {backpack_of_100()};
    // The same inventories are listed in each pass and no popup is opened, so this is the
    // listing's share of the chooser's opening time.
    for (auto _ : state) benchmark::DoNotOptimize(ItemSelectListing::list_inventory_entries(inventories).size());
}
BENCHMARK(BM_ChooserListing100Slots)->Unit(benchmark::kMicrosecond);

void BM_ChooserOn100Slots(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    PopupScene scene;
    ItemSelectConfig config;
    config.inventory = backpack_of_100();
    config.options = {{"mode", int64_t(ItemSelectPopup::MULTIPLE)}, {"max_select", int64_t(3)}};
    probe.start_loop();
    for (auto _ : state) {
        // Opening is the timed part, with the cell count read so that the result is used. The
        // config and its backpack are made once, before the loop.
        ItemSelectPopup* chooser = ItemSelectPopup::open(scene.host, config);
        benchmark::DoNotOptimize(chooser->get_cell_count());
        state.PauseTiming();
        chooser->close_popup();
        // One frame runs between a close and the next open, off the clock, so work left over from
        // closing doesn't count towards the next opening.
        scene.tree.step(1);
        state.ResumeTiming();
    }
    probe.report(state);
}
BENCHMARK(BM_ChooserOn100Slots)->Unit(benchmark::kMillisecond);

} // namespace
