// The forge's panels as a player opens them: the forge workshop restoring a saved reforge, one hammer
// strike, the enhance panel, the anvil's menu with its lock chooser over a 72-slot backpack, the reforge
// stone's chooser over a 72-slot backpack, 6 worn pieces and a 100-slot warehouse, and the compendium's
// entry build and its 102-cell grid. Each must fit one 16 ms frame (targets in the report).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/compendium/equip_compendium_catalog.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/enhance_panel/enhance_panel.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

namespace {

constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";

// Each measurement builds its own world as a local before its loop, so no strikes, saved sessions
// or open panels pass from one to the next and the setup is not timed.
struct World {
    std::string dir;
    std::unique_ptr<SceneTree> tree;
    // Owned by the tree; the panels and popups below are opened on it. It is invalid once the tree
    // is reset.
    Control* host = nullptr;
    std::shared_ptr<InventoryData> backpack = std::make_shared<InventoryData>();
    World() {
        dir =
            (std::filesystem::temp_directory_path() / ("quelmor-forge-panels-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        // Must come before the services and the profile load below, so that the profile is looked
        // for in this fresh folder.
        FileAccess::set_user_root(dir);
        ItemTemplates::ensure_kinds_registered();
        tree = std::make_unique<SceneTree>();
        register_profile_services(tree->get_root());
        register_core_ui_services(tree->get_root());
        register_player_services(tree->get_root());
        autoload<PlayerManager>()->ensure_persisted_profile_loaded();
        // Set after the profile is loaded, so that the load cannot replace it. The large balance
        // keeps coins from being what stops a strike or an upgrade.
        autoload<PlayerManager>()->coins = 2000000000;
        host = tree->get_root()->make_child<Control>();
        host->set_size({480, 270});
        backpack->slot_datas.resize(72);
        autoload<PlayerManager>()->try_set_backpack_size(72, backpack); // the profile agrees, as a player's does
        const char* affixes[] = {"sharp", "light", "heavy", "swift"};
        // Gear fills 60 of the 72 slots and leaves 12 free for the materials. Quench counts run
        // from 1 to 5: slot 0 is sharp with 1 and slot 59 is swift with 5.
        for (size_t i = 0; i < 60; ++i)
            backpack->slot_datas[i] = std::make_shared<SlotData>(quenched(affixes[i % 4], 1 + i % 5), 1);
        // Comes after the gear so that the materials take the slots left over. The list names the
        // backpack alone, so nothing is offered to another inventory.
        for (const auto& m : ForgeInventoryUtil::get_owned_material_items())
            ForgeInventoryUtil::give_priority({backpack}, m, 90);
    }
    // The tree is destroyed before the folder is removed, since its services may still use their
    // files until then. The error code overload keeps a failed removal from throwing here.
    ~World() {
        tree.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Does not register the item kinds itself, so it relies on a World having been constructed
    // first, as each caller here does.
    static std::shared_ptr<ItemData> quenched(const char* affix, size_t quenches) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->base_tool = ItemTemplates::load_as<ItemDataTool>(SWORD, "bench");
        w->template_item_path = SWORD;
        w->affix_id = affix;
        ForgeQuality::apply_quench_metadata(w.get(), std::vector<double>(quenches, 0.25));
        return w;
    }
};

void BM_ForgeOpenRestoringAReforge(benchmark::State& state) {
    World w;
    auto* forge = w.host->make_child<ForgeWorkshop>();
    w.tree->step(1);
    // The saved fields have to agree with each other: the source item has 6 quenches, so the bonus
    // list has 6 entries and the base count is 6. Of the 14 strikes, 4 came after the last quench.
    ForgeSessionStore::SessionState s;
    s.phase = 1;
    s.reforge_mode = true;
    s.reforge_source = World::quenched("sharp", 6);
    s.base_quench_bonuses = std::vector<double>(6, 0.25);
    s.base_quench_count = 6;
    s.total_strikes = 14;
    s.strikes_since_quench = 4;
    ForgeSessionStore::save_session(s);
    for (auto _ : state) {
        forge->open(w.backpack);
        state.PauseTiming();
        // Resetting, hiding and the step run while the timer is paused, so the figure is the cost
        // of open alone.
        forge->_reset_session();
        forge->hide();
        w.tree->step(1);
        state.ResumeTiming();
    }
}

void BM_ForgeOneStrike(benchmark::State& state) {
    World w;
    // Strikes are driven through the workshop's state object, with no panel built, so drawing and
    // layout stay out of the figure. The inventory and the recipe have to be set before the forge
    // is started.
    ForgeWorkshopState s;
    s.set_inventory(w.backpack);
    s.choose_recipe(ForgeCatalog::get_recipes_for(ForgeRecipe::HELMET, ForgeRecipe::IRON).at(0));
    if (!s.start_new_forge()) return state.SkipWithError("no start");
    // Ten strikes before the timing put the forge well under way. The timed ones carry on from the
    // eleventh in the same forge, each pairing a press with its finish.
    for (int i = 0; i < 10; ++i) s.finish_strike(s.press_hammer());
    for (auto _ : state) s.finish_strike(s.press_hammer());
}

void BM_EnhancePanelOpen(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        EnhancePanel* p = EnhancePanel::open(w.host, w.backpack);
        w.tree->step(1);
        // Slot 3 holds a swift sword with 4 quenches, so the timed part includes selecting a real
        // piece as well as opening the panel and its first frame.
        p->select_slot(3);
        state.PauseTiming();
        // Each round opens a new panel, so the pointer must not be used after this close and the
        // step that follows.
        p->close();
        w.tree->step(1);
        state.ResumeTiming();
    }
}

void BM_ReforgeStoneChooser72And6And100(benchmark::State& state) {
    World w;
    auto worn = std::make_shared<InventoryDataEquip>();
    worn->ensure_slot_count();
    auto warehouse = std::make_shared<InventoryData>();
    warehouse->slot_datas.resize(100);
    // With these 40 the filter has 100 quenched pieces to judge, 60 from the backpack and 40 from
    // here, besides the materials in the backpack. The other 60 warehouse slots stay empty.
    for (size_t i = 0; i < 40; ++i)
        warehouse->slot_datas[i] = std::make_shared<SlotData>(World::quenched("light", 2), 1);
    ItemSelectConfig config;
    config.inventories = std::vector<std::shared_ptr<InventoryData>>{w.backpack, worn, warehouse};
    config.filter = ItemSelectFilter(std::function<bool(const ItemData&)>(
        [](const ItemData& item) { return ForgeQuality::can_reroll_quench_strength(&item); }));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::SINGLE));
    for (auto _ : state) {
        ItemSelectPopup* p = ItemSelectPopup::open(w.host, config);
        // The step is timed along with the opening, so work the popup leaves to its first frame is
        // counted.
        w.tree->step(1);
        state.PauseTiming();
        p->close_popup();
        w.tree->step(1);
        state.ResumeTiming();
    }
}

