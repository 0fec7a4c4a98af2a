// Talking characters, quests, achievements and the guide. One iteration of each case:
// - an interaction with the fishing guy: the quest to show and its dialogue over his nine quests, counted
//   across a 72-slot backpack and a 100-slot warehouse (target < 0.1 ms);
// - one frame's 300 `enemy_died` notices of monsters that count for nothing, heard by the achievement
//   service; no disk write (target < 0.2 ms);
// - the achievement reconcile after the inventories are ready (target < 1 ms);
// - one frame of eleven idle characters on a square (target < 0.02 ms a frame);
// - opening the gameplay guide, building the blacksmith guide's pages (each target < 8 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/core/files.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/blacksmith_guide_content.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/craftsman_npc.hpp"
#include "src/scenes/entities/npc/enhancer_npc.hpp"
#include "src/scenes/entities/npc/fishing_guy.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/npc/mysterious_elder.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/npc/shady_merchant.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"

namespace {

constexpr const char* FILL[] = {"res://resources/items/wood", "res://resources/items/iron",
                                "res://resources/items/coal", "res://resources/items/gold",
                                "res://resources/items/rock"};

SlotRef slot(const char* path, int64_t quantity) {
    return ItemPersistence::deserialize_slot(Json{{"item_path", path}, {"quantity", quantity}});
}

struct UserDir {
    std::string dir;
    UserDir() {
        dir = (std::filesystem::temp_directory_path() / ("quelmor-npc-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
    }
    ~UserDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The profile store, the player manager, the event bus and the quest and achievement services, with a
// full 72-slot backpack and a 100-slot warehouse registered.
struct ServiceWorld {
    UserDir user;
    SceneTree tree;
    PlayerManager* manager = nullptr;
    QuestManager* quests = nullptr;
    AchievementManager* achievements = nullptr;
    GameEvents* events = nullptr;
    std::shared_ptr<InventoryData> backpack = std::make_shared<InventoryData>();
    std::shared_ptr<InventoryData> warehouse = std::make_shared<InventoryData>();
    ServiceWorld() {
        Node* root = tree.get_root();
        root->make_child<ProfileStorageManager>();
        manager = root->make_child<PlayerManager>();
        events = root->make_child<GameEvents>();
        for (int i = 0; i < 72; ++i) backpack->slot_datas.push_back(slot(FILL[i % 5], 1 + i % 7));
        for (int i = 0; i < 100; ++i) warehouse->slot_datas.push_back(slot(FILL[(i + 2) % 5], 1 + i % 9));
        manager->try_set_backpack_size(72, backpack);
        manager->try_set_warehouse_size(100, warehouse);
        manager->register_player_inventory(backpack);
        manager->register_warehouse_inventory(warehouse);
        quests = root->make_child<QuestManager>();
        achievements = root->make_child<AchievementManager>();
        // The first fishing quest is under way, so each interaction counts its fish over both.
        quests->accept_quest("fishing_guy_bass_5");
        tree.step(2);
    }
};

void BM_InteractionOverNineQuests(benchmark::State& state) {
    ServiceWorld world;
    const std::vector<std::string> ids = QuestCatalog::offered_ids_for("fishing_guy");
    for (auto _ : state) {
        QuestDefinitionRef quest = world.quests->get_npc_interaction_quest(ids);
        QuestManager::Dialogue dialogue = world.quests->get_npc_dialogue_for_quest(quest);
        benchmark::DoNotOptimize(dialogue);
    }
    state.SetLabel("9 quests, 72-slot backpack, 100-slot warehouse; target < 0.1 ms");
}
BENCHMARK(BM_InteractionOverNineQuests)->Unit(benchmark::kMicrosecond);

void BM_ThreeHundredEnemyDeaths(benchmark::State& state) {
    ServiceWorld world;
    std::vector<std::unique_ptr<Node>> grunts;
    for (int i = 0; i < 300; ++i) grunts.push_back(std::make_unique<Node2D>());
    const Json before = world.manager->get_persisted_profile();
    for (auto _ : state)
        for (const auto& g : grunts) world.events->emit_enemy_died(g.get());
    if (world.manager->get_persisted_profile() != before) state.SkipWithError("the deaths wrote the profile");
    state.SetLabel("300 deaths in one frame, no write; target < 0.2 ms");
}
BENCHMARK(BM_ThreeHundredEnemyDeaths)->Unit(benchmark::kMicrosecond);

void BM_AchievementReconcile(benchmark::State& state) {
    ServiceWorld world;
    for (auto _ : state) world.achievements->reconcile_after_inventories_ready();
    state.SetLabel("eggs, mist heart and cooking over 172 slots; target < 1 ms");
}
BENCHMARK(BM_AchievementReconcile)->Unit(benchmark::kMicrosecond);

void BM_ElevenIdleCharacters(benchmark::State& state) {
    UserDir user;
    SceneTree tree;
    Node* square = tree.get_root()->make_child<Node2D>();
    // The eleven characters of the game, one of each.
    const char* scenes[] = {
        RescueNpc::DAUGHTER_SCENE, RescueNpc::LORD_SCENE,          RescueNpc::LADY_SCENE,
        RescueNpc::BUTCHER_SCENE,  FishingGuyNpc::SCENE_PATH,      "res://scenes/entities/npc/blacksmith",
        EnhancerNpc::SCENE_PATH,   MysteriousElderNpc::SCENE_PATH, CraftsmanNpc::SCENE_PATH,
        MageNpc::SCENE_PATH,       ShadyMerchant::SCENE_PATH};
    for (int i = 0; i < 11; ++i)
        if (std::unique_ptr<Node> npc = SceneRegistry::instantiate(scenes[i])) {
            static_cast<Node2D*>(npc.get())->set_position({float(i) * 30.0f, 0.0f});
            square->add_child(std::move(npc));
        }
    tree.step(2);
    for (auto _ : state) tree.step(1);
    state.SetLabel("11 characters idle; target < 0.02 ms a frame");
}
BENCHMARK(BM_ElevenIdleCharacters)->Unit(benchmark::kMicrosecond);

void BM_OpenGameplayGuide(benchmark::State& state) {
    UserDir user;
    SceneTree tree;
    auto* host = tree.get_root()->make_child<Control>();
    host->set_size({480, 270});
    auto* guide = host->make_child<GameplayGuidePanel>();
    guide->set_size({480, 270});
    tree.step(1);
    for (auto _ : state) {
        guide->open();
        tree.step(1);
        state.PauseTiming();
        guide->hide();
        state.ResumeTiming();
    }
    state.SetLabel("pages rebuilt and laid out, one frame; target < 8 ms");
}
BENCHMARK(BM_OpenGameplayGuide)->Unit(benchmark::kMillisecond);

void BM_BuildBlacksmithGuidePages(benchmark::State& state) {
    UserDir user;
    for (auto _ : state) benchmark::DoNotOptimize(BlacksmithGuideContent::get_pages());
    state.SetLabel("the forge rules and every affix as pages; target < 8 ms");
}
BENCHMARK(BM_BuildBlacksmithGuidePages)->Unit(benchmark::kMillisecond);

} // namespace
