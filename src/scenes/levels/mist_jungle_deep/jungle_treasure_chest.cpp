/*
 * Registers the chest under its scene path, so it can be instantiated by that path, and passes its
 * contents to the shared chest setup.
 */
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest.hpp"

#include "engine/scene/scene_registry.hpp"

QM_REGISTER_SCENE(JungleTreasureChest::SCENE_PATH, JungleTreasureChest)

JungleTreasureChest::JungleTreasureChest() : WorldTreasureChest(TEXTURE) { set_name("JungleChest"); }

void JungleTreasureChest::setup(const std::string& key, const std::vector<SlotRef>& slots, bool legendary) {
    _setup_common(key, slots, legendary);
}
