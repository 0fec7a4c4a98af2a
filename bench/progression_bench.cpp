// Levels and skills on the hot paths, with every skill of the tree learned: 300 monster deaths in one frame
// through the enemy bus into the run, the skill reads of 300 player hits (the wielded kind, then flat
// attack, damage share and life steal for it, each found as the buff component finds it), one maximum-health
// refresh of the player, and the run's share of a frame (checkpoint tick and context update).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

namespace {

// The game state shared by the benchmarks below. Each benchmark function builds its own before its
// timing loop, so the set-up is not in the measured time and no run, skill or player state carries
// over from one benchmark to the next. The raw pointers own nothing: the services and the player
// belong to the tree and live as long as it does, while the grunts are owned here and never join
// the tree.
struct ProgressionWorld {
    std::string dir;
    SceneTree tree;
    PlayerProgression* prog = nullptr;
    SkillTreeManager* skills = nullptr;
    GameEvents* events = nullptr;
    Player* player = nullptr;
    std::vector<std::unique_ptr<DevGrunt>> grunts;

    ProgressionWorld() {
        // The process id keeps two bench processes running at once from sharing, and deleting, one
        // folder.
        dir = (std::filesystem::temp_directory_path() / ("quelmor-progression-bench-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        // Set before any service is registered, so that what they load or save under the user root
        // stays in the temporary folder.
        FileAccess::set_user_root(dir);
        Node* root = tree.get_root();
        register_profile_services(root);
        register_player_services(root);
        add_autoload<BossSetEffects>(root);
        add_autoload<EquipAffixEffects>(root);
        prog = add_autoload<PlayerProgression>(root);
        skills = add_autoload<SkillTreeManager>(root);
        events = autoload<GameEvents>();
        // Every skill at its maximum rank.
        Json ranks = Json::object();
        for (const SkillDefinitionRef& d : skills->get_definitions()) ranks[d->id] = d->max_rank;
        // The ranks reach the skill service by way of the profile, so the merge has to come before
        // the reload; in the other order the service would have read a profile without them.
        autoload<PlayerManager>()->merge_profile_and_save(Json{{"player_level", 1000}, {"skill_tree_ranks", ranks}});
        skills->reload_from_profile();

        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // Taken while `node` still owns the player. Moving the pointer into the tree below hands
        // over ownership but leaves the object where it is, so `player` stays valid.
        player = dynamic_cast<Player*>(node.get());
        auto equip = std::make_shared<InventoryDataEquip>();
        equip->ensure_slot_count();
        player->set_equip_inventory_data(equip);
        player->set_inventory_data(std::make_shared<InventoryData>());
        root->make_child<Node2D>()->add_child(std::move(node));
        tree.step(2);
        // The tool goes on after the player has entered the tree and been stepped. The player gets
        // a duplicate of the loaded template, not the template itself.
        if (auto spear = ItemTemplates::load_as<ItemDataTool>("res://resources/tools/weapons/spear", "bench"))
            player->equip_tool(std::dynamic_pointer_cast<ItemDataTool>(spear->duplicate_item(true)), nullptr);
        tree.step(1);

        for (int i = 0; i < 300; ++i) {
            grunts.push_back(std::make_unique<DevGrunt>());
            grunts.back()->mark_damaged_by_player();
            // Grunts 0, 10, 20 and so on up to 290 are bosses: 30 of the 300.
            if (i % 10 == 0) grunts.back()->set_is_boss(true);
        }
        // The same 12 and false are passed by BM_RunTickOfAFrame, so its context update repeats
        // the values the run began with.
        prog->begin_run(false, 12);
    }
    ~ProgressionWorld() {
        // The grunts go first, while the tree and its services still exist; the tree itself is
        // destroyed only after this body ends. The error code overload keeps a failed removal from
        // throwing out of the destructor.
        grunts.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_ThreeHundredEnemyDeathsInAFrame(benchmark::State& state) {
    ProgressionWorld w;
    for (auto _ : state) {
        // The same 300 grunts are announced again in each iteration, since the handlers get only a
        // plain pointer and the vector keeps ownership. One iteration stands for one frame, so 0.1
        // ms leaves about 0.33 us a death.
        for (const auto& g : w.grunts) w.events->emit_enemy_died(g.get());
        benchmark::DoNotOptimize(w.prog->get_run_kill_xp());
    }
    state.SetLabel("target < 0.1 ms a frame");
}
BENCHMARK(BM_ThreeHundredEnemyDeathsInAFrame)->Unit(benchmark::kMicrosecond);

// The service found once for the frame; each hit reads the wielded kind and its three bonuses.
void BM_SkillReadsOfThreeHundredHits(benchmark::State& state) {
    ProgressionWorld w;
    double sum = 0.0;
    for (auto _ : state) {
        const SkillTreeBonusSource* source = autoload<SkillTreeBonusSource>();
        for (int i = 0; i < 300; ++i) {
            const int64_t kind = source->weapon_kind_from_player(w.player);
            sum += source->get_attack_flat_bonus(kind);
            sum += source->get_attack_percent_bonus(kind);
            sum += source->get_lifesteal_percent_bonus(kind);
        }
        // The sum runs on across iterations and is handed over here so that the compiler cannot
        // drop the reads as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("target < 0.1 ms for 300 hits");
}
BENCHMARK(BM_SkillReadsOfThreeHundredHits)->Unit(benchmark::kMicrosecond);

// For reference: the same reads with a service lookup before each one, as a caller without a held pointer
// makes them.
void BM_SkillReadsOfThreeHundredHitsLookingUpEachRead(benchmark::State& state) {
    ProgressionWorld w;
    double sum = 0.0;
    for (auto _ : state) {
        // Four lookups a hit make 1,200 an iteration, against one in the benchmark above; the
        // difference between the two times, divided by 1,199, is roughly the cost of one lookup.
        for (int i = 0; i < 300; ++i) {
            const int64_t kind = autoload<SkillTreeBonusSource>()->weapon_kind_from_player(w.player);
            sum += autoload<SkillTreeBonusSource>()->get_attack_flat_bonus(kind);
            sum += autoload<SkillTreeBonusSource>()->get_attack_percent_bonus(kind);
            sum += autoload<SkillTreeBonusSource>()->get_lifesteal_percent_bonus(kind);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("reference");
}
BENCHMARK(BM_SkillReadsOfThreeHundredHitsLookingUpEachRead)->Unit(benchmark::kMicrosecond);

void BM_ApplyToHealthComponent(benchmark::State& state) {
    ProgressionWorld w;
    for (auto _ : state) {
        // The ranks do not change inside the loop, so from the second iteration on this is a
        // refresh of a component that already has the bonuses applied.
        w.skills->apply_to_health_component(w.player->health_component);
        benchmark::DoNotOptimize(w.player->health_component->get_max_health());
    }
    state.SetLabel("target < 20 us");
}
BENCHMARK(BM_ApplyToHealthComponent)->Unit(benchmark::kMicrosecond);

void BM_RunTickOfAFrame(benchmark::State& state) {
    ProgressionWorld w;
    for (auto _ : state) {
        // The check is part of the timed work. Without an active run the loop would measure
        // nothing but this check, which is why the world begins one.
        if (w.prog->is_run_active()) {
            // Each iteration advances the run by a sixtieth of a second, so 60,000 iterations are
            // 1,000 seconds of play, and work that falls due only now and then is averaged over
            // all the frames.
            w.prog->tick_checkpoint(1.0 / 60.0);
            w.prog->update_run_context(12, false);
        }
    }
    state.SetLabel("target < 1 us a frame");
}
// Shown in nanoseconds, so the 1 us target reads as 1,000 here. The label is only text: a slower
// result does not fail the benchmark.
BENCHMARK(BM_RunTickOfAFrame)->Unit(benchmark::kNanosecond);

} // namespace
