#pragma once
// OtherWorldTreasureChestSpawner: the other world's treasure chests (and the sky realm's, with the realm
// "heaven") on any world of the contract OtherWorldStreamerBase. A chest stands on a corner of the void
// (land with void on two neighbouring sides), on a navigation cell when its chunk is loaded. The
// legendary distance rule holds in the other world only.
//
// Use: `setup(streamer, props root, navigation layer, world seed, realm)`, then `scan_loaded_chunks`.

#include "src/scenes/levels/other_world_scenes/treasure_chest_spawner_base.hpp"

class OtherWorldStreamerBase;

class OtherWorldTreasureChestSpawner : public TreasureChestSpawnerBase {
    QM_CLASS(OtherWorldTreasureChestSpawner, TreasureChestSpawnerBase)
public:
    static constexpr const char* GROUP = "other_world_chest_spawner";

    OtherWorldTreasureChestSpawner();
    void setup(OtherWorldStreamerBase* streamer, Node2D* props_root, TileMapLayer* navigation_layer, int64_t world_seed,
               const std::string& realm = "other_world");
    const std::string& get_realm() const { return _realm; }
    bool is_valid_corner_cell(Vector2i cell) const;

protected:
    Constants _constants() const override;
    WorldRegion _region() const override { return _realm == "heaven" ? WorldRegion::HEAVEN : WorldRegion::OTHER_WORLD; }
    Vector2i _find_spawn_cell(Vector2i a, RandomNumberGenerator& rng) override;
    Vector2 _world_position(Vector2i cell) const override;
    bool _distance_rule_applies() const override { return _realm != "heaven"; }
    std::vector<SlotRef> _roll(WorldChestLoot& loot, bool legendary, int64_t tier, RandomNumberGenerator& rng) override;
    void _setup_chest(WorldTreasureChest* chest, const std::string& key, const std::vector<SlotRef>& slots,
                      bool legendary) override;
    Vector2i _cell_of_position(Vector2 world) const override;

private:
    OtherWorldStreamerBase* _streamer() const;
    std::string _realm = "other_world";
};
