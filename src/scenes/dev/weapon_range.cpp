/*
 * Builds a walled room of target dummies where a key puts a chosen weapon into the player's hands,
 * used by hand or by scripted input. loadouts() is the table behind it: select_loadout copies an
 * item template, sets it up from the row and equips it. Each frame steer_pointer turns the aim and
 * attack switches into input for the Input singleton, which the whole game shares, so _exit_tree
 * must let go of what is still held. Player, rock, tree and striker are kept as instance ids and
 * looked up at each use.
 */
#include "src/scenes/dev/weapon_range.hpp"

#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/dev/dev_room.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/effects/burn/lava_swordfish_burn.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(WeaponRangeDevScene::SCENE_PATH, WeaponRangeDevScene)

namespace {

const Color FLOOR_A = Color::from_html("#4A4A5A");
const Color FLOOR_B = Color::from_html("#3A3948");
const Color WALL = Color::from_html("#2E2D3B");
const Color WALL_TOP = Color::from_html("#6A6880");
constexpr float WALL_THICK = 12.0f;
// Spans x 146 to 154 and y -112 to -42. Both the drawing and the collision shape are taken from
// it, so they stay in step.
const Rect2 INNER_WALL(146.0f, -112.0f, 8.0f, 70.0f);
constexpr Vector2 SWORDS_START{40.0f, -20.0f};
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* SPEAR = "res://resources/tools/weapons/spear";
constexpr const char* AXE = "res://resources/tools/axe";
constexpr const char* PICKAXE = "res://resources/tools/pickaxe";
constexpr const char* POWER_PICKAXE = "res://resources/tools/unique/电动矿镐";
constexpr const char* DAGGER = "res://resources/tools/weapons/sword/匕首";
constexpr const char* MACHETE = "res://resources/tools/weapons/sword/柴刀";
constexpr const char* CLEAVER = "res://resources/tools/weapons/sword/斩骨刀";
constexpr const char* KATANA = "res://resources/tools/weapons/sword/武士刀";
constexpr const char* LAVA_SWORD = "res://resources/tools/weapons/sword/岩浆剑鱼";
constexpr const char* PURPLE_SWORD = "res://resources/tools/unique/紫电剑";
constexpr const char* SHADOW_KNIFE = "res://resources/tools/unique/暗影之刃";
constexpr const char* SIX_SWORDS = "res://resources/tools/weapons/sword/无双剑匣";
constexpr const char* THORNS_NECKLACE = "res://resources/equip/necklace/铁项链";
constexpr double SKILL_EVERY_SEC = 1.5;
// The ranged page.
constexpr const char* BOW = "res://resources/tools/weapons/bow/猎弓";
constexpr const char* CLOUD_BOW = "res://resources/tools/weapons/bow/云弓";
constexpr const char* GUN = "res://resources/tools/weapons/gun/手枪";
constexpr const char* GATLING = "res://resources/tools/weapons/gun/gatling";
constexpr const char* LASER_GUN = "res://resources/tools/weapons/gun/激光枪";
constexpr const char* MK14 = "res://resources/tools/weapons/gun/MK14";
constexpr const char* STAFF = "res://resources/tools/weapons/staff/法杖";
// The special staffs' page.
constexpr const char* TOVRIN_STAFF = "res://resources/tools/unique/Tovrin法杖";
constexpr const char* VELKA_STAFF = "res://resources/tools/unique/Velka法杖";
constexpr const char* MARREK_STAFF = "res://resources/tools/unique/Marrek法杖";
constexpr const char* ELEMENT_STAFF = "res://resources/tools/unique/元素法杖";
constexpr const char* BLOODTHIRSTY_STAFF = "res://resources/tools/unique/嗜血法杖";
constexpr const char* SKULL_KING_STAFF = "res://resources/tools/unique/骷髅王法杖";
constexpr const char* CURSED_STAFF = "res://resources/tools/unique/诅咒法杖";
constexpr const char* SPAWN_TOOL = "res://resources/tools/unique/刷怪杖";

} // namespace

