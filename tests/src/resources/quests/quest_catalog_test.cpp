// The packaged quest records: all 35 load, each under its id, with templates that load and a way to be
// completed; each giver's list follows the chain of prerequisites; bad records are refused.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_catalog.hpp"

namespace {

TEST(QuestCatalogData, EveryPackagedRecordLoadsInCatalogOrderWithAWayToComplete) {
    // Records name item templates, so the item kinds have to be in place before the first one is
    // built.
    ItemTemplates::ensure_kinds_registered();
    const auto quests = QuestCatalog::build_quests();
    // An assert, as the loop below reads the table at each quest's index and relies on both having
    // the same length.
    ASSERT_EQ(quests.size(), QuestCatalog::table().size());
    ASSERT_EQ(quests.size(), 35u);
    std::map<std::string, int> per_giver;
    for (size_t i = 0; i < quests.size(); ++i) {
        const QuestCatalog::Entry& e = QuestCatalog::table()[i];
        SCOPED_TRACE(e.file_stem);
        EXPECT_EQ(quests[i]->id, e.quest_id);
        EXPECT_EQ(quests[i]->giver_npc_id, e.giver_npc_id);
        EXPECT_FALSE(quests[i]->title.empty());
        EXPECT_FALSE(quests[i]->offer_dialogue.empty());
        // One of three ways is enough: an event, a rescue target or a valid objective. A quest
        // with none of them could be taken and never finished.
        EXPECT_TRUE(quests[i]->completes_by_event || !quests[i]->completion_rescue_id.empty() ||
                    quests[i]->has_valid_objective());
        ++per_giver[e.giver_npc_id];
    }
    // The counts add up to 35, so a quest that moves to another giver fails here even though the
    // total above still holds.
    EXPECT_EQ(per_giver, (std::map<std::string, int>{{"fishing_guy", 9},
                                                     {"blacksmith", 7},
                                                     {"island_lord", 5},
                                                     {"island_lord_daughter", 5},
                                                     {"island_lady", 4},
                                                     {"butcher", 4},
                                                     {"mage", 1}}));
    EXPECT_EQ(QuestCatalog::build_quests_by_id_list().size(), 35u);
}

// The mage is left out of the chains: with a single quest there is no earlier one to require.
TEST(QuestCatalogData, EachGiversChainRunsInListOrderAndTheSpecialQuestsHaveTheirShape) {
    ItemTemplates::ensure_kinds_registered();
    for (const char* giver :
         {"fishing_guy", "blacksmith", "island_lord", "island_lord_daughter", "island_lady", "butcher"}) {
        const std::vector<std::string> ids = QuestCatalog::offered_ids_for(giver);
        const auto defs = QuestCatalog::get_quests_for_npc(giver);
        ASSERT_EQ(ids.size(), defs.size()) << giver;
        // The first quest has no predecessor, so the check starts at the second. With ids A, B, C,
        // B must require exactly A and C exactly B; an extra prerequisite fails as well.
        for (size_t i = 1; i < defs.size(); ++i)
            EXPECT_EQ(defs[i]->prerequisite_quest_ids, (std::vector<std::string>{ids[i - 1]})) << defs[i]->id;
    }
    // Rescues are compared as a whole map, so an additional rescue quest or a changed target
    // fails; the farm set is only asked for the six ids below, and others may be in it.
    std::map<std::string, std::string> rescues;
    std::set<std::string> farm_quests;
    for (const auto& q : QuestCatalog::build_quests()) {
        if (!q->completion_rescue_id.empty()) rescues[q->id] = q->completion_rescue_id;
        if (q->has_farm_prerequisites()) farm_quests.insert(q->id);
        if (q->id == "mage_guard_heaven") {
            EXPECT_TRUE(q->completes_by_event);
            EXPECT_TRUE(q->repeatable);
        } else {
            EXPECT_FALSE(q->repeatable) << q->id;
        }
    }
    EXPECT_EQ(rescues, (std::map<std::string, std::string>{{"rescue_island_lord", "island_lord"},
                                                           {"rescue_island_lady", "island_lady"},
                                                           {"blacksmith_find_lord_family", "island_lord_daughter"},
                                                           {"rescue_butcher", "butcher"}}));
    for (const char* farm : {"daughter_garden_help", "daughter_chicken_coop", "daughter_farm_steward",
                             "lady_pen_expansion", "lady_feed_mastery", "lady_livestock_steward"})
        EXPECT_EQ(farm_quests.count(farm), 1u) << farm;
    EXPECT_TRUE(QuestCatalog::get_quests_for_npc("nobody").empty());
}

TEST(QuestCatalogData, BadRecordsAreRefusedWithTheirReason) {
    ItemTemplates::ensure_kinds_registered();
    struct Case {
        const char* name;
        const char* record;
        const char* reason; // empty: accepted
    };
    // An amount of 0 makes an objective invalid, and with no event or rescue to fall back on the
    // record is refused. A reward template is checked even where the quest completes by event.
    const Case cases[] = {
        {"a valid objective",
         R"({"id": "blacksmith_starter", "objectives": [{"item_path": "res://resources/items/wood", "amount": 2}]})",
         ""},
        {"an id outside the table", R"({"id": "made_up", "objectives": [{"item_path": "res://resources/items/wood"}]})",
         "not in the catalog table"},
        {"a missing template",
         R"({"id": "blacksmith_starter", "objectives": [{"item_path": "res://resources/items/nope"}]})",
         "missing item template"},
        {"no way to complete",
         R"({"id": "blacksmith_starter", "objectives": [{"item_path": "res://resources/items/wood", "amount": 0}]})",
         "neither"},
        {"a missing reward template",
         R"({"id": "mage_guard_heaven", "completes_by_event": true, "reward": {"items": [{"item_path": "res://x/y"}]}})",
         "missing item template"},
        {"a rescue target", R"({"id": "rescue_butcher", "completion_rescue_id": "butcher"})", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const QuestDefinitionRef q = QuestCatalog::parse_record(Json::parse(c.record), &error);
        EXPECT_EQ(q != nullptr, std::string(c.reason).empty()) << c.name;
        // An accepted case has no reason to look for and find matches at once, so this line bears
        // on the refused ones.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Fractions are cut off, so 2.9 gives 2. Numbers as text and booleans are not converted.
// 9007199254740992 is 2^53, up to which a double holds each whole number exactly, and still
// counts; 2^60 is too large and reads 0 rather than being held to a limit.
TEST(QuestCatalogData, CountsReadZeroWhenNegativeNotFiniteOrTooLarge) {
    const struct {
        Json value;
        int64_t count;
    } cases[] = {{5, 5},
                 {2.9, 2},
                 {-1, 0},
                 {-0.5, 0},
                 {1e300, 0},
                 {"7", 0},
                 {true, 0},
                 {9007199254740992.0, 9007199254740992},
                 {uint64_t(1) << 60, 0},
                 {Json(), 0}};
    for (const auto& c : cases) EXPECT_EQ(QuestCatalog::read_count(c.value), c.count) << c.value.dump();
}

} // namespace
