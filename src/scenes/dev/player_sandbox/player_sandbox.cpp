/*
 * Builds a walled training room in code, puts a player, a practice target and an interactable in
 * it, and ties the HUD to them. _ready() builds the room first, then the HUD, then hands over to
 * Level::_ready(). After that, key presses and the death menu's buttons call the same small public
 * methods. Those methods find the player afresh through a stored ObjectID and do nothing when it
 * no longer resolves. The HUD pointers may stay null, so their users test them first.
 */
#include "src/scenes/dev/player_sandbox/player_sandbox.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/dev/dev_room.hpp"
#include "src/scenes/dev/player_sandbox/training_blade.hpp"
#include "src/scenes/dev/player_sandbox/training_dummy.hpp"
#include "src/scenes/dev/player_sandbox/training_post.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_projectile/player_projectile.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/button_layout_editor/button_layout_editor.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"
#include "src/scripts/cursor.hpp"

QM_REGISTER_SCENE(PlayerSandbox::SCENE_PATH, PlayerSandbox)

PlayerSandbox::PlayerSandbox() { set_name("PlayerSandbox"); }

// The order matters: the level layers have to exist before adopt_common_nodes() is called, and
// _enemies is dereferenced straight afterwards to hold the dummy.
void PlayerSandbox::_build_room() {
    auto* floor = make_child<Polygon2D>();
    floor->set_name("Floor");
    floor->set_polygon({{0, 0}, {ROOM_W, 0}, {ROOM_W, ROOM_H}, {0, ROOM_H}});
    floor->set_color(Color::from_html("#5C7A4A"));
    // A few darker boards so movement reads on the floor.
    for (int i = 1; i < 8; ++i) {
        auto* line = floor->make_child<Polygon2D>();
        // Seven lines divide the floor into eight strips. With ROOM_H at 240 the step is 30, so
        // they lie at y = 30, 60 and so on up to 210, and none falls on an edge of the room.
        const float y = ROOM_H * float(i) / 8.0f;
        // Each board is one unit high and starts and ends WALL units in, so it stops where the
        // walls begin.
        line->set_polygon({{WALL, y}, {ROOM_W - WALL, y}, {ROOM_W - WALL, y + 1}, {WALL, y + 1}});
        line->set_color(Color::from_html("#527043"));
    }
    auto* walls_root = make_child<Node2D>();
    walls_root->set_name("Walls");
    DevRoom::add_walls(walls_root, {ROOM_W, ROOM_H}, WALL, "#3B3446");
    Node2D* ysort = DevRoom::add_level_layers(this, true);
    adopt_common_nodes();

    _dummy = _enemies->make_child<TrainingDummy>();
    _dummy->set_position({260.0f, 120.0f});
    _post = ysort->make_child<TrainingPost>();
    _post->set_position({90.0f, 70.0f});

    // The inventory is a new, empty one made for this room, and the player is kept as an id, not
    // as a pointer.
    _player = DevRoom::add_player(ysort, std::make_shared<InventoryData>(), get_player_spawn_position());
}

