#pragma once
// QuestManager: the global quest service (node "QuestManager"). It keeps the state and the completion
// count of every quest in the profile (`quest_states`, `quest_completions`), decides which quest a
// character shows and with which button, builds the texts, and runs acceptance, turn-in, completion by an
// event and failure. Every change writes both maps at once as one forced patch; the live maps stay the
// truth. The profile store reloads it as the provider "quest".
//
// Collect inventories: the live player's backpack (else the registered one), then the warehouse. Progress
// and readiness count over them anew on each call; objectives are taken from them backpack first and
// rewards go to them the same way.
//
// Turn-in and completion by event check the whole reward together before anything moves: a dry run takes
// the objectives from copies of the collect inventories and places every reward entry in them. A real give
// that still fails part-way takes back what it placed and returns the objectives; the coins are paid only
// once every reward item is in, so a refused turn-in leaves the player as before and the quest ACTIVE.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "src/resources/farm/farm_links.hpp"

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/items/rare/heaven_recall_stone_service.hpp"
#include "src/resources/quests/quest_definition.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

class InventoryData;

// What the quests read of the farm (node "FarmManager"); absent: every set farm minimum is unmet.
class QuestFarmSource {
public:
    virtual ~QuestFarmSource() = default;
    virtual int64_t get_unlocked_plot_count() const = 0;
    virtual int64_t get_unlocked_pen_slot_count(const std::string& pen_id) const = 0;
    virtual int64_t get_unlocked_livestock_slot_count() const = 0;
    // The pen's display name; empty when the farm has no such pen.
    virtual std::string get_pen_display_name(const std::string& pen_id) const = 0;
};