// A row's place matters twice: the number in PAGE_ENV counts from 1 through the whole table, and
// set_page takes the first row of a page. 22 rows come before the ranged page, so 23 opens the bow
// and 39 the Tovrin staff; a row inserted higher up shifts these. A key may come back on another
// page, since the lookup compares key and page, but within a page the first match wins.
const std::vector<WeaponRangeDevScene::Loadout>& WeaponRangeDevScene::loadouts() {
    static const std::vector<Loadout> list = {
        {Key::F1, "hand", "", "", 0, ""},
        {Key::F2, "sword", SWORD, "", 0, ""},
        {Key::F3, "sword qi q0", SWORD, "sword_qi", 0, ""},
        {Key::F4, "sword qi q15", SWORD, "sword_qi", 15, ""},
        {Key::F5, "flying sword q0", SWORD, "flying_sword", 0, ""},
        {Key::F6, "flying sword q15", SWORD, "flying_sword", 15, ""},
        {Key::F7, "spear", SPEAR, "", 0, ""},
        {Key::F8, "spear lunge", SPEAR, "spear_lunge", 0, ""},
        {Key::F9, "spear blossom", SPEAR, "spear_blossom", 0, ""},
        {Key::F10, "axe", AXE, "", 0, ""},
        {Key::F11, "axe cleave", AXE, "cleave", 0, ""},
        {Key::F12, "pickaxe", PICKAXE, "", 0, ""},
        {Key::N, "power pickaxe", POWER_PICKAXE, "", 0, ""},
        {Key::B, "pickaxe fortune", PICKAXE, "fortune", 0, ""},
        {Key::U, "dagger", DAGGER, "", 0, ""},
        {Key::O, "machete", MACHETE, "", 0, ""},
        {Key::P, "cleaver", CLEAVER, "", 0, ""},
        {Key::G, "katana", KATANA, "", 0, ""},
        {Key::L, "lava fish sword", LAVA_SWORD, "", 0, ""},
        {Key::T, "purple lightning sword", PURPLE_SWORD, "", 0, ""},
        {Key::V, "shadow knife", SHADOW_KNIFE, "", 0, ""},
        {Key::Y, "six-swords sword", SIX_SWORDS, "", 0, ""},
        // Ranged page (-).
        {Key::F1, "bow", BOW, "", 0, "", 1},
        {Key::F2, "bow multishot", BOW, "multishot", 0, "", 1},
        {Key::F3, "cloud bow", CLOUD_BOW, "", 0, "", 1},
        {Key::F4, "gun", GUN, "", 0, "", 1},
        {Key::F5, "gun scatter", GUN, "scatter", 0, "", 1},
        {Key::F6, "gun pierce", GUN, "pierce", 0, "", 1},
        {Key::F7, "gun ricochet", GUN, "ricochet", 0, "", 1},
        {Key::F8, "gatling", GATLING, "", 0, "", 1},
        {Key::F9, "laser gun", LASER_GUN, "", 0, "", 1},
        {Key::F10, "MK14", MK14, "", 0, "", 1},
        {Key::F11, "staff", STAFF, "", 0, "", 1},
        {Key::F12, "staff split", STAFF, "staff_split", 0, "", 1},
        {Key::N, "staff afterglow", STAFF, "staff_afterglow", 0, "", 1},
        {Key::B, "bow flame", BOW, "flame", 0, "", 1},
        {Key::U, "gun venom", GUN, "venom", 0, "", 1},
        {Key::O, "staff thunder", STAFF, "thunder", 0, "", 1},
        // Special staffs' page (- twice).
        {Key::F1, "Tovrin staff", TOVRIN_STAFF, "", 0, "", 2},
        {Key::F2, "Velka staff", VELKA_STAFF, "", 0, "", 2},
        {Key::F3, "Marrek staff", MARREK_STAFF, "", 0, "", 2},
        {Key::F4, "element staff", ELEMENT_STAFF, "", 0, "", 2},
        {Key::F5, "bloodthirsty staff", BLOODTHIRSTY_STAFF, "", 0, "", 2},
        {Key::F6, "skull king staff", SKULL_KING_STAFF, "", 0, "", 2},
        {Key::F7, "cursed staff", CURSED_STAFF, "", 0, "", 2},
        {Key::F8, "spawn tool", SPAWN_TOOL, "", 0, "", 2},
    };
    return list;
}

