/*
 * Runs the home island game with the farm's time source swapped for a clock whose offsets the dev
 * keys move, so growth, long absences and a wrong device clock can be tried in seconds. The
 * constructor installs that clock before the island scene is added, and _ready gives the farm
 * manager its quest states and reloads it before the base game starts. Key presses and the staged
 * pages both go through press, which moves the offsets and then lets the farm settle or check the
 * time. The clock and quest states are function statics that outlive the scene, so both are
 * detached when it goes.
 */
#include "src/scenes/dev/farm.hpp"

#include <cmath>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/rare/item_data_farm_time_fix.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/scenes/dev/dev_scene_kit.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"

QM_REGISTER_SCENE(FarmDevScene::SCENE_PATH, FarmDevScene)

namespace {
// The scene's farm clock: the device's clocks with offsets the keys move.
class DevFarmClock final : public FarmClockSource {
public:
    // Seconds here, milliseconds in the counter offset. Moving both by the same span means time
    // has passed; moving only this one puts the device clock out of step with the counter.
    int64_t system_offset = 0;
    int64_t counter_offset_msec = 0;
    int64_t system_unix() override { return int64_t(std::floor(Time::get_unix_time())) + system_offset; }
    int64_t monotonic_msec() override { return int64_t(Time::get_ticks_msec()) + counter_offset_msec; }
    bool counts_through_sleep() const override { return true; }
};
// A function static, so the pointer handed to FarmTrustedTime stays valid however often the scene
// is built and freed.
DevFarmClock& dev_clock() {
    static DevFarmClock clock;
    return clock;
}

// The steward quests as the scene wants them: done once F10 is pressed.
class DevQuestStates final : public FarmQuestStates {
public:
    bool done = false;
    Signal<const std::string&> turned_in;
    bool is_quest_completed(const std::string&) const override { return done; }
    Signal<const std::string&>& quest_turned_in_signal() override { return turned_in; }
};
DevQuestStates& dev_quests() {
    static DevQuestStates quests;
    return quests;
}

// The player's level while the progression service is not in the game: a node under the root.
class DevPlayerLevel final : public Node, public FarmPlayerLevel {
public:
    int64_t level = 1;
    DevPlayerLevel() { set_name(FarmPlayerLevel::NODE_NAME); }
    int64_t get_level() const override { return level; }
};

// The seed-craft gates and the workbench's tier gates up to the level cap.
constexpr int64_t LEVELS[] = {1, 5, 14, 15, 20, 25, 30, 35, 40, 45, 50, 60, 80, 120, 250, 500, 1000};

// Null while no player is live, so callers check the result before use.
std::shared_ptr<InventoryData> backpack() {
    PlayerBody* player = PlayerBody::live_player();
    return player ? player->get_inventory_data() : nullptr;
}

// Does nothing when the bag, the item or the farm manager is missing. The item goes to the
// inventories the farm lists for this bag, not simply to the bag.
void give(const char* path, int64_t amount) {
    auto bag = backpack();
    auto item = ItemTemplates::load_item(path, "FarmDevScene");
    auto* farm = autoload<FarmManager>();
    if (bag && item && farm) ForgeInventoryUtil::give_priority(farm->farm_inventories(bag), item, amount);
}
} // namespace

FarmDevScene::FarmDevScene() {
    set_name("FarmDevScene");
    // Offsets left from an earlier visit would otherwise carry over, since the clock is not freed
    // with the scene.
    dev_clock() = DevFarmClock{};
    FarmTrustedTime::set_source(&dev_clock());
    get_level_container()->add_child(std::make_unique<MyIslandScene>());
    make_child<DevFunctionKeys>(
        11, [this](int key_number) { press(key_number); }, true);
    _status = add_dev_status_label(this, "FarmDevHud", "FarmDevStatus");
}

FarmDevScene::~FarmDevScene() { FarmTrustedTime::set_source(nullptr); }

// Withdraws the pointer set in _ready before the base class handles the exit.
void FarmDevScene::_exit_tree() {
    if (auto* farm = autoload<FarmManager>()) farm->set_quest_states(nullptr);
    Game::_exit_tree();
}