void PlayerSandbox::_build_hud() {
    auto* ui = make_child<CanvasLayer>();
    ui->set_name("UI");
    ui->set_layer(10);
    auto* buffs = ui->make_child<BuffStatusUi>();
    buffs->set_position({8.0f, 8.0f});
    auto* cooldowns = ui->make_child<CooldownUi>();
    cooldowns->set_position({8.0f, 60.0f});
    _stats_panel = ui->make_child<PlayerStatsPanel>();
    std::unique_ptr<Node> menu = SceneRegistry::instantiate(DeathMenu::SCENE_PATH);
    // The typed pointer is taken before the unique_ptr is moved into the tree, which then owns the
    // menu. If the scene does not yield a DeathMenu, the node is freed with its unique_ptr and
    // _death_menu stays null.
    if (auto* m = dynamic_cast<DeathMenu*>(menu.get())) {
        _death_menu = m;
        ui->add_child(std::move(menu));
        _death_menu->Reload_button_requested.connect([this]() { retry_after_death(); }, this);
        // Going back to the main menu is also answered with a retry, so neither button leaves the
        // room.
        _death_menu->back_main_menu_requested.connect([this]() { retry_after_death(); }, this);
    }
    make_child<Cursor>();
    // The phone's touch controls, as the game scene has them, with the layout editor on L.
    const std::string os = OS::get_name();
    // On other systems _mobile and _layout_editor both stay null, and the L key then has no
    // effect.
    if (os == "Android" || os == "iOS") {
        _mobile = ui->make_child<MobileControls>();
        // The offsets are captured before the saved layout is applied, so they describe the
        // controls as they were built and not as the player last arranged them.
        _mobile->capture_default_offsets();
        if (auto* settings = autoload<GameSettings>())
            _mobile->apply_button_layout(settings->button_layout, float(settings->button_scale),
                                         float(settings->button_alpha));
        std::unique_ptr<Node> editor = SceneRegistry::instantiate(ButtonLayoutEditor::SCENE_PATH);
        if (auto* e = dynamic_cast<ButtonLayoutEditor*>(editor.get())) {
            // Hidden before it enters the tree, so the editor does not show until L opens it.
            e->hide();
            _layout_editor = e;
            ui->add_child(std::move(editor));
        }
    }
}

void PlayerSandbox::_ready() {
    _build_room();
    _build_hud();
    if (auto* events = autoload<GameEvents>())
        events->player_death_requested.connect(
            [this]() {
                // This room settles no run, so the menu gets an empty summary object.
                if (_death_menu) _death_menu->open_menu(Json::object());
            },
            this);
    Level::_ready();
    // Page 2 (QUELMOR_DEV_PAGE=2): the dev pieces worn and the sword drawn beside the dummy, for a look at
    // the shield, the rims and the dummy's strike without input.
    if (OS::get_environment(PAGE_ENV) == "2" && get_tree()) {
        WeakRef<PlayerSandbox> self(this);
        // Deferred so that the equipping starts after this _ready() has returned. The weak
        // reference covers the scene being freed before the call comes round.
        get_tree()->call_deferred([self]() {
            PlayerSandbox* s = self.get();
            if (!s) return;
            s->wield_starter_sword();
            s->wear_dev_pieces();
            // With the dummy at (260, 120) the player lands at (244, 124), well inside the 26
            // units of the dummy's strike radius.
            if (Player* p = s->get_sandbox_player()) p->set_position(s->_dummy->get_position() + Vector2(-16.0f, 4.0f));
        });
    }
}

// The id is resolved on each call, so a freed player gives null instead of a dangling pointer.
// Callers must test the result and should not store it.
Player* PlayerSandbox::get_sandbox_player() const { return dynamic_cast<Player*>(ObjectDB::get_instance(_player)); }

void PlayerSandbox::wield_starter_sword() {
    Player* p = get_sandbox_player();
    auto sword = ItemTemplates::load_as<ItemDataTool>(STARTER_SWORD, "PlayerSandbox");
    if (!p || !sword) return;
    // The path is written to a duplicate, which leaves the loaded template as it was. The copy
    // carries the path of the template it came from.
    std::shared_ptr<ItemDataTool> copy = std::dynamic_pointer_cast<ItemDataTool>(sword->duplicate_item(true));
    copy->template_item_path = STARTER_SWORD;
    p->equip_tool(copy, copy);
}

void PlayerSandbox::wield_training_blade() {
    // The blade's item is built in code and has no template path, and null goes in as the second
    // argument where the starter sword passes its own copy.
    if (Player* p = get_sandbox_player()) p->equip_tool(TrainingBlade::make_item(), nullptr);
}

void PlayerSandbox::wield_bare_hand() {
    if (Player* p = get_sandbox_player()) p->equip_hand();
}