void BM_AnvilMenuAndLockList(benchmark::State& state) {
    World w;
    // Neither anvil call below is given an inventory, so the backpack has to be registered with
    // PlayerManager first.
    autoload<PlayerManager>()->register_player_inventory(w.backpack);
    for (auto _ : state) {
        AnvilService::open_action_selector(w.host);
        // Follows the menu with no frame between them, so the single step below covers both.
        AnvilService::begin_lock_flow(w.host, true);
        w.tree->step(1);
        state.PauseTiming();
        // This measurement gives the host no child of its own, so clearing every child removes
        // just what the two calls put there. The next round then starts from an empty host.
        for (Node* child : w.host->get_children()) child->queue_free();
        w.tree->step(1);
        state.ResumeTiming();
    }
}

void BM_CompendiumBuildEntries(benchmark::State& state) {
    World w;
    // The uncached build is called directly, so each round does the full work instead of returning
    // a stored list.
    for (auto _ : state) benchmark::DoNotOptimize(EquipCompendiumCatalog::build_entries_uncached());
}

void BM_CompendiumOpenAllCells(benchmark::State& state) {
    World w;
    // One panel is made and stepped once before the loop and then reopened each round, so the
    // figure covers opening and a frame, not constructing the panel.
    auto* panel = w.host->make_child<EquipmentCompendium>();
    w.tree->step(1);
    for (auto _ : state) {
        panel->open();
        w.tree->step(1);
        state.PauseTiming();
        panel->close();
        state.ResumeTiming();
    }
    // Read after the last close, so it reports the cells the panel still counts at that point.
    state.counters["cells"] = double(panel->cell_count());
}

} // namespace

BENCHMARK(BM_ForgeOpenRestoringAReforge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForgeOneStrike)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnhancePanelOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReforgeStoneChooser72And6And100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnvilMenuAndLockList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompendiumBuildEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompendiumOpenAllCells)->Unit(benchmark::kMillisecond);