WeaponRangeDevScene::WeaponRangeDevScene() { set_name("WeaponRange"); }

void WeaponRangeDevScene::_ready() {
    // The layers come first because the dummies go under _enemies, and the rock, the tree and the
    // player under _y_sort.
    DevRoom::add_level_layers(this, true);
    adopt_common_nodes();
    build_walls();

    add_dummy(Vector2(-80.0f, 10.0f));
    for (int i = 0; i < 5; ++i) add_dummy(Vector2(-40.0f + float(i) * 14.0f, -60.0f));
    // i % 5 is the column and i / 5 the row: a pack of five by four, from (60, 20) to (116, 68).
    // Dummy 7, for example, has column 2 and row 1 and stands at (88, 36).
    for (int i = 0; i < 20; ++i) add_dummy(Vector2(60.0f + float(i % 5) * 14.0f, 20.0f + float(i / 5) * 16.0f));
    build_swords_corner();
    build_staffs_page();
    // Two that walk, for shots that lead and arcs that land.
    add_dummy(Vector2(-20.0f, 30.0f))->set_patrol(Vector2(0.0f, 25.0f), 4.0);
    add_dummy(Vector2(30.0f, 95.0f))->set_patrol(Vector2(30.0f, 0.0f), 3.0);
    // A rock and a tree to mine and chop.
    if (std::unique_ptr<Node> rock = SceneRegistry::instantiate(Rock::SCENE_PATH)) {
        auto* r = dynamic_cast<Node2D*>(rock.get());
        if (r != nullptr) r->set_position(Vector2(-108.0f, 40.0f));
        // The id is read before the move, which leaves rock empty. Looking it up later gives null
        // once the node is freed, where a stored pointer would dangle.
        _rock_id = rock->get_instance_id();
        _y_sort->add_child(std::move(rock));
    }
    if (std::unique_ptr<Node> tree = SceneRegistry::instantiate(Tree::SCENE_PATH)) {
        auto* t = dynamic_cast<Node2D*>(tree.get());
        if (t != nullptr) t->set_position(Vector2(-145.0f, 8.0f));
        _tree_id = tree->get_instance_id();
        _y_sort->add_child(std::move(tree));
    }

    std::unique_ptr<Node> made = SceneRegistry::instantiate(Player::SCENE_PATH);
    // If no Player comes out, made is destroyed at the end of _ready, no id is stored, and the
    // methods that need the player return early.
    if (auto* player = dynamic_cast<Player*>(made.get())) {
        player->set_position(get_player_spawn_position());
        _player_id = player->get_instance_id();
        _y_sort->add_child(std::move(made));
    }

    auto* hud = make_child<CanvasLayer>();
    hud->set_layer(10);
    _label = hud->make_child<Label>();
    _label->set_position(Vector2(6.0f, 4.0f));

    size_t first = 1;
    const std::string page = OS::get_environment(PAGE_ENV);
    if (!page.empty()) {
        const int n = std::atoi(page.c_str());
        // The number counts from 1: 3 gives index 2, sword qi q0. Text that isn't a number becomes
        // 0 and, like a number past the end, leaves the plain sword at index 1; automatic aim and
        // attack are turned on all the same.
        if (n >= 1 && size_t(n) <= loadouts().size()) first = size_t(n - 1);
        _page = loadouts()[first].page;
        aim_assist = true;
        auto_attack = true;
        // The test is on the index, so it also holds for all rows further down the table, whatever
        // their page.
        auto_skill = first >= FIRST_SPECIAL_SWORD;
        // The swords' pages start between the line, the pack and the wall, where every effect has targets.
        if (Player* player = get_player_node(); player != nullptr && auto_skill) player->set_position(SWORDS_START);
    }
    select_loadout(first);
    Level::_ready();
    queue_redraw();
}

