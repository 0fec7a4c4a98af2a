// Kitchen figures: a butchery queue frame with 200 fish waiting (the farm-clock check included), a job's
// end (the slot match, the meat given, the save), the butcher's fish assist over two full barrels (136
// fish), opening the butchery panel over 100 queued cells (168 fish in the backpack and two barrels) and
// its redraw on a queue change, opening the fish chooser over those 168 fish, opening the cooking panel
// (36 recipes) and the most-dishes count of a recipe. Targets (Release): 2 us, 50 us, 5 ms, 16 ms, 1 ms,
// 16 ms, 16 ms, 0.3 ms.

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
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_definition.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

namespace {

constexpr const char* FISH = "res://resources/items/fish/三文鱼";
constexpr int GRILLED_FISH_INDEX = 4;
// A new profile's backpack (the player manager keeps it at 32) and two barrels grown past their 64 slots:
// 32 + 2 x 68 = 168 fish.
constexpr int64_t BACKPACK_SLOTS = 32;
constexpr int64_t BARREL_SLOTS = 68;

using bench_farm::BenchClock;

using bench_farm::inventory;

// The services with the farm, the cooking level, the quests (the butcher's assist unlocked) and the
// queue; a 32-slot backpack full of fish, two 68-slot barrels full of fish, a planting box of fish meat.
struct KitchenBench {
    KitchenBench() {
        dir =
            (std::filesystem::temp_directory_path() / ("quelmor-kitchen-bench-" + std::to_string(::getpid()))).string();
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
        add_autoload<CookingManager>(root);
        auto unlock = std::make_shared<QuestDefinition>();
        unlock->id = ButcheryQueueManager::BUTCHERY_ASSIST_QUEST_ID;
        unlock->title = "bench";
        auto quests = std::make_unique<QuestManager>();
        quests->set_definitions({unlock});
        QuestManager* q = static_cast<QuestManager*>(root->add_child(std::move(quests)));
        add_autoload<ButcheryQueueManager>(root);
        tree->step(2);
        q->accept_quest(unlock->id);
        q->complete_quest(unlock->id);
        fish = ItemTemplates::load_item(FISH, "bench");
        backpack = inventory(BACKPACK_SLOTS);
        roomy = inventory(400);
        box = inventory(8);
        PlayerManager* pm = autoload<PlayerManager>();
        pm->register_player_inventory(backpack);
        pm->register_planting_box_inventory(box);
        fill_fish(backpack, BACKPACK_SLOTS);
        for (const char* id : {"bench-barrel-a", "bench-barrel-b"}) {
            auto* barrel = root->add_child(std::make_unique<FishBarrel>());
            barrel->placed_id = id;
            barrel->set_inventory_data(inventory(BARREL_SLOTS));
            fill_fish(barrel->get_inventory_data(), BARREL_SLOTS);
            barrels.push_back(barrel);
        }
        put(box, 0, CookingCatalog::FISH, 99);
        put(box, 1, CookingCatalog::FISH, 99);
        auto* ui = root->make_child<Control>();
        butchery = ui->add_child(std::make_unique<ButcheryPanel>());
        cooking = ui->add_child(std::make_unique<CookingWorkshop>());
        tree->step(1);
    }
    ~KitchenBench() {
        tree.reset();
        FarmTrustedTime::set_source(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void fill_fish(const std::shared_ptr<InventoryData>& inv, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            auto s = std::make_shared<SlotData>(fish, 1);
            s->fish_weight_kg = 1.0 + 0.05 * double(i);
            s->fish_length_cm = 30.0 + 0.5 * double(i);
            inv->slot_datas[size_t(i)] = s;
        }
    }
    static void put(const std::shared_ptr<InventoryData>& inv, int64_t slot, const char* path, int64_t qty) {
        auto s = std::make_shared<SlotData>(ItemTemplates::load_item(path, "bench"), 1);
        s->set_pickup_quantity(qty);
        inv->slot_datas[size_t(slot)] = s;
    }
    // `count` backpack fish entries (slots repeat), as the panel hands them in.
    std::vector<ButcheryQueueManager::Entry> entries(int count) const {
        const std::vector<ButcheryFishEntry> listed = ButcheryService::list_fish_entries(backpack);
        std::vector<ButcheryQueueManager::Entry> out;
        for (int i = 0; i < count && !listed.empty(); ++i) {
            ButcheryQueueManager::Entry e;
            e.fish = listed[size_t(i) % listed.size()];
            out.push_back(std::move(e));
        }
        return out;
    }
    ButcheryQueueManager* queue() const { return autoload<ButcheryQueueManager>(); }

    std::string dir;
    BenchClock clock;
    std::unique_ptr<SceneTree> tree;
    std::shared_ptr<ItemData> fish;
    std::shared_ptr<InventoryData> backpack, box, roomy;
    std::vector<FishBarrel*> barrels;
    ButcheryPanel* butchery = nullptr;
    CookingWorkshop* cooking = nullptr;
};

KitchenBench& bench() { return bench_shared::world<KitchenBench>(); }

void BM_ButcheryQueueFrame200Waiting(benchmark::State& state) {
    KitchenBench& b = bench();
    b.queue()->cancel_all();
    b.queue()->enqueue_fish(b.entries(201));
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    // A frame's tick of the running job (its time far from its end) with 200 waiting behind it.
    for (auto _ : state) b.queue()->_process(1.0e-9);
    probe.report(state);
    state.counters["waiting"] = double(b.queue()->get_fish_queue().size());
    state.SetLabel("target < 2 us (200 waiting, the farm-clock check included)");
    b.queue()->cancel_all();
}
BENCHMARK(BM_ButcheryQueueFrame200Waiting)->Unit(benchmark::kMicrosecond);

void BM_ButcheryJobEnd(benchmark::State& state) {
    KitchenBench& b = bench();
    b.queue()->cancel_all();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        state.PauseTiming();
        b.fill_fish(b.backpack, BACKPACK_SLOTS);
        for (int64_t i = 2; i < 8; ++i) b.box->slot_datas[size_t(i)].reset();
        b.queue()->enqueue_fish(b.entries(1));
        const double duration = b.queue()->get_active_job().duration;
        state.ResumeTiming();
        // The frame that ends the job: the fish butchered, its meat given, the queue saved.
        b.queue()->_process(duration + 1.0);
    }
    probe.report(state);
    state.SetLabel("target < 50 us (slot match, meat into box and backpack, save)");
}
BENCHMARK(BM_ButcheryJobEnd)->Unit(benchmark::kMicrosecond);

void BM_ButcheryFishAssistTwoFullBarrels(benchmark::State& state) {
    KitchenBench& b = bench();
    b.queue()->cancel_all();
    b.queue()->set_fish_slaughter_assist_requested(true);
    // A backpack with room for every barrel's meat, and no planting box.
    PlayerManager* pm = autoload<PlayerManager>();
    pm->register_player_inventory(b.roomy);
    pm->register_planting_box_inventory(nullptr);
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    int64_t butchered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (FishBarrel* barrel : b.barrels) b.fill_fish(barrel->get_inventory_data(), BARREL_SLOTS);
        for (auto& slot : b.roomy->slot_datas) slot.reset();
        state.ResumeTiming();
        b.queue()->run_fish_auto_slaughter();
        state.PauseTiming();
        for (FishBarrel* barrel : b.barrels)
            for (const auto& s : barrel->get_inventory_data()->slot_datas) butchered += s ? 0 : 1;
        state.ResumeTiming();
    }
    probe.report(state);
    state.counters["fish"] = double(butchered) / double(std::max<int64_t>(1, state.iterations()));
    state.SetLabel("target < 5 ms (two full 68-slot barrels of fish)");
    b.queue()->set_fish_slaughter_assist_requested(false);
    pm->register_player_inventory(b.backpack);
    pm->register_planting_box_inventory(b.box);
}
BENCHMARK(BM_ButcheryFishAssistTwoFullBarrels)->Unit(benchmark::kMillisecond);

