#include "src/scenes/dev/weapon_range.hpp"

#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "engine/input/input.hpp"
#include "engine/render/viewport.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"
#include "src/scenes/tools/tool_scene.hpp"

QM_REGISTER_SCENE(WeaponRangeDevScene::SCENE_PATH, WeaponRangeDevScene)

namespace {

const Color FLOOR_A = Color::from_html("#4A4A5A");
const Color FLOOR_B = Color::from_html("#3A3948");
const Color WALL = Color::from_html("#2E2D3B");
const Color WALL_TOP = Color::from_html("#6A6880");
constexpr float WALL_THICK = 12.0f;
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* SPEAR = "res://resources/tools/weapons/spear";
constexpr const char* AXE = "res://resources/tools/axe";
constexpr const char* PICKAXE = "res://resources/tools/pickaxe";
constexpr const char* POWER_PICKAXE = "res://resources/tools/unique/电动矿镐";
constexpr const char* DAGGER = "res://resources/tools/weapons/sword/匕首";
constexpr const char* MACHETE = "res://resources/tools/weapons/sword/柴刀";
constexpr const char* CLEAVER = "res://resources/tools/weapons/sword/斩骨刀";
// The ranged page.
constexpr const char* BOW = "res://resources/tools/weapons/bow/猎弓";
constexpr const char* CLOUD_BOW = "res://resources/tools/weapons/bow/云弓";
constexpr const char* GUN = "res://resources/tools/weapons/gun/手枪";
constexpr const char* GATLING = "res://resources/tools/weapons/gun/gatling";
constexpr const char* LASER_GUN = "res://resources/tools/weapons/gun/激光枪";
constexpr const char* MK14 = "res://resources/tools/weapons/gun/MK14";
constexpr const char* STAFF = "res://resources/tools/weapons/staff/法杖";

} // namespace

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
        // Ranged page (G).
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
    };
    return list;
}

WeaponRangeDevScene::WeaponRangeDevScene() { set_name("WeaponRange"); }

void WeaponRangeDevScene::_ready() {
    auto* effects = make_child<Node2D>();
    effects->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    effects->set_z_index(DamageFloaterUtil::FLOATER_Z_INDEX);
    auto* ysort = make_child<Node2D>();
    ysort->set_name("YSort");
    ysort->set_y_sort_enabled(true);
    ysort->make_child<Node2D>()->set_name("Enemies");
    make_child<Node2D>()->set_name("CorpseLayer");
    adopt_common_nodes();
    build_walls();

    add_dummy(Vector2(-80.0f, 10.0f));
    for (int i = 0; i < 5; ++i) add_dummy(Vector2(-40.0f + float(i) * 14.0f, -60.0f));
    for (int i = 0; i < 20; ++i) add_dummy(Vector2(60.0f + float(i % 5) * 14.0f, 20.0f + float(i / 5) * 16.0f));
    // Two that walk, for shots that lead and arcs that land.
    add_dummy(Vector2(20.0f, -20.0f))->set_patrol(Vector2(0.0f, 30.0f), 4.0);
    add_dummy(Vector2(150.0f, -70.0f))->set_patrol(Vector2(25.0f, 0.0f), 3.0);
    // A rock and a tree to mine and chop.
    if (std::unique_ptr<Node> rock = SceneRegistry::instantiate(Rock::SCENE_PATH)) {
        auto* r = dynamic_cast<Node2D*>(rock.get());
        if (r != nullptr) r->set_position(Vector2(-108.0f, 40.0f));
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
        if (n >= 1 && size_t(n) <= loadouts().size()) first = size_t(n - 1);
        _page = loadouts()[first].page;
        aim_assist = true;
        auto_attack = true;
    }
    select_loadout(first);
    Level::_ready();
    queue_redraw();
}

Node2D* WeaponRangeDevScene::get_rock() const { return dynamic_cast<Node2D*>(ObjectDB::get_instance(_rock_id)); }
Node2D* WeaponRangeDevScene::get_tree_node() const { return dynamic_cast<Node2D*>(ObjectDB::get_instance(_tree_id)); }

Player* WeaponRangeDevScene::get_player_node() const { return dynamic_cast<Player*>(ObjectDB::get_instance(_player_id)); }

void WeaponRangeDevScene::_exit_tree() {
    if (_holding) Input::get_singleton().action_release("attack");
    _holding = false;
    Level::_exit_tree();
}

WeaponRangeDummy* WeaponRangeDevScene::add_dummy(Vector2 at) {
    auto* dummy = _enemies->make_child<WeaponRangeDummy>();
    dummy->set_position(at);
    _dummies.push_back(dummy);
    return dummy;
}

void WeaponRangeDevScene::build_walls() {
    struct Box {
        Vector2 centre, size;
    };
    const float w = FLOOR_HALF_W, h = FLOOR_HALF_H, t = WALL_THICK;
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
        wall->set_collision_mask(0);
        wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(b.size));
    }
}