// dynamic_cast passes null on, so a rock that has been freed comes back as null, and callers must
// check for it.
Node2D* WeaponRangeDevScene::get_rock() const { return dynamic_cast<Node2D*>(ObjectDB::get_instance(_rock_id)); }
Node2D* WeaponRangeDevScene::get_tree_node() const { return dynamic_cast<Node2D*>(ObjectDB::get_instance(_tree_id)); }

Player* WeaponRangeDevScene::get_player_node() const {
    return dynamic_cast<Player*>(ObjectDB::get_instance(_player_id));
}

void WeaponRangeDevScene::_exit_tree() {
    // Input outlives this scene: an action left pressed here would still count as pressed in the
    // next one.
    if (_holding) Input::get_singleton().action_release("attack");
    if (_skill_held) Input::get_singleton().action_release("skill");
    _holding = false;
    _skill_held = false;
    leave_staffs_page();
    Level::_exit_tree();
}

WeaponRangeDummy* WeaponRangeDevScene::add_dummy(Vector2 at) {
    auto* dummy = _enemies->make_child<WeaponRangeDummy>();
    dummy->set_position(at);
    // _enemies owns the node; the pointer kept here doesn't keep it alive.
    _dummies.push_back(dummy);
    return dummy;
}

void WeaponRangeDevScene::build_walls() {
    struct Box {
        Vector2 centre, size;
    };
    const float w = FLOOR_HALF_W, h = FLOOR_HALF_H, t = WALL_THICK;
    // The north and south boxes are longer by one thickness at either end and so close the
    // corners; the side walls span just the floor's height. A centre lies half a thickness, 6,
    // outside the floor, which puts the inner face exactly on the floor's edge.
    const Box boxes[] = {{{0.0f, -h - t * 0.5f}, {2 * w + 2 * t, t}},
                         {{0.0f, h + t * 0.5f}, {2 * w + 2 * t, t}},
                         {{-w - t * 0.5f, 0.0f}, {t, 2 * h}},
                         {{w + t * 0.5f, 0.0f}, {t, 2 * h}}};
    const char* names[] = {"WallNorth", "WallSouth", "WallWest", "WallEast"};
    int index = 0;
    for (const Box& b : boxes) {
        auto* wall = make_child<StaticBody2D>();
        wall->set_name(names[index++]);
        wall->set_position(b.centre);
        wall->set_collision_layer(PhysicsLayers::WALLS);
        // With mask 0 a wall looks for nothing itself; bodies whose mask holds WALLS collide with
        // it.
        wall->set_collision_mask(0);
        wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(b.size));
    }
}

void WeaponRangeDevScene::build_swords_corner() {
    // A short wall with two dummies on each side: the vortex pulls the near ones, never the far ones.
    auto* wall = make_child<StaticBody2D>();
    wall->set_name("InnerWall");
    // A RectangleShape2D is centred on its node, so the body goes to the rectangle's centre, (150,
    // -77), while _draw starts from its corner.
    wall->set_position(INNER_WALL.get_center());
    wall->set_collision_layer(PhysicsLayers::WALLS);
    wall->set_collision_mask(0);
    wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(INNER_WALL.size));
    // Puts the dummies at x = 120 and x = 180, 26 from either face of the wall; both heights lie
    // within its span, so it stands between each pair.
    for (float y : {-92.0f, -62.0f}) {
        add_dummy(Vector2(INNER_WALL.position.x - 26.0f, y));
        add_dummy(Vector2(INNER_WALL.end().x + 26.0f, y));
    }
    // The dummy that strikes the player who stands by it, in the north-west corner.
    auto* striker = _enemies->make_child<WeaponRangeStriker>();
    striker->set_position(Vector2(-170.0f, -90.0f));
    _striker_id = striker->get_instance_id();
}

