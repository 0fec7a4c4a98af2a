/*
 * Turns a fixed table of quests into shared definitions by loading one JSON file per row and
 * checking its contents. A query for definitions goes through build_quests to loaded(), which has
 * read_record read the rows still outstanding and pass their JSON to parse_record. The results
 * stay in one static cache in table order, with null for a refused record. The id checks and the
 * offered-id lists use the table alone and touch no file.
 */
#include "src/resources/quests/quest_catalog.hpp"

#include <cmath>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

// Row order is catalog order, and the cache is indexed by row. File stem and quest id may differ:
// island_lord_rescue.json holds rescue_island_lord. The giver column feeds offered_ids_for, while
// get_quests_for_npc goes by the giver in the JSON, so a change of giver belongs in both places.
const std::vector<QuestCatalog::Entry> TABLE = {
    {"fishing_guy_bass_5", "fishing_guy_bass_5", "fishing_guy"},
    {"fishing_guy_chub_8", "fishing_guy_chub_8", "fishing_guy"},
    {"fishing_guy_fine_rod", "fishing_guy_fine_rod", "fishing_guy"},
    {"fishing_guy_snakehead_6", "fishing_guy_snakehead_6", "fishing_guy"},
    {"fishing_guy_precious_rod", "fishing_guy_precious_rod", "fishing_guy"},
    {"fishing_guy_tuna_4", "fishing_guy_tuna_4", "fishing_guy"},
    {"fishing_guy_epic_rod", "fishing_guy_epic_rod", "fishing_guy"},
    {"fishing_guy_legendary_rod", "fishing_guy_legendary_rod", "fishing_guy"},
    {"fishing_guy_carp_6", "fishing_guy_carp_6", "fishing_guy"},
    {"island_lord_rescue", "rescue_island_lord", "island_lord_daughter"},
    {"rescue_island_lady", "rescue_island_lady", "island_lord"},
    {"island_lord_final", "island_lord_final", "island_lord"},
    {"island_lord_fortify", "island_lord_fortify", "island_lord"},
    {"island_lord_prosperity", "island_lord_prosperity", "island_lord"},
    {"island_lord_other_world", "island_lord_other_world", "island_lord"},
    {"blacksmith_starter", "blacksmith_starter", "blacksmith"},
    {"blacksmith_iron_supply", "blacksmith_iron_supply", "blacksmith"},
    {"blacksmith_find_lord_family", "blacksmith_find_lord_family", "blacksmith"},
    {"rescue_butcher", "rescue_butcher", "blacksmith"},
    {"blacksmith_silver_work", "blacksmith_silver_work", "blacksmith"},
    {"blacksmith_master_ore", "blacksmith_master_ore", "blacksmith"},
    {"blacksmith_mk14_gift", "blacksmith_mk14_gift", "blacksmith"},
    {"daughter_homecoming_meal", "daughter_homecoming_meal", "island_lord_daughter"},
    {"daughter_garden_help", "daughter_garden_help", "island_lord_daughter"},
    {"daughter_chicken_coop", "daughter_chicken_coop", "island_lord_daughter"},
    {"daughter_farm_steward", "daughter_farm_steward", "island_lord_daughter"},
    {"lady_welcome_home", "lady_welcome_home", "island_lady"},
    {"lady_pen_expansion", "lady_pen_expansion", "island_lady"},
    {"lady_feed_mastery", "lady_feed_mastery", "island_lady"},
    {"lady_livestock_steward", "lady_livestock_steward", "island_lady"},
    {"butcher_reunion", "butcher_reunion", "butcher"},
    {"butcher_fish_trial", "butcher_fish_trial", "butcher"},
    {"butcher_livestock_trial", "butcher_livestock_trial", "butcher"},
    {"butcher_master_craft", "butcher_master_craft", "butcher"},
    {"mage_guard_heaven", "mage_guard_heaven", "mage"},
};

