// Inventory widgets in a play frame: a 100-slot grid refilled after one change and built for the first
// time, and the hot bar refilled after a pickup. The steady refills must make no slot widget.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_memory.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"

namespace {
constexpr const char* ICONS[] = {"res://assets/Icons/items/wood", "res://assets/Icons/items/rock",
                                 "res://assets/Icons/items/iron", "res://assets/Icons/items/coal"};

// A backpack with every other slot holding a stack, and a sword with stars and glow in slot 0.
std::shared_ptr<InventoryData> filled_inventory(int slots) {
    auto inv = std::make_shared<InventoryData>();
    inv->slot_datas.resize(size_t(slots));
    // Starting at 1 and stepping by 2 leaves slot 0 for the sword and the even slots after it
    // null. With 100 slots that gives 50 stacks and the sword. The benchmarks below write to slots
    // 3 and 5 without a null check, so these odd slots must stay filled.
    for (int i = 1; i < slots; i += 2) {
        auto item = std::make_shared<ItemData>();
        item->name = "材料";
        item->stackable = true;
        item->texture = ICONS[i % 4];
        // Quantities run from 2 to 40, since i is odd: slot 39 gets 40, slot 41 starts again at 2.
        inv->slot_datas[size_t(i)] = std::make_shared<SlotData>(item, 1 + i % 40);
    }
    auto sword = std::make_shared<ItemDataTool>();
    sword->name = "长剑";
    sword->star_level = 3;
    sword->enhance_level = 10;
    inv->slot_datas[0] = std::make_shared<SlotData>(sword, 1);
    return inv;
}

void BM_Grid100RefillAfterOneChange(benchmark::State& state) {
    Viewport::main().reset();
    SceneTree tree;
    auto* panel = tree.get_root()->make_child<InventoryGridPanel>();
    panel->scroll_slot_threshold = 0; // 100 cells, all built
    auto inv = filled_inventory(100);
    panel->set_inventory_data(inv);
    tree.step(1);
    // The count is taken after the first build and one frame, so the counter at the end shows just
    // the cells made by refills.
    const int64_t made = panel->get_model().get_cells_made();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    int64_t q = 1;
    for (auto _ : state) {
        // The quantity cycles through 1 to 30 (q = 29 gives 30, q = 30 gives 1), so two iterations
        // in a row never set the same value and each refill has a real change to show.
        inv->slot_datas[5]->set_quantity(1 + (q++ % 30));
        inv->emit_inventory_updated();
        // No frame is stepped in the loop, so the flush is called by hand to bring the rebuild
        // into the timed iteration.
        panel->_flush_dirty_grid_rebuild();
    }
    probe.report(state);
    state.counters["cells_made_in_loop"] = double(panel->get_model().get_cells_made() - made);
}
BENCHMARK(BM_Grid100RefillAfterOneChange)->Unit(benchmark::kMicrosecond);

void BM_Grid100FirstBuild(benchmark::State& state) {
    Viewport::main().reset();
    SceneTree tree;
    auto inv = filled_inventory(100);
    for (auto _ : state) {
        state.PauseTiming();
        auto* panel = tree.get_root()->make_child<InventoryGridPanel>();
        // Set before the inventory is bound, so that the timed build already works with it.
        panel->scroll_slot_threshold = 0;
        state.ResumeTiming();
        panel->set_inventory_data(inv);
        benchmark::DoNotOptimize(panel->get_model().get_cell_count());
        state.PauseTiming();
        // remove_child hands back ownership and reset destroys the panel at once, untimed, so each
        // iteration builds its cells from nothing and panels don't pile up under the root.
        tree.get_root()->remove_child(panel).reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Grid100FirstBuild)->Unit(benchmark::kMicrosecond);

void BM_HotBarRefillAfterPickup(benchmark::State& state) {
    Viewport::main().reset();
    SceneTree tree;
    auto* bar = tree.get_root()->make_child<HotBarInventory>();
    auto inv = filled_inventory(32);
    bar->set_inventory_data(inv);
    // Slot 0 holds the sword, so the refill runs with a wielded weapon while the change falls on
    // the stack in slot 3.
    bar->select_slot_for_wield(0);
    tree.step(1);
    const int64_t made = bar->get_model().get_cells_made();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    int64_t q = 1;
    for (auto _ : state) {
        inv->slot_datas[3]->set_quantity(1 + (q++ % 30)); // a pickup adds to a hot bar stack
        inv->emit_inventory_updated();
        bar->get_model().flush();
    }
    probe.report(state);
    state.counters["cells_made_in_loop"] = double(bar->get_model().get_cells_made() - made);
}
BENCHMARK(BM_HotBarRefillAfterPickup)->Unit(benchmark::kMicrosecond);
} // namespace
