#pragma once
// ButcheryQueueManager (global service, node "ButcheryQueueManager"): butchers in the background. One queue
// of livestock and one of fish, one job at a time for a fixed duration; at the job's end the entry is
// butchered through the butchery services (meat to the planting box first, then the backpack). Job time is
// frame time, counted also while the tree is paused; the queue halts while the farm clock is blocked.
//
// The queues, the running job and the butcher's two preferences live in the profile under five keys. The
// running job's `elapsed` is patched into the profile before every write of any kind (a pre-write step,
// no write of its own), so a restart resumes from the last write.
//
// A queued fish names its template by path, so an entry read back after a restart finds its fish as a
// live one does (the same slot, template, weight and length). A job that comes due while the farm clock
// is blocked waits for the clock whole; it is never dropped.
//
// A barrel fish whose barrel is not loaded waits (put back at the front); one whose barrel can never be
// found again (no placed id after a reload, or an id the placed-object service no longer knows because
// the barrel was picked up) is dropped with the skip notice instead of blocking the fish behind it.
//
// Every saved entry that is a dictionary is read back into its place in the queue and written back as the
// save holds it while it waits. One the game cannot butcher (a slot no fish or animal stands in, an item
// path that is no packaged fish or meat template) runs as a job like any other and is refused when it
// ends: a fish with the skip notice, an animal silently; either is then dropped. A saved job time is held
// to the longest a job of its kind takes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/butchery/butchery_service.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"

class InventoryData;

class ButcheryQueueManager : public Node, public ButcheryAssistLink, public FarmButcheryAssist {
    QM_CLASS(ButcheryQueueManager, Node)
public:
    static constexpr const char* NODE_NAME = "ButcheryQueueManager";
    static constexpr const char* BUTCHERY_ASSIST_QUEST_ID = "butcher_master_craft";
    static constexpr double STORAGE_NOTICE_COOLDOWN_SEC = 120.0;
    static constexpr const char* PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED = "butcher_livestock_assist_requested";
    static constexpr const char* PROFILE_KEY_FISH_ASSIST_REQUESTED = "butcher_fish_assist_requested";
    static constexpr const char* PROFILE_KEY_FISH_QUEUE = "butcher_fish_queue";
    static constexpr const char* PROFILE_KEY_LIVESTOCK_QUEUE = "butcher_livestock_queue";
    static constexpr const char* PROFILE_KEY_ACTIVE_JOB = "butcher_active_job";
    static constexpr int64_t MAX_SLOT = 1023;
    // The most a queue can hold: a fish for every slot of the largest backpack and of twenty full fish
    // barrels, an animal for every livestock slot. An enqueue past it adds nothing more; a saved queue is
    // read back whole.
    static constexpr int64_t MAX_FISH_QUEUE = (MAX_SLOT + 1) + 20 * 64;
    static constexpr int64_t MAX_LIVESTOCK_QUEUE = 8;
    static constexpr const char* MSG_JOB_SKIPPED = "屠宰任务跳过（%s）：%s";
    static constexpr const char* MSG_STORAGE_NOTICE = "种植箱与背包已满，屠夫已暂停自动屠宰";
    static constexpr const char* MSG_FISH_ASSIST_COUNT = "屠夫已自动屠宰鱼桶中的 %d 条鱼";

    // A queued entry: a fish (from the backpack or a barrel) or an animal.
    struct Entry {
        ButcheryFishEntry fish;           // fish entries
        ButcheryLivestockEntry livestock; // livestock entries
        std::string source;               // "barrel" for a barrel fish
        std::string barrel_id;            // the barrel's placed id
        std::weak_ptr<InventoryData> barrel_inv;
        std::shared_ptr<const Json> stored; // the row as read from the save; null for an entry queued in play
    };
    struct Job {
        bool active = false;
        bool livestock = false;
        Entry entry;
        double elapsed = 0.0;
        double duration = 0.0; // as started, or as the save holds it

        // The job's time, held to the longest a job of its kind takes (a saved duration may be anything).
        double due_sec() const;
    };

    ButcheryQueueManager();
    void _ready() override;
    void _process(double delta) override;

    void reload_from_profile();
    Json get_profile_patch() const;

    // ButcheryAssistLink: the butcher's two buttons.
    bool is_butchery_assist_unlocked() const override;
    bool is_livestock_slaughter_assist_requested() const override { return _livestock_assist_requested; }
    bool is_fish_slaughter_assist_requested() const override { return _fish_assist_requested; }
    Signal<>& slaughter_assist_preference_changed_signal() override { return slaughter_assist_preference_changed; }
    bool is_livestock_assist_enabled() const { return is_butchery_assist_unlocked() && _livestock_assist_requested; }
    bool is_fish_assist_enabled() const { return is_butchery_assist_unlocked() && _fish_assist_requested; }
    void set_livestock_slaughter_assist_requested(bool enabled) override;
    void set_fish_slaughter_assist_requested(bool enabled) override;

    bool is_queue_processing() const { return _processing || _job.active; }
    const std::vector<Entry>& get_fish_queue() const { return _fish_queue; }
    const std::vector<Entry>& get_livestock_queue() const { return _livestock_queue; }
    const Job& get_active_job() const { return _job; }

    void enqueue_fish(const std::vector<Entry>& entries);
    void enqueue_livestock(const std::vector<Entry>& entries);
    void cancel_all();

    // The farm's 45-second timer (FarmButcheryAssist) and the entry to the home island.
    void run_assist_on_timer() override;
    void run_assist_on_island_enter();
    void run_livestock_auto_slaughter();
    void run_fish_auto_slaughter() override;

    // The stored form of an entry (an entry read from the save: its row as read) and its reading back
    // (false for a value that is no dictionary, which is dropped). `known` holds the templates a read has
    // already looked up by their path (a long queue names few).
    using KnownItems = std::map<std::string, std::shared_ptr<ItemData>>;
    static Json entry_to_json(const Entry& entry, bool livestock);
    static bool entry_from_json(const Json& value, bool livestock, Entry& out, KnownItems* known = nullptr);

    Signal<> queue_changed;
    Signal<> slaughter_assist_preference_changed;

private:
    Json _queue_to_json(bool livestock) const;
    void _save();
    void _pre_write_sync();
    Json _job_to_json() const;
    // The patch for an assembled write: only the keys the profile does not hold yet (the only ones the
    // store takes), so a write does not build the whole queue to throw it away.
    Json _patch_of_missing_keys() const;
    void _tick(double delta);
    void _start_next_job();
    void _finish_job();
    void _show_storage_notice();
    bool _farm_blocked() const;
    std::shared_ptr<InventoryData> _backpack() const;
    std::shared_ptr<InventoryData> _find_barrel(const Entry& entry) const;
    bool _barrel_gone_for_good(const Entry& entry) const;
    void _on_quest_turned_in(const std::string& id);

    bool _livestock_assist_requested = true;
    bool _fish_assist_requested = false;
    std::vector<Entry> _fish_queue;
    std::vector<Entry> _livestock_queue;
    Job _job;
    bool _processing = false;
    double _running_sec = 0.0;
    double _storage_notice_at = -999.0;
    bool _assist_running = false;
    bool _reloaded_once = false;
};
