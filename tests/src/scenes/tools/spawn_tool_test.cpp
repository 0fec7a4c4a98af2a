// The debug spawn tool: a chop tool whose swing opens the paused monster picker (one option per
// catalog entry with a scene, in catalog order), the chosen monster placed at the wielder idle at
// draw order 1 with a toast, the picker's ways of closing, the stats from its item with bad values
// clamped, and the item that no rack, loot table, shop or forge takes.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <utility>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/resources/containers/container_handles.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_tool_kind.hpp"
#include "src/scenes/tools/melee_test_support.hpp"
#include "src/scenes/tools/spawn_tool_scene/spawn_tool.hpp"

namespace {

namespace fs = std::filesystem;
using melee_test::TestWielder;

// The path has no extension; the last test of this file looks for the same item as a .json file
// below the data directory.
constexpr const char* ITEM = "res://resources/tools/unique/刷怪杖";

// Hands out a duplicate of the loaded template, so a test can overwrite attack_speed or
// range_multiplier on its own copy. Null comes back when the template does not load, which is why
// the tests that use the item directly assert on it first.
std::shared_ptr<ItemDataTool> spawn_item() {
    auto base = ItemTemplates::load_as<ItemDataTool>(ITEM, "SpawnToolTest");
    if (!base) return nullptr;
    auto item = std::dynamic_pointer_cast<ItemDataTool>(base->duplicate_item(true));
    item->template_item_path = ITEM;
    return item;
}

class SpawnToolTest : public ::testing::Test {
protected:
    // The tree holds all the nodes the pointers below refer to. Those pointers own nothing and go
    // stale once their node is freed, as happens to wielder and tool in the test that removes the
    // wielder.
    SceneTree tree;
    GameNotificationHub* toasts = nullptr;
    Node2D* level = nullptr;
    Node2D* ysort = nullptr;
    TestWielder* wielder = nullptr;
    SpawnTool* tool = nullptr;

    // The level has to be the current scene before the first swing, because the picker is hosted
    // there; without a current scene no picker opens. The monsters are later looked for among the
    // children of ysort, beside the wielder.
    void SetUp() override {
        toasts = tree.get_root()->add_child(std::make_unique<GameNotificationHub>());
        level = tree.get_root()->make_child<Node2D>();
        tree.set_current_scene(level);
        ysort = level->make_child<Node2D>();
        ysort->set_name("YSort");
        wielder = ysort->make_child<TestWielder>();
        // A position away from the origin, so a monster left at (0, 0) would fail the position
        // check.
        wielder->set_position({64, 32});
        tool = static_cast<SpawnTool*>(wielder->add_child(SceneRegistry::instantiate(SpawnTool::SCENE_PATH)));
        tool->setup(wielder, spawn_item());
        tree.step(1);
    }

