#pragma once
// What the heaven level asks of the endless worlds' camp spawner, chest spawner and enemy culler, which
// it holds as the children "HeavenCampSpawner", "HeavenChestSpawner" and "EnemyCuller" with the realm
// "heaven". Each node implements its interface; a missing node is skipped quietly.

#include <cstdint>
#include <string>

class HeavenMapProvider;
class Node;
class Node2D;
class TileMapLayer;

class HeavenCampSpawnerLink {
public:
    virtual ~HeavenCampSpawnerLink() = default;
    virtual void setup(HeavenMapProvider* map, Node* camps, Node* enemies, TileMapLayer* navigation, int64_t world_seed,
                       const std::string& realm) = 0;
    virtual void scan_loaded_chunks() = 0;
    virtual void shutdown() = 0;
    virtual double get_safe_zone_tiles() const = 0;
    virtual double get_tier_stride_tiles() const = 0;
    virtual int64_t get_max_tier() const = 0;
};

class HeavenChestSpawnerLink {
public:
    virtual ~HeavenChestSpawnerLink() = default;
    virtual void setup(HeavenMapProvider* map, Node* props, TileMapLayer* navigation, int64_t world_seed,
                       const std::string& realm) = 0;
    virtual void scan_loaded_chunks() = 0;
    virtual void shutdown() = 0;
};

class HeavenCullerLink {
public:
    virtual ~HeavenCullerLink() = default;
    virtual void setup(Node* enemies, Node2D* player) = 0;
    virtual int64_t get_max_boss_enemies() const = 0;
};
