/*
 * Registers the chest scene under its path and sets a chest up, reading every realm name except
 * "heaven" as "other_world" before the shared set-up runs.
 */
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest.hpp"

#include "engine/scene/scene_registry.hpp"

QM_REGISTER_SCENE(OtherWorldTreasureChest::SCENE_PATH, OtherWorldTreasureChest)

OtherWorldTreasureChest::OtherWorldTreasureChest() : WorldTreasureChest(TEXTURE) { set_name("OtherWorldChest"); }

void OtherWorldTreasureChest::setup(const std::string& key, const std::vector<SlotRef>& slots,
                                    const std::string& realm_name, bool legendary) {
    realm = realm_name == "heaven" ? "heaven" : "other_world";
    _setup_common(key, slots, legendary);
}
