/*
 * Runs butchery jobs one at a time over game frames and keeps them in the profile. Enqueueing
 * fills a fish and a livestock queue; _process feeds time to the running job, _finish_job does the
 * actual butchering through the services, and the next job starts from the queues, livestock
 * first. Changes to the queues are followed by a save and queue_changed. The assists share the
 * backpack and the farm clock check but bypass the queues and butcher at once. No work is done
 * while the farm clock is blocked.
 */
#include "src/resources/butchery/butchery_queue_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"

namespace {
constexpr double NOTICE_SEC = 3.0;

void toast(const std::string& text, int kind) {
    if (auto* hub = autoload<GameNotificationHub>()) hub->enqueue(text, kind, NOTICE_SEC);
}

void plant_sound() {
    if (auto* audio = autoload<AudioManager>()) audio->play_plant_sfx();
}

// A slot index read as a whole number (a real is cut to its whole part); -1 where there is no number.
int64_t slot_of(const Json& v) { return JsonUtil::is_number(v) ? JsonUtil::to_int(v, -1) : -1; }

// Missing, non-numeric and non-finite values all give `def`, so the arithmetic on times and
// weights never sees NaN or infinity from a save.
double real_of(const Json& obj, const char* key, double def) {
    auto it = obj.find(key);
    if (it == obj.end() || !JsonUtil::is_number(*it)) return def;
    const double d = it->get<double>();
    return std::isfinite(d) ? d : def;
}

std::string text_of(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}
} // namespace

// The duration may come from a save, so it is held to the limit of its kind here: a stored 1e9
// waits no longer than that limit, and a negative one is due at once.
double ButcheryQueueManager::Job::due_sec() const {
    const double longest =
        livestock ? LivestockButcheryService::BUTCHERY_TIME_MAX_SEC : ButcheryEconomy::BUTCHERY_TIME_MAX_SEC;
    return std::clamp(duration, 0.0, longest);
}

ButcheryQueueManager::ButcheryQueueManager() {
    set_name(NODE_NAME);
    set_process_mode(PROCESS_MODE_ALWAYS);
}

void ButcheryQueueManager::_ready() {
    set_process(true);
    if (auto* quests = autoload<QuestManager>())
        quests->quest_turned_in.connect([this](const std::string& id) { _on_quest_turned_in(id); }, this);
    if (auto* store = autoload<ProfileStorageManager>()) {
        WeakRef<ButcheryQueueManager> weak(this);
        // The four callbacks give the store the keys the profile lacks, read the profile back, add
        // the running job's time before a write, and tell whether the profile has been read at
        // all. They hold weak references, so a call that comes after this node is gone does
        // nothing or gives an empty answer.
        store->register_provider(
            "butchery",
            [weak]() {
                const ButcheryQueueManager* self = weak.get();
                return self ? self->_patch_of_missing_keys() : Json::object();
            },
            [weak]() {
                if (ButcheryQueueManager* self = weak.get()) self->reload_from_profile();
            },
            [weak]() {
                if (ButcheryQueueManager* self = weak.get()) self->_pre_write_sync();
            },
            [weak]() {
                const ButcheryQueueManager* self = weak.get();
                return self != nullptr && self->_reloaded_once;
            });
    }
    WeakRef<ButcheryQueueManager> weak(this);
    // Reads the profile once the current call has unwound, in case the store has not asked for a
    // reload by then. The _reloaded_once test avoids a second read, which would replace the queues
    // and the job in memory.
    if (SceneTree* tree = get_tree())
        tree->call_deferred([weak] {
            if (ButcheryQueueManager* self = weak.get(); self && !self->_reloaded_once) self->reload_from_profile();
        });
}

// ---------------------------------------------------------------- stored form