    // One swing: the animation starts and the next physics step sees it.
    void swing() {
        tool->play_attack_animation();
        tree.step(1);
    }
    // An empty queue reads as an empty text, because calling back() on an empty container is
    // undefined. A missing toast then shows up as a failed comparison.
    std::string last_toast() const { return toasts->get_pending().empty() ? "" : toasts->get_pending().back().text; }
    int last_toast_kind() const { return toasts->get_pending().empty() ? -1 : toasts->get_pending().back().kind; }
    // Walks the whole tree from the root with its own stack, so a picker is found under any
    // parent. One already queued for deletion is not counted, although its node still exists until
    // it is freed.
    int pickers_in_tree() const {
        int count = 0;
        std::vector<Node*> pending = {tree.get_root()};
        while (!pending.empty()) {
            Node* n = pending.back();
            pending.pop_back();
            if (dynamic_cast<ActionSelectPopup*>(n) != nullptr && !n->is_queued_for_deletion()) ++count;
            for (Node* child : n->get_children()) pending.push_back(child);
        }
        return count;
    }
    // Both conditions are needed: a player running some other clip is playing but not attacking,
    // so is_playing() alone would not do.
    bool attack_playing() const {
        AnimationPlayer* a = tool->get_animation_player();
        return a->is_playing() && a->get_current_animation() == ToolScene::ANIM_ATTACK;
    }
};

TEST_F(SpawnToolTest, IsAChopToolWithoutDamageThatTheRackRefuses) {
    EXPECT_EQ(tool->get_tool_kind(), ToolScene::Kind::CHOP);
    // of() returns a set of bits, so the chop bit is tested with a mask and other bits may be set
    // beside it.
    EXPECT_NE(PlayerToolKind::of(tool) & PlayerToolKind::CHOP, 0u);
    EXPECT_EQ(tool->get_hit_area(), nullptr);
    EXPECT_FALSE(tool->has_weapon_skill());
    auto item = spawn_item();
    ASSERT_NE(item, nullptr);
    // SetUp builds the tool from the constant, not from the item, so this check ties the item's
    // own scene path to the scene under test.
    EXPECT_EQ(item->tool_scene_path, SpawnTool::SCENE_PATH);
    EXPECT_FALSE(WeaponRackContainerHandle::is_rack_item(item.get()));
}

TEST_F(SpawnToolTest, ASwingOpensOnePausedPickerOfTheCatalogInOrder) {
    EXPECT_FALSE(tree.is_paused());
    swing();
    ASSERT_TRUE(tool->is_picker_open());
    ActionSelectPopup* picker = tool->get_active_picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(tree.is_paused());
    // The picker itself must hold the pause, since the later tests expect the tree to run again
    // once the picker is closed.
    EXPECT_TRUE(picker->owns_pause());
    // The 23 spawnable monsters, the eleven kinds first, then the twelve bosses.
    const std::pair<const char*, const char*> listed[] = {
        {"normal", "普通怪"},
        {"shooter", "射手"},
        {"charger", "冲锋怪"},
        {"jumper", "跳跃怪"},
        {"zombie", "僵尸"},
        {"giant", "巨人"},
        {"bat", "蝙蝠"},
        {"skull", "骷髅头"},
        {"scarecrow", "稻草人"},
        {"sword_fish", "剑鱼"},
        {"lava_sword_fish", "岩浆剑鱼"},
        {"boss_minotaur", "Boss \xC2\xB7 牛头人"},
        {"boss_caster", "Boss \xC2\xB7 施法者"},
        {"boss_stone_statue", "Boss \xC2\xB7 石像"},
        {"boss_dark_warrior", "Boss \xC2\xB7 暗黑战士"},
        {"boss_crystal_knight", "Boss \xC2\xB7 水晶骑士"},
        {"boss_bloodfiend", "Boss \xC2\xB7 嗜血魔君"},
        {"boss_corruption", "Boss \xC2\xB7 腐化"},
        {"boss_element_mage", "Boss \xC2\xB7 元素法师"},
        {"boss_hell_cat", "Boss \xC2\xB7 地狱猫"},
        {"boss_cursed_spirit", "Boss \xC2\xB7 诅咒之灵"},
        {"boss_skull_king", "Boss \xC2\xB7 骷髅王"},
        {"boss_eye", "Boss \xC2\xB7 Vhorrun之眼"},
    };
    const std::vector<ActionSelectPopup::Operation>& options = picker->get_operations();
    // The sizes must match before the loop starts, because it indexes listed by the option's
    // position and a longer option list would read past the end of the array.
    ASSERT_EQ(options.size(), std::size(listed));
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].id, listed[i].first) << i;
        EXPECT_EQ(options[i].label, listed[i].second) << i;
    }
    // Held down: no second picker while this one is open.
    EXPECT_FALSE(tool->open_picker());
    // Three more steps must neither add a picker nor swap it. The count alone would miss a
    // replacement, so the pointer is compared as well.
    tree.step(3);
    EXPECT_EQ(pickers_in_tree(), 1);
    EXPECT_EQ(tool->get_active_picker(), picker);
}

TEST_F(SpawnToolTest, TheChosenBossStandsIdleAtTheWielderAndTheGameResumes) {
    swing();
    ActionSelectPopup* picker = tool->get_active_picker();
    ASSERT_NE(picker, nullptr);
    // The choice takes effect inside this call: the toast and the end of the pause are checked
    // before the tree takes another step.
    picker->press_option("boss_skull_king");
    EXPECT_EQ(last_toast(), "已生成：Boss \xC2\xB7 骷髅王");
    EXPECT_EQ(last_toast_kind(), GameNotificationHub::INFO);
    EXPECT_FALSE(tree.is_paused());
    tree.step(1);
    EXPECT_FALSE(tool->is_picker_open());
    EXPECT_EQ(pickers_in_tree(), 0);
    EXPECT_FALSE(attack_playing());
    Enemy* boss = nullptr;
    // The wielder has the same parent, so the cast picks out the monster among the children.
    for (Node* n : ysort->get_children())
        if (auto* e = dynamic_cast<Enemy*>(n)) boss = e;
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->get_scene_file_path(), "res://scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king");
    // An exact comparison is fine here, as 64 and 32 have exact floating point values.
    EXPECT_EQ(boss->get_global_position(), Vector2(64, 32));
    EXPECT_EQ(boss->get_z_index(), 1);
    EXPECT_EQ(boss->active_state, Enemy::State::IDLE);
}

