// The butchery queue: livestock before fish at every job start, frame time that also runs while paused,
// a moved fish skipped, a barrel fish that waits or is given up, the stored form read back by its rules,
// and a restart that resumes the running job from the last write.
#include <functional>
#include <set>

#include "engine/core/log.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "tests/src/resources/cooking/cooking_test_support.hpp"
#include "tests/support/toast_texts.hpp"

using namespace cooking_test;

namespace {
constexpr const char* FISH = "res://resources/items/fish/三文鱼";
constexpr double FRAME = 1.0 / 60.0;

class ButcheryQueueTest : public KitchenWorld {
protected:
    std::shared_ptr<InventoryData> bag;
    std::vector<std::string> job_types;
    std::string _last_job;

    void SetUp() override {
        KitchenWorld::SetUp();
        boot();
    }
    void boot() {
        add_autoload<ButcheryQueueManager>(tree->get_root());
        tree->step(2);
        bag = make_inventory(12);
        manager()->register_player_inventory(bag);
        queue()->queue_changed.connect(
            [this] {
                // One record a job: its kind, at the signal of its start.
                const auto& job = queue()->get_active_job();
                if (!job.active) return;
                const std::string id = (job.livestock ? "livestock:" + std::to_string(job.entry.livestock.slot)
                                                      : "fish:" + std::to_string(job.entry.fish.slot_idx));
                if (id == _last_job) return;
                _last_job = id;
                job_types.push_back(job.livestock ? "livestock" : "fish");
            },
            tree->get_root());
    }
    ButcheryQueueManager* queue() const { return autoload<ButcheryQueueManager>(); }

    ButcheryQueueManager::Entry fish_at(int64_t slot, double kg) {
        auto s = put(bag, slot, FISH, 1);
        s->fish_weight_kg = kg;
        s->fish_length_cm = 40.0;
        ButcheryQueueManager::Entry e;
        for (const ButcheryFishEntry& f : ButcheryService::list_fish_entries(bag))
            if (f.slot_idx == slot) e.fish = f;
        return e;
    }
    static ButcheryQueueManager::Entry animal(int64_t slot, const char* species) {
        ButcheryQueueManager::Entry e;
        e.livestock.slot = slot;
        e.livestock.species = species;
        e.livestock.key = "livestock:" + std::to_string(slot);
        return e;
    }
    void run_seconds(double seconds) { tree->step(int(std::ceil(seconds / FRAME)) + 1, FRAME); }
    // A toast queued or shown with the text, or (`prefix`) with a text that begins with it.
    bool toast_seen(const std::string& text, bool prefix = false) const {
        auto* hub = autoload<GameNotificationHub>();
        if (hub == nullptr) return false;
        auto matches = [&](const std::string& shown) { return prefix ? shown.rfind(text, 0) == 0 : shown == text; };
        for (const auto& p : hub->get_pending())
            if (matches(p.text)) return true;
        std::function<bool(Node*)> walk = [&](Node* n) {
            if (auto* label = dynamic_cast<Label*>(n); label && matches(label->get_text())) return true;
            for (Node* c : n->get_children())
                if (walk(c)) return true;
            return false;
        };
        return walk(hub);
    }
};
} // namespace

TEST_F(ButcheryQueueTest, LivestockGoesFirstAtEveryJobStartButNeverCutsARunningFish) {
    queue()->enqueue_fish({fish_at(0, 2.0), fish_at(1, 2.5)});
    ASSERT_TRUE(queue()->get_active_job().active);
    queue()->enqueue_livestock({animal(0, "sheep"), animal(1, "chicken")});
    EXPECT_FALSE(queue()->get_active_job().livestock) << "the fish job goes on";
    run_seconds(6.0 + 9.0 + 6.5 + 6.0 + 1.0);
    EXPECT_EQ(job_types, (std::vector<std::string>{"fish", "livestock", "livestock", "fish"}));
    EXPECT_FALSE(queue()->is_queue_processing());
    EXPECT_EQ(count(bag, FISH), 0);
    EXPECT_GT(count(bag, ButcheryService::FISH_MEAT), 0);
}

