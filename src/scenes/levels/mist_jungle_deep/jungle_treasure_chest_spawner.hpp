#pragma once
// JungleTreasureChestSpawner: the deep jungle's treasure chests on the anchor grid of the deep-jungle
// streamer (see TreasureChestSpawnerBase). A chest stands on a walkable cell of its block (or near it)
// that no merchant holds; its tier grows with the distance of that cell from the centre.
//
// Use (the streamer, or any ChunkWorld): `setup(streamer, props root, navigation, ground)` before the streamer begins,
// then `apply_world_seed(streamer seed)` and `scan_loaded_chunks`.

#include "src/scenes/levels/other_world_scenes/treasure_chest_spawner_base.hpp"

class ChunkWorld;

class JungleTreasureChestSpawner : public TreasureChestSpawnerBase {
    QM_CLASS(JungleTreasureChestSpawner, TreasureChestSpawnerBase)
public:
    static constexpr const char* GROUP = "jungle_deep_chest_spawner";
    double tier_stride_tiles = 24.0;
    int64_t max_tier = 1000;

    JungleTreasureChestSpawner();
    void setup(ChunkWorld* streamer, Node2D* props_root, TileMapLayer* navigation_layer, TileMapLayer* ground_layer);
    bool is_valid_spawn_cell(Vector2i cell) const;

protected:
    Constants _constants() const override;
    WorldRegion _region() const override { return WorldRegion::DEEP_JUNGLE; }
    void _chunk_hook(Vector2i chunk) override;
    Vector2i _find_spawn_cell(Vector2i a, RandomNumberGenerator& rng) override;
    bool _may_reserve(Vector2i cell) const override;
    Vector2 _world_position(Vector2i cell) const override;
    int64_t _tier_of(Vector2i cell) const override;
    void _setup_chest(WorldTreasureChest* chest, const std::string& key, const std::vector<SlotRef>& slots,
                      bool legendary) override;
    Vector2i _cell_of_position(Vector2 world) const override;

private:
    bool _merchant_holds(Vector2i cell) const;
    ObjectID _ground_id;
};