// A missing key and a value of another type both read as empty, so a number under "title" does not
// refuse the record.
std::string text_of(const Json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Unusable entries are dropped one by one: ["a", "", 3] gives just "a".
std::vector<std::string> texts_of(const Json& data, const char* key) {
    std::vector<std::string> out;
    auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return out;
    for (const Json& v : *it)
        if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
    return out;
}

// Only a JSON true counts; 1 or "true" reads as false.
bool flag_of(const Json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

// Reads a list of {item_path, amount}; a path that loads no item template refuses the record.
bool read_items(const Json& data, const char* key, std::vector<QuestObjective>& out, std::string* error) {
    auto it = data.find(key);
    // An absent or null list is valid and leaves `out` as it was; only a value of another type is
    // an error.
    if (it == data.end() || it->is_null()) return true;
    if (!it->is_array()) {
        if (error) *error = std::string(key) + " is not a list";
        return false;
    }
    for (const Json& row : *it) {
        if (!row.is_object()) continue;
        QuestObjective objective;
        const std::string path = text_of(row, "item_path");
        // A row without a path is still added, with a null item. It does not refuse the record by
        // itself, but is_valid() rejects it later.
        if (!path.empty()) {
            objective.item = ItemTemplates::load_item(path, "QuestCatalog");
            if (!objective.item) {
                if (error) *error = "missing item template " + path;
                return false;
            }
        }
        // Only a missing amount means 1. An amount that is present but null goes through
        // read_count and becomes 0, which makes the objective invalid.
        objective.amount = row.contains("amount") ? QuestCatalog::read_count(row["amount"]) : 1;
        out.push_back(std::move(objective));
    }
    return true;
}

// `records` and `unread` run parallel to TABLE once filled; a default-constructed value has both
// empty, which loaded() takes as the sign to start over.
struct Loaded {
    std::string res_root;                    // the packaged folder the records came from
    std::vector<QuestDefinitionRef> records; // catalog order; refused ones are null
    std::vector<bool> unread;                // files that could not be read (tried again on the next ask)
    bool done = false;                       // every file read
};

// The record of one catalog file into `record`; false when the file cannot be read (its trouble said once
// until it reads again).
bool read_record(const QuestCatalog::Entry& e, QuestDefinitionRef& record) {
    static std::set<std::string> unreadable;
    const std::string path = std::string(QuestCatalog::FOLDER) + e.file_stem + ".json";
    std::string text, error;
    Json json;
    record = nullptr;
    if (!FileAccess::read_text(path, text, &error)) {
        if (unreadable.insert(path).second) push_warning("QuestCatalog: cannot read " + path + " (" + error + ")");
        return false;
    }
    unreadable.erase(path);
    if (!JsonUtil::parse(text, json, &error))
        push_warning("QuestCatalog: " + path + " is not JSON (" + error + ")");
    else if (!(record = QuestCatalog::parse_record(json, &error)))
        push_warning("QuestCatalog: " + path + " skipped: " + error);
    // Bad JSON and a refused record also return true: the file was read, so the row stays null and
    // is not tried again while the cache lasts. Only a failed read asks for a retry.
    return true;
}

// Read once per packaged folder (the game has one; tests point the folder elsewhere and back). A file
// that cannot be read is not kept as refused: it is read again on the next ask.
const Loaded& loaded() {
    static Loaded data;
    // The static initialiser registers the callback once, on the first call. Clearing replaces the
    // whole cache, so definitions survive only where a caller still holds its shared pointer.
    static const bool forgets = PackagedCache::on_clear([] { data = Loaded{}; });
    (void)forgets;
    const std::string root = FileAccess::get_res_root();
    if (data.done && data.res_root == root) return data;
    // The size test catches the empty cache of the first call or after a clear, even if the root
    // is unchanged. Each row then starts as unread.
    if (data.res_root != root || data.records.size() != TABLE.size()) {
        data = Loaded{root, std::vector<QuestDefinitionRef>(TABLE.size()), std::vector<bool>(TABLE.size(), true)};
    }
    // Assumed complete until a row fails. If one of the 35 files cannot be read, the next call
    // reads that file alone and keeps the other 34 results.
    data.done = true;
    for (size_t i = 0; i < TABLE.size(); ++i) {
        if (!data.unread[i]) continue;
        data.unread[i] = !read_record(TABLE[i], data.records[i]);
        if (data.unread[i]) data.done = false;
    }
    return data;
}

} // namespace

const std::vector<QuestCatalog::Entry>& QuestCatalog::table() { return TABLE; }

int64_t QuestCatalog::read_count(const Json& value, int64_t fallback) {
    // Up to this bound a double holds each whole number exactly, so integer and float input share
    // one range.
    constexpr double LIMIT = 9007199254740992.0; // 2^53
    // Checked as unsigned before the cast, because a value above the int64_t range could otherwise
    // turn negative.
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        return v <= uint64_t(LIMIT) ? int64_t(v) : 0;
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        return v >= 0 && v <= int64_t(LIMIT) ? v : 0;
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // This must come before the cast: converting NaN, infinity or an out-of-range double to an
        // integer is undefined behaviour.
        if (!std::isfinite(v) || v < 0.0 || v > LIMIT) return 0;
        // Fractions are cut, not refused: 3.7 gives 3.
        return int64_t(std::trunc(v));
    }
    // The fallback is for null only; a string such as "5" gives 0.
    return value.is_null() ? fallback : 0;
}

