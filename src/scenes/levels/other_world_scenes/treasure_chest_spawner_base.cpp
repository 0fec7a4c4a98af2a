/*
 * Decides which anchors get a chest, keeps their cells reserved and builds the chest nodes. A
 * loaded chunk queues its anchor, _evaluate tests it and hands on a dormant entry, and _create
 * later turns that entry into a node. The entry carries the seed rather than the loot, so contents
 * are settled only when the chest is built. _reserved and _looted are shared by all these steps:
 * the first keeps cells apart, the second shuts out anchors already emptied. _setup_base must run
 * first, since it fills the looted set and the noise.
 */
#include "src/scenes/levels/other_world_scenes/treasure_chest_spawner_base.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_profile_access.hpp"
#include "src/scenes/levels/other_world_scenes/chunk_world.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"
#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"

double TreasureChestSpawnerBase::_activation_radius() const {
    return std::max(0.0, WorldSettings::finite_or(chest_activation_radius_pixels, 450.0));
}

double TreasureChestSpawnerBase::_distance_from_center(Vector2i cell) const {
    ChunkWorld* w = get_world();
    // Without a world the distance is measured from cell (0, 0).
    const Vector2i c = w ? w->get_world_center_tiles_value() : Vector2i{};
    const double dx = double(cell.x) - double(c.x), dy = double(cell.y) - double(c.y);
    return std::sqrt(dx * dx + dy * dy);
}

bool TreasureChestSpawnerBase::_has_nav_tile(Vector2i cell) const {
    auto* nav = dynamic_cast<TileMapLayer*>(instance_node(_nav_id));
    // A spawner without a navigation layer treats every cell as having a tile.
    return nav == nullptr || nav->has_cell(cell);
}

Vector2i TreasureChestSpawnerBase::_cell_of_position(Vector2 world) const {
    // Floor and not a plain cast, so x = -1 falls into cell -1; truncation would give cell 0.
    return {int(std::floor(world.x / 16.0f)), int(std::floor(world.y / 16.0f))};
}

void TreasureChestSpawnerBase::_setup_base(ChunkWorld* world, Node* world_node, Node2D* props_root,
                                           TileMapLayer* navigation) {
    // The nodes are kept as ids and looked up at each use, so the users of these fields must
    // handle a null result.
    _props_root_id = props_root ? props_root->get_instance_id() : ObjectID();
    _nav_id = navigation ? navigation->get_instance_id() : ObjectID();
    _begin_setup(world, world_node);
    _reserved.clear();
    _looted.clear();
    // Chests looted in earlier sessions come from the profile of this region; a key that does not
    // parse as an anchor is skipped.
    if (auto* pm = autoload<PlayerManager>())
        for (const std::string& key : pm->get_region_looted_chests(_region())) {
            Vector2i anchor;
            if (parse_key(key, anchor)) _looted.insert(anchor);
        }
    add_to_group(_constants().group);
    _on_world_seed_changed();
}

void TreasureChestSpawnerBase::_on_world_seed_changed() {
    const Constants k = _constants();
    _chest_noise = NoiseGenerator(WorldSettings::seed_plus_salt(_world_seed, k.noise_salt), k.noise_frequency);
}

void TreasureChestSpawnerBase::_chunk_hook(Vector2i chunk) {
    ChunkWorld* w = get_world();
    if (w == nullptr) return;
    const int size = std::max(1, w->get_chunk_size_tiles());
    _queue_anchor(anchor_of({chunk.x * size, chunk.y * size}, used_stride()));
}

