/*
 * Runs the game scene over MyIslandScene for trying out cooking and butchery, with a clock of its
 * own behind the farm. The constructor installs that clock and the level before the base _ready
 * runs; a short timer then stages the page named in the environment. Staging goes through press,
 * the same entry the function keys use, so a page is mostly a sequence of key presses. press looks
 * up the live player's backpack and the autoloaded managers anew each time and skips the work of
 * an absent one. _process mirrors manager state into the status label and rebuilds the text only
 * on a change.
 */
#include "src/scenes/dev/kitchen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/dev/dev_scene_kit.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/interactable/butchery/butchery.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"

QM_REGISTER_SCENE(KitchenDevScene::SCENE_PATH, KitchenDevScene)

namespace {
// Load paths for press(1). An entry that fails to load is skipped there and the rest still arrive.
constexpr const char* INGREDIENTS[] = {
    CookingCatalog::WHEAT,  CookingCatalog::POTATO,       CookingCatalog::CARROT,       CookingCatalog::ONION,
    CookingCatalog::TOMATO, CookingCatalog::LETTUCE,      CookingCatalog::PORK,         CookingCatalog::BEEF,
    CookingCatalog::MUTTON, CookingCatalog::CHICKEN,      CookingCatalog::FISH,         CookingCatalog::UNKNOWN_MEAT,
    CookingCatalog::EGG,    CookingCatalog::RED_MUSHROOM, CookingCatalog::BLUE_MUSHROOM};

// The scene's farm clock: the device's clock, set back two minutes while F10 holds the farm blocked.
class KitchenFarmClock final : public FarmClockSource {
public:
    // Seconds added to the device clock. press(10) flips it between 0 and -120, and any value
    // other than 0 is what the status line reports as blocked.
    int64_t system_offset = 0;
    // Floored before the offset is added, so the result stays in whole seconds: 1000.9 with an
    // offset of -120 gives 880.
    int64_t system_unix() override { return int64_t(std::floor(Time::get_unix_time())) + system_offset; }
    // Takes no offset: the elapsed-time reading runs on while the wall clock is set back, so the
    // two disagree during a block.
    int64_t monotonic_msec() override { return int64_t(Time::get_ticks_msec()); }
    bool counts_through_sleep() const override { return true; }
};
// One static object outlives every scene instance, so the raw pointer given to FarmTrustedTime
// cannot dangle. Its offset outlives them too, which is why the constructor resets it.
KitchenFarmClock& kitchen_clock() {
    static KitchenFarmClock clock;
    return clock;
}

constexpr const char* DEV_FISH = "res://resources/items/fish/三文鱼";

// `count` caught salmon of growing size into the free slots of `inventory`.
void add_fish(const std::shared_ptr<InventoryData>& inventory, int count, double first_kg) {
    // Loaded once; the new slots share the one item, while weight and length are kept in each
    // slot.
    auto fish = ItemTemplates::load_item(DEV_FISH, "KitchenDevScene");
    if (!inventory || !fish) return;
    for (int i = 0; i < count; ++i)
        for (auto& slot : inventory->slot_datas)
            if (!slot) {
                // Each outer pass fills the first free slot and breaks. With no slot free, the
                // pass places nothing and that fish is dropped.
                slot = std::make_shared<SlotData>(fish, 1);
                // Fish i weighs first_kg + 1.5 * i. Three fish from 1.5 kg come out at 1.5, 3.0
                // and 4.5 kg, measuring 35, 45 and 55 cm.
                slot->fish_weight_kg = first_kg + 1.5 * i;
                slot->fish_length_cm = 35.0 + 10.0 * i;
                break;
            }
    // The slots were written directly, so the change is announced by hand, once for the whole
    // batch and even if nothing fitted.
    inventory->emit_inventory_updated();
}

// Null while no player is alive; callers test for it and do not keep the result between presses.
std::shared_ptr<InventoryData> backpack() {
    PlayerBody* player = PlayerBody::live_player();
    return player ? player->get_inventory_data() : nullptr;
}
} // namespace

KitchenDevScene::KitchenDevScene() {
    set_name("KitchenDevScene");
    // Clears an offset that an earlier instance of the scene left on, before farm code can read
    // the clock.
    kitchen_clock() = KitchenFarmClock{};
    FarmTrustedTime::set_source(&kitchen_clock());
    // Added here and not in _ready, so the level already sits in the container when Game::_ready
    // runs.
    get_level_container()->add_child(std::make_unique<MyIslandScene>());
    make_child<DevFunctionKeys>(
        11, [this](int key_number) { press(key_number); }, true);
    _status = add_dev_status_label(this, "KitchenDevHud", "KitchenDevStatus");
}

// Withdraws the clock, so that an offset still switched on does not reach farm time after the
// scene is gone.
KitchenDevScene::~KitchenDevScene() { FarmTrustedTime::set_source(nullptr); }

