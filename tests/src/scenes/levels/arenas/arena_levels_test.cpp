// The two arenas the game scene builds from code: the boss challenge (the band's boss, one fight, no
// cleared depth, the exit's Leave and Retry, a refused change) and the cave (waves by tick, the live
// caps, the HUD, monsters that vanish without dying, a refused Leave).

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/physics/area_2d.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/boss_challenge/boss_challenge_level.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "tests/src/scenes/levels/dungeon_scenes/dungeon_test_support.hpp"

using namespace dungeon_test;

namespace {

// The run of levels as the arenas see it: counts settles and new runs.
class FakeProgression : public Node, public GameProgressionService {
    QM_CLASS(FakeProgression, Node)
public:
    // Starts true, as if a run were already under way when the level opens.
    bool active = true;
    std::vector<int64_t> settled;
    std::vector<int64_t> begun;
    int flushes = 0;
    // Carries the service's node name, so code that looks the progression up by name under the
    // root gets this fake.
    FakeProgression() { set_name(GameServiceNames::PROGRESSION); }
    void begin_run(bool, int64_t scale) override {
        active = true;
        begun.push_back(scale);
    }
    // Records the scale and ends the run but returns an empty summary, so callers have to cope
    // with no figures.
    Json settle_run(int64_t scale) override {
        active = false;
        settled.push_back(scale);
        return Json::object();
    }
    bool is_run_active() const override { return active; }
    void tick_checkpoint(double) override {}
    void update_run_context(int64_t, bool) override {}
    void flush_run_checkpoint_now() override { ++flushes; }
    void set_xp_multiplier(double) override {}
    Json get_last_settle_summary() const override { return Json::object(); }
};

class ArenaWorld : public DungeonWorld {
protected:
    FakeProgression* progression = nullptr;
    GameEvents* events = nullptr;
    TestPlayer* player = nullptr;
    void SetUp() override {
        DungeonWorld::SetUp();
        progression = tree->get_root()->make_child<FakeProgression>();
        events = tree->get_root()->make_child<GameEvents>();
        events->set_name(GameEvents::NODE_NAME);
    }
    // Puts a configured level into the tree with a player in it. The root owns the level from then
    // on, and the returned pointer is good until the level is freed. The player member follows the
    // latest level.
    template <class L>
    L* add_level(std::unique_ptr<L> made) {
        // The player is added before the level enters the tree, so it is already there when the
        // level sets itself up.
        player = made->get_y_sort()->template make_child<TestPlayer>();
        player->set_position(DungeonArenaLevel::ROOM_CENTER);
        L* level = static_cast<L*>(tree->get_root()->add_child(std::move(made)));
        tree->step(2);
        return level;
    }
    BossChallengeLevel* challenge(int64_t depth) {
        auto made = std::make_unique<BossChallengeLevel>();
        // The depth is set before the level enters the tree, because the room is built for that
        // depth.
        made->configure_boss_challenge(depth);
        return add_level(std::move(made));
    }
    // Both batch limits are set before the level enters the tree. Passing 0 and 0 gives waves
    // without monsters, and equal values give a batch of a fixed size.
    MysteriousCaveLevel* cave(int64_t start, int64_t max, int64_t per_wave_min = 10, int64_t per_wave_max = 20) {
        auto made = std::make_unique<MysteriousCaveLevel>();
        made->configure_cave("神秘洞窟", start, max);
        made->min_per_wave = per_wave_min;
        made->max_per_wave = per_wave_max;
        return add_level(std::move(made));
    }
    // An active door node is a closed door, so true means the way is blocked.
    static bool door_shut(BaseRoom* room, int64_t dir) { return BaseRoom::is_node_active(room->get_door(dir)); }
    // Puts a directory where the save file belongs, so writing the file fails. The file has to go
    // first, as a directory cannot be created over it.
    void fail_saves() {
        std::filesystem::remove(user->real("player_inventory_save.json"));
        std::filesystem::create_directories(user->real("player_inventory_save.json"));
    }
};

// ------------------------------------------------------------------------------------------ boss challenge

TEST_F(ArenaWorld, TheBandsBossComesOnceScaledAndSealsBothDoors) {
    struct Case {
        int64_t depth;
        const char* boss;
    };
    // Depths 9 and 10 sit on either side of a band's edge: 9 still brings the Minotaur and 10
    // already the Caster.
    for (const Case& c :
         {Case{9, "EnemyBossMinotaur"}, Case{10, "EnemyBossCaster"}, Case{150, "EnemyBossCursedSpirit"}}) {
        SCOPED_TRACE(c.depth);
        BossChallengeLevel* level = challenge(c.depth);
        ASSERT_NE(level->get_boss_room(), nullptr);
        EXPECT_TRUE(level->has_loading_finished());
        EXPECT_EQ(level->get_boss_room()->get_spawn_area(), nullptr) << "the room's own round trigger is gone";
        EXPECT_FALSE(door_shut(level->get_boss_room(), DungeonArenaLevel::DOOR_WEST));
        level->get_arena_trigger()->body_entered.emit(player);
        level->get_arena_trigger()->body_entered.emit(player); // in, out and in again: one fight
        tree->step(3);
        Enemy* boss = level->get_boss();
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->get_class(), c.boss);
        EXPECT_TRUE(boss->is_boss());
        EXPECT_EQ(boss->dungeon_depth, c.depth);
        EXPECT_EQ(level->get_boss_room()->get_active_state(), BaseRoom::COMBAT);
        EXPECT_TRUE(door_shut(level->get_boss_room(), DungeonArenaLevel::DOOR_WEST));
        EXPECT_TRUE(door_shut(level->get_start_room(), DungeonArenaLevel::DOOR_EAST));
        // The manager's list and the nodes in the y-sort are counted separately, so a second boss
        // spawned without being registered would still show up.
        EXPECT_EQ(level->get_boss_room()->get_enemy_manager()->active_enemies.size(), 1u);
        int bosses = 0;
        for (Node* n : level->get_y_sort()->get_children()) bosses += dynamic_cast<Enemy*>(n) != nullptr;
        EXPECT_EQ(bosses, 1);
        // The level is really gone after the next step, so the following case starts with no old
        // boss or doors. Its player goes with it, and challenge() makes a new one.
        level->queue_free();
        tree->step(1);
    }
}