TEST_F(ButcheryQueueTest, JobTimeRunsWhileTheTreeIsPausedAndAMovedFishIsSkipped) {
    queue()->enqueue_fish({fish_at(3, 2.0), fish_at(4, 2.0)});
    const double first = queue()->get_active_job().duration;
    ASSERT_GT(first, 0.0);
    tree->set_paused(true);
    run_seconds(first / 2.0);
    EXPECT_GT(queue()->get_active_job().elapsed, 0.0);
    // The first fish moves to another slot before its job ends.
    bag->slot_datas[7] = bag->slot_datas[3];
    bag->slot_datas[3].reset();
    run_seconds(first / 2.0 + FRAME);
    EXPECT_TRUE(toast_seen("屠宰任务跳过（三文鱼）：鱼已不在来源库存中"));
    EXPECT_TRUE(bag->slot_datas[7]) << "the moved fish stays";
    EXPECT_TRUE(queue()->get_active_job().active) << "the next job starts in the same frame";
    EXPECT_EQ(queue()->get_active_job().entry.fish.slot_idx, 4);
    tree->set_paused(false);
}

TEST_F(ButcheryQueueTest, ABarrelFishWaitsForItsBarrelUnlessItCanNeverBeFound) {
    struct Case {
        std::string barrel_id;
        bool waits;
    };
    for (const Case& c : {Case{"barrel-7", true}, Case{"", false}}) {
        queue()->cancel_all();
        auto e = fish_at(5, 2.0);
        e.source = "barrel";
        e.barrel_id = c.barrel_id;
        auto behind = fish_at(6, 2.0);
        queue()->enqueue_fish({e, behind});
        run_seconds(queue()->get_active_job().duration + FRAME);
        const auto& job = queue()->get_active_job();
        ASSERT_TRUE(job.active);
        if (c.waits) {
            EXPECT_EQ(job.entry.source, "barrel") << "put back at the front and run again";
            EXPECT_EQ(queue()->get_fish_queue().size(), 1u);
        } else {
            EXPECT_EQ(job.entry.fish.slot_idx, 6) << "the fish behind it goes on";
            EXPECT_TRUE(toast_seen("屠宰任务跳过（三文鱼）：鱼已不在来源库存中"));
        }
    }
}

TEST_F(ButcheryQueueTest, SavedQueuesAreReadByTheirRules) {
    const Json good = ButcheryQueueManager::entry_to_json(fish_at(2, 2.0), false);
    auto with = [&good](const char* key, Json value) {
        Json e = good;
        e[key] = std::move(value);
        return e;
    };
    Json profile = store()->get_profile();
    profile[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE] = Json::array(
        {good, 5, with("item_path", "res://resources/items/coal"), with("item_path", "res://../secrets/fish"),
         with("slot_idx", 1024), with("slot_idx", 2.5), with("slot_idx", -1), with("fish_weight_kg", "heavy")});
    profile[ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_QUEUE] = "not a list";
    profile[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB] =
        Json{{"type", "fish"}, {"entry", good}, {"elapsed", -4.0}, {"duration", 3.0}};
    ASSERT_TRUE(store()->patch_keys(profile));
    queue()->reload_from_profile();
    // Every dictionary is read back in its place; only the packaged fish loads as an item, and a slot is
    // read as a whole number.
    const auto& fish = queue()->get_fish_queue();
    ASSERT_EQ(fish.size(), 7u) << "only the value that is no dictionary is dropped";
    const struct {
        bool item;
        int64_t slot;
    } read[] = {{true, 2}, {false, 2}, {false, 2}, {true, 1024}, {true, 2}, {true, -1}, {true, 2}};
    for (size_t i = 0; i < fish.size(); ++i) {
        EXPECT_EQ(bool(fish[i].fish.item), read[i].item) << i;
        EXPECT_EQ(fish[i].fish.slot_idx, read[i].slot) << i;
    }
    EXPECT_EQ(fish[6].fish.fish_weight_kg, -1.0) << "an unreadable weight counts as missing";
    EXPECT_TRUE(queue()->get_livestock_queue().empty());
    EXPECT_TRUE(queue()->get_active_job().active);
    EXPECT_EQ(queue()->get_active_job().elapsed, 0.0);
    profile[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB] = Json{{"type", "dragon"}, {"entry", good}};
    ASSERT_TRUE(store()->patch_keys(profile));
    queue()->reload_from_profile();
    EXPECT_FALSE(queue()->get_active_job().active);
}

