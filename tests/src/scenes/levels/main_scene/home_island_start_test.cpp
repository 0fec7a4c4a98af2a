// The home island opened straight from a saved profile, as the game's own start-up opens it: the farm,
// the butcher's queue and what the profile holds come back as they were saved, whichever way the process
// reached the island, and a second process on the same folder goes on where the first one stopped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "engine/core/json.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/game_boot.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/butchery/butchery_service.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/dev/clone_duel.hpp"
#include "src/scenes/dev/heaven_defence.hpp"
#include "src/scenes/dev/progression.hpp"
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/farm_workshop/farm_animal_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "tests/support/input_events.hpp"
#include "tests/support/toast_texts.hpp"

namespace {

using K = ProfileKeys;
constexpr int64_t T0 = 1'800'000'000;
constexpr const char* SALMON = "res://resources/items/fish/三文鱼";
constexpr const char* WHEAT_SEED = "res://resources/items/farm/小麦种子";
constexpr const char* FISH_MEAT = "res://resources/items/ingredients/鱼肉";
constexpr const char* WHEAT = "res://resources/items/ingredients/小麦";
constexpr const char* EGG = "res://resources/items/ingredients/鸡蛋";

class StartClock final : public FarmClockSource {
public:
    int64_t sys = T0;
    int64_t ticks_msec = 9'000'000;
    int64_t system_unix() override { return sys; }
    int64_t monotonic_msec() override { return ticks_msec; }
    bool counts_through_sleep() const override { return true; }
};

// A dev scene's page, set for one start only.
class ScopedPage {
public:
    explicit ScopedPage(const std::string& page) : _set(!page.empty()) {
        if (_set) ::setenv(HeavenDefenceDevScene::PAGE_ENV, page.c_str(), 1);
    }
    ~ScopedPage() {
        if (_set) ::unsetenv(HeavenDefenceDevScene::PAGE_ENV);
    }
    ScopedPage(const ScopedPage&) = delete;
    ScopedPage& operator=(const ScopedPage&) = delete;

private:
    bool _set;
};

class HomeIslandStart : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    StartClock clock;

    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        FarmTrustedTime::set_source(&clock);
    }
    void TearDown() override { quit(); }

    static void write_save(const Json& profile) {
        ASSERT_TRUE(ProfileSaveCodec::write_file_text(K::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile)));
    }
    static Json read_save() {
        Json parsed;
        ProfileSaveCodec::read_file_text(K::SAVE_PATH, &parsed);
        return parsed;
    }
    // The game's own start-up straight into `scene` (as --scene gives it), run until the player stands in
    // the first level.
    void start(const std::string& scene = Game::SCENE_PATH) {
        tree = std::make_unique<SceneTree>();
        LaunchOptions options;
        options.headless = true;
        options.scene = scene;
        ASSERT_EQ(game_boot(*tree, options), "");
        for (int i = 0; i < 900 && PlayerBody::live_player() == nullptr; ++i) tree->step(1);
        ASSERT_NE(PlayerBody::live_player(), nullptr) << scene;
    }
    // The window closed: the last write, then the tree goes away.
    void quit() {
        if (!tree) return;
        game_shutdown(*tree);
        tree.reset();
    }
    void seconds(double sec) { tree->step(int(sec * 60.0 + 0.5), 1.0 / 60.0); }

    static Json salmon(double kg, double cm) {
        return Json{{"item_path", SALMON}, {"quantity", 1}, {"fish_weight_kg", kg}, {"fish_length_cm", cm}};
    }
    static int64_t count_in(const std::shared_ptr<InventoryData>& inv, const char* path) {
        int64_t n = 0;
        if (!inv) return 0;
        for (const SlotRef& s : inv->slot_datas)
            if (s && s->has_item() && s->get_item_data()->get_template_path() == path) n += s->get_quantity();
        return n;
    }
    // What the planting box and the backpack hold together (where farm goods and meat go).
    static int64_t held(const char* path) {
        auto* manager = autoload<PlayerManager>();
        int64_t n = 0;
        for (const auto& inv : manager->get_farm_item_inventories(PlayerBody::live_player()->get_inventory_data()))
            n += count_in(inv, path);
        return n;
    }
    static int64_t meat_held() { return held(FISH_MEAT); }
    static bool toast_pending(const std::string& prefix) {
        auto* hub = autoload<GameNotificationHub>();
        if (hub == nullptr) return false;
        for (const auto& p : hub->get_pending())
            if (p.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

// A farm with a planted plot, a fed hen with eggs waiting, a grown cow and the starter seeds long given.
Json farm_profile() {
    Json farm = Json{{"unlocked_plot_count", 4},
                     {"unlocked_pen_slots", Json{{"chicken", 3}}},
                     {"unlocked_livestock_slots", 3},
                     {"starter_granted", true},
                     {"time_anchor_unix", T0 - 30},
                     {"time_cheat_blocked", false},
                     {"plots", Json::array({Json{{"index", 1}, {"crop_id", "wheat"}, {"planted_at", T0 - 100}},
                                            Json{{"index", 3}, {"crop_id", "potato"}, {"planted_at", T0 - 50}}})},
                     {"animals", Json::array({Json{{"pen_id", "chicken"},
                                                   {"slot", 0},
                                                   {"fed_until", T0 + 900},
                                                   {"last_produce_at", T0 - 30},
                                                   {"pending_qty", 3}}})},
                     {"livestock", Json::array({Json{{"slot", 2},
                                                     {"species", "cow"},
                                                     {"born_at", T0 - 100000},
                                                     {"fed_until", T0 - 50000},
                                                     {"growth_elapsed", 50000.0},
                                                     {"last_growth_tick", T0 - 50000}}})}};
    return Json{{K::VERSION, K::SAVE_VERSION},
                {K::SELECTED_START_LEVEL, int64_t(PlayerManager::MY_ISLAND)},
                {K::STARTER_SWORD_GRANTED, true},
                {"farm_data", farm}};
}

} // namespace

// Every way a process opens on the home island without the menu: the game scene on a profile whose
// chosen start is the island, and the dev scenes that open there. The farm read back from the file after
// the window closed is the farm that was saved, and no starter seeds were given again.
TEST_F(HomeIslandStart, ADirectStartKeepsTheSavedFarm) {
    const struct {
        const char* scene;
        const char* page;
    } starts[] = {
        {Game::SCENE_PATH, ""},
        {HeavenDefenceDevScene::SCENE_PATH, "2"},
        {HeavenDefenceDevScene::SCENE_PATH, "4"},
        {CloneDuelDevScene::SCENE_PATH, ""},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(std::string(s.scene) + " page " + s.page);
        quit();
        user = std::make_unique<ScopedUserDir>();
        FarmTrustedTime::reset_for_tests();
        FarmTrustedTime::set_source(&clock);
        write_save(farm_profile());
        {
            ScopedPage page(s.page);
            start(s.scene);
            seconds(2.0);
        }
        EXPECT_EQ(count_in(PlayerBody::live_player()->get_inventory_data(), WHEAT_SEED), 0) << "starter seeds again";
        quit();
        const Json farm = read_save()["farm_data"];
        ASSERT_TRUE(farm.is_object());
        EXPECT_EQ(farm["unlocked_plot_count"], 4);
        EXPECT_EQ(farm["unlocked_pen_slots"]["chicken"], 3);
        ASSERT_EQ(farm["plots"].size(), 2u);
        int64_t wheat_at = -1;
        for (const Json& p : farm["plots"])
            if (p["crop_id"] == "wheat") wheat_at = p["index"].get<int64_t>();
        EXPECT_EQ(wheat_at, 1);
        const Json* hen = nullptr;
        for (const Json& a : farm["animals"])
            if (a["slot"] == 0) hen = &a;
        ASSERT_NE(hen, nullptr);
        EXPECT_EQ((*hen)["fed_until"], T0 + 900);
        EXPECT_GE((*hen)["pending_qty"].get<int64_t>(), 3);
        ASSERT_EQ(farm["livestock"].size(), 1u);
        EXPECT_EQ(farm["livestock"][0]["species"], "cow");
        EXPECT_EQ(farm["starter_granted"], true);
    }
}

// Closed with a fish job running and two fish waiting; the next process on the same folder butchers all
// three fish from the same slots when their jobs come due, with no skip notice.
TEST_F(HomeIslandStart, TheButcherQueueWorksOnAfterARestart) {
    Json profile = farm_profile();
    profile[K::INVENTORY_SLOTS] =
        Json::array({nullptr, salmon(2.0, 40.0), salmon(3.0, 50.0), nullptr, salmon(1.5, 35.0)});
    write_save(profile);
    start();
    auto bag = PlayerBody::live_player()->get_inventory_data();
    std::vector<ButcheryQueueManager::Entry> entries;
    for (const ButcheryFishEntry& f : ButcheryService::list_fish_entries(bag)) {
        ButcheryQueueManager::Entry e;
        e.fish = f;
        entries.push_back(e);
    }
    ASSERT_EQ(entries.size(), 3u);
    autoload<ButcheryQueueManager>()->enqueue_fish(entries);
    seconds(1.0);
    ASSERT_TRUE(autoload<ButcheryQueueManager>()->get_active_job().active);
    quit();

    clock.ticks_msec += 60'000;
    clock.sys += 60;
    start();
    auto* queue = autoload<ButcheryQueueManager>();
    ASSERT_TRUE(queue->get_active_job().active);
    EXPECT_EQ(queue->get_fish_queue().size(), 2u);
    bool skipped = false;
    for (int i = 0; i < 60 * 90 && (queue->get_active_job().active || !queue->get_fish_queue().empty()); ++i) {
        tree->step(1, 1.0 / 60.0);
        skipped = skipped || toast_pending("屠宰任务跳过");
    }
    EXPECT_FALSE(skipped);
    EXPECT_FALSE(queue->get_active_job().active);
    bag = PlayerBody::live_player()->get_inventory_data();
    EXPECT_EQ(count_in(bag, SALMON), 0) << "every queued fish was butchered";
    EXPECT_GT(meat_held(), 0);
}

// A saved queue with entries the game cannot butcher: a fish in a slot past the backpack, one whose item is
// no fish, an animal in a slot past any farm, beside a salmon it can. The game's own start reads them all
// back and runs each as a job; at their ends the two fish are skipped with the notice that says why, the
// animal without one, the salmon becomes meat, and the file then holds empty queues.
TEST_F(HomeIslandStart, QueuedJobsTheGameCannotButcherAreRefusedAtTheirEnd) {
    Json profile = farm_profile();
    profile[K::INVENTORY_SLOTS] = Json::array({nullptr, salmon(2.0, 40.0)});
    const Json fish = Json{{"item_path", SALMON}, {"slot_idx", 1}, {"fish_weight_kg", 2.0}, {"fish_length_cm", 40.0}};
    Json far = fish;
    far["slot_idx"] = 4000;
    Json wheat = fish;
    wheat["item_path"] = WHEAT;
    profile[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE] = Json::array({far, wheat, fish});
    profile[ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_QUEUE] =
        Json::array({Json{{"slot", 99999}, {"species", "cow"}, {"key", "livestock:99999"}}});
    write_save(profile);
    start();
    auto* queue = autoload<ButcheryQueueManager>();
    ASSERT_NE(autoload<GameNotificationHub>(), nullptr);
    EXPECT_EQ(queue->get_fish_queue().size() + queue->get_livestock_queue().size() +
                  (queue->get_active_job().active ? 1 : 0),
              4u)
        << "every entry read back";
    auto waiting = [queue] {
        return queue->is_queue_processing() || !queue->get_fish_queue().empty() ||
               !queue->get_livestock_queue().empty();
    };
    const std::set<std::string> notices = test_toasts::seen_while(*tree, waiting, 60 * 90, 1.0 / 60.0);
    EXPECT_FALSE(waiting());
    const std::string all = test_toasts::lines(notices);
    for (const char* reason : {ButcheryService::MSG_INVALID_SLOT, ButcheryService::MSG_INVALID_REQUEST})
        EXPECT_TRUE(notices.count(
            TextFormat::fill(LocaleManager::tr(ButcheryQueueManager::MSG_JOB_SKIPPED),
                             {LocaleManager::tr(ButcheryService::FISH_FALLBACK_NAME), LocaleManager::tr(reason)})))
            << reason << "\n"
            << all;
    EXPECT_EQ(count_in(PlayerBody::live_player()->get_inventory_data(), SALMON), 0);
    EXPECT_GT(meat_held(), 0);
    EXPECT_NE(autoload<FarmManager>()->farm.get_livestock_entry(2), nullptr) << "the farm's cow stays";
    quit();
    const Json saved = read_save();
    EXPECT_EQ(saved[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE], Json::array());
    EXPECT_EQ(saved[ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_QUEUE], Json::array());
    EXPECT_EQ(saved[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB], Json::object());
}

// A start with the device clock set back halts the butcher: the running job is kept (never dropped), and
// once the clock is right again it runs to its end and gives its meat.
TEST_F(HomeIslandStart, AClockSetBackKeepsTheRunningJob) {
    Json profile = farm_profile();
    profile[K::INVENTORY_SLOTS] = Json::array({salmon(2.0, 40.0)});
    write_save(profile);
    start();
    auto bag = PlayerBody::live_player()->get_inventory_data();
    const auto fish = ButcheryService::list_fish_entries(bag);
    ASSERT_EQ(fish.size(), 1u);
    ButcheryQueueManager::Entry e;
    e.fish = fish[0];
    autoload<ButcheryQueueManager>()->enqueue_fish({e});
    seconds(1.0);
    quit();

    clock.sys -= 86400;
    start();
    seconds(30.0);
    auto* queue = autoload<ButcheryQueueManager>();
    EXPECT_TRUE(queue->get_active_job().active || queue->get_fish_queue().size() == 1u) << "the job was dropped";
    EXPECT_EQ(count_in(PlayerBody::live_player()->get_inventory_data(), SALMON), 1);
    quit();

    clock.sys += 86400 + 60;
    start();
    queue = autoload<ButcheryQueueManager>();
    for (int i = 0; i < 60 * 30 && (queue->get_active_job().active || !queue->get_fish_queue().empty()); ++i)
        tree->step(1, 1.0 / 60.0);
    EXPECT_EQ(count_in(PlayerBody::live_player()->get_inventory_data(), SALMON), 0);
    EXPECT_GT(meat_held(), 0);
}

// A save that repeats a hen's slot and a ripe plot: the farm keeps every row it reads. The pen hands out
// what all rows of the pen hold together, one harvest clears every row of its plot, the rows still
// unharvested go back into the file, and a cloud profile of the same shape is imported unchanged.
TEST_F(HomeIslandStart, RepeatedFarmRowsAreKept) {
    Json profile = farm_profile();
    Json& farm = profile["farm_data"];
    farm["animals"] = Json::array();
    farm["plots"] = Json::array();
    for (int i = 0; i < 3; ++i) {
        farm["animals"].push_back(Json{{"pen_id", "chicken"},
                                       {"slot", 0},
                                       {"fed_until", T0 + 900},
                                       {"last_produce_at", T0 - 30},
                                       {"pending_qty", 2}});
        farm["plots"].push_back(Json{{"index", 1}, {"crop_id", "wheat"}, {"planted_at", T0 - 100000}});
        farm["plots"].push_back(Json{{"index", 2}, {"crop_id", "potato"}, {"planted_at", T0 - 10}});
    }
    Json cloud = profile;
    write_save(profile);
    start();
    auto* fm = autoload<FarmManager>();
    auto bag = PlayerBody::live_player()->get_inventory_data();
    ASSERT_EQ(fm->collect_animal_products(FarmCatalog::PEN_CHICKEN, bag), "");
    EXPECT_EQ(held(EGG), 6) << "three rows of two eggs each";
    ASSERT_EQ(fm->harvest_all_plots(bag), "");
    EXPECT_GE(held(WHEAT), 2);
    EXPECT_LE(held(WHEAT), 5) << "one harvest of the one plot";
    quit();
    auto rows_at = [](const Json& list, const char* key, int64_t at) {
        int64_t n = 0;
        for (const Json& row : list)
            if (row[key] == at) ++n;
        return n;
    };
    const Json saved = read_save()["farm_data"];
    EXPECT_EQ(rows_at(saved["animals"], "slot", 0), 3);
    EXPECT_EQ(rows_at(saved["plots"], "index", 1), 0) << "the harvest cleared every row of the plot";
    EXPECT_EQ(rows_at(saved["plots"], "index", 2), 3) << "the growing plot's rows are written back";

    const CloudProfileSanitizer::Result r = CloudProfileSanitizer::sanitize(cloud);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(cloud["farm_data"]["animals"], profile["farm_data"]["animals"]);
    EXPECT_EQ(cloud["farm_data"]["plots"], profile["farm_data"]["plots"]);
}

// A save with hen rows of every kind of slot (none, a negative one, one past the unlocked slots, one
// written as text), a hen of a pen the farm lacks, a hungry hen holding forty eggs (a hen lays six at
// most) and plots the farm does not show. The farm service of the game's own start reads them all alike:
// the fed rows lay while the game runs, the heap shows as saved on its card, and the pen's "收取全部",
// clicked in the farm panel the farmhouse opens, gives every chicken row's eggs. The file then holds each
// row as saved but for the values the game changed (the eggs taken, the laying clock moved on).
TEST_F(HomeIslandStart, HenRowsOfEverySlotLayAndAreCollectedAsSaved) {
    Json profile = farm_profile();
    Json& farm = profile["farm_data"];
    const Json odd_plots = Json::array({
        Json{{"crop_id", "wheat"}, {"planted_at", T0 - 100000}},
        Json{{"index", -1}, {"crop_id", "wheat"}, {"planted_at", T0 - 100000}},
        Json{{"index", 1e300}, {"crop_id", "wheat"}, {"planted_at", T0 - 100000}},
    });
    // Fed 400 s ago: two eggs each by now (one every 180 s).
    auto laying = [](Json row) {
        row["pen_id"] = "chicken";
        row["fed_until"] = T0 + 900;
        row["last_produce_at"] = T0 - 400;
        return row;
    };
    const Json no_slot = laying(Json{{"pending_qty", 1}});
    const Json past_the_pen = laying(Json{{"slot", 7}, {"pending_qty", 0}});
    const Json text_slot = laying(Json{{"slot", "2"}, {"pending_qty", 0}, {"note", "kept"}});
    const Json negative = Json{{"pen_id", "chicken"}, {"slot", -2}, {"pending_qty", 5}};
    const Json duck = Json{{"pen_id", "duck"}, {"slot", 0}, {"pending_qty", 5}, {"fed_until", T0 + 900}};
    const Json heap{{"pen_id", "chicken"}, {"slot", 1}, {"pending_qty", 40}, {"fed_until", 0}, {"last_produce_at", T0}};
    for (const Json& row : odd_plots) farm["plots"].push_back(row);
    farm["plots"].push_back(Json{{"index", 2}, {"crop_id", "wheat"}, {"planted_at", T0 - 100000}});
    for (const Json& row : {no_slot, past_the_pen, text_slot, negative, duck, heap}) farm["animals"].push_back(row);
    write_save(profile);
    start();
    seconds(1.0);
    auto* fm = autoload<FarmManager>();
    EXPECT_EQ(fm->farm.pending_products(FarmCatalog::PEN_CHICKEN), 3 + (1 + 2) + 2 + 2 + 5 + 40)
        << "hen 0's three, the laying rows' eggs and what the others hold";

    // The farm panel, as the farmhouse opens it; its hen tab by a click.
    autoload<GameEvents>()->emit_farm_open_requested();
    seconds(0.2);
    FarmWorkshop* panel = tree->get_root()->find_child_of_type<FarmWorkshop>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->is_visible()) << "the farmhouse's request opened no farm panel";
    // Left clicks where the pointer is moved to, through the game's input and the interface's hit test.
    TabContainer* tabs = panel->get_tabs();
    const Rect2 tab = tabs->get_tab_rect(1);
    test_input::click_at(*tree, tabs->get_global_rect().position + tab.position + tab.size * 0.5f);
    ASSERT_EQ(tabs->get_current_tab(), 1);
    ASSERT_EQ(panel->get_pen_cards().size(), 3u);
    EXPECT_EQ(panel->get_pen_cards()[1]->get_status_text(), "饥饿\n待收 40 个蛋");
    EXPECT_EQ(panel->get_pen_cards()[2]->get_shown_pending(), 2) << "hen 2 is the row whose slot is written as text";
    Button* collect_all = panel->find_row_button(FarmWorkshop::PEN_ROW, "收取全部");
    ASSERT_TRUE(collect_all != nullptr && collect_all->is_visible_in_tree());
    test_input::click_at(*tree, collect_all->get_global_rect().get_center());
    EXPECT_EQ(held(EGG), 55) << "every chicken row's eggs, whatever its slot";
    EXPECT_EQ(fm->farm.pending_products(FarmCatalog::PEN_CHICKEN), 0);
    EXPECT_EQ(panel->get_pen_cards()[1]->get_shown_pending(), 0);
    ASSERT_EQ(fm->harvest_all_plots(PlayerBody::live_player()->get_inventory_data()), "");
    EXPECT_GE(held(WHEAT), 2);
    EXPECT_LE(held(WHEAT), 5) << "one harvest of the one ripe plot the farm shows";
    quit();

    const Json saved = read_save()["farm_data"];
    auto rows_like = [](const Json& list, const Json& row) {
        int64_t n = 0;
        for (const Json& r : list) n += r.dump() == row.dump();
        return n;
    };
    for (const Json& row : odd_plots) EXPECT_EQ(rows_like(saved["plots"], row), 1) << row.dump();
    EXPECT_EQ(rows_like(saved["animals"], duck), 1) << "a pen the farm lacks neither lays nor gives";
    // The eggs taken; the laying rows' clock moved on by the two eggs they laid.
    auto worked = [](Json row, bool laid) {
        row["pending_qty"] = 0;
        if (laid) row["last_produce_at"] = T0 - 400 + 2 * 180;
        return row;
    };
    for (const Json& row : {worked(no_slot, true), worked(past_the_pen, true), worked(text_slot, true),
                            worked(negative, false), worked(heap, false)})
        EXPECT_EQ(rows_like(saved["animals"], row), 1) << row.dump() << "\n" << saved["animals"].dump();
}