TEST_F(ArenaWorld, TheBossDeathOpensTheDoorsAndThePortalWithoutRecordingTheDepth) {
    BossChallengeLevel* level = challenge(20);
    level->get_arena_trigger()->body_entered.emit(player);
    tree->step(3);
    Enemy* boss = level->get_boss();
    ASSERT_NE(boss, nullptr);
    // The damage equals the boss's present health, so one hit kills it at any scaling. The steps
    // after it let the death reach the level.
    boss->health_component->take_true_damage(boss->health_component->get_current_health(), false);
    tree->step(3);
    EXPECT_TRUE(level->is_defeated());
    EXPECT_EQ(level->get_boss_room()->get_active_state(), BaseRoom::CLEARED);
    EXPECT_FALSE(door_shut(level->get_boss_room(), DungeonArenaLevel::DOOR_WEST));
    EXPECT_FALSE(door_shut(level->get_start_room(), DungeonArenaLevel::DOOR_EAST));
    // A win here must not count as dungeon progress: the manager's record for depth 20 stays
    // unset.
    EXPECT_FALSE(manager->is_dungeon_boss_depth_cleared(20));
    ASSERT_NE(level->get_exit_portal(), nullptr);
    EXPECT_EQ(level->get_exit_portal()->get_position(), DungeonArenaLevel::ROOM_CENTER);
    // The portal asks the level's question, pausing the game.
    level->get_exit_portal()->body_entered.emit(player);
    tree->step(1);
    PanelConfirmDialog* dialog = level->get_exit_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->is_visible());
    EXPECT_TRUE(tree->is_paused());
    EXPECT_TRUE(dialog->extra_button->is_visible());
    EXPECT_EQ(dialog->title_label->get_text(), "离开挑战");
    // Only the signal is emitted, with no button pressed, so the dialog is hidden by hand before
    // the pause is checked.
    dialog->cancelled.emit();
    level->get_exit_dialog()->hide_dialog();
    tree->step(1);
    EXPECT_FALSE(tree->is_paused());
}

TEST_F(ArenaWorld, ABeatenDepthIsFoughtAgainWithTheFloorPortalsHidden) {
    // Marked before the level is made, so the room is set up with its depth already beaten. The
    // boss must come all the same, and the room's own portals must stay inactive before and during
    // the fight.
    manager->mark_dungeon_boss_depth_cleared(9);
    BossChallengeLevel* level = challenge(9);
    BaseRoom* room = level->get_boss_room();
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(BaseRoom::is_node_active(room->get_return_portal()));
    EXPECT_FALSE(BaseRoom::is_node_active(room->get_go_deeper()));
    level->get_arena_trigger()->body_entered.emit(player);
    tree->step(3);
    ASSERT_NE(level->get_boss(), nullptr);
    EXPECT_EQ(level->get_boss()->get_class(), "EnemyBossMinotaur");
    EXPECT_FALSE(BaseRoom::is_node_active(room->get_return_portal()));
}

