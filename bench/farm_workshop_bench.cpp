// Farm panel and workbench figures: opening the farm panel over a full farm (16 plot, 9 hen and 8
// livestock cards, the three expansion rows and the six seed rows), one frame of the open panel with
// every card counting down, and a rebuild of the workbench panel (4 tracks, 10 recipes) counting over a
// 40-slot planting box, a 72-slot backpack and a 100-slot warehouse.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/bench_farm_clock.hpp"
#include "bench/bench_shared_world.hpp"
#include "bench_memory.hpp"
#include "engine/core/files.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/workbench_workshop/workbench_workshop.hpp"

namespace {

using bench_farm::BenchClock;

using bench_farm::inventory;

// The services, the workbench and a full farm whose every slot moves: 16 plots growing, 9 hens laying,
// 8 animals growing and fed.
struct PanelBench {
    // The user root and the clock source are set before any service is registered, so services
    // that touch files or ask the time while starting already get this folder and the bench clock.
    PanelBench() {
        // The process id in the folder name keeps two runs at the same time from writing into, or
        // removing, each other's profile.
        dir = (std::filesystem::temp_directory_path() / ("quelmor-farm-panel-bench-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
        FarmTrustedTime::set_source(&clock);
        Viewport::main().set_size({480, 270});
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<FarmManager>(root);
        add_autoload<WorkbenchManager>(root);
        tree->step(2);
        FarmManager* f = autoload<FarmManager>();
        // One reading of the clock serves every timestamp below, so planting, laying and feeding
        // times are all relative to the same second.
        const int64_t now = FarmTrustedTime::now_unix();
        // This begin is paired with the end after the livestock loop; every farm edit belongs
        // between the two.
        f->farm.begin_batch_mutations();
        f->farm.starter_granted = true;
        f->farm.unlocked_plot_count = 16;
        f->farm.unlocked_pen_slots["chicken"] = 9;
        f->farm.unlocked_livestock_slots = 8;
        // The unlocked counts must be set before this call, and the hen loop below must come after
        // it, because that loop walks whatever entries the farm holds by then.
        f->farm.ensure_defaults();
        const char* crops[] = {"wheat", "potato", "carrot", "onion", "tomato", "lettuce"};
        // Plot i was planted i * 5 seconds ago: plot 0 just now, plot 15 75 seconds ago with an
        // onion (15 % 6 = 3). The staggered times keep the cards from all showing the same
        // countdown.
        for (int i = 0; i < 16; ++i) f->farm.set_plot(i, crops[i % 6], now - i * 5);
        for (auto& hen : f->farm.animals) {
            hen.fed_until = now + 1'000'000;
            hen.last_produce_at = now;
        }
        const char* species[] = {"pig", "cow", "sheep", "chicken"};
        // Eight animals over four species give two of each; the chickens among them are livestock
        // entries, separate from the hens in farm.animals.
        for (int i = 0; i < 8; ++i) f->farm.add_livestock({i, species[i % 4], now, now + 1'000'000, 0.0, now, true});
        f->farm.end_batch_mutations();
        // The workbench at box tier 1: a 40-slot box; a 72-slot backpack and a 100-slot warehouse, every
        // third slot holding a material the recipes ask for.
        // The tier and the sizes are saved as a player's would be, so the profile agrees with the inventories.
        autoload<WorkbenchManager>()->load_record(Json{{"box_tier", 1}});
        autoload<WorkbenchManager>()->save_workbench();
        PlayerManager* pm = autoload<PlayerManager>();
        box = inventory(40);
        backpack = inventory(72);
        warehouse = inventory(100);
        pm->try_set_backpack_size(72, backpack);
        pm->try_set_warehouse_size(100, warehouse);
        pm->register_planting_box_inventory(box);
        pm->register_warehouse_inventory(warehouse);
        const char* materials[] = {"res://resources/items/wood", "res://resources/items/iron",
                                   "res://resources/items/diamond", "res://resources/items/rare/金丝楠木",
                                   "res://resources/items/rare/钛铁矿"};
        // n runs on across the three inventories instead of starting again. The box fills 14
        // slots, the backpack 24 and the warehouse 34, so the backpack starts at n = 14 with the
        // fifth material and the warehouse at n = 38 with the fourth. In all 72 stacks of 3 are
        // placed.
        int n = 0;
        // The braced list copies the shared pointers, not the inventories, so the stacks land in
        // the same objects that were registered above.
        for (const auto& inv : {box, backpack, warehouse})
            for (int64_t i = 0; i < inv->get_slot_count(); i += 3)
                inv->slot_datas[size_t(i)] =
                    std::make_shared<SlotData>(ItemTemplates::load_item(materials[n++ % 5], "bench"), 3);
        auto* ui = root->make_child<Control>();
        // The tree owns both panels. The members are borrowed pointers and must not be used once
        // the tree is reset.
        farm_panel = ui->add_child(std::make_unique<FarmWorkshop>());
        bench_panel = ui->add_child(std::make_unique<WorkbenchWorkshop>());
        tree->step(1);
    }
    // The tree goes first, while its nodes can still use the clock and the folder. The clock
    // source is cleared next because it points at a member of this object, and the error code
    // overload keeps a failed removal from throwing out of a destructor.
    ~PanelBench() {
        tree.reset();
        FarmTrustedTime::set_source(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    BenchClock clock;
    std::unique_ptr<SceneTree> tree;
    std::shared_ptr<InventoryData> box, backpack, warehouse;
    FarmWorkshop* farm_panel = nullptr;
    WorkbenchWorkshop* bench_panel = nullptr;
};

// The measurements ask for their world here instead of building one, so each closes the panel it
// opened before it returns.
PanelBench& bench() { return bench_shared::world<PanelBench>(); }

void BM_FarmPanelOpenFullFarm(benchmark::State& state) {
    PanelBench& b = bench();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        b.farm_panel->open(b.backpack, b.box);
        // The flush is inside the timed part, so rebuilds that open leaves pending are charged to
        // opening and not to the untimed step below.
        b.farm_panel->flush_pending_rebuilds();
        state.PauseTiming();
        b.farm_panel->close();
        b.tree->step(1);
        state.ResumeTiming();
    }
    probe.report(state);
    // Read after the loop, when the panel is closed, so this counts the cards its lists still hold
    // then.
    state.counters["cards"] = double(b.farm_panel->get_plot_cards().size() + b.farm_panel->get_pen_cards().size() +
                                     b.farm_panel->get_livestock_cards().size());
    state.SetLabel("target < 16 ms (16 + 9 + 8 cards, three rows, six seed rows)");
}
BENCHMARK(BM_FarmPanelOpenFullFarm)->Unit(benchmark::kMillisecond);

void BM_FarmPanelFrameAllCountingDown(benchmark::State& state) {
    PanelBench& b = bench();
    b.farm_panel->open(b.backpack, b.box);
    // Opening and the first two frames run before the loop, which leaves the cost of building the
    // cards out of the per-frame figure.
    b.tree->step(2);
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) b.tree->step(1, 1.0 / 60.0);
    probe.report(state);
    state.SetLabel("target < 0.3 ms (33 cards moving; the whole tree's frame included)");
    b.farm_panel->close();
    b.tree->step(1);
}
BENCHMARK(BM_FarmPanelFrameAllCountingDown)->Unit(benchmark::kMillisecond);

void BM_WorkbenchPanelRebuild(benchmark::State& state) {
    PanelBench& b = bench();
    // The backpack is handed over directly, while the box and the warehouse are the ones
    // registered with PlayerManager at construction.
    b.bench_panel->open(b.backpack);
    b.tree->step(1);
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        b.bench_panel->rebuild_now();
        // The step between rebuilds is untimed, so the figure covers rebuild_now and not the frame
        // that follows it.
        state.PauseTiming();
        b.tree->step(1);
        state.ResumeTiming();
    }
    probe.report(state);
    state.SetLabel("target < 4 ms (4 tracks, 10 recipes over a 40-slot box, 72-slot backpack, 100-slot warehouse)");
    b.bench_panel->close();
    b.tree->step(1);
}
BENCHMARK(BM_WorkbenchPanelRebuild)->Unit(benchmark::kMillisecond);

} // namespace