WeaponRangeStriker* WeaponRangeDevScene::get_striker() const {
    return dynamic_cast<WeaponRangeStriker*>(ObjectDB::get_instance(_striker_id));
}

// The burn gets 18 % of the swordfish's attack damage, but at least 1: an attack of 10 would give
// 1.8, while one of 5 would give 0.9 and be raised to 1.
void WeaponRangeDevScene::burn_player_as_swordfish() {
    if (Player* player = get_player_node())
        LavaSwordfishBurn::attach(player, std::max(1.0, SWORDFISH_ATTACK_DAMAGE * 0.18), SWORDFISH_BURN_SEC);
}

// Uses the player's own equipment inventory and creates it if there is none. Returns false, with
// no necklace put on, if the player, the template or the copy is missing.
bool WeaponRangeDevScene::wear_thorns_necklace() {
    Player* player = get_player_node();
    if (player == nullptr) return false;
    if (!player->get_equip_inventory_data()) player->set_equip_inventory_data(std::make_shared<InventoryDataEquip>());
    auto equip = player->get_equip_inventory_data();
    equip->ensure_slot_count();
    auto base = ItemTemplates::load_as<ItemDataEquip>(THORNS_NECKLACE, "WeaponRangeDevScene");
    if (!base) return false;
    // A copy, since the affix is set on it and the loaded template must stay as it is.
    auto piece = std::dynamic_pointer_cast<ItemDataEquip>(base->duplicate_item(true));
    if (!piece) return false;
    piece->template_item_path = THORNS_NECKLACE;
    piece->affix_id = "thorns";
    equip->slot_datas[size_t(InventoryDataEquip::NECKLACE)] = std::make_shared<SlotData>(piece, 1);
    equip->inventory_updated.emit(equip.get());
    // Reads the gear again now that the slot is filled; called earlier it would miss the necklace.
    if (auto* affixes = autoload<EquipAffixEffects>()) affixes->refresh_from_player(player);
    return true;
}

void WeaponRangeDevScene::_draw() {
    const float w = FLOOR_HALF_W, h = FLOOR_HALF_H, t = WALL_THICK;
    for (float y = -h; y < h; y += 16.0f)
        for (float x = -w; x < w; x += 16.0f) {
            // Column plus row decides the colour: at x = -w the column is 0, 16 further on it is
            // 1, so neighbours differ and the first tile is FLOOR_A.
            const bool odd = (int((x + w) / 16.0f) + int((y + h) / 16.0f)) % 2 != 0;
            draw_rect(Rect2(x, y, 16.0f, 16.0f), odd ? FLOOR_B : FLOOR_A, true);
        }
    draw_rect(Rect2(-w - t, -h - t, 2 * w + 2 * t, t), WALL, true);
    // Painted over the strip just drawn, so the order of the two matters. Only the north wall and
    // the inner wall get this light top edge.
    draw_rect(Rect2(-w - t, -h - t, 2 * w + 2 * t, 3.0f), WALL_TOP, true);
    draw_rect(Rect2(-w - t, h, 2 * w + 2 * t, t), WALL, true);
    draw_rect(Rect2(-w - t, -h, t, 2 * h), WALL, true);
    draw_rect(Rect2(w, -h, t, 2 * h), WALL, true);
    draw_rect(INNER_WALL, WALL, true);
    draw_rect(Rect2(INNER_WALL.position, Vector2(INNER_WALL.size.x, 3.0f)), WALL_TOP, true);
}

