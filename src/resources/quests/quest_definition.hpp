#pragma once
// QuestDefinition: one quest record of the catalog, with its objectives (items to hand in) and its reward
// (coins and items). The records are packaged JSON files under res://resources/quests/ (QuestCatalog).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ItemData;

// An item to hand in. It counts only with an item and an amount above 0 (is_valid); other entries are
// skipped everywhere.
struct QuestObjective {
    std::shared_ptr<ItemData> item;
    int64_t amount = 1;
    bool is_valid() const { return item != nullptr && amount > 0; }
};

// Coins (only a value above 0 is paid) and items: each entry with an item gives max(1, amount) of it.
struct QuestReward {
    int64_t coins = 0;
    std::vector<QuestObjective> items;
};

struct QuestDefinition {
    std::string id;
    std::string title;
    std::string giver_npc_id;
    std::vector<std::string> prerequisite_quest_ids;
    std::vector<std::string> prerequisite_rescue_ids;
    int64_t prerequisite_min_plot_count = 0;
    // Empty: the chicken pen ("chicken").
    std::string prerequisite_pen_id;
    int64_t prerequisite_min_pen_slots = 0;
    int64_t prerequisite_min_livestock_slots = 0;
    // Set: ready exactly when this character is rescued; listed objectives are still taken at the turn-in.
    std::string completion_rescue_id;
    std::vector<QuestObjective> objectives;
    std::shared_ptr<QuestReward> reward;
    std::string offer_dialogue;
    std::string progress_dialogue;
    std::string ready_dialogue;
    std::string completed_dialogue;
    bool completes_by_event = false;
    bool repeatable = false;

    // The valid objectives, in list order.
    std::vector<const QuestObjective*> valid_objectives() const {
        std::vector<const QuestObjective*> out;
        for (const QuestObjective& o : objectives)
            if (o.is_valid()) out.push_back(&o);
        return out;
    }
    bool has_valid_objective() const {
        for (const QuestObjective& o : objectives)
            if (o.is_valid()) return true;
        return false;
    }
    bool has_farm_prerequisites() const {
        return prerequisite_min_plot_count > 0 || prerequisite_min_pen_slots > 0 ||
               prerequisite_min_livestock_slots > 0;
    }
};

using QuestDefinitionRef = std::shared_ptr<const QuestDefinition>;
