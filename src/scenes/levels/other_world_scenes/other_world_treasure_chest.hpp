#pragma once
// OtherWorldTreasureChest (scene res://scenes/levels/other_world_scenes/other_world_treasure_chest): a
// treasure chest on the rim of an ash island of the other world, or of the sky realm (realm "heaven").

#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"

class OtherWorldTreasureChest : public WorldTreasureChest {
    QM_CLASS(OtherWorldTreasureChest, WorldTreasureChest)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/other_world_scenes/other_world_treasure_chest";
    static constexpr const char* TEXTURE = "res://assets/Props/chest/other_world_treasure_chest";
    static constexpr const char* SPAWNER_GROUP = "other_world_chest_spawner";

    std::string realm = "other_world";

    OtherWorldTreasureChest();
    void setup(const std::string& key, const std::vector<SlotRef>& slots, const std::string& realm_name = "other_world",
               bool legendary = false);

protected:
    WorldRegion _region() const override { return realm == "heaven" ? WorldRegion::HEAVEN : WorldRegion::OTHER_WORLD; }
    const char* _spawner_group() const override { return SPAWNER_GROUP; }
};