// Everything that can fail comes before _selected and _item change, so a false return leaves the
// weapon in hand and the selection as they were.
bool WeaponRangeDevScene::select_loadout(size_t index) {
    Player* player = get_player_node();
    if (index >= loadouts().size() || player == nullptr) return false;
    const Loadout& l = loadouts()[index];
    std::shared_ptr<ItemDataTool> item;
    if (!l.template_path.empty()) {
        auto base = ItemTemplates::load_as<ItemDataTool>(l.template_path, "WeaponRangeDevScene");
        if (!base) return false;
        // The copy is needed because the lines below change it. attack_speed is multiplied on a
        // fresh copy at each selection, so factors don't pile up: 3 and then 1 gives the
        // template's own speed again.
        item = std::dynamic_pointer_cast<ItemDataTool>(base->duplicate_item(true));
        if (!item) return false;
        item->template_item_path = l.template_path;
        item->affix_id = l.affix_id;
        item->forged_quench_count = l.quench_count;
        if (!l.name_override.empty()) item->name = l.name_override;
        item->attack_speed *= _speed_factor;
        if (l.page == STAFFS_PAGE && l.template_path != SPAWN_TOOL) item->star_level = _staff_stars;
    }
    _selected = index;
    _item = item;
    // The order of the tests matters: an item of the staffs' page would also pass the second one
    // and be equipped without stock_staff.
    if (item && l.page == STAFFS_PAGE)
        stock_staff(player, item);
    else if (item)
        player->equip_tool(item);
    else
        player->equip_hand();
    refresh_label();
    return true;
}

void WeaponRangeDevScene::set_page(int page) {
    // A number out of range goes to page 0. The loop then equips the first row of the page, so the
    // old selection doesn't linger under the new page's keys.
    _page = (page >= 0 && page < PAGE_COUNT) ? page : 0;
    for (size_t i = 0; i < loadouts().size(); ++i)
        if (loadouts()[i].page == _page) {
            select_loadout(i);
            break;
        }
}

void WeaponRangeDevScene::burn_and_poison_player() {
    auto* fx = autoload<WeaponAffixEffects>();
    Player* player = get_player_node();
    if (fx == nullptr || player == nullptr) return;
    fx->apply_enemy_attack_burn_to_player(player, 2.0, 6.0);
    for (int i = 0; i < 3; ++i) fx->apply_enemy_attack_poison_to_player(player, 1.0, 8.0);
}

void WeaponRangeDevScene::set_speed_factor(double factor) {
    _speed_factor = factor;
    // The factor is applied when an item is made, so the current row is selected again to make a
    // new one.
    select_loadout(_selected);
}

void WeaponRangeDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key == nullptr || !key->pressed || key->echo) return;
    // Loadout keys of the open page win over the switches below. L picks the lava fish sword on
    // the first page, but page 1 has no row for L, so there it reaches burn_and_poison_player.
    for (size_t i = 0; i < loadouts().size(); ++i)
        if (loadouts()[i].key == key->keycode && loadouts()[i].page == _page) {
            select_loadout(i);
            return;
        }
    // The remainder leads from the last page back to the first. The test after it already sees the
    // new page.
    if (key->keycode == Key::MINUS) set_page((_page + 1) % PAGE_COUNT);
    if (_page == STAFFS_PAGE && handle_staffs_key(key->keycode)) {
        refresh_label();
        return;
    }
    if (key->keycode == Key::L && _page == 1) burn_and_poison_player();
    if (key->keycode == Key::Z) set_speed_factor(_speed_factor >= 3.0 ? 1.0 : _speed_factor + 1.0);
    if (key->keycode == Key::J) aim_assist = !aim_assist;
    if (key->keycode == Key::H) auto_attack = !auto_attack;
    if (key->keycode == Key::K) auto_skill = !auto_skill;
    if (key->keycode == Key::KEY_9) burn_player_as_swordfish();
    if (key->keycode == Key::KEY_0) wear_thorns_necklace();
    refresh_label();
}

