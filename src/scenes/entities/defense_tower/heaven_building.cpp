/*
 * Ties a standing structure to its placed-object record and to the level of its kind. Set-up
 * stores the record's id; once the structure is ready it joins its groups, takes its level's stats
 * and listens for level changes. The id then opens the popup, and on destruction it removes the
 * record.
 */
#include "src/scenes/entities/defense_tower/heaven_building.hpp"

#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/defense_tower/placed_building_interact.hpp"

void HeavenBuilding::setup_new(const std::string& id, int64_t) { _placed_id = id; }
void HeavenBuilding::setup_from_save(const std::string& id, const Json&) { _placed_id = id; }

void HeavenBuilding::_on_structure_ready() {
    add_to_group(own_group());
    add_to_group(GameGroups::PLACED_OBJECT);
    add_to_group(GameGroups::INTERACTABLE);
    PlacedBuildingInteract::setup_interact_detection_area(this, INTERACT_RADIUS);
    auto* manager = autoload<HeavenBuildingManager>();
    // Without the manager the building counts as level 1; false asks for full health.
    apply_level_stats(manager != nullptr ? manager->get_level(placeable_id()) : 1, false);
    if (manager != nullptr && !_level_connection.is_connected())
        _level_connection = manager->building_level_changed.connect(
            [this](const std::string& id, int64_t level) {
                // The signal carries the id of the kind whose level changed, so other kinds ignore
                // it.
                if (id == placeable_id()) apply_level_stats(level, true);
            },
            this);
    _on_building_ready();
}

void HeavenBuilding::apply_level_stats(int64_t level, bool keep_health_fraction) {
    const Json stats = HeavenBuildingManager::get_building_stats(placeable_id(), level);
    // A level without stats leaves the health as it is and skips the kind's hook too.
    if (stats.empty()) return;
    if (health_component != nullptr && stats.contains("max_health")) {
        const int64_t max_health = stats["max_health"].get<int64_t>();
        if (!keep_health_fraction) {
            reset_health(max_health);
        } else {
            // The fraction is read before the maximum changes: 150 of 200 is 0.75, so a new
            // maximum of 300 gives 225. An old maximum of 0 counts as full.
            const int64_t old_max = health_component->get_max_health();
            const double ratio = old_max > 0 ? double(health_component->get_current_health()) / double(old_max) : 1.0;
            health_component->set_max_health(max_health);
            health_component->set_current_health(static_cast<int64_t>(std::llround(double(max_health) * ratio)));
            if (health_bar != nullptr) {
                // The bar gets its new range first, then the kept health, which may lie below it.
                health_bar->setup_health_bar(double(max_health));
                health_bar->change_value(double(health_component->get_current_health()));
            }
        }
    }
    _apply_kind_stats(stats);
}

void HeavenBuilding::interact() {
    if (!can_interact || _placed_id.empty()) return;
    PlacedBuildingInteract::open_manage_panel(this, placeable_id(), _placed_id, display_name());
}

void HeavenBuilding::_on_destroyed() {
    // Without an id there is no record to remove.
    if (_placed_id.empty()) return;
    if (auto* placed = autoload<PlacedObjectManager>()) placed->remove_object(_placed_id);
}
