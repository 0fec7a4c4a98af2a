/*
 * Runs the cave as a small state machine driven by a trigger, a timer and monster signals.
 * start_level() builds both rooms and an idle timer; entering the wave room calls start_waves(),
 * and from then on each timeout runs tick(), which raises the intensity and calls _spawn_one().
 * _spawning means waves are running, _locked that the doors are shut, and _transition that a
 * departure has been requested. _maybe_unlock() is tried both when the waves stop and when a
 * monster goes, so whichever happens last opens the doors.
 */
#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/decoration_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/spawn_rect_marker.hpp"

QM_REGISTER_SCENE(MysteriousCaveLevel::SCENE_PATH, MysteriousCaveLevel)

MysteriousCaveLevel::MysteriousCaveLevel() : DungeonArenaLevel("MysteriousCave") {
    // Room for the largest usual crowd plus a margin: with the default settings 50 + 20 + 8 = 78
    // entries.
    _monsters.reserve(size_t(pause_spawn_enemy_threshold + max_per_wave + 8));
}

// Call this before the level starts: `start` is read once, in start_level(), while the label and
// the maximum are read again at each tick or HUD refresh.
void MysteriousCaveLevel::configure_cave(const std::string& label, int64_t start, int64_t max) {
    cave_label = label;
    start_intensity = start;
    max_intensity = max;
}

void MysteriousCaveLevel::start_level() {
    DungeonArenaLevel::start_level();
    // A negative start counts as 0.
    _intensity = std::max<int64_t>(0, start_intensity);
    // 2. The start room and its exit towards the west wall.
    BaseRoom* start = build_room({0.0f, 0.0f}, DOOR_EAST, "Start", 1);
    _start_room = WeakRef<BaseRoom>(start);
    if (start != nullptr) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(ReturnToHubPortal::SCENE_PATH);
        // The cast only looks at the node, and `made` still owns it. A scene that is not an Area2D
        // is freed at the end of the block, and the room then has no exit.
        if (auto* portal = dynamic_cast<Area2D*>(made.get())) {
            portal->set_name("ExitPortal");
            portal->set_position(EXIT_POSITION);
            start->add_child(std::move(made));
            // The portal's own question and request are not used: the level asks its own.
            portal->body_entered.disconnect_owner(portal);
            portal->body_entered.connect(
                [this](Node2D* body) {
                    // The question is deferred, so the dialog does not open inside the overlap
                    // signal itself.
                    if (is_player_body(body)) defer([this] { ask_exit(); });
                },
                this);
            _exit = WeakRef<Area2D>(portal);
        }
    }
    // 3. The wave room: torches, no round of its own, the level's trigger, the wave timer.
    BaseRoom* waves = build_room({ROOM_WIDTH, 0.0f}, DOOR_WEST, "Cave", 1);
    _arena_room = WeakRef<BaseRoom>(waves);
    if (waves != nullptr) {
        if (DecorationManager* deco = waves->get_decoration_manager()) deco->spawn_torches();
        _trigger = WeakRef<Area2D>(replace_room_trigger(waves, TRIGGER_NAME, [this] {
            if (!_spawning) start_waves();
        }));
    }
    // The timer is only prepared here; start_waves() starts it, so the intensity stands still
    // until the player enters the wave room.
    _timer = make_child<Timer>();
    _timer->set_name("WaveTimer");
    _timer->set_one_shot(false);
    _timer->set_wait_time(wave_interval_sec);
    // The wave clock halts while the tree is paused.
    _timer->set_process_mode(PROCESS_MODE_PAUSABLE);
    _timer->timeout.connect([this] { tick(); }, this);
    // 4. The player; 5. the exit question.
    spawn_player("MysteriousCaveLevel");
    build_exit_dialog();
    // 6. The HUD across the top.
    _hud = make_child<CanvasLayer>();
    _hud->set_name("IntensityHud");
    _hud->set_layer(ScreenStack::layer_order(ScreenStack::Layer::INTENSITY_HUD));
    auto* panel = _hud->make_child<Control>();
    panel->set_name("HudPanel");
    panel->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The panel covers the whole screen, so it must ignore the mouse or it would take clicks meant
    // for what lies below.
    panel->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(panel);
    _hud_label = panel->make_child<Label>();
    _hud_label->set_name("IntensityLabel");
    _hud_label->set_meta(LocaleManager::SOURCE_META, std::string()); // filled from the translated pattern
    _hud_label->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    _hud_label->set_offset(Control::SIDE_TOP, 14.0f);
    _hud_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _hud_label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _hud_label->add_theme_color_override("font_color", Color(1, 1, 1, 1));
    _hud_label->add_theme_font_size_override("font_size", 16);
    _hud_label->add_theme_constant_override("outline_size", 2);
    _hud_label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    _refresh_hud();
    // 7. Ready at the end of the frame.
    request_loading_finished();
}