Json ButcheryQueueManager::entry_to_json(const Entry& e, bool livestock) {
    // An entry read from the save goes back as the save holds it: a queued entry never changes.
    if (e.stored) return *e.stored;
    // Only entries made during play get here. The keys must match those entry_from_json reads,
    // since this object becomes the entry's stored form after the next load.
    Json out = Json::object();
    out["quantity"] = 1;
    if (livestock) {
        const ButcheryLivestockEntry& l = e.livestock;
        out["item_path"] = l.item ? l.item->get_template_path() : std::string();
        out["key"] = l.key;
        out["identity_key"] = l.identity_key;
        out["slot"] = l.slot;
        out["species"] = l.species;
        out["display_name"] = l.display_name;
        return out;
    }
    const ButcheryFishEntry& f = e.fish;
    out["item_path"] = !f.item_path.empty() ? f.item_path : (f.item ? f.item->get_template_path() : std::string());
    out["key"] = f.key;
    out["identity_key"] = f.identity_key;
    out["inv_idx"] = f.inv_idx;
    out["slot_idx"] = f.slot_idx;
    out["fish_weight_kg"] = f.fish_weight_kg;
    out["fish_length_cm"] = f.fish_length_cm;
    out["pet_instance_id"] = "";
    // The weak link to the barrel's inventory is not saved. After a load, barrel_id is the one way
    // back to the barrel, and an entry without an id counts as gone for good.
    if (e.source == "barrel") {
        out["source"] = "barrel";
        out["barrel_id"] = e.barrel_id;
    }
    return out;
}

// Returns false only when `value` is not an object; bad fields fall back to defaults instead.
// `known` may be null, as for the single running job, and then the template is loaded directly.
bool ButcheryQueueManager::entry_from_json(const Json& value, bool livestock, Entry& out, KnownItems* known) {
    out = Entry{};
    if (!value.is_object()) return false;
    const std::string path = text_of(value, "item_path");
    // Only packaged fish and meat templates are loaded from a save; any other path leaves the entry
    // without an item (its job then ends refused).
    std::shared_ptr<ItemData> item;
    if (!path.empty()) {
        const auto seen = known != nullptr ? known->find(path) : KnownItems::iterator{};
        if (known != nullptr && seen != known->end()) {
            item = seen->second;
        } else {
            const bool fish_folder = ItemTemplates::is_res_path_under(path, "res://resources/items/fish/");
            const bool meat_folder = ItemTemplates::is_res_path_under(path, "res://resources/items/ingredients/");
            if ((livestock && meat_folder) || (!livestock && fish_folder))
                item = ItemTemplates::load_item(path, "ButcheryQueueManager");
            if (item && !livestock && !ItemDataFish::is_fish_item(item.get())) item.reset();
            // A refused or failed path is remembered as null too, so a long queue of the same
            // unknown item tries to load it once. Entries with the same path share one item
            // object.
            if (known != nullptr) known->emplace(path, item);
        }
    }
    // Keeps the raw object, including keys this code does not read, and entry_to_json returns it
    // unchanged. A field altered on a loaded entry would therefore not reach the save unless
    // `stored` is cleared as well.
    out.stored = std::make_shared<const Json>(value);
    if (livestock) {
        ButcheryLivestockEntry& l = out.livestock;
        l.slot = slot_of(value.value("slot", Json()));
        l.item = item;
        l.key = text_of(value, "key");
        l.identity_key = text_of(value, "identity_key");
        l.species = text_of(value, "species");
        l.display_name = text_of(value, "display_name");
        return true;
    }
    ButcheryFishEntry& f = out.fish;
    f.slot_idx = slot_of(value.value("slot_idx", Json()));
    f.item = item;
    // The path is set only when the template loaded; an unknown one survives in `stored` and is
    // written back from there.
    if (item) f.item_path = path;
    f.key = text_of(value, "key");
    f.identity_key = text_of(value, "identity_key");
    f.inv_idx = slot_of(value.value("inv_idx", Json())) == 1 ? 1 : 0;
    // -1 marks an unknown weight or length. _start_next_job raises it to 0 before working out the
    // duration.
    f.fish_weight_kg = real_of(value, "fish_weight_kg", -1.0);
    f.fish_length_cm = real_of(value, "fish_length_cm", -1.0);
    out.source = text_of(value, "source") == "barrel" ? "barrel" : "";
    out.barrel_id = text_of(value, "barrel_id");
    return true;
}

Json ButcheryQueueManager::_queue_to_json(bool livestock) const {
    Json list = Json::array();
    for (const Entry& e : livestock ? _livestock_queue : _fish_queue) list.push_back(entry_to_json(e, livestock));
    return list;
}

// Holds all five keys on each call, even when the queues are empty, so that a merge replaces older
// lists and an older job instead of leaving them behind.
Json ButcheryQueueManager::get_profile_patch() const {
    Json patch = Json::object();
    patch[PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED] = _livestock_assist_requested;
    patch[PROFILE_KEY_FISH_ASSIST_REQUESTED] = _fish_assist_requested;
    patch[PROFILE_KEY_FISH_QUEUE] = _queue_to_json(false);
    patch[PROFILE_KEY_LIVESTOCK_QUEUE] = _queue_to_json(true);
    patch[PROFILE_KEY_ACTIVE_JOB] = _job_to_json();
    return patch;
}

