// The butchery queue beside the farm and the butcher: a blocked farm clock ignores enqueues and freezes
// the running job (the panel says why and keeps its picks), adult animals picked in the panel and
// slaughtered in slot order, the station asking for a backpack and naming the assist once unlocked, the
// butcher's preferences and what they read when never stored, the unlock quest slaughtering the adult
// animals at once, the storage notice at most once in 120 s, and a barrel fish whose barrel the placed
// objects no longer know.
#include "engine/core/time.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/quests/quest_definition.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/interactable/butchery/butchery.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "tests/src/resources/farm/farm_test_support.hpp"

using namespace farm_test;

namespace {
constexpr const char* FISH = "res://resources/items/fish/三文鱼";
// Turns seconds into frames in `run_seconds`; tests also add one or two of it to step just past
// the end of a job.
constexpr double FRAME = 1.0 / 60.0;

// A farm world with the quest service and the butchery queue on top. The two counters rise with
// each signal of the queue, so a test can note a count, make a call and tell whether it announced
// anything.
class ButcheryAssistTest : public FarmWorld {
protected:
    QuestManager* quests = nullptr;
    int queue_signals = 0;
    int preference_signals = 0;

    void SetUp() override {
        // Switched on before the base world is built, so that whatever reads the time during its
        // setup already sees the virtual clock. `TearDown` undoes the two in reverse order.
        Time::use_virtual_clock(true);
        FarmWorld::SetUp();
        boot();
    }
    void TearDown() override {
        FarmWorld::TearDown();
        Time::use_virtual_clock(false);
    }
    // The quest service with the unlock quest alone, then the queue (it listens to the quest service).
    void boot() {
        Node* root = tree->get_root();
        auto unlock = std::make_shared<QuestDefinition>();
        unlock->id = ButcheryQueueManager::BUTCHERY_ASSIST_QUEST_ID;
        unlock->title = "屠夫的手艺";
        auto node = std::make_unique<QuestManager>();
        // The definitions go in before the node joins the tree, so the service already knows the
        // unlock quest when it starts.
        node->set_definitions({unlock});
        quests = static_cast<QuestManager*>(root->add_child(std::move(node)));
        add_autoload<ButcheryQueueManager>(root);
        tree->step(2);
        manager()->register_player_inventory(backpack);
        // Connected last, so signals sent while the services start are not counted.
        queue()->queue_changed.connect([this] { ++queue_signals; }, root);
        queue()->slaughter_assist_preference_changed.connect([this] { ++preference_signals; }, root);
    }
    ButcheryQueueManager* queue() const { return autoload<ButcheryQueueManager>(); }
    // The quest has to be accepted before it can be completed. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void unlock() {
        ASSERT_TRUE(quests->accept_quest(ButcheryQueueManager::BUTCHERY_ASSIST_QUEST_ID));
        ASSERT_TRUE(quests->complete_quest(ButcheryQueueManager::BUTCHERY_ASSIST_QUEST_ID));
    }
    // Puts an animal straight into the farm, without buying or raising it. The growth time is set
    // so high that the farm lists the animal as ready for slaughter, and it is fed until 900 s
    // after T0.
    void adult(int64_t slot, const char* species) {
        FarmLivestockEntry e;
        e.slot = slot;
        e.species = species;
        e.born_at = T0 - 100000;
        e.fed_until = T0 + 900;
        e.last_growth_tick = T0;
        e.growth_elapsed = 1.0e7;
        farm()->farm.add_livestock(e);
    }
    // Writes a fish into the slot, replacing what was there, and returns the entry the service
    // itself lists for it, so tests queue the same data as the game. Weight and length are set
    // because a fish without them cannot be butchered. If the service does not list the slot, the
    // entry comes back with its default fish.
    ButcheryQueueManager::Entry fish_at(int64_t slot) {
        auto s = std::make_shared<SlotData>(item(FISH), 1);
        s->fish_weight_kg = 2.0;
        s->fish_length_cm = 40.0;
        backpack->slot_datas[size_t(slot)] = s;
        ButcheryQueueManager::Entry e;
        for (const ButcheryFishEntry& f : ButcheryService::list_fish_entries(backpack))
            if (f.slot_idx == slot) e.fish = f;
        return e;
    }
    // Blocks or frees the farm clock: the device clock set back behind the farm's anchor, then forward.
    void block_clock(bool blocked) {
        // The two shifts cancel out, so calls must alternate: blocking twice would leave the clock
        // 240 s back, and one release would not free it.
        clock.sys += blocked ? -120 : 120;
        ASSERT_EQ(farm()->is_time_cheat_blocked(), blocked);
    }
    // Rounds up to whole frames, so the run is not cut short: 0.51 s is 30.6 frames and steps 31.
    void run_seconds(double seconds) { tree->step(int(std::ceil(seconds / FRAME)), FRAME); }
    // Adds the toasts on screen to those still waiting, since a notice may be in either place. A
    // toast that has run out is no longer counted, so check soon after the call. Without a hub the
    // result is 0.
    int count_toasts(const std::string& text) const {
        int n = 0;
        if (auto* hub = autoload<GameNotificationHub>()) {
            for (PanelContainer* p : hub->get_active_toasts()) n += GameNotificationHub::get_toast_text(p) == text;
            for (const auto& pending : hub->get_pending()) n += pending.text == text;
        }
        return n;
    }
};
} // namespace

