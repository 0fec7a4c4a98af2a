/*
 * Gives the shared chest its deep-jungle scene path, texture and region, and tells it the group
 * that its spawner belongs to.
 */
#pragma once
// JungleTreasureChest (scene res://scenes/levels/mist_jungle_deep/jungle_treasure_chest): a treasure
// chest of the deep jungle (see WorldTreasureChest).

#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"

class JungleTreasureChest : public WorldTreasureChest {
    QM_CLASS(JungleTreasureChest, WorldTreasureChest)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/mist_jungle_deep/jungle_treasure_chest";
    static constexpr const char* TEXTURE = "res://assets/Props/chest/jungle_treasure_chest";
    // The same text as JungleTreasureChestSpawner::GROUP, written out separately; change both
    // together, or they no longer name the same group.
    static constexpr const char* SPAWNER_GROUP = "jungle_deep_chest_spawner";

    JungleTreasureChest();
    void setup(const std::string& key, const std::vector<SlotRef>& slots, bool legendary = false);

protected:
    WorldRegion _region() const override { return WorldRegion::DEEP_JUNGLE; }
    const char* _spawner_group() const override { return SPAWNER_GROUP; }
};
