// Pet figures: the five pet reads of one hit, two followers' physics step, the followers' look after a
// level entry, and the workshop: opened on 100 pets over a 72-slot backpack of 40 egg kinds, its refresh
// after a feeding, and the star chooser over 100 pets.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/bench_shared_world.hpp"
#include "bench_memory.hpp"
#include "engine/core/files.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/pets/pet_entity.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/pet_workshop/pet_star_upgrade_service.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

namespace {

// Joins the prefix and the index, so id_of("p", 0) gives "p0", the id the feeding case later
// selects by.
std::string id_of(const char* prefix, int i) {
    std::string id = prefix;
    id += std::to_string(i);
    return id;
}

// Fills a pet record directly, without going through the manager, so a case can start from any
// level and star count. Nothing here checks the range of either.
PetRef pet(const std::string& id, const std::string& species, int64_t level, int64_t stars) {
    auto p = std::make_shared<PetInstanceData>();
    p->instance_id = id;
    p->species_id = species;
    p->level = level;
    p->star_level = stars;
    // Gives 0 at level 1 and 249 * 1560 = 388,440 at level 250. Going from level n to n + 1 adds
    // 60 + 12n, so the first step costs 72.
    p->current_xp = (level - 1) * (60 + 6 * level);
    p->nickname = "宠物" + id;
    return p;
}

// The profile, interface, player and pet services over a fresh folder, a player in a level.
struct PetBench {
    // The order matters: the user root points at the temporary folder before any service exists,
    // and the services are in the tree before the player is instantiated and handed to the player
    // manager.
    PetBench() {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        dir = (std::filesystem::temp_directory_path() / ("quelmor-pet-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        FileAccess::set_user_root(dir);
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<PetManager>(root);
        tree->step(2);
        level = root->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The raw pointer is taken before the node is moved into the level, which owns it from
        // then on. The cast gives null if the scene's root is not a Player.
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        autoload<PlayerManager>()->set_player(player);
        tree->step(1);
    }
    ~PetBench() {
        // The tree goes first, so the services are destroyed while their folder still exists.
        tree.reset();
        std::filesystem::remove_all(dir);
    }
    PetCollectionData& collection() { return autoload<PetManager>()->get_collection(); }
    // Two level-250 3-star pets active, then `extra` more capped pets of one species.
    void stage(int extra) {
        // Cases call this again on the same world, so the collection is loaded from an empty
        // object before pets are pushed; otherwise the pets of earlier cases would pile up.
        collection().load_from_dict(Json::object());
        collection().pets.push_back(pet("a", "hell_cat_combat", 250, 3));
        collection().pets.push_back(pet("b", "caster_support", 250, 3));
        // These ids must match the instance ids of the two pets pushed above, as the active list
        // refers to pets by id.
        collection().active_pet_ids = {"a", "b"};
        const auto& all = PetCatalog::get_all_species();
        // The extra pets walk through the species catalogue in turn, starting over at its end,
        // with levels that run from 1 to 100 and repeat. Pet p0 is level 1 with 0 experience, and
        // p97 is level 98.
        for (int i = 0; i < extra; ++i)
            collection().pets.push_back(pet(id_of("p", i), all[size_t(i) % all.size()]->species_id, 1 + i % 100, 0));
    }
    std::string dir;
    std::unique_ptr<SceneTree> tree;
    // Both pointers are borrowed from the tree and are valid only until it is reset.
    Node2D* level = nullptr;
    Player* player = nullptr;
};

// Cases get the world by reference, so what they change outlives them. Each one therefore sets up
// its own collection first and removes the nodes it added at the end. The benchmark library may
// also call a case several times while it looks for an iteration count.
PetBench& bench() { return bench_shared::world<PetBench>(); }

// One iteration is the whole set of five reads, and the combined bonuses are fetched anew for each
// key, so the reported time is per hit and not per read.
void BM_PetHitFiveReads(benchmark::State& state) {
    PetBench& b = bench();
    b.stage(0);
    auto* pets = autoload<PetBonusSource>();
    double sink = 0;
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    for (auto _ : state) {
        // What the buff component reads for one hit: attack, its percent, critical chance, lifesteal, defence.
        for (const char* key : {"attack_flat", "attack_percent", "crit_chance", "lifesteal", "defence"})
            sink += JsonUtil::get_float(pets->get_combined_bonuses(), key, 0.0);
    }
    benchmark::DoNotOptimize(sink);
    probe.report(state);
    state.SetLabel("target < 5 us (two level-250 3-star pets; the sum kept until a change)");
}
BENCHMARK(BM_PetHitFiveReads)->Unit(benchmark::kMicrosecond);

void BM_PetTwoFollowersPhysicsStep(benchmark::State& state) {
    PetBench& b = bench();
    b.stage(0);
    auto* pets = autoload<PetManager>();
    pets->spawn_active_pets_for_player(b.player, b.level);
    b.tree->step(2);
    // The list is taken once, before the loop. Its pointers hold because nothing despawns the
    // followers until the loop has ended.
    const auto followers = pets->get_followers();
    b.player->velocity = {40, 10};
    bench_memory::MemoryProbe probe;
    probe.start_loop();
    // Only the followers' own physics method is timed, not a tree step, so the player has to be
    // moved by hand. At (40, 10) and 60 steps a second it advances about 0.67 px right and 0.17 px
    // down each iteration.
    for (auto _ : state) {
        // The player walks on, so the followers keep moving after it.
        b.player->set_global_position(b.player->get_global_position() + b.player->velocity / 60.0f);
        for (PetEntity* f : followers) f->_physics_process(1.0 / 60.0);
    }
    probe.report(state);
    state.counters["followers"] = double(followers.size());
    state.SetLabel("target < 20 us (two followers: follow, slide, face, animate, heal)");
    pets->despawn_all();
    // Runs a frame after the despawn, so that removals left to the end of a frame are done before
    // the next case.
    b.tree->step(1);
}
BENCHMARK(BM_PetTwoFollowersPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_PetFollowerVisualsAfterEntry(benchmark::State& state) {
    PetBench& b = bench();
    b.stage(0);
    auto* pets = autoload<PetManager>();
    int64_t installed = 0;
    for (auto _ : state) {
        pets->spawn_active_pets_for_player(b.player, b.level);
        b.tree->step(1); // the deferred install of both looks
        // Counting the looks and clearing the followers stay outside the measured time, and each
        // iteration starts again without followers.
        state.PauseTiming();
        for (PetEntity* f : pets->get_followers()) installed += f->get_body_sprite() != nullptr ? 1 : 0;
        pets->despawn_all();
        b.tree->step(1);
        state.ResumeTiming();
    }
    // Shows whether the measured frame really contained the install: 1,000 sprites over 500
    // iterations give 2, one per follower, and a lower figure means some looks were not there yet.
    // The lower bound of 1 avoids a division by zero.
    state.counters["looks_per_entry"] = double(installed) / double(std::max<int64_t>(1, state.iterations()));
    state.SetLabel("target < 3 ms (two followers spawned and their boss looks installed, one frame)");
}
BENCHMARK(BM_PetFollowerVisualsAfterEntry)->Unit(benchmark::kMillisecond);

// Has no destructor that removes the panel, so each case using it must free the panel's parent
// itself.
struct WorkshopBench {
    PetWorkshop* panel = nullptr;
    std::shared_ptr<InventoryData> bag;
    explicit WorkshopBench(PetBench& b) {
        // With the two active pets this makes 100.
        b.stage(98);
        bag = std::make_shared<InventoryData>();
        bag->slot_datas.resize(72);
        const auto& all = PetCatalog::get_all_species();
        // One stack of two eggs per species, from slot 0 up. The fluid and the food sit at fixed
        // slots 40 and 41, so this layout relies on a catalogue of at most 40 species. Slots past
        // 41 stay null.
        for (size_t i = 0; i < all.size(); ++i)
            bag->slot_datas[i] =
                std::make_shared<SlotData>(ItemTemplates::load_item(all[i]->egg_item_path, "bench"), 2);
        bag->slot_datas[40] = std::make_shared<SlotData>(
            ItemTemplates::load_item("res://resources/items/pets/incubator/温养灵液", "bench"), 5);
        bag->slot_datas[41] = std::make_shared<SlotData>(
            ItemTemplates::load_item("res://resources/items/pets/food/宠物口粮", "bench"), 99);
        auto* host = b.tree->get_root()->make_child<Control>();
        host->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        panel = host->make_child<PetWorkshop>();
        b.tree->step(1);
    }
};

void BM_PetWorkshopOpen100Pets(benchmark::State& state) {
    PetBench& b = bench();
    WorkshopBench w(b);
    auto* pets = autoload<PetManager>();
    for (auto _ : state) {
        // Only the call to open is timed. Work it leaves for the next frame falls into the untimed
        // step below.
        w.panel->open(w.bag, pets->get_collection_ref());
        state.PauseTiming();
        w.panel->close();
        b.tree->step(1);
        state.ResumeTiming();
    }
    state.SetLabel("target < 8 ms (100 pets, a 72-slot backpack of 40 egg kinds)");
    // The parent is the host control made for this panel, so freeing it takes the panel along. The
    // step then carries out the queued free.
    w.panel->get_parent()->queue_free();
    b.tree->step(1);
}
BENCHMARK(BM_PetWorkshopOpen100Pets)->Unit(benchmark::kMillisecond);

void BM_PetWorkshopRefreshAfterFeeding(benchmark::State& state) {
    PetBench& b = bench();
    WorkshopBench w(b);
    auto* pets = autoload<PetManager>();
    w.panel->open(w.bag, pets->get_collection_ref());
    const PetRef fed = b.collection().get_pet_by_id("p0");
    w.panel->select_pet("p0");
    for (auto _ : state) {
        w.panel->press_feed();
        state.PauseTiming();
        // Puts the pet back to the level and experience p0 was staged with and refills the food to
        // 99, so every feeding starts from the same state instead of a pet that keeps growing and
        // a stack that runs down.
        fed->level = 1;
        fed->current_xp = 0;
        w.bag->slot_datas[41] = std::make_shared<SlotData>(
            ItemTemplates::load_item("res://resources/items/pets/food/宠物口粮", "bench"), 99);
        b.tree->step(1);
        state.ResumeTiming();
    }
    state.SetLabel("target < 3 ms (one feeding among 100 pets: the list, food, detail and buttons)");
    w.panel->close();
    w.panel->get_parent()->queue_free();
    b.tree->step(1);
}
BENCHMARK(BM_PetWorkshopRefreshAfterFeeding)->Unit(benchmark::kMillisecond);

void BM_PetStarChooser100Pets(benchmark::State& state) {
    PetBench& b = bench();
    b.collection().load_from_dict(Json::object());
    // All 100 pets share species, level and stars, so a filter on those values treats them alike.
    // The first one serves as the anchor.
    for (int i = 0; i < 100; ++i) b.collection().pets.push_back(pet(id_of("s", i), "minotaur_combat", 100, 0));
    auto* host = b.tree->get_root()->make_child<Control>();
    const auto collection = autoload<PetManager>()->get_collection_ref();
    const PetRef anchor = b.collection().pets[0];
    for (auto _ : state) {
        PetStarUpgradeService::try_begin_from_workshop(host, collection, anchor);
        state.PauseTiming();
        // The chooser is looked up in the tree because the call that opens it gives this case no
        // pointer. Closing it untimed keeps popups from stacking up over the iterations.
        if (auto* chooser = b.tree->get_root()->find_child_of_type<ItemSelectPopup>(true)) chooser->close_popup();
        b.tree->step(1);
        state.ResumeTiming();
    }
    state.SetLabel("target < 3 ms (the chooser opened with 100 candidates)");
    host->queue_free();
    b.tree->step(1);
}
BENCHMARK(BM_PetStarChooser100Pets)->Unit(benchmark::kMillisecond);

} // namespace