void BM_ButcheryPanelOpen100Cells(benchmark::State& state) {
    KitchenBench& b = bench();
    b.fill_fish(b.backpack, BACKPACK_SLOTS);
    b.queue()->cancel_all();
    b.queue()->enqueue_fish(b.entries(100));
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        b.butchery->open(b.backpack);
        state.PauseTiming();
        state.counters["cells"] = double(b.butchery->get_fish_cells().size());
        b.butchery->close();
        b.tree->step(1, 1.0e-6);
        state.ResumeTiming();
    }
    probe.report(state);
    state.SetLabel("target < 16 ms (100 queued cells; 168 fish in the backpack and two barrels)");
    b.queue()->cancel_all();
}
BENCHMARK(BM_ButcheryPanelOpen100Cells)->Unit(benchmark::kMillisecond);

void BM_ButcheryPanelRefresh100Cells(benchmark::State& state) {
    KitchenBench& b = bench();
    b.fill_fish(b.backpack, BACKPACK_SLOTS);
    b.queue()->cancel_all();
    b.queue()->enqueue_fish(b.entries(100));
    b.butchery->open(b.backpack);
    b.tree->step(1, 1.0e-6);
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        state.PauseTiming();
        // The fish of the running job back in its slot and the queue topped up to 99 waiting.
        b.fill_fish(b.backpack, BACKPACK_SLOTS);
        if (b.queue()->get_fish_queue().size() < 99) b.queue()->enqueue_fish(b.entries(1));
        const double duration = b.queue()->get_active_job().duration;
        state.ResumeTiming();
        // A job's end and the next one's start: the fish butchered, two saves, the open panel drawn twice.
        b.queue()->_process(duration + 1.0);
        state.PauseTiming();
        b.tree->step(1, 1.0e-6);
        state.ResumeTiming();
    }
    probe.report(state);
    state.counters["cells"] = double(b.butchery->get_fish_cells().size());
    state.SetLabel("target < 1 ms (a job turnover redrawing 100 cells twice, the job end included)");
    b.butchery->close();
    b.tree->step(1, 1.0e-6);
    b.queue()->cancel_all();
}
BENCHMARK(BM_ButcheryPanelRefresh100Cells)->Unit(benchmark::kMillisecond);