// A save that holds more than the game lets a player place or queue or hatch: 25 fish barrels (20 is the
// most of a kind), a butcher's queue one past the most an enqueue takes, 101 pets with the last one
// active and seven eggs. The home island opens with all of it: every barrel stands, the queue and the
// collection are whole, and the file written afterwards holds the same; only placing another barrel,
// queueing another fish and filling another incubation slot refuse.
TEST_F(HomeIslandStart, ListsPastTheGameLimitsReadBackWhole) {
    constexpr int BARRELS = 25, PETS = 101, EGGS = 7;
    const int fish = int(ButcheryQueueManager::MAX_FISH_QUEUE) + 1;
    Json profile = farm_profile();
    Json placed = Json::array();
    for (int i = 0; i < BARRELS; ++i)
        placed.push_back(Json{{"id", "barrel" + std::to_string(i)},
                              {"placeable_id", "fish_barrel"},
                              {"x", 40.0 + (i % 10) * 16.0},
                              {"y", 40.0 + (i / 10) * 16.0},
                              {"realm", "main"},
                              {"slots", Json::array()}});
    profile[PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS] = placed;
    Json queue = Json::array();
    for (int i = 0; i < fish; ++i)
        queue.push_back(Json{{"item_path", SALMON},
                             {"slot_idx", i % 1024},
                             {"fish_weight_kg", 2.0},
                             {"fish_length_cm", 40.0},
                             {"quantity", 1}});
    profile[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE] = queue;
    Json pets = Json::array(), eggs = Json::array();
    for (int i = 0; i < PETS; ++i)
        pets.push_back(Json{{"instance_id", "pet" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    for (int i = 0; i < EGGS; ++i)
        eggs.push_back(Json{{"egg_id", "egg" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    profile[PetManager::PROFILE_KEY] =
        Json{{"pets", pets}, {"eggs", eggs}, {"active_pet_ids", Json::array({"pet100"})}};
    write_save(profile);
    start();
    seconds(0.5); // shorter than any fish job, so none has ended

    auto* objects = autoload<PlacedObjectManager>();
    EXPECT_EQ(objects->get_object_count(), BARRELS);
    EXPECT_FALSE(objects->can_add_placeable("fish_barrel"));
    int64_t barrels = 0;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (dynamic_cast<FishBarrel*>(n) != nullptr && !n->is_queued_for_deletion()) ++barrels;
        for (Node* c : n->get_children()) walk(c);
    };
    walk(tree->get_root());
    EXPECT_EQ(barrels, BARRELS);
    auto* butcher = autoload<ButcheryQueueManager>();
    // The first fish has become the running job.
    const int64_t queued = int64_t(butcher->get_fish_queue().size()) + (butcher->is_queue_processing() ? 1 : 0);
    EXPECT_EQ(queued, fish);
    const PetCollectionData& pets_kept = autoload<PetManager>()->get_collection();
    EXPECT_EQ(int64_t(pets_kept.pets.size()), PETS);
    EXPECT_EQ(int64_t(pets_kept.eggs.size()), EGGS);
    EXPECT_TRUE(pets_kept.is_active("pet100"));
    quit();

    const Json saved = read_save();
    EXPECT_EQ(saved[PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS].size(), size_t(BARRELS));
    const Json& job = saved[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB];
    EXPECT_EQ(int64_t(saved[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE].size()) + (job.empty() ? 0 : 1), fish);
    EXPECT_EQ(int64_t(saved[PetManager::PROFILE_KEY]["pets"].size()), PETS);
    EXPECT_EQ(int64_t(saved[PetManager::PROFILE_KEY]["eggs"].size()), EGGS);
}

// The player's level as the save holds it, past any bound or of the wrong kind: the game scene and the
// progression dev scene read it alike and write back the one bounded value.
TEST_F(HomeIslandStart, OneReadingOfThePlayerLevelOnEveryStart) {
    const struct {
        const char* what;
        Json stored;
        int64_t kept;
    } cases[] = {
        {"int64 max", Json(std::numeric_limits<int64_t>::max()), 1'000'000'000},
        {"1e308", Json(1e308), 1'000'000'000},
        {"below one", Json(-7), 1},
        {"a text", Json("12"), 1},
        {"in range", Json(42), 42},
    };
    for (const char* scene : {Game::SCENE_PATH, ProgressionDevScene::SCENE_PATH}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(scene) + ", " + c.what);
            quit();
            user = std::make_unique<ScopedUserDir>();
            Json profile = farm_profile();
            profile[K::PLAYER_LEVEL] = c.stored;
            write_save(profile);
            start(scene);
            seconds(0.5);
            quit();
            const Json saved = read_save();
            ASSERT_TRUE(saved.contains(K::PLAYER_LEVEL));
            ASSERT_TRUE(saved[K::PLAYER_LEVEL].is_number_integer()) << saved[K::PLAYER_LEVEL].dump();
            EXPECT_EQ(saved[K::PLAYER_LEVEL].get<int64_t>(), c.kept);
        }
    }
}