TEST_F(ButcheryAssistTest, ABlockedFarmClockIgnoresEnqueuesAndFreezesTheRunningJob) {
    queue()->enqueue_fish({fish_at(0)});
    // The job must outlast the 0.5 s before the block and the 0.25 s after it; otherwise its
    // elapsed time could not be compared at the end.
    ASSERT_GT(queue()->get_active_job().duration, 1.0);
    run_seconds(0.5);
    const double before = queue()->get_active_job().elapsed;
    // The first fish has already left the queue to become the running job, so this is the stored
    // queue without it.
    const Json saved = store()->get_profile()[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE];
    block_clock(true);
    const int signals = queue_signals;
    queue()->enqueue_fish({fish_at(1)});
    queue()->enqueue_livestock({ButcheryQueueManager::Entry{}});
    EXPECT_TRUE(queue()->get_fish_queue().empty()) << "nothing queued while blocked";
    EXPECT_EQ(queue_signals, signals) << "and no signal";
    EXPECT_EQ(store()->get_profile()[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE], saved) << "and no save";
    // Far longer than a fish job takes, so a job that still ran would be over by now. The exact
    // comparison below allows not even one frame of progress.
    run_seconds(30.0);
    EXPECT_DOUBLE_EQ(queue()->get_active_job().elapsed, before) << "the job stands still";
    block_clock(false);
    run_seconds(0.25);
    EXPECT_GT(queue()->get_active_job().elapsed, before) << "and goes on where it stood";
}

TEST_F(ButcheryAssistTest, PreferencesChangeOnlyWhenUnlockedAndReadTheirDefaults) {
    // Locked: the setters change nothing, and an absent livestock preference reads false.
    queue()->set_livestock_slaughter_assist_requested(false);
    queue()->set_fish_slaughter_assist_requested(true);
    EXPECT_EQ(preference_signals, 0);
    EXPECT_FALSE(queue()->is_fish_slaughter_assist_requested());
    Json profile = store()->get_profile();
    profile.erase(ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED);
    profile.erase(ButcheryQueueManager::PROFILE_KEY_FISH_ASSIST_REQUESTED);
    ASSERT_TRUE(store()->patch_keys(profile));
    // The reload makes the queue read its preferences from a profile without the two keys. The
    // livestock default depends on the unlock, which is why the same steps come again at the end
    // with another result.
    queue()->reload_from_profile();
    EXPECT_FALSE(queue()->is_livestock_slaughter_assist_requested());
    EXPECT_FALSE(queue()->is_fish_assist_enabled());

    unlock();
    struct Case {
        bool fish;
        bool enabled;
        const char* toast;
    };
    // The order of the rows matters. After the unlock livestock reads true and fish false, so the
    // rows go true, false, true for livestock and false, true, false for fish. Each row is
    // therefore a real change; a row repeating the current value would send no signal.
    for (const Case& c : {Case{false, false, "屠夫已暂停帮忙自动屠宰"}, Case{false, true, "屠夫将继续帮忙自动屠宰"},
                          Case{true, true, "屠夫已开始自动屠宰鱼桶中的鱼"}, Case{true, false, "屠夫已暂停自动宰鱼"}}) {
        const int signals = preference_signals;
        auto set = [&](bool v) {
            if (c.fish)
                queue()->set_fish_slaughter_assist_requested(v);
            else
                queue()->set_livestock_slaughter_assist_requested(v);
        };
        set(c.enabled);
        set(c.enabled); // the same value again changes nothing
        // Two calls, one signal: the second call finds the value already set.
        EXPECT_EQ(preference_signals, signals + 1) << c.toast;
        EXPECT_EQ(count_toasts(c.toast), 1) << c.toast;
        const char* key = c.fish ? ButcheryQueueManager::PROFILE_KEY_FISH_ASSIST_REQUESTED
                                 : ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED;
        EXPECT_EQ(store()->get_profile()[key], Json(c.enabled)) << "saved: " << c.toast;
    }
    // Unlocked now: an absent livestock preference reads true, an absent fish one false.
    profile = store()->get_profile();
    profile.erase(ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED);
    profile.erase(ButcheryQueueManager::PROFILE_KEY_FISH_ASSIST_REQUESTED);
    ASSERT_TRUE(store()->patch_keys(profile));
    queue()->reload_from_profile();
    EXPECT_TRUE(queue()->is_livestock_assist_enabled());
    EXPECT_FALSE(queue()->is_fish_slaughter_assist_requested());
}

