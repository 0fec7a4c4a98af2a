#pragma once
// HeavenRecallStoneService: the heaven recall scroll sets the completion count of the heaven guard quest,
// on which the invasion's difficulty rises, back to 0 through the quest service.

#include <string>

class PlayerBody;

// The quest service's reset of a quest's completion count (node "QuestManager").
class QuestCompletionReset {
public:
    static constexpr const char* NODE_NAME = "QuestManager";
    virtual ~QuestCompletionReset() = default;
    // Sets the count to 0, saves the quest state and announces the change.
    virtual void reset_quest_completion_count(const std::string& quest_id) = 0;
};

class HeavenRecallStoneService {
public:
    static constexpr const char* QUEST_ID = "mage_guard_heaven";
    static constexpr const char* MSG_DONE = "天界回溯卷轴生效：魔族入侵难度已重置，下次守护将从第 1 难度开始！";
    static constexpr const char* MSG_NO_QUESTS = "天界回溯卷轴：未能重置魔族入侵难度（任务系统未就绪）。";
    static constexpr double TOAST_SEC = 2.4;
    static void reset_heaven_invasion_difficulty(PlayerBody* player);
};