TEST_F(ArenaWorld, ABossFreedWithoutDyingStillOpensTheDoors) {
    BossChallengeLevel* level = challenge(5);
    level->get_arena_trigger()->body_entered.emit(player);
    tree->step(3);
    ASSERT_NE(level->get_boss(), nullptr);
    // No damage is dealt, so no death is reported. The level has to notice that the boss is gone;
    // otherwise the doors would stay shut and the player would be locked in.
    level->get_boss()->queue_free();
    tree->step(4);
    EXPECT_TRUE(level->is_defeated());
    EXPECT_FALSE(door_shut(level->get_boss_room(), DungeonArenaLevel::DOOR_WEST));
    EXPECT_NE(level->get_exit_portal(), nullptr);
}

TEST_F(ArenaWorld, RetrySettlesTheRunAtTheDepthAndKeepsIt) {
    BossChallengeLevel* level = challenge(12);
    // The level is built directly rather than through the manager, so the manager's depth is set
    // by hand. Retry must leave it at 12, since the next attempt is made at that depth.
    manager->boss_challenge_depth = 12;
    level->retry();
    EXPECT_EQ(progression->settled, std::vector<int64_t>{12});
    EXPECT_EQ(progression->flushes, 1);
    EXPECT_EQ(manager->boss_challenge_depth, 12);
    EXPECT_TRUE(level->is_transition_under_way());
    EXPECT_TRUE(LoadingScreen::is_transitioning());
    // The first retry marks the transition as under way, and while that mark stands neither Retry
    // nor Leave settles the run again.
    level->retry();
    level->leave(); // taken once
    EXPECT_EQ(progression->settled.size(), 1u);
}

// Beats the challenge's boss and steps on the exit portal; answers the question shown.
PanelConfirmDialog* beat_and_step_on_the_exit(SceneTree& tree, BossChallengeLevel* level, TestPlayer* player) {
    level->get_arena_trigger()->body_entered.emit(player);
    tree.step(3);
    Enemy* boss = level->get_boss();
    // Returns null instead of asserting, because a fatal gtest assertion cannot be used in a
    // function that returns a value. Callers assert on the result.
    if (boss == nullptr) return nullptr;
    boss->health_component->take_true_damage(boss->health_component->get_current_health(), false);
    tree.step(3);
    if (level->get_exit_portal() == nullptr) return nullptr;
    level->get_exit_portal()->body_entered.emit(player);
    tree.step(1);
    return level->get_exit_dialog();
}

// The save before leaving fails: the manager cancels the change, the player stays in the level, and the
// exit taken once stays taken: stepping on the portal again asks nothing. The stay is a new run of the
// challenge's depth.
TEST_F(ArenaWorld, ARefusedLeaveKeepsTheExitQuestionClosed) {
    BossChallengeLevel* level = challenge(33);
    manager->boss_challenge_depth = 33;
    PanelConfirmDialog* dialog = beat_and_step_on_the_exit(*tree, level, player);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->is_visible());
    // Saving is broken only now, with the question already on screen, so the setup and the fight
    // run with working saves and the failure falls on the way out.
    fail_saves();
    dialog->confirm_button->pressed.emit();
    tree->step(1);
    EXPECT_EQ(progression->settled, std::vector<int64_t>{33});
    // The level hangs under the root and was never made the current scene, so null means that no
    // new scene was put in place.
    EXPECT_EQ(tree->get_current_scene(), nullptr) << "the change was cancelled";
    EXPECT_FALSE(dialog->is_visible());
    EXPECT_FALSE(tree->is_paused());
    EXPECT_TRUE(level->is_transition_under_way());
    EXPECT_EQ(manager->boss_challenge_depth, 33);
    // The run was settled at 33 before the save failed, which ended it. A new one begins at the
    // same depth, so the player who stays is not left without a run.
    EXPECT_EQ(progression->begun, std::vector<int64_t>{33});
    // Leaving and entering again imitates stepping off the portal and back on, so the closed
    // question is not just the result of a missing second entry.
    level->get_exit_portal()->body_exited.emit(player);
    level->get_exit_portal()->body_entered.emit(player);
    tree->step(2);
    EXPECT_FALSE(dialog->is_visible()) << "the exit question opened again after a refused Leave";
    EXPECT_FALSE(tree->is_paused());
    // Nor does the game's own refused way out open it.
    level->on_scene_change_refused();
    // Asks directly, without the portal. Even after the refusal is reported, the boss challenge
    // keeps its exit taken.
    level->ask_exit();
    tree->step(1);
    EXPECT_FALSE(dialog->is_visible());
}

