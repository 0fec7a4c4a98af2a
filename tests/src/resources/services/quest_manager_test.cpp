// The quest service over the real profile store and player manager: states and prerequisites, what a
// character shows, the texts, turn-in and completion with the whole reward checked before anything moves,
// failure, resets, and the two saved maps (load, patch, export merge).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"

namespace {

using player_test::GEM;
using player_test::POTION;
using player_test::STONE;
using player_test::WOOD;
using State = QuestManager::QuestState;

// The farm as the quest prerequisites see it: counts a test sets by hand, under the node name the
// service defines.
class FakeFarm : public Node, public QuestFarmSource {
    QM_CLASS(FakeFarm, Node)
public:
    int64_t plots = 0, pen = 0, livestock = 0;
    FakeFarm() { set_name(QuestManager::FARM_NODE_NAME); }
    int64_t get_unlocked_plot_count() const override { return plots; }
    // Just the one pen id has slots and a name. The farm test's quest names no pen, and the
    // service still asks for this one.
    int64_t get_unlocked_pen_slot_count(const std::string& id) const override { return id == "chicken" ? pen : 0; }
    int64_t get_unlocked_livestock_slot_count() const override { return livestock; }
    std::string get_pen_display_name(const std::string& id) const override { return id == "chicken" ? "鸡舍" : ""; }
};

class Quests : public player_test::PlayerWorld {
protected:
    // Null until boot() runs, so a test can first fill the profile or the bags. The tree owns the
    // node; a second boot() repoints this without removing the earlier service.
    QuestManager* quests = nullptr;
    GameNotificationHub* hub = nullptr;
    std::shared_ptr<InventoryData> backpack, warehouse;
    std::vector<std::string> turned_in;
    int changes = 0;

    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        hub = tree->get_root()->make_child<GameNotificationHub>();
        // Six empty cells each, twelve in all, which the tests about room for rewards count on.
        backpack = inventory({}, 6);
        warehouse = inventory({}, 6);
        manager->register_player_inventory(backpack);
        manager->register_warehouse_inventory(warehouse);
    }

    static std::shared_ptr<ItemData> item(const char* path) { return ItemTemplates::load_item(path, "test"); }

    static std::shared_ptr<QuestDefinition> quest(const std::string& id,
                                                  std::vector<std::pair<const char*, int64_t>> objectives = {},
                                                  int64_t coins = 0,
                                                  std::vector<std::pair<const char*, int64_t>> rewards = {}) {
        auto q = std::make_shared<QuestDefinition>();
        q->id = id;
        q->title = "T_" + id;
        q->giver_npc_id = "smith";
        for (auto& [p, n] : objectives) q->objectives.push_back({item(p), n});
        // The reward object exists even when it pays nothing, so a test can append entries to it
        // without a null check.
        q->reward = std::make_shared<QuestReward>();
        q->reward->coins = coins;
        for (auto& [p, n] : rewards) q->reward->items.push_back({item(p), n});
        return q;
    }

    void boot(const std::vector<std::shared_ptr<QuestDefinition>>& defs) {
        auto node = std::make_unique<QuestManager>();
        // Definitions are set while the node is still outside the tree, so the service already
        // knows its quests when it joins.
        node->set_definitions({defs.begin(), defs.end()});
        quests = static_cast<QuestManager*>(tree->get_root()->add_child(std::move(node)));
        // The signals are connected after the node has joined, so anything emitted while it starts
        // is not recorded.
        quests->quests_changed.connect([this] { ++changes; });
        quests->quest_turned_in.connect([this](const std::string& id) { turned_in.push_back(id); });
    }

    void put(const std::shared_ptr<InventoryData>& inv, const char* path, int64_t n) {
        // The whole amount must fit. ASSERT leaves only this helper, so on a failure the calling
        // test is marked failed but runs on.
        ASSERT_EQ(ForgeInventoryUtil::give_priority({inv}, item(path), n), n);
    }
    int64_t held(const std::shared_ptr<InventoryData>& inv, const char* path) {
        // The loaded item is a temporary that lives until the end of this expression, long enough
        // for the count.
        return ForgeInventoryUtil::count_item(inv, item(path).get());
    }
    // Texts still pending in the hub, oldest first. Earlier ones stay in the list, so tests look
    // at the last one or compare sizes.
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& e : hub->get_pending()) out.push_back(e.text);
        return out;
    }
    // Gives a null value when no quest state has been saved yet.
    Json saved_states() {
        return manager->get_persisted_profile().value(QuestManager::PROFILE_KEY_QUEST_STATES, Json());
    }
};