bool QuestCatalog::is_known_id(const std::string& id) {
    for (const Entry& e : TABLE)
        if (id == e.quest_id) return true;
    return false;
}

QuestDefinitionRef QuestCatalog::parse_record(const Json& data, std::string* error) {
    if (!data.is_object()) {
        if (error) *error = "not an object";
        return nullptr;
    }
    auto q = std::make_shared<QuestDefinition>();
    q->id = text_of(data, "id");
    // The id is checked against the whole table, not against the row whose file is being read.
    if (!is_known_id(q->id)) {
        if (error) *error = "quest id '" + q->id + "' is not in the catalog table";
        return nullptr;
    }
    q->title = text_of(data, "title");
    q->giver_npc_id = text_of(data, "giver_npc_id");
    q->prerequisite_quest_ids = texts_of(data, "prerequisite_quest_ids");
    q->prerequisite_rescue_ids = texts_of(data, "prerequisite_rescue_ids");
    // The null default makes a missing key take read_count's fallback, 0, so the prerequisite does
    // not apply.
    q->prerequisite_min_plot_count = read_count(data.value("prerequisite_min_plot_count", Json()));
    q->prerequisite_pen_id = text_of(data, "prerequisite_pen_id");
    q->prerequisite_min_pen_slots = read_count(data.value("prerequisite_min_pen_slots", Json()));
    q->prerequisite_min_livestock_slots = read_count(data.value("prerequisite_min_livestock_slots", Json()));
    q->completion_rescue_id = text_of(data, "completion_rescue_id");
    if (!read_items(data, "objectives", q->objectives, error)) return nullptr;
    // Without a reward object `reward` stays null, so readers must test the pointer before using
    // it.
    if (auto it = data.find("reward"); it != data.end() && it->is_object()) {
        auto reward = std::make_shared<QuestReward>();
        reward->coins = read_count(it->value("coins", Json()));
        if (!read_items(*it, "items", reward->items, error)) return nullptr;
        q->reward = reward;
    }
    q->offer_dialogue = text_of(data, "offer_dialogue");
    q->progress_dialogue = text_of(data, "progress_dialogue");
    q->ready_dialogue = text_of(data, "ready_dialogue");
    q->completed_dialogue = text_of(data, "completed_dialogue");
    q->completes_by_event = flag_of(data, "completes_by_event");
    q->repeatable = flag_of(data, "repeatable");
    // Needs the flag, the rescue id and the objectives filled in above. A record whose only
    // objective has amount 0, with no event and no rescue id, is refused here.
    if (!q->completes_by_event && q->completion_rescue_id.empty() && !q->has_valid_objective()) {
        if (error) *error = "neither completed by an event nor with a valid objective or rescue target";
        return nullptr;
    }
    return q;
}

std::vector<QuestDefinitionRef> QuestCatalog::build_quests() {
    std::vector<QuestDefinitionRef> out;
    // Refused and unread records are skipped, so a position in this list need not match the table
    // row.
    for (const QuestDefinitionRef& r : loaded().records)
        if (r) out.push_back(r);
    return out;
}

std::vector<std::pair<std::string, QuestDefinitionRef>> QuestCatalog::build_quests_by_id_list() {
    std::vector<std::pair<std::string, QuestDefinitionRef>> out;
    for (const QuestDefinitionRef& r : build_quests()) {
        if (r->id.empty()) continue;
        bool replaced = false;
        // A repeated id keeps its first position but takes the later definition: A1, B, A2 gives
        // A2, B.
        for (auto& [id, def] : out)
            if (id == r->id) def = r, replaced = true;
        if (!replaced) out.emplace_back(r->id, r);
    }
    return out;
}

// Only loaded definitions can appear, so the result may be shorter than offered_ids_for gives for
// the same character.
std::vector<QuestDefinitionRef> QuestCatalog::get_quests_for_npc(const std::string& npc_id) {
    std::vector<QuestDefinitionRef> out;
    for (const QuestDefinitionRef& r : build_quests())
        if (r->giver_npc_id == npc_id) out.push_back(r);
    return out;
}

// An id is listed even when its record was refused or could not be read, so a caller must allow
// for an id without a definition.
std::vector<std::string> QuestCatalog::offered_ids_for(const std::string& npc_id) {
    std::vector<std::string> out;
    for (const Entry& e : TABLE)
        if (npc_id == e.giver_npc_id) out.push_back(e.quest_id);
    return out;
}