// Without a running job this is an empty object. reload_from_profile finds no type in it and
// leaves the job inactive.
Json ButcheryQueueManager::_job_to_json() const {
    Json job = Json::object();
    if (_job.active) {
        job["type"] = _job.livestock ? "livestock" : "fish";
        job["entry"] = entry_to_json(_job.entry, _job.livestock);
        job["elapsed"] = _job.elapsed;
        job["duration"] = _job.duration;
    }
    return job;
}

// Offers values only for keys the profile does not have yet, so the defaults in memory cannot
// overwrite saved queues. Without a PlayerManager there is nothing to compare with, and the full
// patch is returned.
Json ButcheryQueueManager::_patch_of_missing_keys() const {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return get_profile_patch();
    const Json& profile = manager->profile_data();
    const auto missing = [&profile](const char* key) { return !profile.is_object() || !profile.contains(key); };
    Json patch = Json::object();
    if (missing(PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED))
        patch[PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED] = _livestock_assist_requested;
    if (missing(PROFILE_KEY_FISH_ASSIST_REQUESTED)) patch[PROFILE_KEY_FISH_ASSIST_REQUESTED] = _fish_assist_requested;
    for (const auto& [key, livestock] :
         {std::pair{PROFILE_KEY_FISH_QUEUE, false}, std::pair{PROFILE_KEY_LIVESTOCK_QUEUE, true}}) {
        if (missing(key)) patch[key] = _queue_to_json(livestock);
    }
    if (missing(PROFILE_KEY_ACTIVE_JOB)) patch[PROFILE_KEY_ACTIVE_JOB] = _job_to_json();
    return patch;
}

// Replaces the flags, both queues and the running job with what the profile holds; anything in
// memory that was not saved is lost. Without a PlayerManager it returns before _reloaded_once is
// set, so the store is still told that no read has happened.
void ButcheryQueueManager::reload_from_profile() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    _reloaded_once = true;
    manager->ensure_persisted_profile_loaded();
    // The live profile, read in place (a copy of a large profile costs more than the whole read).
    const Json& profile = manager->profile_data();
    // Only a real JSON boolean counts: a stored 1 or "true" gives the default.
    auto flag = [&profile](const char* key, bool def) {
        auto it = profile.is_object() ? profile.find(key) : profile.end();
        return profile.is_object() && it != profile.end() && it->is_boolean() ? it->get<bool>() : def;
    };
    // A profile without this key starts with livestock help on if the assist quest is already
    // completed; fish help has to be asked for.
    _livestock_assist_requested = flag(PROFILE_KEY_LIVESTOCK_ASSIST_REQUESTED, is_butchery_assist_unlocked());
    _fish_assist_requested = flag(PROFILE_KEY_FISH_ASSIST_REQUESTED, false);
    // Entries whose item this version does not know, per queue: how many, and the first path.
    struct Unknown {
        int64_t count = 0;
        std::string first;
    };
    Unknown unknown[2];
    // Counts an entry only if it names a path but got no item. An entry without a path is not
    // reported.
    auto note = [&unknown](const Entry& e, const Json& v, bool livestock) {
        const bool has_item = livestock ? bool(e.livestock.item) : bool(e.fish.item);
        const std::string path = text_of(v, "item_path");
        if (has_item || path.empty()) return;
        Unknown& u = unknown[livestock ? 1 : 0];
        if (u.count++ == 0) u.first = path;
    };
    auto read_queue = [&](const char* key, bool livestock) {
        std::vector<Entry> out;
        if (!profile.is_object() || !profile.contains(key) || !profile[key].is_array()) return out;
        // Every stored entry is read back, however long the queue: a cap here would lose the player's
        // queued jobs, where the enqueue's own cap only refuses new ones.
        KnownItems known;
        out.reserve(profile[key].size());
        for (const Json& v : profile[key]) {
            Entry e;
            if (!entry_from_json(v, livestock, e, &known)) continue;
            note(e, v, livestock);
            out.push_back(std::move(e));
        }
        return out;
    };
    _fish_queue = read_queue(PROFILE_KEY_FISH_QUEUE, false);
    _livestock_queue = read_queue(PROFILE_KEY_LIVESTOCK_QUEUE, true);
    // Clearing first means that a missing, unknown or malformed stored job leaves no job running,
    // and _tick then takes the next one from the queues.
    _job = Job{};
    if (profile.is_object() && profile.contains(PROFILE_KEY_ACTIVE_JOB) &&
        profile[PROFILE_KEY_ACTIVE_JOB].is_object()) {
        const Json& job = profile[PROFILE_KEY_ACTIVE_JOB];
        const std::string type = text_of(job, "type");
        const bool livestock = type == "livestock";
        if ((type == "fish" || livestock) && job.contains("entry") &&
            entry_from_json(job["entry"], livestock, _job.entry)) {
            note(_job.entry, job["entry"], livestock);
            _job.active = true;
            _job.livestock = livestock;
            _job.elapsed = std::max(0.0, real_of(job, "elapsed", 0.0));
            _job.duration = std::max(0.0, real_of(job, "duration", 0.0));
        }
    }
    for (int livestock = 0; livestock < 2; ++livestock) {
        const Unknown& u = unknown[livestock];
        if (u.count == 0) continue;
        push_warning("ButcheryQueueManager: " + std::to_string(u.count) + " saved " +
                     (livestock ? "livestock" : "fish") + " entries name no packaged " + (livestock ? "meat" : "fish") +
                     " template (the first: " + u.first + "); they run without it and are skipped when their jobs end");
    }
    queue_changed.emit();
}