class QuestManager : public Node,
                     public ProfileDataProvider,
                     public GameQuestService,
                     public QuestCompletionReset,
                     public FarmQuestStates,
                     public ProfileExportEnricher {
    QM_CLASS(QuestManager, Node)

public:
    static constexpr const char* NODE_NAME = "QuestManager";
    static constexpr const char* FARM_NODE_NAME = "FarmManager";
    static constexpr const char* PROFILE_KEY_QUEST_STATES = "quest_states";
    static constexpr const char* PROFILE_KEY_QUEST_COMPLETIONS = "quest_completions";
    static constexpr const char* STATE_ACTIVE = "active";
    static constexpr const char* STATE_COMPLETED = "completed";
    static constexpr const char* STATE_FAILED = "failed";
    static constexpr const char* DEFAULT_PEN_ID = "chicken";
    static constexpr const char* MODE_ACCEPT = "accept";
    static constexpr const char* MODE_TURN_IN = "turn_in";
    static constexpr const char* MODE_NONE = "none";

    static constexpr const char* MSG_NO_ROOM = "背包空间不足，无法领取任务奖励";
    static constexpr const char* MSG_GRANT_FAILED = "发放任务奖励失败，请稍后再试";
    static constexpr const char* MSG_ACCEPTED = "已接取：%s";
    static constexpr const char* MSG_TURNED_IN = "任务完成：%s";
    static constexpr const char* MSG_FAILED = "任务失败：%s";
    // The quest title at the head of its texts; English gives it square brackets.
    static constexpr const char* TITLE_FORMAT = "【%s】";
    static constexpr const char* TEXT_ACK = "好的，那就拜托你了。";
    static constexpr const char* TEXT_GUARDING = "守护行动进行中……";
    static constexpr const char* TEXT_REQUIREMENTS = "任务要求：";
    static constexpr const char* TEXT_DONE = "已完成";
    static constexpr const char* TEXT_NOT_DONE = "未完成";
    static constexpr const char* TEXT_PEN_FALLBACK = "畜栏";
    static constexpr const char* BLOCK_PEN = "%s需要先解锁 %d 个栏位（当前 %d/%d）。请在农舍中扩建。";
    static constexpr const char* BLOCK_PLOTS = "农舍种植地块需要先解锁至少 %d 块（当前 %d 块）。请在农舍中扩建农田。";
    static constexpr const char* BLOCK_LIVESTOCK = "家畜养殖栏需要先解锁至少 %d 格（当前 %d 格）。请在农舍养殖页扩建。";

    enum class QuestState { AVAILABLE, ACTIVE, COMPLETED, FAILED };

    struct Dialogue {
        std::string text;
        std::string mode; // empty record: both empty
        bool empty() const { return text.empty() && mode.empty(); }
    };
    struct Progress {
        int64_t have = 0;
        int64_t need = 0;
        bool ready = false;
        std::string item_name;
    };

    QuestManager();

    Signal<const std::string&> quest_accepted;
    Signal<const std::string&> quest_turned_in;
    Signal<const std::string&>& quest_turned_in_signal() override { return quest_turned_in; }
    Signal<const std::string&> quest_failed;
    Signal<> quests_changed;

    // Replaces the definitions. Without a call before the service enters the tree it takes the catalog's.
    void set_definitions(const std::vector<QuestDefinitionRef>& definitions);

    // ---- queries
    QuestDefinitionRef get_definition(const std::string& quest_id) const;
    QuestState get_quest_state(const std::string& quest_id) const;
    int64_t get_quest_completion_count(const std::string& quest_id) const;
    bool can_accept(const std::string& quest_id) const;
    Progress get_collect_progress(const std::string& quest_id) const;
    std::vector<QuestDefinitionRef> get_quests_for_npc(const std::string& npc_id) const;
    QuestDefinitionRef get_npc_interaction_quest(const std::vector<std::string>& quest_ids) const;
    std::string get_prerequisite_block_reason(const std::string& quest_id) const;
    Dialogue get_npc_dialogue_for_quest(const QuestDefinitionRef& quest) const;
    bool is_quest_completed(const std::string& quest_id) const override {
        return get_quest_state(quest_id) == QuestState::COMPLETED;
    }

    // ---- texts
    std::string format_dialogue(const std::string& text, const Progress& progress) const;
    std::string build_offer_quest_text(const QuestDefinitionRef& quest) const;
    std::string build_quest_accept_ack_text(const QuestDefinitionRef& quest) const;
    std::string build_quest_status_text(const QuestDefinitionRef& quest, bool for_turn_in = false) const;
    std::string build_active_quest_progress_text(const QuestDefinitionRef& quest) const {
        return build_quest_status_text(quest, false);
    }
    std::vector<std::string> build_quest_requirement_lines(const QuestDefinitionRef& quest,
                                                           bool with_progress = true) const;
    std::vector<std::string> build_objectives_progress_lines(const std::string& quest_id) const;
    std::vector<std::string> build_objectives_requirement_lines(const std::string& quest_id) const;
    std::vector<std::string> build_farm_requirement_lines(const QuestDefinitionRef& quest) const;
    std::string build_rescue_requirement_line(const QuestDefinitionRef& quest) const;
    static std::string rescue_label(const std::string& npc_id);

    // ---- commands
    bool accept_quest(const std::string& quest_id);
    bool try_turn_in(const std::string& quest_id);
    bool complete_quest(const std::string& quest_id);
    bool fail_quest(const std::string& quest_id);
    void reset_quest_completion_count(const std::string& quest_id) override;
    // A character was saved rescued: rescue prerequisites and lines follow it.
    void notify_npc_rescued() { quests_changed.emit(); }

    // ---- persistence
    Json get_profile_patch() override;
    void reload_from_profile() override;
    bool has_read_saved_part() const override { return _read_saved_part; }
    Json enrich_profile_for_export(const Json& profile) override;

    // The collect inventories in order (backpack, then warehouse; missing ones left out).
    std::vector<std::shared_ptr<InventoryData>> get_collect_inventories() const;

    void _enter_tree() override;

private:
    bool _prerequisites_met(const QuestDefinition& quest) const;
    bool _other_prerequisites_met(const QuestDefinition& quest) const;
    bool _farm_prerequisites_met(const QuestDefinition& quest) const;
    bool _may_be_offered(const std::string& quest_id, const QuestDefinition& quest) const;
    bool _is_ready(const QuestDefinition& quest, const std::vector<std::shared_ptr<InventoryData>>& inv) const;
    std::string _pen_name(const std::string& pen_id) const;
    // One count per valid objective over the collect inventories; the texts and the progress of one
    // interaction share them.
    std::vector<int64_t> _objective_counts(const QuestDefinition& quest) const;
    Progress _progress_from(const QuestDefinition& quest, const std::vector<int64_t>& counts) const;
    std::string _status_text(const QuestDefinitionRef& quest, bool for_turn_in,
                             const std::vector<int64_t>& counts) const;
    std::vector<std::string> _requirement_lines(const QuestDefinitionRef& quest, bool with_progress,
                                                const std::vector<int64_t>& counts) const;
    // Whether the whole reward fits after the objectives are taken (a dry run on copies).
    bool _reward_fits(const QuestDefinition& quest, const std::vector<std::shared_ptr<InventoryData>>& inv,
                      bool take_objectives, bool* objectives_missing) const;
    // Gives every reward item, then the coins; on a failed give takes back what it placed.
    bool _grant_reward(const QuestDefinition& quest, const std::vector<std::shared_ptr<InventoryData>>& inv);
    void _finish_completion(const QuestDefinition& quest);
    void _save_quest_maps();
    static std::string _title_or_id(const QuestDefinition& quest);
    static void _toast(const std::string& template_text, const std::string& arg, int kind);

    // Built from the quest files at the first question (or given by set_definitions).
    void _ensure_definitions() const;
    void _store_definitions(const std::vector<QuestDefinitionRef>& definitions) const;
    mutable std::map<std::string, QuestDefinitionRef> _definitions;
    mutable std::vector<QuestDefinitionRef> _definition_list; // the order given, for the giver lookup
    std::map<std::string, std::string> _states;
    std::map<std::string, int64_t> _completions;
    bool _loaded = false;
    bool _read_saved_part = false; // reload_from_profile has read the profile
    mutable bool _definitions_given = false;
};
