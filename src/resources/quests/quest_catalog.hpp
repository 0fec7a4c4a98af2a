#pragma once
// QuestCatalog: the game's 35 quests, one packaged record each under res://resources/quests/, in a fixed
// order. The records are read once, at the first call, and shared after that; a call reads no files.
//
// Record file: a JSON object with the QuestDefinition fields by name; objectives and reward items are
// {"item_path": "res://resources/items/...", "amount": N}, the reward {"coins": N, "items": [...]}. A
// record is refused (logged, left out) when a template does not load, its id is not one of the table's,
// or it is neither completed by an event nor has a valid objective or a rescue target. Counts that are
// negative, not whole numbers within 2^53 or not numbers read 0.

#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/resources/quests/quest_definition.hpp"

class QuestCatalog {
public:
    QuestCatalog() = delete;
    static constexpr const char* FOLDER = "res://resources/quests/";

    struct Entry {
        const char* file_stem;
        const char* quest_id;
        const char* giver_npc_id;
    };
    static const std::vector<Entry>& table();

    // The definitions in catalog order (a fresh list each call; refused records are missing).
    static std::vector<QuestDefinitionRef> build_quests();
    // Id to definition; empty ids are skipped, a later record with the same id wins.
    static std::vector<std::pair<std::string, QuestDefinitionRef>> build_quests_by_id_list();
    // The definitions whose giver is `npc_id`, in catalog order.
    static std::vector<QuestDefinitionRef> get_quests_for_npc(const std::string& npc_id);
    // The ids a giver offers, in catalog order (the characters' own lists come from here).
    static std::vector<std::string> offered_ids_for(const std::string& npc_id);

    // Reads one record; nullptr with the reason in `error` when it is refused.
    static QuestDefinitionRef parse_record(const Json& data, std::string* error = nullptr);
    // Whether `id` is one of the table's quest ids.
    static bool is_known_id(const std::string& id);
    // A count as the records and saves hold it: a whole number 0..2^53, anything else 0.
    static int64_t read_count(const Json& value, int64_t fallback = 0);
};