void ButcheryQueueManager::_save() {
    if (auto* manager = autoload<PlayerManager>()) manager->merge_profile_and_save(get_profile_patch());
}

// Time since the last profile write is lost if the game ends without another one; the job then
// resumes from the older elapsed value.
void ButcheryQueueManager::_pre_write_sync() {
    // The running job's time goes into the profile with every write; nothing is written for it alone.
    if (auto* store = autoload<ProfileStorageManager>()) {
        Json patch = Json::object();
        patch[PROFILE_KEY_ACTIVE_JOB] = _job_to_json();
        store->patch_keys(patch);
    }
}

// ---------------------------------------------------------------- the frame

bool ButcheryQueueManager::_farm_blocked() const {
    // Without a farm manager there is no clock to distrust, so butchery goes on.
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return false;
    // The farm clock knows a set-back device clock only once it has read the farm's saved anchor.
    farm->ensure_farm_read();
    return farm->is_time_cheat_blocked();
}

// _running_sec counts on while the queues are empty or the clock is blocked; the job's own time
// does not, because _tick is not reached then.
void ButcheryQueueManager::_process(double delta) {
    _running_sec += std::max(0.0, delta);
    if (!_job.active && _fish_queue.empty() && _livestock_queue.empty()) return;
    if (_farm_blocked()) return;
    _tick(delta);
}

// A frame that starts a job gives it no time, and time beyond the due point is not carried over: a
// job due at 5.0 that reaches 5.03 is followed by one starting at 0.
void ButcheryQueueManager::_tick(double delta) {
    if (!_job.active) {
        _start_next_job();
        return;
    }
    _processing = true;
    _job.elapsed += std::max(0.0, delta);
    if (_job.elapsed < _job.due_sec()) return;
    // A job that came due while the farm clock is blocked waits whole for the clock; it is never dropped.
    if (_farm_blocked()) {
        // Held exactly at the due time, the job is still due on the next tick and finishes as soon
        // as the clock is accepted again.
        _job.elapsed = _job.due_sec();
        return;
    }
    _finish_job();
    _processing = false;
    // This also picks up a job that _finish_job has just put back. It starts again from 0 with a
    // newly computed duration, so a waiting job retries once per duration, not once per frame.
    if (!_job.active && (!_fish_queue.empty() || !_livestock_queue.empty())) _start_next_job();
}

