/*
 * Runs an NPC who exists in two forms, a captive to be rescued and a resident who offers two
 * slaughter helpers. The on/off state of both helpers lives in the service behind
 * ButcheryAssistLink; this class reads it to build the dialogue and button labels and writes it
 * when a button is pressed. Every step that uses the service checks for null, since the lookup can
 * come back empty.
 */
#include "src/scenes/entities/npc/butcher_npc.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

QM_REGISTER_SCENE(ButcherNpc::SCENE_PATH, ButcherNpc)

namespace {
// Looked up by node name on each call and not cached, so a service that appears or goes away later
// is noticed.
ButcheryAssistLink* butchery() { return autoload<ButcheryAssistLink>(ButcheryAssistLink::NODE_NAME); }
std::string on_off(bool on) { return LocaleManager::tr(on ? "已开启" : "已关闭"); }
} // namespace

ButcherNpc::ButcherNpc() : RescueNpc("res://assets/Characters/npc/butcher_npc") { set_name("ButcherNpc"); }

void ButcherNpc::_ready() {
    // The service's preference signal is handed to the shared setup, or null when there is no
    // service to listen to.
    ButcheryAssistLink* service = butchery();
    _ready_as("butcher", "屠夫", "谢天谢地……请带我回岛，我哥哥铁匠还在等我。", true,
              service ? &service->slaughter_assist_preference_changed_signal() : nullptr);
}

// The service decides when it is present, even if the quest says otherwise. The completed quest
// counts only in its absence.
bool ButcherNpc::is_assist_unlocked() const {
    if (ButcheryAssistLink* service = butchery()) return service->is_butchery_assist_unlocked();
    QuestManager* quests = autoload<QuestManager>();
    return quests != nullptr && quests->is_quest_completed(MASTER_CRAFT_QUEST_ID);
}

void ButcherNpc::_refresh_dialogue_lines() {
    // A captive keeps the plea given in _ready; the early return also skips the button refresh
    // below.
    if (is_rescue_instance) return;
    ButcheryAssistLink* service = butchery();
    PlayerManager* manager = autoload<PlayerManager>();
    // The unlocked state wins over the family lines, so once the helpers are available he reports
    // their status and no longer talks about his brother.
    if (is_assist_unlocked()) {
        const bool livestock = service && service->is_livestock_slaughter_assist_requested();
        const bool fish = service && service->is_fish_slaughter_assist_requested();
        dialogue_lines = {LocaleManager::tr_fmt("家畜自动屠宰：%s。", {on_off(livestock)}),
                          LocaleManager::tr_fmt("鱼桶自动宰鱼：%s。", {on_off(fish)}),
                          "用下面的两个按钮随时切换，关面板也不会打断进行中的屠宰。"};
    } else if (manager != nullptr && manager->is_npc_rescued("blacksmith")) {
        dialogue_lines = {"我哥哥是岛上的铁匠，我们从小一起长大。", "这次被困在丛林深处，他肯定很担心。",
                          "回岛后我会守在屠宰台旁，帮大家处理肉类。"};
    } else {
        dialogue_lines = {"我是专职屠宰的，手艺还算过得去。", "回岛后我会在屠宰台帮忙。"};
    }
    // Refreshed after every branch, so that the buttons also disappear if the unlock no longer
    // holds.
    _refresh_dialogue_actions();
}

void ButcherNpc::_refresh_dialogue_actions() {
    // The lines can be refreshed while no bubble exists, in which case there is nothing to label.
    if (_bubble == nullptr) return;
    ButcheryAssistLink* service = butchery();
    if (is_rescue_instance || !is_assist_unlocked()) {
        _bubble->set_action_buttons(false);
        return;
    }
    const bool livestock = service && service->is_livestock_slaughter_assist_requested();
    const bool fish = service && service->is_fish_slaughter_assist_requested();
    // Each label names what a press will do, not the current state: a helper that is on shows the
    // pause text.
    _bubble->set_action_buttons(true, livestock ? "暂停屠宰" : "开启屠宰", true,
                                fish ? "暂停自动宰鱼" : "开启自动宰鱼");
}

// Reads the current preference back from the service and stores its opposite, so the toggle cannot
// drift from a change made elsewhere. The unlock is checked again here and not left to the
// buttons' visibility.
void ButcherNpc::_on_action_pressed() {
    ButcheryAssistLink* service = butchery();
    if (service == nullptr || !is_assist_unlocked()) return;
    const bool on = !service->is_livestock_slaughter_assist_requested();
    service->set_livestock_slaughter_assist_requested(on);
    _show_feedback(on ? "好的，我会继续帮忙屠宰成年家畜。" : "明白了，屠宰这边先交给你。");
}

void ButcherNpc::_on_secondary_action_pressed() {
    ButcheryAssistLink* service = butchery();
    if (service == nullptr || !is_assist_unlocked()) return;
    const bool on = !service->is_fish_slaughter_assist_requested();
    service->set_fish_slaughter_assist_requested(on);
    // Switching on also starts a run at once, after the preference has been stored; switching off
    // only stores it.
    if (on) service->run_fish_auto_slaughter();
    _show_feedback(on ? "好的，鱼桶里的鱼我会自动处理。" : "明白了，鱼桶这边先交给你。");
}