void WeaponRangeDevScene::_draw() {
    const float w = FLOOR_HALF_W, h = FLOOR_HALF_H, t = WALL_THICK;
    for (float y = -h; y < h; y += 16.0f)
        for (float x = -w; x < w; x += 16.0f) {
            const bool odd = (int((x + w) / 16.0f) + int((y + h) / 16.0f)) % 2 != 0;
            draw_rect(Rect2(x, y, 16.0f, 16.0f), odd ? FLOOR_B : FLOOR_A, true);
        }
    draw_rect(Rect2(-w - t, -h - t, 2 * w + 2 * t, t), WALL, true);
    draw_rect(Rect2(-w - t, -h - t, 2 * w + 2 * t, 3.0f), WALL_TOP, true);
    draw_rect(Rect2(-w - t, h, 2 * w + 2 * t, t), WALL, true);
    draw_rect(Rect2(-w - t, -h, t, 2 * h), WALL, true);
    draw_rect(Rect2(w, -h, t, 2 * h), WALL, true);
}

bool WeaponRangeDevScene::select_loadout(size_t index) {
    Player* player = get_player_node();
    if (index >= loadouts().size() || player == nullptr) return false;
    const Loadout& l = loadouts()[index];
    std::shared_ptr<ItemDataTool> item;
    if (!l.template_path.empty()) {
        auto base = ItemTemplates::load_as<ItemDataTool>(l.template_path, "WeaponRangeDevScene");
        if (!base) return false;
        item = std::dynamic_pointer_cast<ItemDataTool>(base->duplicate_item(true));
        if (!item) return false;
        item->template_item_path = l.template_path;
        item->affix_id = l.affix_id;
        item->forged_quench_count = l.quench_count;
        if (!l.name_override.empty()) item->name = l.name_override;
        item->attack_speed *= _speed_factor;
    }
    _selected = index;
    _item = item;
    if (item) player->equip_tool(item);
    else player->equip_hand();
    refresh_label();
    return true;
}

void WeaponRangeDevScene::set_page(int page) {
    _page = page == 1 ? 1 : 0;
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
    select_loadout(_selected);
}

void WeaponRangeDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key == nullptr || !key->pressed || key->echo) return;
    for (size_t i = 0; i < loadouts().size(); ++i)
        if (loadouts()[i].key == key->keycode && loadouts()[i].page == _page) {
            select_loadout(i);
            return;
        }
    if (key->keycode == Key::G) set_page(_page == 0 ? 1 : 0);
    if (key->keycode == Key::L) burn_and_poison_player();
    if (key->keycode == Key::Z) set_speed_factor(_speed_factor >= 3.0 ? 1.0 : _speed_factor + 1.0);
    if (key->keycode == Key::J) aim_assist = !aim_assist;
    if (key->keycode == Key::H) auto_attack = !auto_attack;
    refresh_label();
}

void WeaponRangeDevScene::steer_pointer() {
    Player* player = get_player_node();
    if (player == nullptr) return;
    if (aim_assist) {
        // The pickaxe aims at the rock, the axe at the tree, everything else at the nearest dummy.
        Node2D* target = nullptr;
        Vector2 point;
        ToolScene* tool = player->get_current_tool();
        const ToolScene::GatherKind gather = tool != nullptr ? tool->get_gather_kind() : ToolScene::GatherKind::NONE;
        if (gather == ToolScene::GatherKind::PICKAXE) target = get_rock();
        if (gather == ToolScene::GatherKind::AXE) target = get_tree_node();
        if (target != nullptr) {
            point = target->get_global_position() + Vector2(0.0f, -8.0f);
        } else if ((target = WeaponAiWielderUtil::find_nearest_enemy_within(player, 400.0)) != nullptr) {
            point = WeaponAiWielderUtil::get_enemy_aim_point(target);
        }
        if (target != nullptr) {
            InputEventMouseMotion motion(Viewport::main().world_to_view(point), {});
            Input::get_singleton().parse_input_event(motion);
        }
    }
    if (auto_attack != _holding) {
        if (auto_attack) Input::get_singleton().action_press("attack");
        else Input::get_singleton().action_release("attack");
        _holding = auto_attack;
    }
}

void WeaponRangeDevScene::_process(double delta) {
    steer_pointer();
    _label_clock += delta;
    if (_label_clock < 0.1) return;
    _label_clock = 0.0;
    refresh_label();
}

void WeaponRangeDevScene::refresh_label() {
    Player* player = get_player_node();
    if (_label == nullptr || player == nullptr) return;
    ToolScene* tool = player->get_current_tool();
    char line[160];
    std::snprintf(line, sizeof line, "%s[%zu] %s   x%.0f   swings %lld%s%s", _page == 1 ? "G " : "", _selected + 1,
                  loadouts()[_selected].label.c_str(), _speed_factor,
                  static_cast<long long>(tool == nullptr                         ? 0
                                         : tool->get_mining_swing_id() > 0 ? tool->get_mining_swing_id()
                                                                           : tool->get_melee_swing_id()), aim_assist ? "   aim" : "",
                  auto_attack ? "   auto" : "");
    _label->set_text(line);
}