// Does nothing while a job is active, so callers need not check first. Fish wait until the
// livestock queue is empty. The entry leaves its queue before the save, so the profile holds it as
// the running job and not a second time in the list.
void ButcheryQueueManager::_start_next_job() {
    if (_job.active) return;
    if (!_livestock_queue.empty()) {
        _job = Job{true, true, _livestock_queue.front(), 0.0, 0.0};
        _livestock_queue.erase(_livestock_queue.begin());
        _job.duration = LivestockButcheryService::compute_butchery_duration_sec(_job.entry.livestock.species);
    } else if (!_fish_queue.empty()) {
        _job = Job{true, false, _fish_queue.front(), 0.0, 0.0};
        _fish_queue.erase(_fish_queue.begin());
        const ButcheryFishEntry& f = _job.entry.fish;
        _job.duration = ButcheryEconomy::compute_butchery_duration_sec(f.item.get(), std::max(0.0, f.fish_weight_kg),
                                                                       std::max(0.0, f.fish_length_cm));
    } else {
        return;
    }
    _save();
    queue_changed.emit();
}

// Prefers the inventory of the player in the scene and falls back to the registered one. Null
// means neither exists, and callers must then leave the work undone.
std::shared_ptr<InventoryData> ButcheryQueueManager::_backpack() const {
    if (PlayerBody* player = PlayerBody::live_player())
        if (auto inv = player->get_inventory_data()) return inv;
    if (auto* manager = autoload<PlayerManager>()) return manager->get_registered_player_inventory();
    return nullptr;
}

// Only barrels now in the scene tree can be found. When the entry has an id, that id alone
// decides; the inventory comparison serves entries without one.
std::shared_ptr<InventoryData> ButcheryQueueManager::_find_barrel(const Entry& entry) const {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return nullptr;
    const auto wanted = entry.barrel_inv.lock();
    for (Node* node : tree->get_nodes_in_group(FishBarrel::GROUP)) {
        auto* barrel = dynamic_cast<FishBarrel*>(node);
        if (barrel == nullptr || !barrel->get_inventory_data()) continue;
        if (!entry.barrel_id.empty() ? barrel->placed_id == entry.barrel_id
                                     : (wanted && barrel->get_inventory_data() == wanted))
            return barrel->get_inventory_data();
    }
    return nullptr;
}

// Tells a barrel that is gone from one that is merely not loaded. A wrong true would drop the
// player's queued fish, so an unclear state answers false.
bool ButcheryQueueManager::_barrel_gone_for_good(const Entry& entry) const {
    if (entry.barrel_id.empty()) return !entry.barrel_inv.lock();
    const auto* placed = autoload<PlacedObjectManager>();
    // Without the service, or while it shows another island's objects, nothing is known: the fish waits.
    if (placed == nullptr || placed->is_using_snapshot() || !placed->is_profile_objects_loaded()) return false;
    return placed->find_record(entry.barrel_id) == nullptr;
}

// Ends the due job in one of two ways: it is done or dropped, or it goes back to the front of its
// queue to be tried again. Works on a copy, since both ways reset _job while the entry is still
// needed.
void ButcheryQueueManager::_finish_job() {
    const Job job = _job;
    auto put_back = [this, &job](bool save) {
        auto& queue = job.livestock ? _livestock_queue : _fish_queue;
        // Back at the front, the entry keeps its turn, and the rest of its queue waits behind it.
        queue.insert(queue.begin(), job.entry);
        _job = Job{};
        if (save) _save();
        queue_changed.emit();
    };
    const auto backpack = _backpack();
    if (!backpack) {
        put_back(true);
        return;
    }
    if (!job.livestock) {
        auto source = backpack;
        if (job.entry.source == "barrel") {
            source = _find_barrel(job.entry);
            if (!source) {
                // A barrel that can never be found again (no placed id and no live inventory, or an id the
                // placed objects no longer know: picked up or gone) is dropped, so the fish behind it go on.
                // One that is only not loaded waits.
                if (!_barrel_gone_for_good(job.entry)) {
                    // No save is needed here: _tick starts the next job right after this, and that
                    // start saves the queues with this entry in place.
                    put_back(false);
                    return;
                }
                toast(TextFormat::fill(LocaleManager::tr(MSG_JOB_SKIPPED),
                                       {ButcheryService::entry_fish_name(job.entry.fish),
                                        LocaleManager::tr(ButcheryService::MSG_FISH_GONE)}),
                      GameNotificationHub::WARNING);
                _job = Job{};
                _save();
                queue_changed.emit();
                return;
            }
        }
        // `source` is the backpack unless the fish came from a barrel; the backpack is passed as
        // well in both cases. A refusal is shown to the player and the job still ends below,
        // without another try.
        const ButcheryFishResult r = ButcheryService::butcher_one(source, job.entry.fish, backpack);
        if (r.ok && r.meat_amount > 0) {
            plant_sound();
        } else if (!r.ok) {
            toast(TextFormat::fill(LocaleManager::tr(MSG_JOB_SKIPPED), {r.fish_name, LocaleManager::tr(r.reason)}),
                  GameNotificationHub::WARNING);
        }
    } else {
        const ButcheryLivestockResult r = LivestockButcheryService::slaughter_one(job.entry.livestock.slot, backpack);
        if (r.ok && r.meat_amount > 0) plant_sound();
        // Refused only for now (the farm clock blocked at this very moment): the job waits for the clock.
        if (!r.ok && r.reason == FarmManager::TIME_ANOMALY_MSG) {
            put_back(true);
            return;
        }
    }
    // The job must be cleared before the save. Otherwise the profile would keep a finished job,
    // and the next load would run it again.
    _job = Job{};
    _save();
    queue_changed.emit();
}