TEST_F(ArenaWorld, ARefusedRetryKeepsTheExitQuestionClosed) {
    BossChallengeLevel* level = challenge(18);
    manager->boss_challenge_depth = 18;
    PanelConfirmDialog* dialog = beat_and_step_on_the_exit(*tree, level, player);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->is_visible());
    fail_saves();
    dialog->extra_button->pressed.emit();
    // The run is settled at the button press, while the scene change still waits behind the
    // loading screen. The new run is therefore checked only after the fades.
    EXPECT_EQ(progression->settled, std::vector<int64_t>{18});
    EXPECT_TRUE(LoadingScreen::is_transitioning());
    // The loading screen asks for the change; the save fails, the change is cancelled, the cover goes.
    tree->advance(LoadingScreen::FADE_IN_SEC + LoadingScreen::FADE_OUT_SEC + 0.5);
    tree->step(3);
    EXPECT_FALSE(LoadingScreen::is_transitioning());
    EXPECT_TRUE(level->is_transition_under_way());
    EXPECT_EQ(manager->boss_challenge_depth, 18);
    EXPECT_EQ(progression->begun, std::vector<int64_t>{18});
    level->get_exit_portal()->body_entered.emit(player);
    tree->step(2);
    EXPECT_FALSE(dialog->is_visible()) << "the exit question opened again after a refused Retry";
}

// ------------------------------------------------------------------------------------------ cave

TEST_F(ArenaWorld, CaveTicksRunFromTheStartToTheMaximumAndTheNextStops) {
    struct Case {
        int64_t start, max;
    };
    for (const Case& c : {Case{0, 100}, Case{100, 300}, Case{300, 600}}) {
        SCOPED_TRACE(c.max);
        // With batches of zero, no monster is ever alive. The live cap cannot pause the waves, and
        // nothing keeps the doors locked once they stop.
        MysteriousCaveLevel* level = cave(c.start, c.max, 0, 0);
        level->start_waves();
        int spawning_ticks = 0;
        // The limit of 1000 ends the loop if the waves never stop; the longest case here needs 301
        // ticks.
        while (level->is_spawning() && spawning_ticks < 1000) {
            level->tick();
            // The tick that ends the waves is not counted. From 100 to 300 there are 200 spawning
            // ticks, and the 201st finds the maximum reached and stops.
            if (level->is_spawning()) ++spawning_ticks;
        }
        EXPECT_EQ(spawning_ticks, c.max - c.start);
        EXPECT_EQ(level->get_current_intensity(), c.max);
        EXPECT_FALSE(level->is_spawning());
        EXPECT_FALSE(level->is_connection_locked());
        level->queue_free();
        tree->step(1);
    }
}

TEST_F(ArenaWorld, CaveWavesLockTheDoorsPauseOverFiftyAndNeverPassSeventy) {
    MysteriousCaveLevel* level = cave(0, 100);
    // Before the first wave the HUD already reads as cleared, the same state it shows after the
    // last one.
    EXPECT_EQ(level->get_hud_label()->get_text(), "神秘洞窟 · 深度 0 / 100  [已清空]");
    EXPECT_EQ(level->get_hud()->get_layer(), 60);
    level->get_arena_trigger()->body_entered.emit(player);
    EXPECT_TRUE(level->is_spawning());
    EXPECT_TRUE(level->is_connection_locked());
    EXPECT_TRUE(door_shut(level->get_arena_room(), DungeonArenaLevel::DOOR_WEST));
    EXPECT_TRUE(door_shut(level->get_start_room(), DungeonArenaLevel::DOOR_EAST));
    EXPECT_FALSE(level->get_wave_timer()->is_stopped());
    EXPECT_DOUBLE_EQ(level->get_wave_timer()->get_wait_time(), 1.0);
    EXPECT_EQ(level->get_hud_label()->get_text(), "神秘洞窟 · 深度 0 / 100  [刷怪中]");
    // The first batch comes at intensity 1, 10 to 20 of them, at depth 1.
    level->tick();
    // The ticks are called by hand and the tree is not stepped in between, so the one-second timer
    // adds none of its own and the intensity can be counted exactly.
    const int64_t first = level->live_count();
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 20);
    for (Node* n : level->get_y_sort()->get_children())
        if (auto* e = dynamic_cast<Enemy*>(n)) {
            // Monsters take the intensity of their wave as their depth, and it rises before the
            // batch is made: from 0 to 1 here.
            EXPECT_EQ(e->dungeon_depth, 1);
        }
    int64_t most = first;
    bool paused_seen = false;
    // Nothing dies in this test, so the count only grows. With the smallest batches it is 50 after
    // five ticks, which does not pause yet, and 60 after six, so the seventh tick at the latest is
    // a paused one.
    for (int i = 0; i < 8; ++i) {
        level->tick();
        most = std::max(most, level->live_count());
        if (level->is_spawn_paused()) {
            paused_seen = true;
            EXPECT_GT(level->live_count(), 50);
            EXPECT_EQ(level->get_hud_label()->get_text(),
                      "神秘洞窟 · 深度 " + std::to_string(level->get_current_intensity()) + " / 100  [刷怪暂停]");
        }
    }
    EXPECT_TRUE(paused_seen);
    // The two limits fit together: with 50 alive a batch may still come, and its largest size, 20,
    // brings the count to exactly 70.
    EXPECT_LE(most, 70);
    // One first tick and eight in the loop make 9, although some of them spawned nothing.
    EXPECT_EQ(level->get_current_intensity(), 9) << "a paused tick raises the intensity all the same";
}

