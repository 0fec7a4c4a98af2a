#pragma once
// FishingGuyNpc: the fishing guy ("fishing_guy") of the home island: small talk and nine fishing quests.

#include "src/scenes/entities/npc/npc.hpp"

class FishingGuyNpc : public Npc {
    QM_CLASS(FishingGuyNpc, Npc)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/npc/fishing_guy";
    FishingGuyNpc();
    void _ready() override;
};