void KitchenDevScene::_ready() {
    if (auto* farm = autoload<FarmManager>()) farm->reload_from_profile(); // on the scene's clock
    Game::_ready();
    const std::string page = OS::get_environment(PAGE_ENV);
    // The timer belongs to the tree and may fire after the scene was freed; the weak reference
    // makes that a no-op. The page is captured by value because the local is gone by then.
    WeakRef<KitchenDevScene> self(this);
    get_tree()->create_timer(0.3, true)->timeout.connect([self, page] {
        if (KitchenDevScene* s = self.get()) s->_stage_page(page);
    });
}

// Ingredients, barrels and grown animals are set up for every page, so an empty or unknown page
// stops there. The page tests below are not exclusive: 3 passes both the level step and the panel
// step, 5 both the queue step and the panel step.
void KitchenDevScene::_stage_page(const std::string& page) {
    press(1);
    _place_barrels();
    press(11);
    // Applied before the panel is opened further down, so page 3 opens it on level 12 and does not
    // change the level under an open panel.
    if (page == "3")
        if (auto* cooking = autoload<CookingManager>()) cooking->apply_record(Json{{"level", 12}, {"xp", 100}});
    if (page == "4" || page == "5") press(7);
    if (page == "5")
        if (auto* station = dynamic_cast<Butchery*>(find_child("Butchery", true)); station && station->get_panel())
            if (PlayerBody* player = PlayerBody::live_player())
                station->get_panel()->open(player->get_inventory_data());
    if (page == "6" || page == "7")
        if (auto* station = dynamic_cast<Butchery*>(find_child("Butchery", true)); station && station->get_panel())
            if (PlayerBody* player = PlayerBody::live_player()) {
                ButcheryPanel* panel = station->get_panel();
                panel->open(player->get_inventory_data());
                if (page == "6") {
                    // Weighs in at 1.0 and 2.5 kg. They go in before the chooser is pressed, so
                    // that it opens on a backpack which already holds them.
                    add_fish(player->get_inventory_data(), 2, 1.0);
                    panel->press_fish_select();
                } else {
                    panel->get_tabs()->set_current_tab(1);
                    panel->press_livestock_select();
                }
            }
    if (page == "2" || page == "3") {
        press(4);
        if (auto* panel = dynamic_cast<CookingWorkshop*>(workshop_panel(COOKING))) panel->select_recipe(4);
    }
}

void KitchenDevScene::_place_barrels() {
    // Two fish barrels with three fish each, beside the butchery station.
    auto* station = dynamic_cast<Node2D*>(find_child("Butchery", true));
    // The parent is needed as well, since the barrels become siblings of the station.
    if (station == nullptr || station->get_parent() == nullptr) return;
    const char* ids[] = {"kitchen-dev-barrel-a", "kitchen-dev-barrel-b"};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(FishBarrel::SCENE_PATH);
        auto* barrel = dynamic_cast<FishBarrel*>(made.get());
        if (barrel == nullptr) continue;
        // Sharing the station's parent lets its local position be offset directly: the barrels
        // stand 28 and 46 units to the right and 6 down.
        barrel->set_position(station->get_position() + Vector2(28.0f + 18.0f * float(i), 6.0f));
        // Ownership passes to the parent here; barrel stays usable because the node itself does
        // not move in memory.
        station->get_parent()->add_child(std::move(made));
        barrel->setup_new(ids[i], 16);
        // The first barrel holds 2.0, 3.5 and 5.0 kg, the second 3.0, 4.5 and 6.0 kg.
        add_fish(barrel->get_inventory_data(), 3, 2.0 + i);
    }
}

