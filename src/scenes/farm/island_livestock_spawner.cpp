/*
 * Keeps the animals in the world matched to the farm's livestock entries, keyed by slot. A farm
 * change queues one `rebuild`, which removes, replaces, resizes or spawns animals, while the
 * timer's `settle_tick` settles the farm and updates growth in between. `_animals` holds weak
 * references because the nodes belong to `_entities`, so a lookup can come back null and has to be
 * tested.
 */
#include "src/scenes/farm/island_livestock_spawner.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/scenes/entities/animal/animal.hpp"
#include "src/scenes/farm/farm_range_anchor.hpp"

IslandLivestockSpawner::IslandLivestockSpawner() {
    set_name("IslandLivestockSpawner");
    _entities = make_child<Node2D>();
    _entities->set_name("Entities");
    _entities->set_y_sort_enabled(true);
    _settle_timer = make_child<Timer>();
    _settle_timer->set_name("SettleTimer");
    _settle_timer->set_wait_time(1.0);
    _settle_timer->set_autostart(true);
    _settle_timer->timeout.connect([this] { settle_tick(); }, this);
}

// The range is looked up once among the siblings and kept as a plain pointer, so it has to stay
// alive as long as the spawner uses it.
void IslandLivestockSpawner::_ready() {
    if (Node* parent = get_parent()) _range = dynamic_cast<FarmRangeAnchor*>(parent->get_node_or_null("RanchRange"));
    if (auto* farm = autoload<FarmManager>())
        _farm_link = farm->farm_changed.connect([this] { _queue_rebuild(); }, this);
    _queue_rebuild();
}

void IslandLivestockSpawner::_exit_tree() { _farm_link.disconnect(); }

// Several farm changes in one frame end in a single rebuild, as `_rebuild_queued` turns the later
// ones away. The flag is cleared before `rebuild` runs, so a change raised during it can queue the
// next one.
void IslandLivestockSpawner::_queue_rebuild() {
    if (_rebuild_queued || !is_inside_tree()) return;
    _rebuild_queued = true;
    WeakRef<IslandLivestockSpawner> weak(this);
    get_tree()->call_deferred([weak] {
        if (IslandLivestockSpawner* self = weak.get()) {
            self->_rebuild_queued = false;
            self->rebuild();
        }
    });
}

Rect2 IslandLivestockSpawner::get_wander_rect() const {
    if (_range != nullptr) return _range->get_rect_global();
    return Rect2(get_global_position() - Vector2(64.0f, 64.0f), Vector2(128.0f, 128.0f));
}

Animal* IslandLivestockSpawner::get_animal(int64_t slot) const {
    auto it = _animals.find(slot);
    return it == _animals.end() ? nullptr : it->second.get();
}

// Counts living animals, which can be fewer than the map's entries.
int64_t IslandLivestockSpawner::get_animal_count() const {
    int64_t count = 0;
    for (const auto& [slot, animal] : _animals) count += animal.get() != nullptr ? 1 : 0;
    return count;
}

void IslandLivestockSpawner::settle_tick() {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    // Settling comes first so the growth read below is current. A farm change it raises merely
    // queues a rebuild, so `_animals` is not altered in the middle of this tick.
    farm->settle_offline();
    for (const auto& [slot, weak] : _animals) {
        Animal* animal = weak.get();
        const FarmLivestockEntry* entry = farm->farm.get_livestock_entry(slot);
        if (animal != nullptr && entry != nullptr)
            animal->set_growth_progress(farm->get_livestock_growth_progress(*entry));
    }
}

void IslandLivestockSpawner::rebuild() {
    auto* farm = autoload<FarmManager>();
    // The map points into the farm's own list and is valid just within this call. Negative slots
    // are left out, and of two entries with the same slot the first is kept. Without a farm it
    // stays empty, so the animals are removed and the last loop does not run.
    std::map<int64_t, const FarmLivestockEntry*> wanted;
    if (farm != nullptr)
        for (const auto& entry : farm->farm.livestock)
            if (entry.slot >= 0) wanted.emplace(entry.slot, &entry);
    for (auto it = _animals.begin(); it != _animals.end();) {
        if (wanted.count(it->first) == 0) {
            if (Animal* animal = it->second.get()) animal->queue_free();
            it = _animals.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [slot, entry] : wanted) {
        const double progress = farm->get_livestock_growth_progress(*entry);
        Animal* shown = get_animal(slot);
        // A slot can be refilled with another species between two rebuilds; the old animal is then
        // freed and a new one spawned in its place.
        if (shown != nullptr && shown->species_id != entry->species) {
            shown->queue_free();
            shown = nullptr;
        }
        if (shown != nullptr)
            shown->set_growth_progress(progress);
        else
            _spawn(slot, entry->species, progress);
    }
}

Animal* IslandLivestockSpawner::_spawn(int64_t slot, const std::string& species, double progress) {
    std::string scene = FarmLivestockCatalog::get_scene(species);
    // A species with no scene, or with one that is not registered, still gets an animal from the
    // fallback scene.
    if (scene.empty() || !SceneRegistry::has(scene)) scene = FALLBACK_SCENE;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    // The cast comes before the move, so `made` still owns the node and frees it when it is no
    // Animal.
    auto* animal = dynamic_cast<Animal*>(made.get());
    if (animal == nullptr) return nullptr;
    _entities->add_child(std::move(made));
    const Rect2 rect = get_wander_rect();
    auto* farm = autoload<FarmManager>();
    const float u = farm ? float(farm->random().randf()) : 0.5f;
    const float v = farm ? float(farm->random().randf()) : 0.5f;
    // The node is already in the tree here, so the global position takes its parents into account.
    // With the rectangle at (-64, -64) and 128 on a side, u = 0.25 and v = 0.5 put the animal at
    // (-32, 0).
    animal->set_global_position(rect.position + Vector2(u * rect.size.x, v * rect.size.y));
    animal->setup(slot, species, progress, rect);
    _animals[slot] = WeakRef<Animal>(animal);
    return animal;
}