void BM_ButcheryFishChooserOpen168Fish(benchmark::State& state) {
    KitchenBench& b = bench();
    b.fill_fish(b.backpack, BACKPACK_SLOTS);
    for (FishBarrel* barrel : b.barrels) b.fill_fish(barrel->get_inventory_data(), BARREL_SLOTS);
    b.queue()->cancel_all();
    b.butchery->open(b.backpack);
    b.tree->step(1, 1.0e-6);
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        b.butchery->press_fish_select();
        state.PauseTiming();
        if (ItemSelectPopup* popup = b.butchery->get_active_popup()) {
            state.counters["offered"] = double(popup->get_entries().size());
            popup->press_cancel();
        }
        b.tree->step(1, 1.0e-6);
        state.ResumeTiming();
    }
    probe.report(state);
    state.SetLabel("target < 16 ms (168 fish from the backpack and two barrels)");
    b.butchery->close();
    b.tree->step(1, 1.0e-6);
}
BENCHMARK(BM_ButcheryFishChooserOpen168Fish)->Unit(benchmark::kMillisecond);

void BM_CookingPanelOpen(benchmark::State& state) {
    KitchenBench& b = bench();
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        b.cooking->open(b.backpack, b.box);
        state.PauseTiming();
        b.cooking->close();
        b.tree->step(1, 1.0e-6);
        state.ResumeTiming();
    }
    probe.report(state);
    state.SetLabel("target < 16 ms (36 recipe cells, the first unlocked selected)");
}
BENCHMARK(BM_CookingPanelOpen)->Unit(benchmark::kMillisecond);

void BM_CookingMostDishes(benchmark::State& state) {
    KitchenBench& b = bench();
    // 198 fish meat in the box, room for a few hundred dishes in the backpack: the search runs its steps.
    for (int64_t i = BACKPACK_SLOTS / 2; i < BACKPACK_SLOTS; ++i) b.backpack->slot_datas[size_t(i)].reset();
    for (int64_t i = 2; i < 8; ++i) b.box->slot_datas[size_t(i)].reset();
    b.cooking->open(b.backpack, b.box);
    b.cooking->select_recipe(GRILLED_FISH_INDEX);
    int64_t most = 0;
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) benchmark::DoNotOptimize(most = b.cooking->get_max_cookable_count());
    probe.report(state);
    state.counters["dishes"] = double(most);
    state.SetLabel("target < 0.3 ms (binary search over the backpack's room)");
    b.cooking->close();
    b.tree->step(1, 1.0e-6);
}
BENCHMARK(BM_CookingMostDishes)->Unit(benchmark::kMicrosecond);

} // namespace
