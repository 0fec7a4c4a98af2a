/*
 * Gives five kinds of portal their looks, conditions, texts and requests; the base's entry handler
 * decides when each is used. It calls can_enter first, then asks, then get_question, and
 * send_request last, which may be well after the entry if a dialog is open. A request is nothing
 * more than an emit on the GameEvents autoload, so no level is changed here, and without that
 * autoload the request is dropped quietly.
 */
#include "src/scenes/entities/portals/portal_family.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(DungeonEntrance::SCENE_PATH, DungeonEntrance)
QM_REGISTER_SCENE(DeepJungleEntrance::SCENE_PATH, DeepJungleEntrance)
QM_REGISTER_SCENE(GoDeeper::SCENE_PATH, GoDeeper)
QM_REGISTER_SCENE(ReturnToHubPortal::SCENE_PATH, ReturnToHubPortal)
QM_REGISTER_SCENE(ReturnToOuterJunglePortal::SCENE_PATH, ReturnToOuterJunglePortal)

namespace {
constexpr const char* PORTAL_ART = "res://assets/Props/portal/portal";
constexpr const char* STAIRS_ART = "res://assets/Props/portal/stairs";
GameEvents* bus() { return autoload<GameEvents>(); }
} // namespace

DungeonEntrance::DungeonEntrance() {
    set_name("DungeonEntrance");
    build_look(STAIRS_ART, {28, 20});
}
// With no bus the entrance counts as closed, since send_request would have nowhere to emit.
bool DungeonEntrance::can_enter() const {
    GameEvents* events = bus();
    return events != nullptr && !events->is_dungeon_entry_suppressed();
}
void DungeonEntrance::send_request() {
    if (GameEvents* events = bus()) events->emit_dungeon_entered();
}

DeepJungleEntrance::DeepJungleEntrance() {
    set_name("DeepJungleEntrance");
    build_look(PORTAL_ART, {28, 24});
}
bool DeepJungleEntrance::can_enter() const {
    // Each null check stands before the call it guards, so a missing autoload reads as a closed
    // entrance and not as a crash.
    auto* pm = autoload<PlayerManager>();
    GameEvents* events = bus();
    return pm != nullptr && pm->is_npc_rescued("island_lord_daughter") && events != nullptr &&
           !events->is_deep_jungle_entry_suppressed();
}
WalkInPortal::Question DeepJungleEntrance::get_question() const {
    return {"迷雾丛林深处", "是否进入迷雾丛林深处？\n越往深处，敌人越强。", "进入", false};
}
void DeepJungleEntrance::send_request() {
    if (GameEvents* events = bus()) events->emit_deep_jungle_entered();
}

GoDeeper::GoDeeper() {
    set_name("GoDeeper");
    build_look(STAIRS_ART, {28, 20});
}
WalkInPortal::Question GoDeeper::get_question() const {
    return {"进入下一层", "确定要进入地牢下一层吗？", "确定进入", true};
}
void GoDeeper::send_request() {
    if (GameEvents* events = bus()) events->emit_go_deeper();
}

ReturnToHubPortal::ReturnToHubPortal() {
    set_name("ReturnToHub");
    build_look(PORTAL_ART, {28, 24});
}
WalkInPortal::Question ReturnToHubPortal::get_question() const {
    // The flag is read here and again in send_request, so set it before the player can walk in;
    // changing it while the dialog is open would send a request that differs from the text shown.
    if (is_mine_exit) return {"返回主菜单", "确定离开矿洞并返回主菜单吗？\n当前进度将会保存。", "确定返回", true};
    return {"返回上一层", "确定要返回上一层吗？", "确定返回", true};
}
void ReturnToHubPortal::send_request() {
    GameEvents* events = bus();
    if (events == nullptr) return;
    if (is_mine_exit)
        events->emit_return_to_main_menu();
    else
        events->emit_return_to_hub();
}

ReturnToOuterJunglePortal::ReturnToOuterJunglePortal() {
    set_name("ReturnToOuterJungle");
    build_look(PORTAL_ART, {28, 24});
}
WalkInPortal::Question ReturnToOuterJunglePortal::get_question() const {
    return {"返回主菜单", "确定离开迷雾丛林深处并返回主菜单吗？", "返回", false};
}
void ReturnToOuterJunglePortal::send_request() {
    if (GameEvents* events = bus()) events->emit_return_to_outer_jungle();
}