// A save whose queues hold entries the game cannot butcher beside two fish it can: a slot outside the
// backpack, below zero or not whole (cut to a slot whose stack is no recorded fish), an item that is no
// packaged fish (a wheat, a path out of the packaged folder, a user file, none), animals in a slot past
// any farm or with a fish for meat, and a running job of such an entry. Every entry is read back in its
// place and written back as saved while it waits; each runs as a job, the fish that cannot be butchered
// end with the skip notice that says why, the animals without a word, and all of them are dropped. The
// two fish are butchered, and the stack nobody can butcher stays.
TEST_F(ButcheryQueueTest, EntriesTheGameCannotButcherRunAndAreRefusedAtTheirEnd) {
    auto keep = put(bag, 5, FISH, 1); // a fish without a recorded weight and length
    const Json two = ButcheryQueueManager::entry_to_json(fish_at(2, 2.0), false);
    const Json three = ButcheryQueueManager::entry_to_json(fish_at(3, 2.5), false);
    auto with = [](Json e, const char* key, Json value) {
        e[key] = std::move(value);
        return e;
    };
    Json no_item = two;
    no_item.erase("item_path");
    const std::string any_fish = LocaleManager::tr(ButcheryService::FISH_FALLBACK_NAME);
    const std::string salmon = ItemDisplay::get_item_name(item(FISH).get());
    const struct {
        Json row;
        std::string name, reason;
    } cannot[] = {
        {with(two, "slot_idx", 4000), any_fish, ButcheryService::MSG_INVALID_SLOT},
        {with(two, "slot_idx", -1), any_fish, ButcheryService::MSG_INVALID_SLOT},
        {with(two, "slot_idx", 5.5), salmon, ButcheryService::MSG_FISH_GONE},
        {with(with(two, "slot_idx", 5), "item_path", "res://resources/items/ingredients/小麦"), any_fish,
         ButcheryService::MSG_INVALID_REQUEST},
        {with(with(two, "slot_idx", 5), "item_path", "res://resources/items/fish/../../../secrets"), any_fish,
         ButcheryService::MSG_INVALID_REQUEST},
        {with(with(two, "slot_idx", 5), "item_path", "user://三文鱼"), any_fish, ButcheryService::MSG_INVALID_REQUEST},
        {with(no_item, "slot_idx", 5), any_fish, ButcheryService::MSG_INVALID_REQUEST},
    };
    const Json job_entry = with(two, "slot_idx", 1 << 20);
    const Json cow{{"item_path", ""}, {"key", "livestock:0"}, {"quantity", 1}, {"slot", 0}, {"species", "cow"}};
    const Json animals = Json::array({with(cow, "slot", 99999), with(cow, "item_path", FISH)});
    const Json fish_list = Json::array({cannot[0].row, cannot[1].row, two, "not an entry", cannot[2].row, cannot[3].row,
                                        three, cannot[4].row, cannot[5].row, cannot[6].row});
    Json profile = store()->get_profile();
    profile[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE] = fish_list;
    profile[ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_QUEUE] = animals;
    profile[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB] =
        Json{{"type", "fish"}, {"entry", job_entry}, {"elapsed", 1.0}, {"duration", 3.0}};
    ASSERT_TRUE(store()->patch_keys(profile));
    LogCapture log;
    queue()->reload_from_profile();
    EXPECT_TRUE(log.contains("name no packaged fish template")) << "the unknown paths are named in the log";
    ASSERT_TRUE(queue()->get_active_job().active) << "the running job of such an entry runs on";
    EXPECT_EQ(queue()->get_fish_queue().size(), 9u);
    EXPECT_EQ(queue()->get_livestock_queue().size(), 2u);
    // While they wait, the entries go back as the save holds them, in their order.
    Json waiting = fish_list;
    waiting.erase(3);
    const Json patch = queue()->get_profile_patch();
    EXPECT_EQ(patch[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE].dump(), waiting.dump());
    EXPECT_EQ(patch[ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_QUEUE].dump(), animals.dump());
    EXPECT_EQ(patch[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB]["entry"].dump(), job_entry.dump());

    // Frame by frame, every notice noted as it comes (each shows for three seconds only).
    ASSERT_NE(autoload<GameNotificationHub>(), nullptr);
    const double longest =
        2 * LivestockButcheryService::BUTCHERY_TIME_MAX_SEC + 11 * ButcheryEconomy::BUTCHERY_TIME_MAX_SEC;
    const std::set<std::string> notices = test_toasts::seen_while(
        *tree, [this] { return queue()->is_queue_processing(); }, int(longest / FRAME), FRAME);
    const std::string all = test_toasts::lines(notices);
    EXPECT_FALSE(queue()->is_queue_processing());
    EXPECT_TRUE(queue()->get_fish_queue().empty());
    EXPECT_TRUE(queue()->get_livestock_queue().empty());
    auto skipped = [](const std::string& name, const char* reason) {
        return TextFormat::fill(LocaleManager::tr(ButcheryQueueManager::MSG_JOB_SKIPPED),
                                {name, LocaleManager::tr(reason)});
    };
    EXPECT_TRUE(notices.count(skipped(any_fish, ButcheryService::MSG_INVALID_SLOT))) << "the running job's\n" << all;
    for (const auto& c : cannot)
        EXPECT_TRUE(notices.count(skipped(c.name, c.reason.c_str()))) << c.row.dump() << "\n" << all;
    EXPECT_EQ(count(bag, FISH), 1) << "the two fish are butchered, the stack without a record stays";
    EXPECT_EQ(bag->slot_datas[5], keep);
    EXPECT_GT(count(bag, ButcheryService::FISH_MEAT), 0);

    quit();
    Json saved;
    ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &saved);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE], Json::array());
    EXPECT_EQ(saved[ButcheryQueueManager::PROFILE_KEY_LIVESTOCK_QUEUE], Json::array());
    EXPECT_EQ(saved[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB], Json::object());
}