void TreasureChestSpawnerBase::_evaluate(Vector2i a) {
    // An anchor can be looted while it still waits in the queue, so this is tested before anything
    // is drawn.
    if (_looted.count(a)) {
        _mark_done(a);
        return;
    }
    if (get_world() == nullptr) return;
    // The distance is taken from the anchor, in tiles, not from the cell found later, which can
    // lie up to a stride further on each axis.
    if (_distance_from_center(a) < WorldSettings::finite_or(min_chest_distance_tiles, 20.0)) return;
    const Constants k = _constants();
    const int stride = used_stride();
    const int64_t seed = anchor_seed(a, _world_seed, k.anchor_salt);
    // The draws follow a fixed order: two noise offsets, the chance, then the cell search. An
    // added or moved draw would shift the chests of existing worlds.
    RandomNumberGenerator rng{uint64_t(seed)};
    const double ox = rng.randf_range(0.0, double(stride));
    const double oy = rng.randf_range(0.0, double(stride));
    const double threshold = WorldSettings::clamp_finite(chest_noise_threshold, -1.0, 1.0, -0.02);
    // Written as a negated comparison, so a noise value equal to the threshold is refused too, and
    // so is NaN.
    if (!(_chest_noise.get_noise_2d(a.x + ox, a.y + oy) > threshold)) return;
    const double chance = WorldSettings::clamp_finite(chest_spawn_chance, 0.0, 1.0, 0.58);
    if (rng.randf() > chance) return;
    const Vector2i cell = _find_spawn_cell(a, rng);
    if (cell == INVALID_CELL) return;
    // Tested again here because _find_spawn_cell is left to the subclass and need not look at the
    // reservations itself.
    if (_reserved.count(cell) || !_may_reserve(cell)) return;
    // The cell is held from now on, also while the entry is dormant, until it is released, looted
    // or the spawner shuts down.
    _reserved.insert(cell);
    DormantEntry e;
    e.key = a;
    e.cell = cell;
    e.tier = _tier_of(cell);
    // _create starts a new generator from this seed, so the loot does not depend on how many draws
    // the cell search used.
    e.rng_seed = seed;
    e.world_pos = _world_position(cell);
    _place_candidate(e);
}

std::vector<TreasureChestSpawnerBase::SlotRef> TreasureChestSpawnerBase::_saved_slots(const std::string& key) const {
    std::vector<SlotRef> out;
    auto* pm = autoload<PlayerManager>();
    if (pm == nullptr) return out;
    const Json saved = pm->get_region_chest_state(_region(), key);
    if (!saved.is_array() || saved.empty()) return out;
    // Items keep their saved slot index, with null for the gaps; saved entries beyond SLOT_COUNT
    // are ignored.
    out.assign(WorldTreasureChest::SLOT_COUNT, nullptr);
    bool any = false;
    const size_t n = std::min(saved.size(), size_t(WorldTreasureChest::SLOT_COUNT));
    for (size_t i = 0; i < n; ++i) {
        SlotRef slot = ItemPersistence::deserialize_slot(saved[i]);
        if (slot && slot->get_item_data() && slot->get_quantity() > 0) {
            out[i] = slot;
            any = true;
        }
    }
    // An empty result tells _create to roll new contents, so a row of null slots must not be
    // returned.
    if (!any) out.clear();
    return out;
}

std::vector<TreasureChestSpawnerBase::SlotRef>
TreasureChestSpawnerBase::_roll(WorldChestLoot& loot, bool legendary, int64_t tier, RandomNumberGenerator& rng) {
    return legendary ? loot.generate_legendary_slots(tier, rng) : loot.generate_slots(tier, rng);
}