TEST_F(Quests, StatesReadCompletedForUnknownIdsAndPrerequisitesHideQuestsUntilMet) {
    auto first = quest("first", {{WOOD, 1}});
    auto second = quest("second", {{WOOD, 1}});
    second->prerequisite_quest_ids = {"first", "island_lord_heaven"}; // the heaven gate has no record: done
    auto rescued = quest("after_rescue", {{WOOD, 1}});
    rescued->prerequisite_rescue_ids = {"island_lady"};
    boot({first, second, rescued});
    EXPECT_EQ(quests->get_quest_state("island_lord_heaven"), State::COMPLETED);
    // An id without a definition reads as completed, so a prerequisite that names one never blocks
    // a quest; accepting it is still refused.
    EXPECT_EQ(quests->get_quest_state("no_such_quest"), State::COMPLETED);
    EXPECT_EQ(quests->get_quest_state("first"), State::AVAILABLE);
    EXPECT_FALSE(quests->accept_quest("no_such_quest"));
    // The second waits for the first, the third for a rescue; the character's list passes them by.
    EXPECT_FALSE(quests->can_accept("second"));
    EXPECT_FALSE(quests->can_accept("after_rescue"));
    // The list is searched in order. The empty id is passed over, and both blocked quests come
    // before "first" without being chosen.
    EXPECT_EQ(quests->get_npc_interaction_quest({"", "second", "after_rescue", "first"}), first);
    manager->mark_npc_rescued("island_lady");
    // Once the rescue is recorded, the third quest is free and wins by its place in the list,
    // ahead of "first", which could be accepted too. "second" stays blocked, since its
    // prerequisite is not completed.
    EXPECT_EQ(quests->get_npc_interaction_quest({"second", "after_rescue", "first"}), rescued);
    // An ACTIVE quest wins over any later one that could be accepted.
    ASSERT_TRUE(quests->accept_quest("first"));
    EXPECT_EQ(quests->get_npc_interaction_quest({"after_rescue", "first"}), first);
    EXPECT_EQ(quests->get_npc_dialogue_for_quest(first).mode, QuestManager::MODE_NONE); // nothing to hand in yet
    EXPECT_EQ(saved_states(), (Json{{"first", "active"}}));                             // accepted: saved at once
}

TEST_F(Quests, FailedQuestsMayBeTakenAgainAndRepeatablesCountEveryTurnIn) {
    auto guard = quest("guard", {}, 10);
    guard->completes_by_event = true;
    guard->repeatable = true;
    boot({guard});
    ASSERT_TRUE(quests->accept_quest("guard"));
    EXPECT_FALSE(quests->try_turn_in("guard")); // only an event completes it
    EXPECT_EQ(quests->get_npc_dialogue_for_quest(guard).text, QuestManager::TEXT_GUARDING);
    ASSERT_TRUE(quests->fail_quest("guard"));
    // A quest can fail only while it is active, so the second call is refused.
    EXPECT_FALSE(quests->fail_quest("guard"));
    EXPECT_EQ(quests->get_quest_state("guard"), State::FAILED);
    // The first round accepts a failed quest, and the next two accept a completed one, which works
    // because it is repeatable.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(quests->accept_quest("guard")) << i;
        ASSERT_TRUE(quests->complete_quest("guard")) << i;
    }
    EXPECT_EQ(quests->get_quest_completion_count("guard"), 3);
    // Three completions at 10 coins each; the failed attempt neither paid nor cost anything.
    EXPECT_EQ(manager->coins, PlayerManager::STARTING_COINS + 30);
    EXPECT_EQ(turned_in, (std::vector<std::string>{"guard", "guard", "guard"}));
    quests->reset_quest_completion_count("guard");
    EXPECT_EQ(quests->get_quest_completion_count("guard"), 0);
    quests->reset_quest_completion_count("never_done");
    // The reset stores an explicit 0 even for an id that has no definition and no earlier count.
    EXPECT_EQ(manager->get_persisted_profile()[QuestManager::PROFILE_KEY_QUEST_COMPLETIONS]["never_done"], 0);
}

