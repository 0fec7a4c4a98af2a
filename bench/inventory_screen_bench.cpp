// The inventory screen: opening it over a 72-slot backpack, the equipment and a 100-slot warehouse (cells
// with icons, counts, badges and outlines, the first layout and the draw list), one frame with a stack in
// hand (follow, lean, hover lookup, edge scroll), a put-down with the grid's refill, and transfer all of
// 72 stacks. Targets (Release): 4 ms, 0.3 ms, 0.5 ms, 1 ms; no slot cell made in a drag or put-down. The
// held-stack frame moves the mouse through the engine untimed; its allocations are the routing's. The
// hover lookup alone allocates nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_memory.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/gui.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/ui/inventory/inventory_bulk_moves.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"

namespace {

const char* const ITEMS[] = {"res://resources/items/iron",
                             "res://resources/items/coal",
                             "res://resources/items/wood",
                             "res://resources/items/gold",
                             "res://resources/items/consumables/普通治疗药水",
                             "res://resources/equip/helmet/银盔",
                             "res://resources/tools/weapons/sword/长剑"};

class Warehouse : public Node2D, public ExternalInventoryOwner {
    QM_CLASS(Warehouse, Node2D)
public:
    std::shared_ptr<InventoryData> inventory;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return inventory; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { inventory = std::move(inv); }
};

std::shared_ptr<InventoryData> filled(int count, int kinds) {
    ItemTemplates::ensure_kinds_registered();
    auto inv = std::make_shared<InventoryData>();
    inv->slot_datas.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto item = ItemTemplates::load_item(ITEMS[i % kinds], "bench");
        if (!item) continue;
        auto slot = std::make_shared<SlotData>(item, 1);
        if (item->stackable) slot->set_quantity(1 + i % 40);
        slot->is_locked = i % 9 == 0;
        inv->slot_datas[size_t(i)] = slot;
    }
    return inv;
}

struct ScreenScene {
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    InventoryInterface* ui = nullptr;
    Warehouse* warehouse = nullptr;
    std::shared_ptr<InventoryData> backpack = filled(72, 7);
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();

    ScreenScene() {
        equip->ensure_slot_count();
        warehouse = tree->get_root()->add_child(std::make_unique<Warehouse>());
        warehouse->inventory = filled(100, 4);
    }
    void open() {
        ui = tree->get_root()->add_child(std::make_unique<InventoryInterface>());
        ui->set_player_inventory_data(backpack);
        ui->set_equip_inventory_data(equip);
        ui->show();
        ui->set_external_inventory(warehouse);
        ui->flush_dirty_grid_rebuild();
        ui->screen_layout().setup_scale_root();
        ui->screen_layout().apply_adaptive_scale();
    }
    int64_t cells_made() const {
        auto* grid = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
        return grid ? grid->get_model().get_cells_made() : 0;
    }
};

// As the game scene does it: the screen is built and bound when the scene starts; opening shows it with
// the warehouse beside it, which builds the cells, lays the row out and draws it for the first time.
void BM_OpenScreenOver72And100Slots(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    ScreenScene scene;
    scene.tree->step(1);
    CanvasRenderer renderer;
    DrawList list;
    double cells_us = 0.0, draw_us = 0.0;
    probe.start_loop();
    for (auto _ : state) {
        state.PauseTiming();
        scene.ui = scene.tree->get_root()->add_child(std::make_unique<InventoryInterface>());
        scene.ui->set_player_inventory_data(scene.backpack);
        scene.ui->set_equip_inventory_data(scene.equip);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        scene.ui->show();
        scene.ui->set_external_inventory(scene.warehouse);
        scene.ui->flush_dirty_grid_rebuild();
        scene.ui->screen_layout().setup_scale_root();
        scene.ui->screen_layout().apply_adaptive_scale();
        const auto t1 = std::chrono::steady_clock::now();
        renderer.build(scene.tree->get_root(), list);
        benchmark::DoNotOptimize(list);
        const auto t2 = std::chrono::steady_clock::now();
        cells_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        draw_us += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.PauseTiming();
        scene.ui->clear_external_inventory();
        scene.tree->get_root()->remove_child(scene.ui).reset();
        scene.tree->flush_end_of_frame();
        state.ResumeTiming();
    }
    probe.report(state);
    // Where the time goes: the cells, bindings and layout, then the first draw list.
    state.counters["cells_layout_us"] = cells_us / double(state.iterations());
    state.counters["draw_list_us"] = draw_us / double(state.iterations());
}
BENCHMARK(BM_OpenScreenOver72And100Slots)->Unit(benchmark::kMicrosecond);