TEST_F(SpawnToolTest, CancellingReturnsToRestAndTheNextSwingOpensANewPicker) {
    swing();
    ActionSelectPopup* first = tool->get_active_picker();
    ASSERT_NE(first, nullptr);
    // The open flag and the pause must change within the call; the node itself is only looked for
    // after the next step.
    first->cancel();
    EXPECT_FALSE(tool->is_picker_open());
    EXPECT_FALSE(tree.is_paused());
    tree.step(1);
    EXPECT_FALSE(attack_playing());
    EXPECT_EQ(pickers_in_tree(), 0);
    // Cancelling is silent: neither the success toast nor the failure toast is posted.
    EXPECT_EQ(toasts->get_pending().size(), 0u);

    swing();
    EXPECT_TRUE(tool->is_picker_open());
    ASSERT_NE(tool->get_active_picker(), nullptr);
    EXPECT_TRUE(tree.is_paused());

    // Broken off by the wielder (a roll, a hit): the popup goes at the end of the frame, the state at once.
    tool->get_cooldown_timer()->start();
    // The cooldown was started by hand just before, so finding it stopped below proves that
    // cancel_attack stopped it and not that it never ran.
    tool->cancel_attack(false);
    EXPECT_FALSE(tool->is_picker_open());
    EXPECT_EQ(tool->get_active_picker(), nullptr);
    EXPECT_TRUE(tool->get_cooldown_timer()->is_stopped());
    tree.step(1);
    EXPECT_EQ(pickers_in_tree(), 0);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_FALSE(attack_playing());
}

TEST_F(SpawnToolTest, AChoiceAfterTheWielderIsGoneDoesNothing) {
    swing();
    ActionSelectPopup* picker = tool->get_active_picker();
    ASSERT_NE(picker, nullptr);
    // The picker is freed later in this test, when a raw pointer would dangle. The weak reference
    // turns null instead and can be asked safely.
    const WeakRef<ActionSelectPopup> weak(picker);
    // The tool is a child of the wielder and goes with it in the next step, even though the open
    // picker has the tree paused.
    wielder->queue_free();
    tree.step(1);
    ASSERT_NE(weak.get(), nullptr); // the picker belongs to the level, not to the tool
    // The option's callback now outlives the tool it came from, so it must notice that before
    // touching it. No child under ysort means no monster was placed, and no toast means that
    // neither success nor failure was reported.
    weak.get()->press_option("normal");
    tree.step(1);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(ysort->get_child_count(), 0);
    EXPECT_EQ(toasts->get_pending().size(), 0u);
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(SpawnToolTest, NoSceneToHostThePickerOpensNothingAndTheSwingRuns) {
    // Taken away after SetUp, so the tool itself is fully set up and just the host of the picker
    // is lacking.
    tree.set_current_scene(nullptr);
    swing();
    EXPECT_FALSE(tool->is_picker_open());
    EXPECT_FALSE(tree.is_paused());
    EXPECT_TRUE(attack_playing());
    EXPECT_EQ(pickers_in_tree(), 0);
}

TEST_F(SpawnToolTest, AFailedSpawnSaysSo) {
    // A scene that can be built but whose root is a plain Node2D, not an Enemy. It takes
    // spawn_chosen past a missing scene to the case of a wrong type.
    SceneRegistry::register_scene("res://scenes/dev/spawn_tool_test_prop", [] { return std::make_unique<Node2D>(); });
    EXPECT_EQ(tool->spawn_chosen("res://scenes/dev/spawn_tool_test_prop", "道具"), nullptr);
    EXPECT_EQ(last_toast(), "生成失败");
    EXPECT_EQ(last_toast_kind(), GameNotificationHub::WARNING);
    // The prop that was refused must not stay behind in the level.
    EXPECT_EQ(ysort->get_child_count(), 1); // the wielder alone
}

TEST(SpawnToolPicker, LeavesOutEntriesWithoutSceneOrId) {
    const std::vector<EnemySpawnCatalog::Entry> entries = {
        {"normal", "普通怪", "res://scenes/entities/enemies/enemy_normal/enemy_normal"},
        {"zombie", "僵尸", ""}, // not built into the game
        {"", "无名", "res://scenes/entities/enemies/enemy_bat/enemy_bat"},
        {"boss_eye", "Boss \xC2\xB7 Vhorrun之眼", "res://scenes/entities/enemies/enemy_boss_eye/enemy_boss_eye"},
    };
    std::vector<std::string> chosen;
    // The callback writes to chosen by reference, so chosen is declared before the options that
    // hold the callback and outlives them.
    const auto options = SpawnTool::build_picker_options(
        entries, [&chosen](const EnemySpawnCatalog::Entry& e) { chosen.push_back(e.scene); });
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].id, "normal");
    EXPECT_EQ(options[1].id, "boss_eye");
    EXPECT_EQ(options[1].label, "Boss \xC2\xB7 Vhorrun之眼");
    options[1].callback();
    // Two entries were dropped, so option 1 belongs to entry 3. A callback bound by the option's
    // index would have reported the empty scene of entry 1.
    EXPECT_EQ(chosen, std::vector<std::string>{entries[3].scene});
    // A null callback is fine here, as the one entry is left out and no option is built that could
    // call it.
    EXPECT_TRUE(SpawnTool::build_picker_options({{"zombie", "僵尸", ""}}, nullptr).empty());
}