TEST_F(ButcheryAssistTest, TurningInTheUnlockQuestSlaughtersTheAdultsAtOnce) {
    adult(0, "sheep");
    adult(1, "chicken");
    // Makes sure both animals count as adult first; otherwise the empty list after the unlock
    // would prove nothing.
    ASSERT_EQ(farm()->list_slaughterable_livestock().size(), 2u);
    const int preferences = preference_signals;
    unlock();
    // No frame is stepped after `unlock`, so the slaughter has to happen within the completion of
    // the quest, not in a timed job.
    EXPECT_TRUE(farm()->list_slaughterable_livestock().empty()) << "both slaughtered at once";
    EXPECT_EQ(count(backpack, FarmLivestockCatalog::get_meat_item("sheep")->get_path().c_str()),
              FarmLivestockCatalog::get_meat_yield("sheep"));
    EXPECT_GT(count(backpack, FarmLivestockCatalog::get_meat_item("chicken")->get_path().c_str()), 0);
    EXPECT_EQ(count_toasts("屠夫已开始帮忙自动屠宰成年家畜"), 1);
    EXPECT_EQ(preference_signals, preferences) << "the unlock is no preference change";
    // The unlock stores the livestock preference as true although it sends no preference signal;
    // the fish preference stays off.
    EXPECT_EQ(store()->get_profile()[ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED], Json(true));
    EXPECT_FALSE(queue()->is_fish_slaughter_assist_requested());
}

TEST_F(ButcheryAssistTest, TheStorageNoticeShowsAtMostOnceInTwoMinutes) {
    // Unlocked while the farm is still empty, so the slaughter that comes with the unlock finds no
    // animal and uses up no notice.
    unlock();
    // A full backpack and no planting box: each assist run ends at the first animal.
    for (int64_t i = 0; i < int64_t(backpack->slot_datas.size()); ++i) put(backpack, i, COAL, 99);
    struct Step {
        double wait;
        int notices;
    };
    adult(0, "pig");
    // The waits add up to 0, 60, 119 and 121 s after the first notice. The first three runs fall
    // within the 120 s and leave the count at 1; the last is past them and brings the second
    // notice.
    for (const Step& s : {Step{0.0, 1}, Step{60.0, 1}, Step{59.0, 1}, Step{2.0, 2}}) {
        // Moves the clock without stepping frames, so the earlier toast is still there and the
        // count is the total so far.
        Time::advance_virtual_usec(uint64_t(s.wait * 1.0e6));
        queue()->run_assist_on_timer();
        EXPECT_EQ(count_toasts(ButcheryQueueManager::MSG_STORAGE_NOTICE), s.notices) << "after " << s.wait << " s";
    }
    EXPECT_EQ(farm()->list_slaughterable_livestock().size(), 1u) << "the animal stays";
}

TEST_F(ButcheryAssistTest, ABarrelFishWhoseBarrelThePlacedObjectsNoLongerKnowIsDropped) {
    auto* placed = add_autoload<PlacedObjectManager>(tree->get_root());
    tree->step(1);
    placed->reload_from_profile();
    // Only once the placed objects are loaded can a missing barrel be taken as gone; a barrel fish
    // may otherwise be put back to wait.
    ASSERT_TRUE(placed->is_profile_objects_loaded());
    auto gone = fish_at(0);
    // A valid backpack fish relabelled as a barrel fish. Slot 0 still holds it, so the skip shows
    // that the source decides where the queue looks, not the slot.
    gone.source = "barrel";
    gone.barrel_id = "picked-up-barrel";
    auto behind = fish_at(1);
    queue()->enqueue_fish({gone, behind});
    // Two frames past the end of the first job, early enough that the second is still running.
    run_seconds(queue()->get_active_job().duration + 2 * FRAME);
    ASSERT_TRUE(queue()->get_active_job().active);
    EXPECT_EQ(queue()->get_active_job().entry.fish.slot_idx, 1) << "the fish behind it goes on";
    EXPECT_EQ(count_toasts("屠宰任务跳过（三文鱼）：鱼已不在来源库存中"), 1);
    EXPECT_TRUE(backpack->slot_datas[0]) << "the fish stays where it is";
}