TEST_F(ArenaWorld, CaveMonstersThatVanishWithoutDyingStillOpenTheDoors) {
    // One step from start to maximum and batches of exactly three: the first tick spawns three
    // monsters at 301 and the second ends the waves.
    MysteriousCaveLevel* level = cave(300, 301, 3, 3);
    level->start_waves();
    level->tick();
    ASSERT_EQ(level->live_count(), 3);
    int killed = 0;
    for (Node* n : level->get_y_sort()->get_children())
        if (auto* e = dynamic_cast<Enemy*>(n)) {
            EXPECT_EQ(e->dungeon_depth, 301);
            // The first monster dies from damage and the other two are only freed, so the live
            // count has to drop both ways. If it followed deaths alone, two would remain and the
            // doors would stay locked.
            if (killed++ == 0)
                e->health_component->take_true_damage(e->health_component->get_current_health(), false);
            else
                e->queue_free(); // gone without its death
        }
    level->tick(); // at the maximum: the waves stop
    // Freed nodes leave the tree only when it steps, so the count and the doors are checked after
    // that.
    tree->step(3);
    EXPECT_FALSE(level->is_spawning());
    EXPECT_EQ(level->live_count(), 0);
    EXPECT_FALSE(level->is_connection_locked());
    EXPECT_FALSE(door_shut(level->get_arena_room(), DungeonArenaLevel::DOOR_WEST));
    EXPECT_EQ(level->get_hud_label()->get_text(), "神秘洞窟 · 深度 301 / 301  [已清空]");
}

TEST_F(ArenaWorld, CaveLeaveAsksTheGameOnceAndARefusalOpensTheExitAgain) {
    MysteriousCaveLevel* level = cave(0, 100);
    int asked = 0;
    // Only this counter listens in the test, so a request changes no scene and the level stays for
    // the checks that follow.
    events->return_to_main_menu_requested.connect([&asked] { ++asked; });
    ASSERT_NE(level->get_exit(), nullptr);
    EXPECT_EQ(level->get_exit()->get_position(), MysteriousCaveLevel::EXIT_POSITION);
    level->get_exit()->body_entered.emit(player);
    tree->step(1);
    PanelConfirmDialog* dialog = level->get_exit_dialog();
    ASSERT_TRUE(dialog->is_visible());
    EXPECT_TRUE(tree->is_paused());
    // The cave has no Retry, so the third button that the boss challenge shows stays hidden.
    EXPECT_FALSE(dialog->extra_button->is_visible());
    EXPECT_EQ(dialog->title_label->get_text(), "离开神秘洞窟");
    dialog->confirm_button->pressed.emit();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(tree->is_paused());
    // The exit was taken by the confirm button, so a second leave sends no further request.
    level->leave();
    EXPECT_EQ(asked, 1);
    // The game's way back was refused (its save failed): the exit works again.
    level->on_scene_change_refused();
    // Unlike the boss challenge, the cave gives its exit back after a refusal, so the same
    // question can be asked again.
    level->ask_exit();
    EXPECT_TRUE(level->get_exit_dialog()->is_visible());
}

} // namespace
