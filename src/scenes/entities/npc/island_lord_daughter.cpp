/*
 * Gives the daughter two independent switches, planting and livestock, whose state lives in the
 * farm service. Lines and button labels are both derived from that state, and a press inverts one
 * switch and reports the new value. Before the unlock her lines follow the family's story instead,
 * and the rescue instance keeps its own plea without buttons.
 */
#include "src/scenes/entities/npc/island_lord_daughter.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

QM_REGISTER_SCENE(IslandLordDaughterNpc::SCENE_PATH, IslandLordDaughterNpc)

namespace {
// May be null, in which case both switches read as off and presses are ignored.
FarmAssistLink* farm() { return autoload<FarmAssistLink>(FarmAssistLink::NODE_NAME); }
} // namespace

IslandLordDaughterNpc::IslandLordDaughterNpc() : RescueNpc("res://assets/Characters/npc/island_lord_daughter") {
    set_name("IslandLordDaughter");
}

void IslandLordDaughterNpc::_ready() {
    FarmAssistLink* service = farm();
    // The preference signal goes to the shared setup only if the farm service exists; otherwise
    // null is passed.
    _ready_as("island_lord_daughter", "岛主的女儿", "你终于来了……请带我离开这里，我父亲还在迷雾丛林深处！", true,
              service ? &service->daughter_farm_assist_preference_changed_signal() : nullptr);
}

// The quest is only a fallback for a missing farm service; if the two disagree, the service
// decides.
bool IslandLordDaughterNpc::is_assist_unlocked() const {
    if (FarmAssistLink* service = farm()) return service->is_daughter_farm_assist_unlocked();
    QuestManager* quests = autoload<QuestManager>();
    return quests != nullptr && quests->is_quest_completed(FARM_STEWARD_QUEST_ID);
}

// The unlock is tested before the rescue of her father, so the assist lines win over the story
// lines. The four unlocked variants cover each combination of the two switches: planting on with
// livestock off gives the lines about harvesting and sowing only.
void IslandLordDaughterNpc::_refresh_dialogue_lines() {
    if (is_rescue_instance) return;
    FarmAssistLink* service = farm();
    PlayerManager* manager = autoload<PlayerManager>();
    if (is_assist_unlocked()) {
        const bool planting = service && service->is_daughter_planting_assist_requested();
        const bool livestock = service && service->is_daughter_livestock_assist_requested();
        if (planting && livestock)
            dialogue_lines = {"我会帮忙收菜、播种，也会喂鸡和收蛋。", "种子和小麦放在种植箱里，饲料也别忘了补。",
                              "你若出门冒险，农舍交给我吧。"};
        else if (planting)
            dialogue_lines = {"我现在只帮忙收菜和播种。", "养殖那边先交给你自己打理。", "需要时可以用按钮重新开启。"};
        else if (livestock)
            dialogue_lines = {"我现在只帮忙喂鸡和收蛋。", "种植那边先交给你自己打理。", "需要时可以用按钮重新开启。"};
        else
            dialogue_lines = {"农田管家的任务我已经完成了。", "你可以分别决定要不要我帮忙种植或养殖。",
                              "用下面的按钮告诉我就好。"};
    } else if (manager != nullptr && manager->is_npc_rescued("island_lord")) {
        // Reached while the assist is still locked but her father is home.
        dialogue_lines = {"谢谢你帮我们一家团聚。", "我想把岛上的农舍打理得更好。", "有空来尝尝我种的菜吧。"};
    } else {
        // Also used when there is no player manager, since the rescue cannot be confirmed then.
        dialogue_lines = {"父亲还在迷雾丛林深处……求你帮帮我。", "那些怪物把父亲困在很远的地方，我一个人去不了。",
                          "如果你愿意帮忙，我会在这里等你的消息。"};
    }
    // Runs for the locked states too, where it clears the buttons.
    _refresh_dialogue_actions();
}

// Each label names what a press will do, not the current state: with planting on and livestock off
// they read "暂停种植" and "开启养殖". Both buttons stay visible once unlocked, because neither switch
// depends on the other.
void IslandLordDaughterNpc::_refresh_dialogue_actions() {
    if (_bubble == nullptr) return;
    FarmAssistLink* service = farm();
    if (is_rescue_instance || !is_assist_unlocked()) {
        _bubble->set_action_buttons(false);
        return;
    }
    const bool planting = service && service->is_daughter_planting_assist_requested();
    const bool livestock = service && service->is_daughter_livestock_assist_requested();
    _bubble->set_action_buttons(true, planting ? "暂停种植" : "开启种植", true, livestock ? "暂停养殖" : "开启养殖");
}

void IslandLordDaughterNpc::_on_action_pressed() {
    FarmAssistLink* service = farm();
    if (service == nullptr || !is_assist_unlocked()) return;
    // The new value is worked out once and used for both the setter and the feedback. Reading the
    // service again after the change and inverting it would give the opposite message.
    const bool on = !service->is_daughter_planting_assist_requested();
    service->set_daughter_planting_assist_requested(on);
    _show_feedback(on ? "好的，我会继续帮忙收菜和播种。" : "明白了，种植这边先交给你。");
}

// Same toggle for livestock; the planting request is left untouched, so either assist can run
// alone.
void IslandLordDaughterNpc::_on_secondary_action_pressed() {
    FarmAssistLink* service = farm();
    if (service == nullptr || !is_assist_unlocked()) return;
    const bool on = !service->is_daughter_livestock_assist_requested();
    service->set_daughter_livestock_assist_requested(on);
    _show_feedback(on ? "好的，我会继续帮忙喂鸡和收蛋。" : "明白了，养殖这边先交给你。");
}