// Fills five equipment slots directly from item templates, giving each duplicate its own affix.
// Since the slots are written without going through an equip call, the signal, the affix refresh
// and the visible pieces are handled by hand afterwards.
void PlayerSandbox::wear_dev_pieces() {
    Player* p = get_sandbox_player();
    if (!p || !p->get_equip_inventory_data()) return;
    struct Piece {
        int64_t slot;
        const char* path;
        const char* affix;
    };
    const Piece pieces[] = {
        {InventoryDataEquip::HELMET, "res://resources/equip/helmet/铁盔", "holy"},
        {InventoryDataEquip::ARMOR, "res://resources/equip/armor/铁甲", "aegis"},
        {InventoryDataEquip::NECKLACE, "res://resources/equip/necklace/铁项链", "thorns"},
        {InventoryDataEquip::GLOVES, "res://resources/equip/gloves/铁手套", "undying"},
        {InventoryDataEquip::PANTS, "res://resources/equip/pants/铁裤", "poise"},
    };
    auto equip = p->get_equip_inventory_data();
    // Has to run before the loop, which indexes slot_datas by slot number without growing it.
    equip->ensure_slot_count();
    for (const Piece& piece : pieces) {
        auto base = ItemTemplates::load_as<ItemDataEquip>(piece.path, "PlayerSandbox");
        if (!base) continue;
        auto copy = std::dynamic_pointer_cast<ItemDataEquip>(base->duplicate_item(true));
        copy->template_item_path = piece.path;
        copy->affix_id = piece.affix;
        equip->slot_datas[size_t(piece.slot)] = std::make_shared<SlotData>(copy, 1);
    }
    // Sent once after the loop, so listeners see the whole set and not five partial ones. The
    // affixes are refreshed after it from the same filled slots.
    equip->inventory_updated.emit(equip.get());
    if (auto* affixes = autoload<EquipAffixEffects>()) affixes->refresh_from_player(p);
    p->equip_helmet(
        std::dynamic_pointer_cast<ItemDataEquip>(equip->slot_datas[InventoryDataEquip::HELMET]->get_item_data()));
    p->equip_armor(
        std::dynamic_pointer_cast<ItemDataEquip>(equip->slot_datas[InventoryDataEquip::ARMOR]->get_item_data()));
}

// The projectile is fully set up while this function still owns it, and enters the tree last, so
// it already has its direction, position and attacker when it does. An early return frees it
// through the unique_ptr.
void PlayerSandbox::fire_dev_projectile() {
    Player* p = get_sandbox_player();
    if (!p || !_y_sort) return;
    std::unique_ptr<Node> node = SceneRegistry::instantiate(PlayerProjectile::SCENE_PATH);
    auto* shot = dynamic_cast<PlayerProjectile*>(node.get());
    if (!shot) return;
    shot->direction = p->get_effective_aim();
    // The shot starts 8 units from the hand along the aim: with an aim of (1, 0) it appears 8
    // units to the right.
    shot->set_position(p->get_hand_global_position() + shot->direction * 8.0f);
    if (HitArea2D* hit = shot->get_hit_area()) hit->set_attacking_player(p);
    _y_sort->add_child(std::move(node));
}

void PlayerSandbox::retry_after_death() {
    if (_death_menu) _death_menu->close_menu();
    Player* p = get_sandbox_player();
    if (!p || !p->health_component) return;
    // Health is filled before revive_from_dead(), so the player is at full health when the revive
    // runs.
    p->health_component->set_current_health(p->health_component->get_max_health());
    p->revive_from_dead();
    p->set_position(get_player_spawn_position());
}

void PlayerSandbox::_unhandled_input(InputEvent& event) {
    if (event.is_action_pressed("player_stats")) {
        // The panel stays as it is while the death menu is up. The return below applies either
        // way, so this press is not tested against the dev keys too.
        if (_stats_panel && !(_death_menu && _death_menu->is_visible())) _stats_panel->toggle_panel();
        return;
    }
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Releases and auto-repeats are dropped, so holding a key acts once, for example firing a
    // single projectile.
    if (!key || !key->pressed || key->echo) return;
    if (key->keycode == Key::KEY_1) wield_starter_sword();
    if (key->keycode == Key::KEY_2) wield_bare_hand();
    if (key->keycode == Key::KEY_3) wear_dev_pieces();
    if (key->keycode == Key::KEY_4) fire_dev_projectile();
    if (key->keycode == Key::KEY_5) wield_training_blade();
    if (key->keycode == Key::L && _layout_editor && _mobile)
        _layout_editor->open(_mobile, MobileControls::draggable_buttons());
}
