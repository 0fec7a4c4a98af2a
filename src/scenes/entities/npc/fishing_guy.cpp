/*
 * Fills in the fishing guy's identity, quests and small talk, and leaves all behaviour to Npc.
 */
#include "src/scenes/entities/npc/fishing_guy.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/quests/quest_catalog.hpp"

QM_REGISTER_SCENE(FishingGuyNpc::SCENE_PATH, FishingGuyNpc)

FishingGuyNpc::FishingGuyNpc() : Npc("res://assets/Characters/npc/fishing_guy") { set_name("FishingGuy"); }

void FishingGuyNpc::_ready() {
    npc_id = "fishing_guy";
    npc_name = "钓鱼佬";
    interact_detection_radius = 16.0;
    // The lookup is keyed by npc_id, so the id must be assigned before this line.
    offered_quest_ids = QuestCatalog::offered_ids_for(npc_id);
    dialogue_lines = {"嘿，别挡着光，鱼都被你吓跑了。", "这岛附近的水域不错，耐心一点，大鱼会上钩的。",
                      "好鱼竿、好鱼饵当然重要，但心态更要稳。", "要是钓到大家伙，记得去排行榜台亮一亮。"};
    Npc::_ready();
}