// Also resumes waves that were stopped earlier: the intensity is not reset and goes on from its
// last value.
void MysteriousCaveLevel::start_waves() {
    if (_spawning) return;
    _spawning = true;
    _refresh_hud();
    // The doors can still be shut from an earlier run whose monsters are alive; they are then not
    // closed a second time.
    if (!_locked) {
        _locked = true;
        if (BaseRoom* waves = get_arena_room()) waves->close_active_doors();
        if (BaseRoom* start = get_start_room()) start->close_active_doors();
    }
    if (_timer != nullptr) {
        // Set again so that an interval changed after start_level() takes effect.
        _timer->set_wait_time(wave_interval_sec);
        _timer->start();
    }
}

// One wave step. The maximum is tested before the rise, so from 0 to 100 there are 100 rising
// ticks, the last of which can still spawn at intensity 100, and the next tick stops the waves.
void MysteriousCaveLevel::tick() {
    if (!_spawning || _transition) return;
    if (_intensity >= max_intensity) {
        // Brings a start value above the maximum back down to it.
        _intensity = max_intensity;
        _stop_waves();
        _refresh_hud();
        return;
    }
    ++_intensity;
    // The intensity has already risen, so a crowded room delays monsters but not the climb.
    // Exactly 50 live monsters still let a batch in; 51 do not.
    if (live_count() > pause_spawn_enemy_threshold) {
        _spawn_paused = true;
        _refresh_hud();
        return;
    }
    _spawn_paused = false;
    const int64_t lo = std::max<int64_t>(0, min_per_wave);
    // Both ends are guarded, so the range is never reversed: a minimum of 10 with a maximum of 5
    // gives 10.
    const int64_t n = RandomNumberGenerator::global().randi_range(lo, std::max(lo, max_per_wave));
    for (int64_t i = 0; i < n; ++i) {
        // Checked before each monster, so a batch may be cut short. With the defaults a batch
        // begins at 50 live or fewer and adds at most 20, which stays below the cap of 120.
        if (live_count() >= max_concurrent_enemies) break;
        _spawn_one();
    }
    _refresh_hud();
}

void MysteriousCaveLevel::scale_for_intensity(Enemy& enemy, int64_t intensity) {
    // The floor's ordinary-monster scaling with the cave's fixed rates and no depth cap.
    static const DungeonRoundSettings cave_rates{};
    // Intensity 0 is scaled as depth 1.
    EnemyManager::scale_monster(enemy, cave_rates, std::max<int64_t>(1, intensity));
}

// Builds one monster of a random kind, scales it, links its end to the listing and only then adds
// it to the tree. Until that last step `made` owns it, so an early return frees it.
void MysteriousCaveLevel::_spawn_one() {
    const DungeonRoundTable& table = DungeonRoundTable::get();
    // Only the first KIND_COUNT entries of the table are drawn from, or fewer when the table is
    // shorter.
    const int kinds = std::min<int>(KIND_COUNT, int(table.kinds.size()));
    if (kinds <= 0) return;
    const auto& kind = table.kinds[size_t(RandomNumberGenerator::global().randi_range(0, kinds - 1))];
    std::unique_ptr<Node> made = SceneRegistry::instantiate(kind.scene);
    auto* monster = dynamic_cast<Enemy*>(made.get());
    if (monster == nullptr) return;
    auto* health = dynamic_cast<HealthComponent*>(monster->get_node_or_null(HealthComponent::NODE_NAME));
    if (health == nullptr) {
        // It could never report its death and would keep the doors shut: it is not placed.
        push_error("MysteriousCaveLevel: a monster without a HealthComponent is not placed: " + kind.scene);
        return;
    }
    scale_for_intensity(*monster, _intensity);
    monster->dungeon_depth = std::max<int64_t>(1, _intensity);
    BaseRoom* waves = get_arena_room();
    // The room's centre serves when there is no spawn rectangle or its size is not positive.
    Vector2 at = waves != nullptr ? waves->get_position() + ROOM_CENTER : ROOM_CENTER;
    if (waves != nullptr) {
        if (SpawnRectMarker* rect = waves->get_spawn_rect(); rect != nullptr && rect->size.x > 0 && rect->size.y > 0) {
            RandomNumberGenerator& rng = RandomNumberGenerator::global();
            const Rect2 r = rect->get_global_rect();
            at = {float(rng.randf_range(r.position.x, r.position.x + r.size.x)),
                  float(rng.randf_range(r.position.y, r.position.y + r.size.y))};
        }
    }
    monster->set_z_index(1);
    if (waves != nullptr) monster->set_arena_bounds(waves->get_global_position(), {ROOM_WIDTH, ROOM_HEIGHT});
    // The handlers capture the id and not the pointer, so they stay valid whatever happens to the
    // monster.
    const ObjectID id = monster->get_instance_id();
    health->died.connect([this, id] { _on_monster_gone(id); }, this);
    // A death is normally followed by leaving the tree, so both signals may arrive; the second
    // finds no entry and does nothing.
    monster->tree_exiting.connect([this, id] { _on_monster_gone(id); }, this);
    // Listed before it enters the tree, so a signal raised during add_child() already finds its
    // entry.
    _monsters.emplace_back(monster);
    Node* parent = _y_sort != nullptr ? static_cast<Node*>(_y_sort) : this;
    // `at` is a global point, while set_position() takes one relative to the parent, so the
    // parent's global position is subtracted.
    monster->set_position(at - (_y_sort != nullptr ? _y_sort->get_global_position() : get_global_position()));
    parent->add_child(std::move(made));
}