TEST_F(ButcheryAssistTest, ThePanelKeepsItsPicksWhileTheClockIsBlockedAndQueuesAnimalsBySlot) {
    auto* panel = tree->get_root()->add_child(std::make_unique<ButcheryPanel>());
    tree->step(1);
    fish_at(0);
    // Added in the reverse of slot order, so that the order checked below cannot come from the
    // order of adding.
    adult(1, "chicken");
    adult(0, "sheep");
    auto pick_all = [panel](bool livestock) {
        if (livestock)
            panel->press_livestock_select();
        else
            panel->press_fish_select();
        ItemSelectPopup* popup = panel->get_active_popup();
        ASSERT_NE(popup, nullptr);
        // Toggles from the last entry to the first, so the picks arrive backwards and the panel
        // has to sort them. The index is signed because it must reach -1 to end the loop, which
        // also covers an empty popup.
        for (int64_t i = int64_t(popup->get_entries().size()) - 1; i >= 0; --i) popup->toggle_entry(i);
        popup->press_confirm();
    };
    // Blocked before the panel opens, since opening is what shows the first notice; the refused
    // start shows the second.
    block_clock(true);
    panel->open(backpack);
    EXPECT_EQ(count_toasts(FarmManager::TIME_ANOMALY_MSG), 1) << "the panel says why nothing moves";
    pick_all(false);
    ASSERT_EQ(panel->get_pending_fish().size(), 1u);
    panel->press_fish_start();
    EXPECT_EQ(count_toasts(FarmManager::TIME_ANOMALY_MSG), 2);
    EXPECT_EQ(panel->get_pending_fish().size(), 1u) << "the picks stay";
    EXPECT_FALSE(queue()->is_queue_processing());
    block_clock(false);

    pick_all(true);
    ASSERT_EQ(panel->get_pending_livestock().size(), 2u);
    EXPECT_EQ(panel->get_pending_livestock()[0].livestock.slot, 0) << "sorted by slot";
    panel->press_livestock_start();
    panel->press_fish_start(); // busy now: nothing
    EXPECT_EQ(panel->get_pending_fish().size(), 1u);
    ASSERT_TRUE(queue()->get_active_job().active);
    EXPECT_TRUE(queue()->get_active_job().livestock);
    EXPECT_EQ(queue()->get_active_job().entry.livestock.slot, 0);
    // The sheep takes 9 s and the chicken 6.5 s, with one second to spare. The fish was refused
    // while the animals ran, so the queue is idle afterwards.
    run_seconds(9.0 + 6.5 + 1.0);
    EXPECT_FALSE(queue()->is_queue_processing());
    EXPECT_TRUE(farm()->list_slaughterable_livestock().empty());
    EXPECT_EQ(count(backpack, FarmLivestockCatalog::get_meat_item("sheep")->get_path().c_str()),
              FarmLivestockCatalog::get_meat_yield("sheep"));
}

TEST_F(ButcheryAssistTest, TheStationNeedsABackpackAndTellsOfTheAssistOnceUnlocked) {
    auto* station = tree->get_root()->add_child(std::make_unique<Butchery>());
    tree->step(1);
    ASSERT_NE(station->get_panel(), nullptr);
    station->interact();
    EXPECT_FALSE(station->get_panel()->is_visible()) << "only while the player is near";
    // Set by hand in place of a player walking up, so the next call gets past the nearness check
    // and stops at the missing backpack.
    station->can_interact = true;
    station->interact();
    EXPECT_FALSE(station->get_panel()->is_visible());
    EXPECT_EQ(count_toasts(Butchery::MSG_NO_BACKPACK), 1);

    // The station can open from here on: a body in the player group now carries the backpack.
    auto* body = tree->get_root()->add_child(std::make_unique<PlayerBody>());
    body->set_inventory_data(backpack);
    body->add_to_group(GameGroups::PLAYER);
    tree->step(1);
    struct Case {
        bool unlocked;
        size_t lines;
    };
    // The locked row comes first because the unlock lasts for the rest of the test.
    for (const Case& c : {Case{false, 2}, Case{true, 3}}) {
        if (c.unlocked) unlock();
        station->interact();
        ASSERT_TRUE(station->get_panel()->is_visible());
        EXPECT_TRUE(tree->is_paused());
        const std::string hint = station->get_panel()->get_hint_label()->get_text();
        // Lines are newlines plus one: two newlines make the three lines expected once the assist
        // is unlocked.
        EXPECT_EQ(size_t(std::count(hint.begin(), hint.end(), '\n')) + 1, c.lines) << hint;
        EXPECT_EQ(hint.find("成年家畜可在屠夫处开启自动屠宰") != std::string::npos, c.unlocked) << hint;
        // Closing must lift the pause that opening set, and it lets the next row open the panel
        // afresh with a new hint.
        station->get_panel()->close();
        EXPECT_FALSE(tree->is_paused());
    }
}