void KitchenDevScene::press(int key_number) {
    auto bag = backpack();
    auto* cooking = autoload<CookingManager>();
    switch (key_number) {
    case 1:
        if (bag)
            for (const char* path : INGREDIENTS)
                if (auto item = ItemTemplates::load_item(path, "KitchenDevScene")) bag->pick_up_item(item, 10);
        break;
    case 7:
        // Three caught fish of growing size, then every fish of the backpack into the butchery queue.
        if (bag) {
            add_fish(bag, 3, 1.5);
            std::vector<ButcheryQueueManager::Entry> entries;
            // Listed after add_fish, so the three new fish are queued along with those caught
            // earlier.
            for (const ButcheryFishEntry& f : ButcheryService::list_fish_entries(bag)) {
                ButcheryQueueManager::Entry e;
                e.fish = f;
                entries.push_back(std::move(e));
            }
            if (auto* queue = autoload<ButcheryQueueManager>()) queue->enqueue_fish(entries);
        }
        break;
    case 8: {
        std::vector<ButcheryQueueManager::Entry> entries;
        for (const ButcheryLivestockEntry& l : LivestockButcheryService::list_livestock_select_entries()) {
            ButcheryQueueManager::Entry e;
            e.livestock = l;
            entries.push_back(std::move(e));
        }
        if (auto* queue = autoload<ButcheryQueueManager>()) queue->enqueue_livestock(entries);
        break;
    }
    case 9:
        if (auto* queue = autoload<ButcheryQueueManager>()) queue->cancel_all();
        break;
    case 10:
        // The farm clock blocked (the device clock set back behind the farm's anchor) or freed again.
        kitchen_clock().system_offset = kitchen_clock().system_offset == 0 ? -120 : 0;
        // Asked right after the flip, so the farm's check runs against the new offset; the answer
        // itself is not used here.
        if (auto* farm = autoload<FarmManager>()) farm->is_time_cheat_blocked();
        break;
    case 11:
        // A grown sheep and a grown chicken in the first two livestock slots.
        if (auto* farm = autoload<FarmManager>()) {
            const int64_t now = FarmTrustedTime::now_unix();
            const char* species[] = {"sheep", "chicken"};
            for (int64_t slot = 0; slot < 2; ++slot) {
                // An occupied slot is left alone, so pressing the key again replaces no animal.
                if (farm->farm.get_livestock_entry(slot) != nullptr) continue;
                FarmLivestockEntry e;
                e.slot = slot;
                e.species = species[slot];
                // Born one day back and fed for the next 900 s. growth_elapsed is set outright and
                // not derived from the birth time.
                e.born_at = now - 86400;
                e.fed_until = now + 900;
                e.last_growth_tick = now;
                e.growth_elapsed = 1.0e7;
                farm->farm.add_livestock(e);
            }
            farm->save_farm();
        }
        break;
    case 2:
        if (cooking) cooking->grant_cook_xp(1000);
        break;
    case 3:
        if (cooking) {
            // The empty record carries neither level nor XP, which puts progress back to its
            // start.
            cooking->apply_record(Json::object());
            cooking->save_cooking();
            // Emitted by hand with values read back from the manager, so listeners get what was
            // really applied.
            cooking->cooking_changed.emit(cooking->get_level(), cooking->get_xp(), cooking->get_xp_to_next_level());
        }
        break;
    case 4:
        if (auto* events = autoload<GameEvents>()) events->emit_cooking_open_requested();
        break;
    // Writes one stone into each free slot directly, so the stones are spread out and not stacked.
    // Occupied slots keep their content.
    case 5:
        if (bag)
            if (auto stone = ItemTemplates::load_item("res://resources/items/rock", "KitchenDevScene"))
                for (auto& slot : bag->slot_datas)
                    if (!slot) slot = std::make_shared<SlotData>(stone, 1);
        if (bag) bag->emit_inventory_updated();
        break;
    case 6:
        if (bag) {
            // A null slot is a free one. The vector keeps its length, so the backpack's capacity
            // does not change.
            for (auto& slot : bag->slot_datas) slot.reset();
            bag->emit_inventory_updated();
        }
        break;
    default: break;
    }
}

void KitchenDevScene::_process(double delta) {
    Game::_process(delta);
    if (_status == nullptr) return;
    const auto* cooking = autoload<CookingManager>();
    const int64_t level = cooking ? cooking->get_level() : 1;
    const int64_t xp = cooking ? cooking->get_xp() : 0;
    // Rebuilt only when the numbers change, so an idle frame allocates nothing.
    const auto* queue = autoload<ButcheryQueueManager>();
    const int64_t waiting = queue ? int64_t(queue->get_fish_queue().size() + queue->get_livestock_queue().size()) : 0;
    // -1 means no running job. _shown_percent starts at -2, so even an idle first frame counts as
    // a change and writes the label.
    int64_t percent = -1;
    if (queue && queue->get_active_job().active) {
        const auto& job = queue->get_active_job();
        // An elapsed 3 s of 4 s gives 75; the cap holds an overrun of 5 s at 100. A due time of
        // zero or less gives 100 without dividing.
        percent = job.due_sec() > 0.0 ? int64_t(100.0 * std::min(1.0, job.elapsed / job.due_sec())) : 100;
    }
    const bool blocked = kitchen_clock().system_offset != 0;
    if (level == _shown_level && xp == _shown_xp && waiting == _shown_waiting && percent == _shown_percent &&
        blocked == _shown_blocked)
        return;
    // All five compared values must be stored here; one left out would rebuild the text on every
    // frame after it changed.
    _shown_blocked = blocked;
    _shown_level = level;
    _shown_xp = xp;
    _shown_waiting = waiting;
    _shown_percent = percent;
    std::string job = percent < 0 ? "idle" : std::to_string(percent) + "%";
    _status->set_text("Kitchen  cooking Lv." + std::to_string(level) + " XP " + std::to_string(xp) + "  butchery " +
                      job + ", " + std::to_string(waiting) + " waiting" + (blocked ? "  farm clock BLOCKED" : "") +
                      "\nF1 ingredients  F2 +1000 XP  F3 Lv.1  F4 pot  F5 fill bag  F6 empty bag  F7 queue "
                      "fish  F8 queue livestock  F9 cancel queue\nF10 block/free the farm clock  F11 grown animals");
}
