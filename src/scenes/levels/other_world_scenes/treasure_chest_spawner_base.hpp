#pragma once
// TreasureChestSpawnerBase: the treasure chests of an endless world on the anchor grid. The first cell of
// each loaded chunk names its anchor; an anchor far enough from the centre whose noise and chance gates
// pass (both drawn from the anchor's generator) gets a chest on a spawn cell found with the same
// generator, reserved so that no other chest (and no merchant) takes it. The contents come from the
// world's loot table rolled with a second generator of the same seed, unless the profile keeps saved
// contents with an item for that key. A looted key never gets a chest again while the spawner lives.
// `shutdown` takes each chest off the inventory screen before freeing it, so nothing is put into a
// chest that is gone.
//
// Subclasses: JungleTreasureChestSpawner and OtherWorldTreasureChestSpawner.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/noise/noise_generator.hpp"
#include "src/resources/save/world_region.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"

class RandomNumberGenerator;
class SlotData;
class WorldTreasureChest;

class TreasureChestSpawnerBase : public AnchorGridSpawner {
    QM_CLASS(TreasureChestSpawnerBase, AnchorGridSpawner)
public:
    using SlotRef = std::shared_ptr<SlotData>;

    int chest_sample_stride_tiles = 48;
    double chest_noise_threshold = -0.02;
    double chest_spawn_chance = 0.58;
    double min_chest_distance_tiles = 20.0;
    int chests_per_frame = 2;
    double chest_activation_radius_pixels = 450.0;
    int dormant_activations_per_frame = 1;
    int max_dormant_chests = 128;
    double legendary_min_distance_tiles = 300.0;

    // Records a looted chest: the key (trimmed) is never given a chest again here, and its cell is free.
    void on_chest_looted(const std::string& chest_key);
    // Whether a chest holds or is promised `cell` (clearance 0: that cell; more: any within that distance).
    bool is_spawn_cell_occupied(Vector2i cell, int clearance_tiles = 0) const;
    bool is_cell_reserved(Vector2i cell) const { return _reserved.count(cell) != 0; }
    size_t reserved_count() const { return _reserved.size(); }
    bool is_looted_key(Vector2i anchor) const { return _looted.count(anchor) != 0; }

    int used_stride() const { return std::max(1, chest_sample_stride_tiles); }

protected:
    struct Constants {
        int64_t noise_salt;
        double noise_frequency;
        int64_t anchor_salt;
        const char* node_prefix;
        const char* chest_scene;
        const char* group;
        WorldChestLootTables::World loot_world;
    };
    virtual Constants _constants() const = 0;
    virtual WorldRegion _region() const = 0;
    // The spawn cell for anchor `a` drawn from `rng`; INVALID_CELL for none.
    virtual Vector2i _find_spawn_cell(Vector2i a, RandomNumberGenerator& rng) = 0;
    // Whether `cell` may be reserved beyond the spawner's own reservations (the merchant test).
    virtual bool _may_reserve(Vector2i cell) const {
        (void)cell;
        return true;
    }
    virtual Vector2 _world_position(Vector2i cell) const = 0;
    // Tier of a spawn cell (deep jungle); 0 elsewhere.
    virtual int64_t _tier_of(Vector2i cell) const {
        (void)cell;
        return 0;
    }
    // Whether the legendary distance rule applies (everywhere but the sky realm).
    virtual bool _distance_rule_applies() const { return true; }
    virtual std::vector<SlotRef> _roll(WorldChestLoot& loot, bool legendary, int64_t tier, RandomNumberGenerator& rng);
    // Calls the chest's own set-up.
    virtual void _setup_chest(WorldTreasureChest* chest, const std::string& key, const std::vector<SlotRef>& slots,
                              bool legendary) = 0;
    // The cell under a chest that has no "spawn_cell" mark.
    virtual Vector2i _cell_of_position(Vector2 world) const;

    void _setup_base(ChunkWorld* world, Node* world_node, Node2D* props_root, TileMapLayer* navigation);
    void _chunk_hook(Vector2i chunk) override;
    void _evaluate(Vector2i anchor) override;
    bool _create(const DormantEntry& entry) override;
    void _release(const DormantEntry& entry) override { _reserved.erase(entry.cell); }
    int _evaluations_per_frame() const override { return chests_per_frame; }
    int _activations_per_frame() const override { return dormant_activations_per_frame; }
    double _activation_radius() const override;
    int _max_dormant() const override { return std::max(1, max_dormant_chests); }
    bool _rehooks_near_player() const override { return true; }
    void _on_world_seed_changed() override;
    void _on_shutdown() override;
    // The anchor's saved slots when one of them holds an item; empty otherwise.
    std::vector<SlotRef> _saved_slots(const std::string& key) const;
    double _distance_from_center(Vector2i cell) const;
    bool _has_nav_tile(Vector2i cell) const;

    ObjectID _props_root_id, _nav_id;
    std::unordered_set<Vector2i, Vector2iHash> _reserved;
    std::unordered_set<Vector2i, Vector2iHash> _looted;
    NoiseGenerator _chest_noise;
};