TEST_F(Quests, FarmMinimumsShowTheFirstUnmetRequirementWithoutAnAcceptButton) {
    struct Case {
        const char* name;
        bool farm;
        int64_t plots, pen;
        std::string block; // empty: acceptable
    };
    // The quest asks for 4 plots and 2 pen slots. In the first row both are short and the pen's
    // text is the one shown, so the pen is checked before the plots. Each text holds the need and
    // the present count, as in 1/2.
    const Case cases[] = {
        {"no farm: counts read 0, the pen first, its name the fallback", false, 0, 0,
         "畜栏需要先解锁 2 个栏位（当前 0/2）。请在农舍中扩建。"},
        {"pen met, plots not", true, 1, 2, "农舍种植地块需要先解锁至少 4 块（当前 1 块）。请在农舍中扩建农田。"},
        {"pen short", true, 9, 1, "鸡舍需要先解锁 2 个栏位（当前 1/2）。请在农舍中扩建。"},
        {"all met", true, 4, 2, ""},
    };
    auto coop = quest("coop", {{WOOD, 1}});
    coop->prerequisite_min_plot_count = 4;
    coop->prerequisite_min_pen_slots = 2;
    boot({coop});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFarm* farm = nullptr;
        if (c.farm) {
            // The farm appears after the service has started and changes from case to case, so the
            // service has to look it up at each question instead of keeping what it found at
            // start.
            farm = tree->get_root()->make_child<FakeFarm>();
            farm->plots = c.plots;
            farm->pen = c.pen;
        }
        EXPECT_EQ(quests->get_prerequisite_block_reason("coop"), c.block);
        const QuestManager::Dialogue d = quests->get_npc_dialogue_for_quest(coop);
        EXPECT_EQ(d.mode, c.block.empty() ? QuestManager::MODE_ACCEPT : QuestManager::MODE_NONE);
        EXPECT_EQ(quests->get_npc_interaction_quest({"coop"}), coop); // shown either way
        EXPECT_EQ(quests->can_accept("coop"), c.block.empty());
        // queue_free only marks the node; the step lets the frame end so that it is really gone.
        // Otherwise the next case would have two farms of the same name.
        if (farm) farm->queue_free(), tree->step(1);
    }
}

TEST_F(Quests, ATurnInTakesFromTheBackpackFirstPaysAndSavesOnce) {
    auto q = quest("wood", {{WOOD, 5}}, 50, {{POTION, 2}});
    q->ready_dialogue = "有{have}/{need}个{item}";
    q->completed_dialogue = "谢谢";
    boot({q});
    // The backpack holds 3 and the warehouse 4. Taking 5 empties the backpack first and draws 2
    // more from the warehouse, which keeps 2.
    put(backpack, WOOD, 3);
    put(warehouse, WOOD, 4);
    ASSERT_TRUE(quests->accept_quest("wood"));
    const QuestManager::Progress p = quests->get_collect_progress("wood");
    EXPECT_EQ(p.have, 7);
    EXPECT_EQ(p.need, 5);
    EXPECT_TRUE(p.ready);
    const QuestManager::Dialogue d = quests->get_npc_dialogue_for_quest(q);
    EXPECT_EQ(d.mode, QuestManager::MODE_TURN_IN);
    // The two counts differ on purpose: {have} shows everything held, 7, while the requirement
    // line stops at the need, 5/5.
    EXPECT_EQ(d.text, "【T_wood】\n有7/5个木材\n任务要求：\n· 木材 5/5");
    ASSERT_TRUE(quests->try_turn_in("wood"));
    EXPECT_EQ(held(backpack, WOOD), 0);
    EXPECT_EQ(held(warehouse, WOOD), 2);
    EXPECT_EQ(held(backpack, POTION), 2);
    EXPECT_EQ(manager->coins, PlayerManager::STARTING_COINS + 50);
    EXPECT_EQ(quests->get_quest_state("wood"), State::COMPLETED);
    EXPECT_EQ(quests->get_quest_completion_count("wood"), 1);
    EXPECT_EQ(saved_states(), (Json{{"wood", "completed"}}));
    EXPECT_EQ(read_save()[QuestManager::PROFILE_KEY_QUEST_STATES], (Json{{"wood", "completed"}})); // on disk at once
    EXPECT_EQ(quests->get_npc_dialogue_for_quest(q).text, "谢谢");
    // A completed quest that is not repeatable cannot be handed in again, so the reward is paid
    // once.
    EXPECT_FALSE(quests->try_turn_in("wood"));
    EXPECT_EQ(toasts().back(), "任务完成：T_wood");
}

