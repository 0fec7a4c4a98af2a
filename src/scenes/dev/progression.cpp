/*
 * Runs a small combat room around the progression and skill services, so that their numbers can be
 * watched and driven by keys. _ready() builds the room and HUD, arms the player, spawns enemies
 * and opens a run. From then on _process() ticks the run's checkpoint and redraws the info panel
 * at intervals. Settling by key opens a new run at once, while a death settles the run and leaves
 * the next one to the revive. Actions that change the numbers call refresh_info() themselves,
 * without waiting for the interval.
 */
#include "src/scenes/dev/progression.hpp"

#include "engine/core/rng.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/dev/dev_room.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scripts/cursor.hpp"

QM_REGISTER_SCENE(ProgressionDevScene::SCENE_PATH, ProgressionDevScene)

ProgressionDevScene::ProgressionDevScene() { set_name("ProgressionDevScene"); }

// The layers are added before adopt_common_nodes(), as the level looks after nodes that must
// already exist by then. The player goes into the y-sorted layer with a new, empty inventory.
void ProgressionDevScene::_build_room() {
    auto* floor = make_child<Polygon2D>();
    floor->set_name("Floor");
    floor->set_polygon({{0, 0}, {ROOM_W, 0}, {ROOM_W, ROOM_H}, {0, ROOM_H}});
    floor->set_color(Color::from_html("#4E6B45"));
    DevRoom::add_walls(this, {ROOM_W, ROOM_H}, WALL, "#3B3446");
    Node2D* ysort = DevRoom::add_level_layers(this, true);
    adopt_common_nodes();

    _player = DevRoom::add_player(ysort, std::make_shared<InventoryData>(), get_player_spawn_position());
}

void ProgressionDevScene::_build_hud() {
    auto* ui = make_child<CanvasLayer>();
    ui->set_name("UI");
    ui->set_layer(10);
    auto* box = ui->make_child<PanelContainer>();
    box->set_name("ProgressionPanel");
    // Top right, beside the stats panel that opens on the left; it grows leftwards with its text.
    box->set_custom_minimum_size({INFO_WIDTH, 0.0f});
    box->set_anchors_and_offsets_preset(Control::PRESET_TOP_RIGHT, Control::PRESET_MODE_MINSIZE, 6);
    _info = UiKit::label(box, "", GameTheme::DIM_LABEL, "ProgressionInfo");
    _stats_panel = ui->make_child<PlayerStatsPanel>();
    std::unique_ptr<Node> menu = SceneRegistry::instantiate(DeathMenu::SCENE_PATH);
    // The pointer is stored before ownership moves to the canvas layer. If the cast fails the node
    // is freed here and _death_menu stays null, which its users check for.
    if (auto* m = dynamic_cast<DeathMenu*>(menu.get())) {
        _death_menu = m;
        ui->add_child(std::move(menu));
        _death_menu->Reload_button_requested.connect([this]() { _revive(); }, this);
        // Both buttons revive the player on the spot; leaving for the real main menu is what Q is
        // for.
        _death_menu->back_main_menu_requested.connect([this]() { _revive(); }, this);
    }
    make_child<Cursor>();
}

// The room and HUD come first because what follows uses the player, the enemy layer and the info
// label. The run is opened near the end, and the panel text is written last so that it shows the
// new run.
void ProgressionDevScene::_ready() {
    _build_room();
    _build_hud();
    if (auto* events = autoload<GameEvents>())
        events->player_death_requested.connect([this]() { _on_player_death(); }, this);
    Level::_ready();
    if (Player* p = get_dev_player()) {
        if (auto sword = ItemTemplates::load_as<ItemDataTool>(STARTER_SWORD, "ProgressionDevScene")) {
            // The item is duplicated so that the path is set on the player's own copy and not on
            // the loaded template.
            auto copy = std::dynamic_pointer_cast<ItemDataTool>(sword->duplicate_item(true));
            copy->template_item_path = STARTER_SWORD;
            p->equip_tool(copy, copy);
        }
    }
    spawn_grunts(4);
    if (auto* prog = autoload<PlayerProgression>()) {
        prog->begin_run(false, 1);
        prog->set_xp_multiplier(1.0);
    }
    if (SceneTree* tree = get_tree()) {
        // The call runs after _ready() has returned, when the scene may already be gone, so it
        // holds only a weak reference and checks it first.
        WeakRef<ProgressionDevScene> self(this);
        tree->call_deferred([self]() {
            ProgressionDevScene* s = self.get();
            if (!s || !s->_stats_panel) return;
            // toggle_panel() would close a panel that is already open, hence the test.
            if (!s->_stats_panel->is_visible()) s->_stats_panel->toggle_panel();
            // Smaller than in the game, so the player in the middle of the view stays in sight beside it.
            s->_stats_panel->set_scale({STATS_PANEL_SCALE, STATS_PANEL_SCALE});
        });
    }
    refresh_info();
}