void MysteriousCaveLevel::_stop_waves() {
    // Cleared before _maybe_unlock(), which refuses to open anything while waves are running.
    _spawning = false;
    if (_timer != nullptr) _timer->stop();
    _maybe_unlock();
}

void MysteriousCaveLevel::_on_monster_gone(ObjectID id) {
    const auto it =
        std::find_if(_monsters.begin(), _monsters.end(), [id](const WeakRef<Enemy>& w) { return w.id() == id; });
    if (it == _monsters.end()) return;
    _monsters.erase(it);
    // When the level itself is leaving, the entry is still removed but the doors and the HUD are
    // left alone.
    if (is_inside_tree() && !is_queued_for_deletion()) _maybe_unlock();
}

void MysteriousCaveLevel::_prune() {
    _monsters.erase(
        std::remove_if(_monsters.begin(), _monsters.end(), [](const WeakRef<Enemy>& w) { return w.get() == nullptr; }),
        _monsters.end());
}

// Expired references are dropped first, so a freed monster cannot hold the count above zero.
int64_t MysteriousCaveLevel::live_count() {
    _prune();
    return int64_t(_monsters.size());
}

void MysteriousCaveLevel::_maybe_unlock() {
    // Killing every monster between two waves opens nothing, because _spawning is still true.
    if (!_locked || _spawning || live_count() > 0) return;
    if (BaseRoom* waves = get_arena_room()) waves->open_active_doors();
    if (BaseRoom* start = get_start_room()) start->open_active_doors();
    _locked = false;
    _refresh_hud();
}

// The order matters: the paused flag is left set when waves stop, so it counts only together with
// _spawning. An empty room reads as cleared even before the first wave.
std::string MysteriousCaveLevel::status_key() {
    if (_spawning && _spawn_paused) return STATUS_PAUSED;
    if (_spawning) return STATUS_SPAWNING;
    if (live_count() == 0) return STATUS_CLEARED;
    return STATUS_STOPPED;
}

void MysteriousCaveLevel::_refresh_hud() {
    // The label does not exist until start_level() has built it.
    if (_hud_label == nullptr) return;
    _hud_label->set_text(TextFormat::fill(LocaleManager::tr(HUD_FORMAT),
                                          {LocaleManager::tr(cave_label), std::to_string(_intensity),
                                           std::to_string(max_intensity), LocaleManager::tr(status_key())}));
}

void MysteriousCaveLevel::ask_exit() {
    if (_transition) return;
    // Without a dialog there is nothing to confirm with, so the exit leaves directly.
    if (get_exit_dialog() == nullptr) {
        leave();
        return;
    }
    const std::string label = LocaleManager::tr(cave_label);
    show_exit_question(TextFormat::fill(LocaleManager::tr(MSG_TITLE), {label}),
                       TextFormat::fill(LocaleManager::tr(MSG_QUESTION), {label}), MSG_LEAVE, "");
}

void MysteriousCaveLevel::leave() {
    if (_transition) return;
    hide_exit_question();
    // Set before the request is sent: further ticks, questions and leave() calls return early
    // while the change is under way.
    _transition = true;
    _stop_waves();
    if (auto* events = autoload<GameEvents>()) events->emit_return_to_main_menu();
}

// The waves stay stopped and the intensity is kept.
void MysteriousCaveLevel::on_scene_change_refused() {
    // The way out was refused (the save failed): the exit asks again, and entering the wave room runs on.
    _transition = false;
}