// ---------------------------------------------------------------- enqueueing

void ButcheryQueueManager::enqueue_fish(const std::vector<Entry>& entries) {
    if (_farm_blocked()) return;
    // Each entry is copied because its path is replaced by that of its item. If the item has no
    // template path, the one the caller gave stays.
    for (Entry e : entries) {
        if (e.fish.item && !e.fish.item->get_template_path().empty())
            e.fish.item_path = e.fish.item->get_template_path();
        if (e.fish.slot_idx < 0) continue;
        // Checked before each insertion, so a call that hits the limit keeps the entries that
        // fitted. A loaded queue may already be longer than the limit; it stays whole and takes no
        // more.
        if (int64_t(_fish_queue.size()) >= MAX_FISH_QUEUE) {
            push_warning("ButcheryQueueManager: the fish queue is full; the rest is not queued");
            break;
        }
        _fish_queue.push_back(std::move(e));
    }
    _save();
    queue_changed.emit();
    // Has no effect while a job is running; otherwise the first entry starts now instead of on the
    // next frame.
    _start_next_job();
}

void ButcheryQueueManager::enqueue_livestock(const std::vector<Entry>& entries) {
    if (_farm_blocked()) return;
    for (const Entry& e : entries) {
        // A negative slot points at no animal; the entry is passed over without using up room in
        // the queue.
        if (e.livestock.slot < 0) continue;
        if (int64_t(_livestock_queue.size()) >= MAX_LIVESTOCK_QUEUE) {
            push_warning("ButcheryQueueManager: the livestock queue is full; the rest is not queued");
            break;
        }
        _livestock_queue.push_back(e);
    }
    _save();
    queue_changed.emit();
    _start_next_job();
}

// Drops the running job along with the queues. Starting a job takes nothing from an inventory, as
// butchering happens only in _finish_job, so there is nothing to hand back here.
void ButcheryQueueManager::cancel_all() {
    _fish_queue.clear();
    _livestock_queue.clear();
    _job = Job{};
    _processing = false;
    _save();
    queue_changed.emit();
}

// ---------------------------------------------------------------- the butcher's assists

bool ButcheryQueueManager::is_butchery_assist_unlocked() const {
    // Without a quest manager the assist counts as locked, and both setters then ignore the
    // request.
    const auto* quests = autoload<QuestManager>();
    return quests != nullptr &&
           quests->get_quest_state(BUTCHERY_ASSIST_QUEST_ID) == QuestManager::QuestState::COMPLETED;
}

void ButcheryQueueManager::set_livestock_slaughter_assist_requested(bool enabled) {
    // A request that changes nothing ends here, so clicking the same choice twice causes no save,
    // no signal and no message.
    if (!is_butchery_assist_unlocked() || enabled == _livestock_assist_requested) return;
    _livestock_assist_requested = enabled;
    _save();
    slaughter_assist_preference_changed.emit();
    toast(LocaleManager::tr(enabled ? "屠夫将继续帮忙自动屠宰" : "屠夫已暂停帮忙自动屠宰"),
          enabled ? GameNotificationHub::SUCCESS : GameNotificationHub::INFO);
}

void ButcheryQueueManager::set_fish_slaughter_assist_requested(bool enabled) {
    if (!is_butchery_assist_unlocked() || enabled == _fish_assist_requested) return;
    _fish_assist_requested = enabled;
    _save();
    slaughter_assist_preference_changed.emit();
    toast(LocaleManager::tr(enabled ? "屠夫已开始自动屠宰鱼桶中的鱼" : "屠夫已暂停自动宰鱼"),
          enabled ? GameNotificationHub::SUCCESS : GameNotificationHub::INFO);
}