TEST(SpawnToolStats, TakesSpeedAndReachFromItsItemAndClampsBadValues) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double attack_speed, range_multiplier, player_mult;
        double want_speed, want_scale;
    };
    // Not finite and not positive values fall back to 1.0. The cooldown is 0.5 s divided by the
    // effective speed, so "fast and long" waits 0.25 s and the player's 1.5 gives a third of a
    // second.
    for (Case c : {Case{"plain", 1.0, 1.0, 1.0, 1.0, 1.0}, Case{"fast and long", 2.0, 1.5, 1.0, 2.0, 1.5},
                   Case{"the player's multiplier counts", 1.0, 1.0, 1.5, 1.5, 1.0},
                   Case{"not finite", nan, inf, 1.0, 1.0, 1.0}, Case{"not positive", -2.0, 0.0, 1.0, 1.0, 1.0}}) {
        SCOPED_TRACE(c.name);
        melee_test::Range range;
        // Set before the tool is held, so whatever is derived while taking it up already sees the
        // multiplier.
        range.wielder->speed_mult = c.player_mult;
        auto item = spawn_item();
        ASSERT_NE(item, nullptr);
        item->attack_speed = c.attack_speed;
        item->range_multiplier = c.range_multiplier;
        auto* tool = range.hold<SpawnTool>(SpawnTool::SCENE_PATH, item);
        ASSERT_NE(tool, nullptr);
        EXPECT_NEAR(tool->get_effective_attack_speed(), c.want_speed, 1e-9);
        EXPECT_NEAR(tool->get_animation_player()->get_speed_scale(), c.want_speed, 1e-9);
        EXPECT_NEAR(tool->get_cooldown_timer()->get_wait_time(), 0.5 / c.want_speed, 1e-9);
        EXPECT_NEAR(tool->get_scale().x, c.want_scale, 1e-6);
        EXPECT_NEAR(tool->get_scale().y, c.want_scale, 1e-6);
    }
    // The setter keeps at least 0.1.
    melee_test::Range range;
    auto* tool = range.hold<SpawnTool>(SpawnTool::SCENE_PATH, spawn_item());
    // Unlike a bad item value, which becomes 1.0, a small positive speed given to the setter is
    // raised to the minimum: 0.01 becomes 0.1 and the cooldown 5 s.
    tool->set_attack_speed(0.01);
    EXPECT_NEAR(tool->get_attack_speed(), 0.1, 1e-12);
    EXPECT_NEAR(tool->get_cooldown_timer()->get_wait_time(), 0.5 / 0.1, 1e-9);
}

TEST(SpawnToolItem, NoLootTableShopOrForgeRowNamesIt) {
    const fs::path data = fs::path(QUELMOR_DATA_DIR);
    const fs::path own = data / "resources/tools/unique/刷怪杖.json";
    ASSERT_TRUE(fs::exists(own));
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code overloads are used so that a failing step of the walk ends the loop instead
    // of throwing.
    for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path() == own) continue;
        const std::string ext = it->path().extension().string();
        if (ext != ".json" && ext != ".csv") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Either the item's name or the scene's name is enough, and any substring counts, so a
        // path that contains one of them is found too.
        if (text.str().find("刷怪杖") != std::string::npos || text.str().find("spawn_tool") != std::string::npos)
            found.push_back(fs::relative(it->path(), data).string());
    }
    // The streamed part is evaluated only when the expectation fails. The list then has an entry,
    // so front() is valid.
    EXPECT_TRUE(found.empty()) << found.front();
}

} // namespace