TEST_F(Quests, ARewardThatFitsOnlyEntryByEntryIsRefusedBeforeAnythingMoves) {
    // Twelve cells: the wood objective in one, ten gems (one a cell), one free. Each one-gem entry fits
    // alone, but together two fit (the free cell and the one the wood leaves) and three do not.
    struct Case {
        const char* name;
        int64_t gem_entries;
        bool fits;
    };
    const Case cases[] = {{"two gem entries fit once the wood is taken", 2, true}, {"three do not", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves its gems in the bags, so the cells are emptied directly before
        // the layout is built again.
        backpack->slot_datas.assign(6, nullptr);
        warehouse->slot_datas.assign(6, nullptr);
        put(backpack, WOOD, 1);
        // The wood lies in cell 0, so the gems start at cell 1. With five more in the warehouse,
        // its last cell is the one left free.
        for (int i = 1; i < 6; ++i) backpack->slot_datas[size_t(i)] = slot(GEM);
        for (int i = 0; i < 5; ++i) warehouse->slot_datas[size_t(i)] = slot(GEM);
        // The id differs per case because quest states are saved in the profile: a reused id would
        // load as completed and could not be accepted.
        auto q = quest("gems" + std::to_string(c.gem_entries), {{WOOD, 1}}, 100);
        // One entry per gem instead of one entry with a larger amount, so room has to be worked
        // out for the reward as a whole.
        for (int64_t i = 0; i < c.gem_entries; ++i) q->reward->items.push_back({item(GEM), 1});
        // The earlier service must have left the tree before boot() adds another, and the step
        // carries out the queued removal. In the first case there is none yet.
        if (quests) quests->queue_free(), tree->step(1);
        boot({q});
        ASSERT_TRUE(quests->accept_quest(q->id));
        // Read again for each case, since the case that fits has already paid 100 coins.
        const int64_t coins = manager->coins;
        EXPECT_EQ(quests->try_turn_in(q->id), c.fits);
        EXPECT_EQ(quests->get_quest_state(q->id), c.fits ? State::COMPLETED : State::ACTIVE);
        EXPECT_EQ(held(backpack, WOOD), c.fits ? 0 : 1);
        EXPECT_EQ(held(backpack, GEM) + held(warehouse, GEM), 10 + (c.fits ? c.gem_entries : 0));
        EXPECT_EQ(manager->coins, coins + (c.fits ? 100 : 0));
        if (!c.fits) {
            EXPECT_EQ(toasts().back(), QuestManager::MSG_NO_ROOM);
        }
    }
}

TEST_F(Quests, TwoObjectivesOfOneItemPassReadinessButGiveBackWhatWasTakenWithoutAToast) {
    auto q = quest("double", {{WOOD, 3}, {WOOD, 3}, {STONE, 0}}, 10);
    boot({q});
    // The objectives need 6 wood together and 4 are held. The first can be met with 3, leaving 1
    // for the second, so the hand-in fails halfway and what it took must go back.
    put(backpack, WOOD, 2);
    put(warehouse, WOOD, 2);
    ASSERT_TRUE(quests->accept_quest("double"));
    const size_t before = toasts().size();
    EXPECT_TRUE(quests->get_collect_progress("double").ready); // each objective alone sees all four
    EXPECT_FALSE(quests->try_turn_in("double"));
    // The 2 and 2 from before are back in their own bags, not merely the right total.
    EXPECT_EQ(held(backpack, WOOD), 2);
    EXPECT_EQ(held(warehouse, WOOD), 2);
    EXPECT_EQ(toasts().size(), before);
    EXPECT_EQ(quests->get_quest_state("double"), State::ACTIVE);
    // The zero-amount entry takes no part in the requirement lines.
    EXPECT_EQ(quests->build_objectives_requirement_lines("double"), (std::vector<std::string>{"木材 x3", "木材 x3"}));
}

TEST_F(Quests, CompletionByEventWithoutRoomLeavesTheQuestActiveAndPaysNothing) {
    auto q = quest("heaven", {}, 500, {{GEM, 1}});
    q->completes_by_event = true;
    boot({q});
    // With all twelve cells full of gems there is no room for one more, as a gem takes a cell of
    // its own.
    for (auto* inv : {&backpack, &warehouse})
        for (auto& s : (*inv)->slot_datas) s = slot(GEM);
    ASSERT_TRUE(quests->accept_quest("heaven"));
    const int64_t coins = manager->coins;
    EXPECT_FALSE(quests->complete_quest("heaven"));
    // Coins need no room, yet they are held back too: the reward is paid as a whole or not at all.
    EXPECT_EQ(manager->coins, coins);
    EXPECT_EQ(quests->get_quest_state("heaven"), State::ACTIVE);
    EXPECT_EQ(toasts().back(), QuestManager::MSG_NO_ROOM);
    // One free cell is enough. The quest stayed active after the refusal, so the same event can
    // complete it now.
    backpack->slot_datas[0] = nullptr;
    EXPECT_TRUE(quests->complete_quest("heaven"));
    EXPECT_EQ(manager->coins, coins + 500);
}

TEST_F(Quests, RescueQuestsAreReadyOnTheRescueAndStillTakeTheirObjectives) {
    auto q = quest("find_lady", {{WOOD, 2}}, 0);
    q->completion_rescue_id = "island_lady";
    q->progress_dialogue = "她在丛林里";
    boot({q});
    ASSERT_TRUE(quests->accept_quest("find_lady"));
    // The rescue stands first among the requirements and the wood after it, both still open.
    EXPECT_EQ(quests->build_quest_status_text(q),
              "【T_find_lady】\n她在丛林里\n任务要求：\n· 救出岛主夫人：未完成\n· 木材 0/2");
    manager->mark_npc_rescued("island_lady");
    // The rescue alone decides readiness here; the wood still stands at 0 of 2.
    EXPECT_TRUE(quests->get_collect_progress("find_lady").ready);
    EXPECT_FALSE(quests->try_turn_in("find_lady")); // ready, but the wood is missing
    put(warehouse, WOOD, 2);
    EXPECT_TRUE(quests->try_turn_in("find_lady"));
    EXPECT_EQ(held(warehouse, WOOD), 0);
}

TEST_F(Quests, TheSavedMapsLoadOnlyTheThreeWordsAndSaneCounts) {
    // The maps have to be in the profile before boot(), because the service takes them over when
    // it starts. A count of 2.9 is cut to 2, while a negative number, a text and values as large
    // as 1e300 or 1.0e16 read as 0 instead of being clamped.
    manager->merge_profile_and_save(
        Json{{"quest_states", {{"a", "active"}, {"b", "done"}, {"c", 3}, {"d", "failed"}}},
             {"quest_completions", {{"a", 2.9}, {"b", -4}, {"c", 1e300}, {"d", "7"}, {"e", 1.0e16}}}},
        true);
    boot({quest("a", {{WOOD, 1}}), quest("b", {{WOOD, 1}}), quest("d", {{WOOD, 1}})});
    EXPECT_EQ(quests->get_quest_state("a"), State::ACTIVE);
    EXPECT_EQ(quests->get_quest_state("b"), State::AVAILABLE); // an unknown word is dropped
    EXPECT_EQ(quests->get_quest_state("d"), State::FAILED);
    EXPECT_EQ(quests->get_quest_completion_count("a"), 2);
    for (const char* id : {"b", "c", "d", "e"}) EXPECT_EQ(quests->get_quest_completion_count(id), 0) << id;
    // Only the two valid words come back out: the entries with an unknown word and with a number
    // are not written again.
    EXPECT_EQ(quests->get_profile_patch()["quest_states"], (Json{{"a", "active"}, {"d", "failed"}}));
}

TEST_F(Quests, TheExportMergeKeepsTheFurthestStateAndTheLargerCount) {
    manager->merge_profile_and_save(
        Json{{"quest_states", {{"a", "active"}, {"b", "failed"}}}, {"quest_completions", {{"a", 2}, {"b", 1}}}}, true);
    boot({quest("a", {{WOOD, 1}}), quest("b", {{WOOD, 1}})});
    const Json exported =
        quests->enrich_profile_for_export(Json{{"coins", 5},
                                               {"quest_states", {{"a", "completed"}, {"b", "failed"}, {"z", "active"}}},
                                               {"quest_completions", {{"a", 5}, {"b", 0}}}});
    // For "a" completed outranks the service's own active, and "z", which has no definition here,
    // is carried over as it came.
    EXPECT_EQ(exported["quest_states"], (Json{{"a", "completed"}, {"b", "failed"}, {"z", "active"}}));
    // The larger count wins from either side: 5 from the export for "a", 1 from the service for
    // "b".
    EXPECT_EQ(exported["quest_completions"], (Json{{"a", 5}, {"b", 1}}));
    EXPECT_EQ(exported["coins"], 5);
    // This service has no definitions and never joins the tree; with no states of its own it must
    // not add the key to an export that had none.
    auto empty = std::make_unique<QuestManager>();
    empty->set_definitions({});
    EXPECT_FALSE(empty->enrich_profile_for_export(Json{{"coins", 1}}).contains("quest_states"));
}

} // namespace