// A saved entry the game can run goes back as the save holds it while it waits, whatever else it holds;
// a running job whose saved time is past any job's ends within the longest job.
TEST_F(ButcheryQueueTest, AWaitingEntryKeepsItsRowAndASavedJobTimeIsHeldToTheLongest) {
    Json waiting = ButcheryQueueManager::entry_to_json(fish_at(3, 2.5), false);
    waiting["barrel_note"] = "from a later version";
    waiting["fish_weight_kg"] = 2.5;
    const Json running = ButcheryQueueManager::entry_to_json(fish_at(2, 2.0), false);
    Json profile = store()->get_profile();
    profile[ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE] = Json::array({waiting});
    profile[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB] =
        Json{{"type", "fish"}, {"entry", running}, {"elapsed", 0.0}, {"duration", 1e300}};
    ASSERT_TRUE(store()->patch_keys(profile));
    queue()->reload_from_profile();
    ASSERT_TRUE(queue()->get_active_job().active);
    run_seconds(ButcheryEconomy::BUTCHERY_TIME_MAX_SEC + 2 * FRAME);
    EXPECT_EQ(count(bag, FISH), 1) << "the job ended within the longest a fish job takes";
    ASSERT_TRUE(queue()->get_active_job().active) << "and the waiting fish runs next";
    quit();
    Json saved;
    ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &saved);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB]["entry"].dump(), waiting.dump());
}

TEST_F(ButcheryQueueTest, ARestartResumesTheJobFromTheLastWrite) {
    queue()->enqueue_livestock({animal(2, "cow")});
    run_seconds(5.0);
    quit(); // a write of another kind carries the job's time
    const double at_write = queue()->get_active_job().elapsed;
    ASSERT_GT(at_write, 4.5);
    start();
    boot();
    const auto& job = queue()->get_active_job();
    ASSERT_TRUE(job.active);
    EXPECT_TRUE(job.livestock);
    EXPECT_NEAR(job.elapsed, at_write, 0.05);
    EXPECT_DOUBLE_EQ(job.duration, 14.0);
    EXPECT_EQ(job.entry.livestock.species, "cow");
}