void FarmDevScene::_ready() {
    // Added only when no level source is found, so a running progression service keeps its place.
    // It hangs under the root and is therefore not freed with this scene.
    if (Node* root = get_tree()->get_root(); !FarmLinks::has_player_level())
        root->add_child(std::make_unique<DevPlayerLevel>());
    if (auto* farm = autoload<FarmManager>()) {
        farm->set_quest_states(&dev_quests());
        // The farm restarts on the scene's clock.
        farm->reload_from_profile();
    }
    Game::_ready();
    const std::string page = OS::get_environment(PAGE_ENV);
    if (page == "2" || page == "3" || page == "4" || page == "5") {
        // The scene may be gone when the timer fires 0.3 seconds later, so the callback holds a
        // weak reference and skips a dead scene.
        WeakRef<FarmDevScene> self(this);
        get_tree()->create_timer(0.3, true)->timeout.connect([self, page] {
            if (FarmDevScene* s = self.get()) s->_stage_page(page);
        });
    }
}

// Planting and feeding come before the clock moves, so that the time added afterwards counts for
// them.
void FarmDevScene::_stage_page(const std::string& page) {
    auto* farm = autoload<FarmManager>();
    auto bag = backpack();
    if (farm == nullptr || !bag) return;
    farm->grant_starter_if_needed(bag);
    give("res://resources/items/ingredients/小麦", 20);
    const char* crops[] = {"wheat", "potato", "carrot"};
    for (int i = 0; i < 3; ++i) farm->plant_seed(i, crops[i], bag);
    for (int slot = 0; slot < 2; ++slot) farm->feed_animal_slot("chicken", slot, bag);
    // Five minutes and a little more: the wheat is ripe, the potato and the carrot still grow.
    dev_clock().system_offset += 30;
    // Both offsets gain 30 seconds and press(1) adds 300 and settles the farm, so the crops are
    // 330 seconds old with the clocks in step.
    dev_clock().counter_offset_msec += 30 * 1000;
    press(1);
    for (int i = 0; i < 2; ++i) _place_next_livestock();
    // Runs the same time check as the key: the device offset is then 930 seconds against 330 on
    // the counter, 600 ahead.
    if (page == "3") press(5);
    if (auto* events = autoload<GameEvents>(); events && page == "4") events->emit_farm_open_requested();
    if (auto* events = autoload<GameEvents>(); events && page == "5") {
        // Level 15 and the first planting box tier's price: the upgrade and the nameplate are at hand.
        _set_level(15);
        give("res://resources/items/diamond", 40);
        give("res://resources/items/rare/紫檀木", 4);
        give("res://resources/items/rare/金丝楠木", 12);
        give("res://resources/items/rare/钛铁矿", 5);
        events->emit_workbench_open_requested();
    }
}

void FarmDevScene::_place_next_livestock() {
    auto* farm = autoload<FarmManager>();
    auto bag = backpack();
    auto* wallet = autoload<PlayerManager>();
    if (farm == nullptr || !bag || wallet == nullptr) return;
    const auto species = FarmLivestockCatalog::get_all_species();
    // Cycles through the catalogue by the number of animals owned: with three species and four
    // animals, 4 % 3 = 1 picks the second.
    const std::string next = species[size_t(farm->get_livestock_count()) % species.size()];
    wallet->add_coins(FarmLivestockCatalog::get_place_coin_cost(next));
    if (auto material = FarmLivestockCatalog::get_place_material_item(next))
        ForgeInventoryUtil::give_priority(farm->farm_inventories(bag), material,
                                          FarmLivestockCatalog::get_place_material_amount(next));
    const std::string refused = farm->place_livestock(next, bag);
    // The returned text is the reason for a refusal and is empty when the animal was placed.
    if (!refused.empty()) GameNotificationHub::toast(refused, GameNotificationHub::WARNING, 2.5);
}

void FarmDevScene::_set_level(int64_t level) {
    Node* node = get_tree()->get_root()->get_node_or_null("PlayerProgression");
    if (auto* dev = dynamic_cast<DevPlayerLevel*>(node)) {
        dev->level = level;
        // The dev node announces no change itself, so the workbench is told directly.
        if (auto* workbench = autoload<WorkbenchManager>()) workbench->on_level_changed();
    } else if (auto* progression = dynamic_cast<PlayerProgression*>(node)) {
        // The real level service reads the saved level; its reload tells every listener.
        if (auto* pm = autoload<PlayerManager>()) {
            // The level must be saved before the reload below, which would otherwise read the old
            // one. Unlike the dev node's level, this changes the player's profile.
            Json patch = Json::object();
            patch[PlayerProgression::PROFILE_KEY_PLAYER_LEVEL] = level;
            pm->merge_profile_and_save(patch);
        }
        progression->reload_from_profile();
    }
}