// Aim, skill and attack go through Input as events or actions, so the weapon gets them by the same
// way as a player's own input.
void WeaponRangeDevScene::steer_pointer() {
    Player* player = get_player_node();
    if (player == nullptr) return;
    if (aim_assist) {
        // The pickaxe aims at the rock, the axe at the tree, everything else at the nearest dummy.
        Node2D* target = nullptr;
        Vector2 point;
        ToolScene* tool = player->get_current_tool();
        const ToolScene::GatherKind gather = tool != nullptr ? tool->get_gather_kind() : ToolScene::GatherKind::NONE;
        // With the rock or the tree gone, target stays null and the aim goes over to the nearest
        // enemy within 400.
        if (gather == ToolScene::GatherKind::PICKAXE) target = get_rock();
        if (gather == ToolScene::GatherKind::AXE) target = get_tree_node();
        if (target != nullptr) {
            point = target->get_global_position() + Vector2(0.0f, -8.0f);
        } else if ((target = WeaponAiWielderUtil::find_nearest_enemy_within(player, 400.0)) != nullptr) {
            point = WeaponAiWielderUtil::get_enemy_aim_point(target);
        }
        if (target != nullptr) {
            // Mouse events are in view coordinates, so the world point is converted first.
            InputEventMouseMotion motion(Viewport::main().world_to_view(point), {});
            Input::get_singleton().parse_input_event(motion);
        }
    }
    // Ends a press from an earlier frame: _process calls press_skill_now after this method, so the
    // button stays down until the next frame and a later press counts as a new one.
    if (_skill_held) {
        InputEventMouseButton up(MouseButton::RIGHT, false, Input::get_singleton().get_mouse_position());
        Input::get_singleton().parse_input_event(up);
        _skill_held = false;
    }
    // _holding is what Input was last told. Press and release are sent when the switch changes,
    // not at each frame.
    if (auto_attack != _holding) {
        if (auto_attack)
            Input::get_singleton().action_press("attack");
        else
            Input::get_singleton().action_release("attack");
        _holding = auto_attack;
    }
}

void WeaponRangeDevScene::press_skill_now() {
    // At the pointer: a click carries its position.
    InputEventMouseButton down(MouseButton::RIGHT, true, Input::get_singleton().get_mouse_position());
    Input::get_singleton().parse_input_event(down);
    _skill_held = true;
}

void WeaponRangeDevScene::_process(double delta) {
    // Comes before the skill press, so the click carries the pointer position that has just been
    // set.
    steer_pointer();
    if (auto_skill) {
        _skill_clock += delta;
        if (_skill_clock >= SKILL_EVERY_SEC) {
            _skill_clock = 0.0;
            press_skill_now();
        }
    }
    _label_clock += delta;
    // Limits the regular rebuild to about ten a second; key presses call refresh_label themselves
    // and don't wait for it.
    if (_label_clock < 0.1) return;
    _label_clock = 0.0;
    refresh_label();
}

void WeaponRangeDevScene::refresh_label() {
    Player* player = get_player_node();
    if (_label == nullptr || player == nullptr) return;
    ToolScene* tool = player->get_current_tool();
    char line[160];
    // _selected + 1 is the number that PAGE_ENV takes for the same weapon. The swing count is the
    // mining id once that is above 0, otherwise the melee id, and 0 without a tool. snprintf cuts
    // the line at 159 bytes.
    std::snprintf(line, sizeof line, "%s[%zu] %s   x%.0f   swings %lld%s%s",
                  _page == 1             ? "- "
                  : _page == STAFFS_PAGE ? "S "
                                         : "",
                  _selected + 1, loadouts()[_selected].label.c_str(), _speed_factor,
                  static_cast<long long>(tool == nullptr                   ? 0
                                         : tool->get_mining_swing_id() > 0 ? tool->get_mining_swing_id()
                                                                           : tool->get_melee_swing_id()),
                  aim_assist ? "   aim" : "", auto_attack ? "   auto" : "");
    // staffs_label is appended outside the buffer, so the buffer's size doesn't limit it.
    _label->set_text(_page == STAFFS_PAGE ? std::string(line) + staffs_label() : std::string(line));
}