// Reacts to the assist quest alone. It sets the flag directly, so the setter's message does not
// appear next to this one, and makes a first pass at once instead of waiting for the timer.
void ButcheryQueueManager::_on_quest_turned_in(const std::string& id) {
    if (id != BUTCHERY_ASSIST_QUEST_ID) return;
    _livestock_assist_requested = true;
    _save();
    run_livestock_auto_slaughter();
    toast(LocaleManager::tr("屠夫已开始帮忙自动屠宰成年家畜"), GameNotificationHub::SUCCESS);
}

// Livestock goes first and so gets the free backpack room before the fish do.
void ButcheryQueueManager::run_assist_on_timer() {
    run_livestock_auto_slaughter();
    run_fish_auto_slaughter();
}

void ButcheryQueueManager::run_assist_on_island_enter() { run_assist_on_timer(); }

// Goes through the list from LivestockButcheryService in one call, with no job and no waiting
// time. _assist_running turns away a pass started from within another, so each way out after it is
// set must clear it.
void ButcheryQueueManager::run_livestock_auto_slaughter() {
    if (_assist_running || !is_livestock_assist_enabled() || _farm_blocked()) return;
    const auto backpack = _backpack();
    auto* farm = autoload<FarmManager>();
    if (!backpack || farm == nullptr) return;
    _assist_running = true;
    for (const FarmLivestockView& view : LivestockButcheryService::list_livestock_entries()) {
        // Asked again for each animal, so help that is switched off during the pass stops before
        // the next one.
        if (!is_livestock_assist_enabled()) break;
        if (view.slot < 0) continue;
        const ButcheryLivestockResult r = LivestockButcheryService::slaughter_one(view.slot, backpack);
        // Full storage ends the pass, since the animals after this one need room as well. Other
        // refusals just move on to the next animal.
        if (!r.ok && r.reason == FarmManager::STORAGE_FULL_MSG) {
            _show_storage_notice();
            break;
        }
    }
    _assist_running = false;
}

void ButcheryQueueManager::run_fish_auto_slaughter() {
    if (_assist_running || !is_fish_assist_enabled() || _farm_blocked()) return;
    const auto backpack = _backpack();
    SceneTree* tree = get_tree();
    if (!backpack || tree == nullptr) return;
    const auto barrels = tree->get_nodes_in_group(FishBarrel::GROUP);
    if (barrels.empty()) return;
    _assist_running = true;
    int64_t done = 0;
    for (Node* node : barrels) {
        auto* barrel = dynamic_cast<FishBarrel*>(node);
        if (barrel == nullptr || !barrel->get_inventory_data()) continue;
        const auto inventory = barrel->get_inventory_data();
        for (const ButcheryFishEntry& entry : ButcheryService::list_fish_entries(inventory)) {
            if (!is_fish_assist_enabled()) break;
            const ButcheryFishResult r = ButcheryService::butcher_one(inventory, entry, backpack);
            if (r.ok) {
                ++done;
            } else if (r.reason_kind == "full") {
                // Full storage ends the pass for the remaining barrels too, as they all deliver to
                // the same backpack. This return skips the reset at the end, so the flag is
                // cleared here.
                _show_storage_notice();
                _assist_running = false;
                return;
            }
        }
        // The break above leaves only the current barrel; this one stops the walk over the others.
        if (!is_fish_assist_enabled()) break;
    }
    _assist_running = false;
    // One sound and one message cover the whole pass, and a pass that butchered nothing stays
    // silent.
    if (done > 0) {
        plant_sound();
        toast(TextFormat::fill(LocaleManager::tr(MSG_FISH_ASSIST_COUNT), {std::to_string(done)}),
              GameNotificationHub::SUCCESS);
    }
}

void ButcheryQueueManager::_show_storage_notice() {
    const double now = double(Time::get_ticks_msec()) / 1000.0;
    // A suppressed notice does not move _storage_notice_at, so repeated attempts cannot push the
    // next notice further away.
    if (now - _storage_notice_at < STORAGE_NOTICE_COOLDOWN_SEC) return;
    _storage_notice_at = now;
    toast(LocaleManager::tr(MSG_STORAGE_NOTICE), GameNotificationHub::WARNING);
}