void FarmDevScene::press(int key_number) {
    auto* farm = autoload<FarmManager>();
    DevFarmClock& clock = dev_clock();
    switch (key_number) {
    case 1:
    case 2: {
        const int64_t sec = key_number == 1 ? 300 : 3600;
        clock.system_offset += sec;
        clock.counter_offset_msec += sec * 1000;
        if (farm) farm->settle_offline();
        break;
    }
    case 3: {
        // Quit, stay away for 8 days, start again: the session restarts from the committed anchor.
        const int64_t anchor = FarmTrustedTime::commit();
        // The anchor is committed before the jump, so the new session finds 691200 seconds gone on
        // both clocks.
        clock.system_offset += 8 * 86400;
        clock.counter_offset_msec += int64_t(8) * 86400 * 1000;
        // Passing the current flag on carries an existing block through the restart.
        FarmTrustedTime::begin_session(anchor, FarmTrustedTime::get_time_cheat_blocked_flag());
        if (farm) farm->settle_offline();
        break;
    }
    case 4: clock.system_offset -= 120; break;
    case 5: clock.system_offset += 600; break;
    // Matches the time already passed instead of returning to zero: a counter offset of 3630000 ms
    // gives 3630 seconds.
    case 6: clock.system_offset = clock.counter_offset_msec / 1000; break;
    case 7:
        if (farm)
            GameNotificationHub::toast(ItemDataFarmTimeFix::repair_message(farm->clear_time_stuck_products()),
                                       GameNotificationHub::SUCCESS, 3.5);
        break;
    case 8:
        // The index starts at 0, so the first press gives level 5; after 1000 it wraps to level 1.
        _level_index = (_level_index + 1) % int(std::size(LEVELS));
        _set_level(LEVELS[_level_index]);
        break;
    case 9: _place_next_livestock(); break;
    case 10:
        if (farm && !dev_quests().done) {
            // Set before the signals, so a listener that asks back already sees the quests
            // completed. The check above keeps a second press from emitting again.
            dev_quests().done = true;
            dev_quests().turned_in.emit(FarmManager::DAUGHTER_FARM_ASSIST_QUEST_ID);
            dev_quests().turned_in.emit(FarmManager::LADY_LIVESTOCK_ASSIST_QUEST_ID);
        }
        break;
    case 11:
        give("res://resources/items/ingredients/小麦", 10);
        if (auto* wallet = autoload<PlayerManager>()) wallet->add_coins(500);
        break;
    default: break;
    }
    if (farm && key_number >= 4 && key_number <= 6) {
        // Read before the guard runs, because the guard can raise the flag; read later, a new
        // block would look like an old one and show no toast.
        const bool was_blocked = FarmTrustedTime::get_time_cheat_blocked_flag();
        // The farm's own guard, as the next action would run it: a new block brings the anomaly toast.
        if (farm->is_time_cheat_blocked() && !was_blocked)
            GameNotificationHub::toast(FarmManager::TIME_ANOMALY_MSG, GameNotificationHub::WARNING, 3.0);
    }
}

void FarmDevScene::_process(double delta) {
    Game::_process(delta);
    if (_status == nullptr) return;
    const int64_t now = FarmTrustedTime::now_unix();
    const DateTime t = Time::datetime_from_unix(now);
    char buffer[200];
    // The device figure is the gap between the two offsets: 0 after F1 to F3 from a clock in step,
    // +600 after F5.
    std::snprintf(buffer, sizeof(buffer), "farm clock %04d-%02d-%02d %02d:%02d:%02d%s  level %lld  device %+llds",
                  t.year, t.month, t.day, t.hour, t.minute, t.second,
                  FarmTrustedTime::get_time_cheat_blocked_flag() ? "  BLOCKED" : "",
                  (long long)FarmLinks::player_level(),
                  (long long)(dev_clock().system_offset - dev_clock().counter_offset_msec / 1000));
    _status->set_text(buffer);
}