bool TreasureChestSpawnerBase::_create(const DormantEntry& e) {
    if (is_spawned(e.key)) return true;
    auto* root = as_node_2d(instance_node(_props_root_id));
    if (root == nullptr || root->is_queued_for_deletion()) return false;
    const Constants k = _constants();
    WorldChestLoot* loot = WorldChestLootTables::get(k.loot_world);
    RandomNumberGenerator rng{uint64_t(e.rng_seed)};
    const double legendary_chance = loot != nullptr ? loot->legendary_chest_chance() : 0.0;
    // This draw comes before the loot roll and is made even when saved contents are used or the
    // distance rule then refuses, so the roll starts from the same generator state each time.
    bool legendary = rng.randf() < legendary_chance;
    const double far = WorldSettings::finite_or(legendary_min_distance_tiles, 300.0);
    // At the default of 300 tiles, a chest 299 tiles out becomes ordinary, while one at exactly
    // 300 stays legendary.
    if (legendary && _distance_rule_applies() && _distance_from_center(e.cell) < far) legendary = false;
    const std::string key = key_text(e.key);
    std::vector<SlotRef> slots = _saved_slots(key);
    if (slots.empty() && loot != nullptr) slots = _roll(*loot, legendary, e.tier, rng);
    // With neither saved nor rolled contents no node is made, and false tells the caller that
    // nothing was created.
    if (slots.empty()) return false;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(k.chest_scene);
    auto* chest = dynamic_cast<WorldTreasureChest*>(made.get());
    if (chest == nullptr) return false;
    chest->set_name(std::string(k.node_prefix) + key);
    chest->set_y_sort_enabled(true);
    chest->set_meta(WorldTreasureChest::SPAWN_CELL_META, Variant(e.cell));
    const Vector2 at = e.world_pos;
    // In both branches the chest joins the root, then gets its global position, then its own
    // set-up; a global position depends on the parent.
    if (root->is_inside_tree()) {
        root->add_child(std::move(made));
        chest->set_global_position(at);
        _setup_chest(chest, key, slots, legendary);
    } else {
        // The shared holder makes the callback copyable, which a captured unique_ptr would not
        // allow. If the root or spawner is gone when it runs, the chest is freed with the holder.
        auto holder = std::make_shared<std::unique_ptr<Node>>(std::move(made));
        WeakRef<Node2D> weak_root(root);
        WeakRef<TreasureChestSpawnerBase> self(this);
        auto finish = [holder, weak_root, self, at, key, slots, legendary] {
            Node2D* r = weak_root.get();
            TreasureChestSpawnerBase* s = self.get();
            if (r == nullptr || s == nullptr || !*holder) return;
            auto* c = static_cast<WorldTreasureChest*>(r->add_child(std::move(*holder)));
            c->set_global_position(at);
            s->_setup_chest(c, key, slots, legendary);
        };
        if (SceneTree* tree = get_tree())
            tree->call_deferred(finish);
        else
            finish();
    }
    // Recorded even while the add is still deferred, so the anchor already counts as having its
    // chest.
    _mark_spawned(e.key, chest);
    return true;
}

void TreasureChestSpawnerBase::on_chest_looted(const std::string& chest_key) {
    const std::string key = PlayerProfileAccess::trim(chest_key);
    Vector2i anchor;
    if (key.empty() || !parse_key(key, anchor)) return;
    // The anchor is recorded even when no chest node exists for it.
    _looted.insert(anchor);
    if (Node* node = get_spawned_node(anchor)) {
        // The mark gives the exact reserved cell; the position is only a fallback for a chest
        // without it.
        if (const Variant* cell = node->find_meta(WorldTreasureChest::SPAWN_CELL_META))
            _reserved.erase(cell->as_vector2i());
        else if (Node2D* n2d = as_node_2d(node))
            _reserved.erase(_cell_of_position(n2d->get_global_position()));
    }
    // The anchor may also be waiting as a dormant entry or in the queue, so it is taken out of
    // both as well.
    _mark_done(anchor);
    _drop_dormant(anchor, true);
    _queued.erase(anchor);
}

bool TreasureChestSpawnerBase::is_spawn_cell_occupied(Vector2i cell, int clearance_tiles) const {
    if (clearance_tiles <= 0) return _reserved.count(cell) != 0;
    // The larger axis distance counts, so diagonals are as near as straight steps: with clearance
    // 2, a reserved (5, 5) blocks (7, 6) but not (8, 5).
    for (Vector2i r : _reserved)
        if (std::max(std::abs(r.x - cell.x), std::abs(r.y - cell.y)) <= clearance_tiles) return true;
    return false;
}

void TreasureChestSpawnerBase::_on_shutdown() {
    auto* containers = autoload<InventoryContainerManager>();
    for (auto& [key, id] : _spawned) {
        Node* n = instance_node(id);
        if (n == nullptr) continue;
        // A chest shown on the inventory screen leaves it first: nothing may go into a freed chest.
        if (containers != nullptr) containers->clear_external_panel_for_owner(n);
        if (Node* parent = n->get_parent()) parent->remove_child(n);
    }
    _reserved.clear();
}