Player* ProgressionDevScene::get_dev_player() const { return dynamic_cast<Player*>(ObjectDB::get_instance(_player)); }

void ProgressionDevScene::spawn_grunts(int count) {
    if (_enemies == nullptr) return;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Node> node = SceneRegistry::instantiate(DevGrunt::SCENE_PATH);
        auto* grunt = dynamic_cast<Enemy*>(node.get());
        // Stops the whole batch and not just this one, since each round instantiates the same
        // scene path and would meet the same result.
        if (grunt == nullptr) return;
        // Set before the grunt enters the tree, as is its position, so it starts with both in
        // place.
        grunt->aggro_range = 600.0;
        // Grunts appear at x = 330 or beyond and in the lower half of the room. The 30 units taken
        // off the far limits keep them clear of the right and bottom edges.
        grunt->set_position(
            {float(rng.randf_range(330.0, ROOM_W - 30.0)), float(rng.randf_range(ROOM_H * 0.5, ROOM_H - 30.0))});
        _enemies->add_child(std::move(node));
    }
}

// Kills through the ordinary damage path instead of deleting nodes, and returns how many enemies
// were struck.
int ProgressionDevScene::kill_all_grunts() {
    if (_enemies == nullptr) return 0;
    int killed = 0;
    for (Node* child : _enemies->get_children()) {
        auto* enemy = dynamic_cast<Enemy*>(child);
        // Enemies already dead or queued for deletion may still be children here; skipping them
        // keeps them from being struck and counted twice.
        if (enemy == nullptr || enemy->is_queued_for_deletion() || !enemy->health_component ||
            !enemy->health_component->is_alive())
            continue;
        // Marked before the fatal hit, so the mark is already there when the death is handled.
        enemy->mark_damaged_by_player();
        // One point more than is left: an enemy with 40 health takes 41.
        enemy->take_damage(enemy->health_component->get_current_health() + 1);
        ++killed;
    }
    refresh_info();
    return killed;
}

void ProgressionDevScene::settle_and_begin() {
    auto* prog = autoload<PlayerProgression>();
    if (prog == nullptr) return;
    // Settled before begin_run(), because the summary belongs to the run that is ending. The new
    // run starts straight away so that later kills have an open run to count towards.
    const Json summary = prog->settle_run(1);
    GameNotificationHub::toast(LocaleManager::tr_fmt("结算：经验 +{0}，升 {1} 级",
                                                     {std::to_string(JsonUtil::get_int(summary, "total_xp")),
                                                      std::to_string(JsonUtil::get_int(summary, "levels_gained"))}),
                               GameNotificationHub::SUCCESS);
    prog->begin_run(false, 1);
    refresh_info();
}

// Raises the first skill in definition order that can be upgraded, by one step per call, and
// returns its id. An empty string means that nothing was learned or that the service is absent.
std::string ProgressionDevScene::learn_next_skill() {
    auto* skills = autoload<SkillTreeManager>();
    if (skills == nullptr) return "";
    for (const SkillDefinitionRef& d : skills->get_definitions()) {
        if (!skills->can_upgrade(d->id)) continue;
        skills->try_upgrade(d->id);
        // The rank is read after the upgrade, so the message shows the new one.
        GameNotificationHub::toast(
            LocaleManager::tr_fmt(
                "已学习：{0} {1}/{2}",
                {d->get_display_name(), std::to_string(skills->get_rank(d->id)), std::to_string(d->max_rank)}),
            GameNotificationHub::SUCCESS);
        refresh_info();
        return d->id;
    }
    // Tells two cases apart: points are left but no skill can take them, or there are no points to
    // spend.
    GameNotificationHub::toast(skills->get_available_skill_points() > 0
                                   ? LocaleManager::tr("没有可学习的技能")
                                   : LocaleManager::tr("技能点不足（升级角色可获得）"),
                               GameNotificationHub::WARNING);
    return "";
}

bool ProgressionDevScene::reset_all_skills() {
    auto* skills = autoload<SkillTreeManager>();
    if (skills == nullptr) return false;
    // Read before the attempt, so it describes the state in which the reset was tried. It is shown
    // only when the reset does not go through.
    const std::string reason = skills->get_skill_reset_block_reason();
    const bool done = skills->reset_all_ranks();
    GameNotificationHub::toast(done ? LocaleManager::tr("已重置全部技能") : reason,
                               done ? GameNotificationHub::SUCCESS : GameNotificationHub::WARNING);
    refresh_info();
    return done;
}