void BM_FrameWithAHeldStack(benchmark::State& state) {
    ScreenScene scene;
    scene.open();
    scene.tree->step(6);
    scene.ui->on_inventory_interact(scene.backpack, 1, 1);
    float x = 60.0f;
    const int64_t made = scene.cells_made();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        x = x > 400.0f ? 60.0f : x + 3.0f;
        state.PauseTiming();
        InputEventMouseMotion motion({x, 120.0f}, {3.0f, 0.0f});
        Input::get_singleton().parse_input_event(motion); // the engine routes it (its allocations count too)
        state.ResumeTiming();
        scene.ui->_process(1.0 / 60.0);
        benchmark::DoNotOptimize(scene.ui->screen_layout().resolve_hit_from_hovered_control());
    }
    probe.report(state);
    state.counters["cells_made"] = double(scene.cells_made() - made);
}
BENCHMARK(BM_FrameWithAHeldStack)->Unit(benchmark::kMicrosecond);

// The engine's hover lookup alone over the open screen (backpack, equipment, warehouse): it reuses its
// buffers, so once warmed it allocates nothing.
void BM_HoverLookupOverTheOpenScreen(benchmark::State& state) {
    ScreenScene scene;
    scene.open();
    scene.tree->step(6);
    float x = 60.0f;
    benchmark::DoNotOptimize(Gui::get().find_control_at({x, 120.0f}));
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        x = x > 400.0f ? 60.0f : x + 3.0f;
        benchmark::DoNotOptimize(Gui::get().find_control_at({x, 120.0f}));
    }
    probe.report(state);
}
BENCHMARK(BM_HoverLookupOverTheOpenScreen)->Unit(benchmark::kMicrosecond);

void BM_PutDownWithItsRefill(benchmark::State& state) {
    ScreenScene scene;
    scene.open();
    scene.tree->step(6);
    const int64_t made = scene.cells_made();
    int64_t from = 1, to = 71;
    scene.backpack->slot_datas[size_t(to)] = nullptr;
    for (auto _ : state) {
        scene.ui->on_inventory_interact(scene.backpack, from, 1);
        scene.ui->on_inventory_interact(scene.backpack, to, 1);
        scene.tree->flush_end_of_frame();
        std::swap(from, to);
    }
    state.counters["cells_made"] = double(scene.cells_made() - made);
}
BENCHMARK(BM_PutDownWithItsRefill)->Unit(benchmark::kMicrosecond);

void BM_TransferAll72Stacks(benchmark::State& state) {
    ScreenScene scene;
    scene.warehouse->inventory = std::make_shared<InventoryData>();
    scene.warehouse->inventory->slot_datas.resize(100);
    scene.open();
    scene.tree->step(6);
    for (auto _ : state) {
        state.PauseTiming();
        scene.backpack->slot_datas = filled(72, 4)->slot_datas;
        for (auto& slot : scene.backpack->slot_datas)
            if (slot) slot->is_locked = false;
        scene.warehouse->inventory->slot_datas.assign(100, nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.ui->bulk_moves().transfer_all_unlocked_player_slots_to_external());
    }
}
BENCHMARK(BM_TransferAll72Stacks)->Unit(benchmark::kMicrosecond);

} // namespace
