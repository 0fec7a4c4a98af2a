/*
 * Runs the normal game scene on a level chosen by an environment variable and adds keys for moving
 * between floors and clearing rooms. The constructor puts the level into the container, and _ready
 * then lets Game start before adding the hint line. _next_depth is the shared state: the keys
 * change it, the hint shows it and G travels to it.
 */
#include "src/scenes/dev/dungeon.hpp"

#include <string>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/levels/dungeon_scenes/door_scenes/door_north.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/mine_dungeon.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"

QM_REGISTER_SCENE(DungeonDevScene::SCENE_PATH, DungeonDevScene)

DungeonDevScene::DungeonDevScene() {
    set_name("DungeonDevScene");
    const std::string page = OS::get_environment(PAGE_ENV);
    // Only "2" opens the mine; an unset or unknown page gets the dungeon floor, and "3" differs
    // from that only in its culling flag.
    if (page == "2") {
        auto mine = std::make_unique<MineDungeonGenerator>();
        mine->configure_mine({"Gold"}, "黄金矿洞");
        get_level_container()->add_child(std::move(mine));
    } else {
        auto floor = std::make_unique<ZabrelDungeonGenerator>();
        floor->configure_dungeon_floor(1, false);
        floor->enable_room_view_culling = page != "3";
        // The stand-alone test door in the start room: each attack opens or shuts it.
        auto* door = floor->get_y_sort()->make_child<DoorNorth>();
        door->set_position(DungeonPlan::cell_centre({0, 0}) + Vector2(-80.0f, -60.0f));
        // The door is placed while the floor is still owned here; after this move the local
        // pointer floor is empty.
        get_level_container()->add_child(std::move(floor));
    }
    // Set for the mine as well, which therefore also counts as depth 1.
    current_dungeon_depth = 1;
    is_in_hub = false;
}

void DungeonDevScene::_ready() {
    Game::_ready();
    _hint = get_ui_root()->make_child<Label>();
    _hint->set_name("DevHint");
    _hint->set_meta("i18n_src", std::string());
    _hint->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _hint->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_LEFT);
    // The offsets follow the preset because the preset sets offsets too and would overwrite them.
    _hint->set_offset(Control::SIDE_TOP, -46.0f);
    _hint->set_offset(Control::SIDE_LEFT, 4.0f);
    GameTheme::apply(_hint);
    _hint->add_theme_font_size_override("font_size", 8);
    _show_next_depth();
}

void DungeonDevScene::_show_next_depth() {
    // There is no label until _ready has made it.
    if (_hint == nullptr) return;
    _hint->set_text("next floor " + std::to_string(_next_depth) + "   = +1  ] +10  G down  U up  K kill room");
}

// Answers 0 when the level is not a ZabrelDungeonGenerator, the player is in no room or the room
// has no manager.
int DungeonDevScene::kill_room_monsters() {
    auto* floor = dynamic_cast<ZabrelDungeonGenerator*>(_get_current_level());
    BaseRoom* room = floor ? floor->get_player_room() : nullptr;
    EnemyManager* manager = room ? room->get_enemy_manager() : nullptr;
    if (manager == nullptr) return 0;
    // Works on a copy of the list, so a death that changes active_enemies cannot disturb the loop;
    // the weak references let enemies already gone be skipped.
    std::vector<WeakRef<Enemy>> listed = manager->active_enemies;
    int killed = 0;
    for (const auto& weak : listed)
        if (Enemy* e = weak.get(); e != nullptr && e->health_component != nullptr) {
            // The damage equals the current health, so an enemy with 120 left takes 120.
            e->health_component->take_true_damage(e->health_component->get_current_health(), false);
            ++killed;
        }
    return killed;
}

void DungeonDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key != nullptr && key->pressed && !key->echo) {
        switch (key->keycode) {
        case Key::EQUAL:
            _next_depth += 1;
            _show_next_depth();
            event.set_handled(true);
            return;
        case Key::BRACKETRIGHT:
            _next_depth += 10;
            _show_next_depth();
            event.set_handled(true);
            return;
        case Key::G:
            event.set_handled(true);
            // The depth moves on only when the transition is accepted. From 2, = gives 3 and ]
            // gives 13; G then heads for 13 and the hint shows 14. U leaves this number alone.
            if (transitions().begin(LevelTransitionService::Entry::DEEPER, "", _next_depth)) {
                _next_depth += 1;
                _show_next_depth();
            }
            return;
        case Key::U:
            event.set_handled(true);
            _on_up_stairs_used();
            return;
        case Key::K:
            event.set_handled(true);
            kill_room_monsters();
            return;
        default: break;
        }
    }
    // Key releases, repeats and keys not listed above reach the game's own handling; the dev keys
    // return before it.
    Game::_unhandled_input(event);
}