void ProgressionDevScene::quit_without_settling() {
    // The checkpoint goes into the profile with the run still open; the main menu then finds it unsettled.
    if (auto* prog = autoload<PlayerProgression>()) prog->flush_run_checkpoint_now();
    if (auto* pm = autoload<PlayerManager>()) pm->change_scene_to_file(MainMenu::SCENE_PATH);
}

void ProgressionDevScene::_on_player_death() {
    Json summary = Json::object();
    // Only an open run is settled. Without one the menu still opens, with the empty summary
    // object.
    if (auto* prog = autoload<PlayerProgression>(); prog && prog->is_run_active()) summary = prog->settle_run(1);
    if (_death_menu) _death_menu->open_menu(summary);
}

void ProgressionDevScene::_revive() {
    if (_death_menu) _death_menu->close_menu();
    if (Player* p = get_dev_player(); p && p->health_component) {
        p->health_component->set_current_health(p->health_component->get_max_health());
        p->revive_from_dead();
        p->set_position(get_player_spawn_position());
    }
    // _on_player_death() has settled the old run, so a new one is opened here. This happens even
    // when the player could not be found.
    if (auto* prog = autoload<PlayerProgression>()) prog->begin_run(false, 1);
    refresh_info();
}

// Rebuilds the whole text from the services on each call and keeps no copy of the numbers, so it
// may be called at any time. Before the label exists it does nothing.
void ProgressionDevScene::refresh_info() {
    if (_info == nullptr) return;
    auto* prog = autoload<PlayerProgression>();
    auto* skills = autoload<SkillTreeManager>();
    if (prog == nullptr) {
        _info->set_text(LocaleManager::tr("等级服务未启动"));
        return;
    }
    char timer[32];
    // One decimal is enough for a timer on screen: 12.34 becomes "12.3". The size argument keeps
    // the text within the buffer.
    std::snprintf(timer, sizeof timer, "%.1f", prog->get_checkpoint_timer());
    std::string text = LocaleManager::tr_fmt("等级：{0}", {std::to_string(prog->get_level())});
    text += "\n" + LocaleManager::tr_fmt("经验：{0} / {1}", {std::to_string(prog->get_xp()),
                                                             std::to_string(prog->xp_required_for_next_level())});
    text += "\n" + LocaleManager::tr_fmt("本局经验：{0}", {std::to_string(prog->get_run_kill_xp())});
    text += "\n" + LocaleManager::tr_fmt("本局击杀：{0}", {std::to_string(prog->get_run_kills())});
    text += "\n" + LocaleManager::tr_fmt("存档点：{0} / 60 秒", {timer});
    // The skill points line is left out when the skill service is absent; the rest of the panel
    // does not depend on it.
    if (skills)
        text += "\n" + LocaleManager::tr_fmt("可用技能点：{0}", {std::to_string(skills->get_available_skill_points())});
    text += "\n" + LocaleManager::tr("G 刷怪  K 全部击杀  S 结算");
    text += "\n" + LocaleManager::tr("L 学技能  R 重置  X 经验");
    text += "\n" + LocaleManager::tr("Q 不结算退出");
    _info->set_text(text);
}

void ProgressionDevScene::_process(double delta) {
    // The checkpoint gets the delta of every frame, ahead of the early return below, which limits
    // only the panel's redraw.
    if (auto* prog = autoload<PlayerProgression>(); prog && prog->is_run_active()) prog->tick_checkpoint(delta);
    _refresh_left -= delta;
    if (_refresh_left > 0.0) return;
    // Restarts from the full interval and drops any overshoot, since the redraw needs no exact
    // rhythm.
    _refresh_left = PANEL_REFRESH_SEC;
    refresh_info();
}

void ProgressionDevScene::_unhandled_input(InputEvent& event) {
    if (event.is_action_pressed("player_stats")) {
        // While the death menu is visible the press changes nothing, but it still ends here and is
        // not matched against the letter keys.
        if (_stats_panel && !(_death_menu && _death_menu->is_visible())) _stats_panel->toggle_panel();
        return;
    }
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Only the first press counts; held-down repeats would otherwise spawn a batch of grunts or
    // grant XP again and again.
    if (!key || !key->pressed || key->echo) return;
    switch (key->keycode) {
    case Key::G: spawn_grunts(4); break;
    case Key::K: kill_all_grunts(); break;
    case Key::S: settle_and_begin(); break;
    case Key::L: learn_next_skill(); break;
    case Key::R: reset_all_skills(); break;
    case Key::X:
        if (auto* prog = autoload<PlayerProgression>()) prog->_grant_xp(DEV_XP_GRANT);
        refresh_info();
        break;
    case Key::Q: quit_without_settling(); break;
    // Returning here skips set_handled(), so keys this scene does not use remain available to
    // other handlers.
    default: return;
    }
    event.set_handled(true);
}
