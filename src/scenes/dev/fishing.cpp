/*
 * Builds a small test room for fishing rods and turns key presses into changes of rod, bait, odds
 * and pointer target. _ready() reads the page first, because the room and its extras depend on it,
 * and builds the HUD after the room, because the inventory screen needs the player. A change of
 * stars or affix rewrites the rods in the backpack and equips the chosen one again, so the rod in
 * hand carries the new values. _process() keeps the pointer on its target and redraws the status
 * from the live rod. The inventory screen takes one pause when it opens, and _close_screen() gives
 * it back.
 */
#include "src/scenes/dev/fishing.hpp"

#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/fishing/fish_rarity.hpp"
#include "src/resources/fishing/fishing_swordfish_service.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/bait/item_data_bait.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/tools/fishing/fishing_rod_catalog.hpp"
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/dev/dev_room.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/interactable/chest/chest.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_room_links.hpp"
#include "src/scenes/levels/fishing_pond/fishing_pond.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"

QM_REGISTER_SCENE(FishingDev::SCENE_PATH, FishingDev)

namespace {
// Both rectangles are in tiles of 16 pixels, not in world units. The pond covers x 48 to 208 and y
// 32 to 128, the lava x 320 to 448 and y 32 to 96, so both stay inside the walls.
const Rect2i POND_CELLS({3, 2}, {10, 6});
const Rect2i LAVA_CELLS({20, 2}, {8, 4});
constexpr int64_t BAIT_STACK = 20;

// The dungeon room of page 2: the room's rectangle for the grappling hook's clamps.
class DevGrappleRoom : public Node2D, public RoomWorldRectSource {
    QM_CLASS(DevGrappleRoom, Node2D)
public:
    Rect2 rect;
    Rect2 get_room_world_rect() const override { return rect; }
};

// Takes r by its top left corner, but the body sits at the centre of r, because the polygon is
// laid out around the body's origin from -h to +h. Collision and picture therefore cover the same
// area.
void add_block(Node* parent, Rect2 r, const char* colour) {
    auto* body = parent->make_child<StaticBody2D>();
    body->set_collision_layer(PhysicsLayers::WALLS);
    body->set_position(r.position + r.size * 0.5f);
    body->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(r.size));
    auto* look = body->make_child<Polygon2D>();
    const Vector2 h = r.size * 0.5f;
    look->set_polygon({{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}});
    look->set_color(Color::from_html(colour));
}

// Half a tile is 8 pixels, so size * 8 is half the extent. For the pond that gives x = 3 * 16 + 10
// * 8 = 128 and y = 2 * 16 + 6 * 8 = 80.
Vector2 cells_centre(Rect2i c) {
    return Vector2(float(c.position.x * 16) + float(c.size.x * 8), float(c.position.y * 16) + float(c.size.y * 8));
}
} // namespace

FishingDev::FishingDev() { set_name("FishingDev"); }
// The tier override belongs to the service and not to this scene, so it would outlast the room.
// Setting 0, the same value as the first entry of TIERS, puts it back.
FishingDev::~FishingDev() { FishingSwordfishService::set_tier_override(0); }

// The player is kept by id and looked up at each call, so no pointer to it is stored here. Callers
// have to test for null.
Player* FishingDev::get_room_player() const { return dynamic_cast<Player*>(ObjectDB::get_instance(_player)); }

// Null when there is no player or when the tool in hand is not a fishing rod, so a caller must be
// ready for both.
FishingRod* FishingDev::get_rod() const {
    Player* p = get_room_player();
    return p != nullptr ? dynamic_cast<FishingRod*>(p->get_current_tool()) : nullptr;
}

Vector2 FishingDev::pond_centre() const { return cells_centre(POND_CELLS); }
Vector2 FishingDev::lava_centre() const { return cells_centre(LAVA_CELLS); }

void FishingDev::_build_room() {
    auto* floor = make_child<Polygon2D>();
    floor->set_polygon({{0, 0}, {ROOM_W, 0}, {ROOM_W, ROOM_H}, {0, ROOM_H}});
    floor->set_color(Color::from_html(_page == 2 ? "#4A4A5A" : "#6DAF4F"));
    floor->set_z_index(-20);
    // Top, bottom, left and right wall. They overlap in the corners and leave x 10 to 454 and y 10
    // to 252 free.
    for (const Rect2& w : {Rect2{{0, 0}, {ROOM_W, WALL}}, Rect2{{0, ROOM_H - WALL}, {ROOM_W, WALL}},
                           Rect2{{0, 0}, {WALL, ROOM_H}}, Rect2{{ROOM_W - WALL, 0}, {WALL, ROOM_H}}})
        add_block(this, w, "#2E2D3B");
    // Page 4 gets the water too, because _ready() stores it as page 1 with _auto_cast set.
    if (_page == 1) {
        FishingPond::add_layer(this, POND_CELLS, false);
        FishingPond::add_layer(this, LAVA_CELLS, true);
    }
    auto* ysort = make_child<Node2D>();
    ysort->set_name("YSort");
    ysort->set_y_sort_enabled(true);
    ysort->add_to_group(GameGroups::YSORT);
    ysort->make_child<Node2D>()->set_name("Enemies");
    make_child<Node2D>()->set_name("CorpseLayer");
    adopt_common_nodes();

    _chest = ysort->make_child<Chest>();
    // On page 2 the chest stands behind the pillar. The straight line from the spawn point (290,
    // 120) to (120, 90) passes x 186 at about y 102, and the pillar spans y 60 to 150 there.
    _chest->set_position(_page == 2 ? Vector2(120.0f, 90.0f) : Vector2(420.0f, 225.0f));
    auto loot = std::make_shared<InventoryData>();
    loot->resize_slot_count(8);
    _chest->set_inventory_data(loot);
    _barrel = ysort->make_child<FishBarrel>();
    _barrel->set_position({300.0f, 222.0f});
    _barrel->setup_new("dev_fish_barrel", FishBarrel::DEFAULT_SLOT_COUNT);

    // Two dummies and a boss that stand still, for the soul hook.
    struct Dummy {
        const char* id;
        Vector2 at;
        bool boss;
    };
    // The order matters: the J key aims at the first child of _enemies, which is the first zombie
    // of this list as long as nothing was added before it.
    for (const Dummy& d : {Dummy{"zombie", {110.0f, 200.0f}, false}, Dummy{"zombie", {160.0f, 225.0f}, false},
                           Dummy{"boss_minotaur", {60.0f, 225.0f}, true}}) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemySpawnCatalog::scene_for_id(d.id));
        // The cast only borrows the node while made still owns it; add_child() takes the ownership
        // over. A scene that is no Enemy, or a missing _enemies node, lets made delete it at the
        // end of the turn.
        if (auto* enemy = dynamic_cast<Enemy*>(made.get())) {
            enemy->set_position(d.at);
            // Zero ranges and zero speed are what keep the dummy in its place.
            enemy->aggro_range = 0.0;
            enemy->attack_range = 0.0;
            enemy->speed = 0;
            enemy->set_is_boss(d.boss);
            if (_enemies != nullptr) _enemies->add_child(std::move(made));
        }
    }

    auto bag = std::make_shared<InventoryData>();
    bag->resize_slot_count(24);
    _player = DevRoom::add_player(ysort, bag, get_player_spawn_position());
}

void FishingDev::_build_page_extras() {
    if (_page == 2) {
        // A dungeon room: its rectangle, a pillar between the player and the chest.
        auto* room = make_child<DevGrappleRoom>();
        room->set_name("DevDungeonRoom");
        // The rectangle is the floor inside the walls: 464 - 20 = 444 wide and 242 high, starting
        // at (10, 10).
        room->rect = Rect2({WALL, WALL}, {ROOM_W - 2 * WALL, ROOM_H - 2 * WALL});
        room->add_to_group("dungeon_room");
        add_block(this, Rect2({176.0f, 60.0f}, {20.0f, 90.0f}), "#6A6880");
    } else if (_page == 3) {
        // The sky realm: ground on the right half only; a pull that would end off it goes back.
        auto* heaven = make_child<Node2D>();
        heaven->set_name("DevHeaven");
        heaven->add_to_group(GameGroups::HEAVEN);
        // Tiles 14 to 27 across are x 224 to 448, so the spawn point at x 290 is on the ground,
        // while the dummies at x 60 to 160 are off it.
        auto* ground = FishingPond::add_layer(heaven, Rect2i({14, 1}, {14, 15}), false);
        ground->set_name("Ground");
        // The layer comes from the pond's builder, so it has to leave this group or it would still
        // be found as fishing water.
        ground->remove_from_group("fishing_water");
        ground->set_modulate(Color::from_html("#F4F6FF"));
    }
}

void FishingDev::_build_hud() {
    auto* ui = make_child<CanvasLayer>();
    ui->set_name("UI");
    ui->set_layer(10);
    _notes = ui->make_child<Label>();
    _notes->set_position({6.0f, 258.0f});
    _notes->add_theme_font_size_override("font_size", 7);
    // Without this the label could catch the left click that is meant to cast the line.
    _notes->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _notes->set_text("1-5 鱼竿  V 星级  Z 词条  B 鱼饵  F 剑鱼  T 强度  G/L/H/J 瞄准水/岩浆/箱子/假人  左键 抛竿/收线  "
                     "E 互动  I 背包");
    _status = ui->make_child<Label>();
    _status->set_position({14.0f, 12.0f});
    _status->add_theme_font_size_override("font_size", 7);
    _status->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _screen = DevRoom::add_inventory_screen(ui, get_room_player());
    if (_screen != nullptr) _screen->force_close.connect([this](int) { _close_screen(); }, this);
}

// The rods are stocked after the room exists, since they go into the player's backpack, and after
// the affix is set, since each rod is given it when it is made.
void FishingDev::_ready() {
    const std::string page = OS::get_environment("QUELMOR_DEV_PAGE");
    // Every value other than 2 and 3, also an unset variable, falls back to the pond page.
    _page = page == "2" ? 2 : (page == "3" ? 3 : 1);
    // Page 4: the pond page with a line thrown at once (a look at the line and the bite).
    _auto_cast = page == "4";
    _build_room();
    _build_page_extras();
    _build_hud();
    if (auto* containers = autoload<InventoryContainerManager>()) {
        // Chest and barrel report through the same callback, so _on_toggle() tells them apart by
        // the owner it is given.
        containers->set_ui_host(this, nullptr, [this](Node* owner) { _on_toggle(owner); });
        containers->connect_external_owner(_chest);
        containers->connect_external_owner(_barrel);
    }
    Level::_ready();
    // Index 2 is the grappling hook, which pages 2 and 3 are built to test.
    if (_page >= 2) _affix = 2;
    _restock_rods();
    wield_rod(_page >= 2 ? 4 : 0);
    if (_page == 1) _bait = 0;
    _refresh_notes();
}

void FishingDev::_restock_rods() {
    Player* p = get_room_player();
    if (p == nullptr || !p->get_inventory_data()) return;
    InventoryData* bag = p->get_inventory_data().get();
    for (size_t i = 0; i < FishingRodCatalog::PATHS.size(); ++i) {
        auto rod = ItemTemplates::load_as<ItemDataTool>(FishingRodCatalog::PATHS[i], "FishingDev");
        if (!rod) continue;
        // Stars and affix are written to a duplicate, so the loaded item keeps its own values. The
        // template path is set on the copy by hand.
        auto copy = std::dynamic_pointer_cast<ItemDataTool>(rod->duplicate_item());
        copy->template_item_path = FishingRodCatalog::PATHS[i];
        copy->star_level = _stars;
        copy->affix_id = AFFIXES[size_t(_affix)];
        // Rod i goes into slot i and replaces what was there; wield_rod() relies on this match of
        // index and slot. A rod that fails to load leaves its slot as it was.
        bag->slot_datas[i] = std::make_shared<SlotData>(copy, 1);
    }
    // The slots were assigned directly, so the change has to be announced here for listeners to
    // see it.
    bag->emit_inventory_updated();
}

void FishingDev::wield_rod(int index) {
    Player* p = get_room_player();
    if (p == nullptr || !p->get_inventory_data() || index < 0 || index >= int(FishingRodCatalog::PATHS.size())) return;
    // The index is stored before the slot is checked. If the slot turns out to be empty or to hold
    // another kind of item, the rod in hand stays, but the next change of stars or affix tries
    // this index again.
    _rod_index = index;
    SlotRef slot = p->get_inventory_data()->get_slot(index);
    auto rod = slot ? std::dynamic_pointer_cast<ItemDataTool>(slot->get_item_data()) : nullptr;
    if (!rod) return;
    p->equip_tool(rod, rod);
    // The swordfish choice is set on the rod node, so it is handed over again after each equip.
    if (FishingRod* r = get_rod()) r->set_swordfish_override(_swordfish);
    _refresh_notes();
}

void FishingDev::cycle_stars() {
    _stars = (_stars + 1) % 4;
    // Restocking makes new item objects, and the rod in hand would still be the old one without
    // the wield_rod() that follows.
    _restock_rods();
    wield_rod(_rod_index);
}

void FishingDev::cycle_affix() {
    _affix = (_affix + 1) % int(AFFIXES.size());
    _restock_rods();
    wield_rod(_rod_index);
}

void FishingDev::cycle_bait() {
    Player* p = get_room_player();
    if (p == nullptr || !p->get_inventory_data()) return;
    // 0 is no bait and 1 to 5 stand for PATHS[0] to PATHS[4], hence the - 1 below.
    _bait = (_bait + 1) % 6;
    InventoryData* bag = p->get_inventory_data().get();
    // All bait goes first, whatever its tier, so a full turn of the key never piles up stacks. The
    // slot is taken by reference because it is cleared in place.
    for (SlotRef& slot : bag->slot_datas)
        if (slot && ItemDataBait::is_bait_item(slot->get_item_data().get())) slot = nullptr;
    if (_bait > 0) {
        if (auto bait = ItemTemplates::load_item(BaitCatalog::PATHS[size_t(_bait - 1)], "FishingDev"))
            bag->pick_up_slot_data(std::make_shared<SlotData>(bait, BAIT_STACK));
    }
    bag->emit_inventory_updated();
    _refresh_notes();
}

// Sends a made-up mouse motion through the normal input path, so aiming code reacts as it would to
// a real mouse. The position has to be turned from world to view coordinates first.
void FishingDev::point_at(Vector2 world) {
    InputEventMouseMotion motion(Viewport::main().world_to_view(world), {});
    Input::get_singleton().parse_input_event(motion);
}

// A target that is gone gives the world origin, and the pointer is then sent there. For the
// dummies, the next child takes over when the first has left the tree.
Vector2 FishingDev::_aim_point() const {
    switch (_aim) {
    case 1: return pond_centre();
    case 2: return lava_centre();
    case 3: return _chest != nullptr ? _chest->get_global_position() : Vector2();
    case 4:
        if (_enemies != nullptr && _enemies->get_child_count() > 0)
            if (auto* e = dynamic_cast<Node2D*>(_enemies->get_child(0))) return e->get_global_position();
        return {};
    default: return {};
    }
}

void FishingDev::_process(double) {
    // The count runs only on page 4, and the test for exactly 5 makes the throw happen once.
    // Setting _aim keeps the pointer on the pond afterwards.
    if (_auto_cast && ++_frames == 5) {
        _aim = 1;
        point_at(_aim_point());
        if (FishingRod* rod = get_rod()) rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
    }
    if (_aim != 0) point_at(_aim_point());
    _refresh_notes();
}

void FishingDev::_refresh_notes() {
    if (_status == nullptr) return;
    FishingRod* rod = get_rod();
    // Indexed by the rod's line state, so the order and number of these words must follow that
    // enum.
    const char* states[] = {"收起", "抛出", "等待", "收线"};
    // snprintf cuts longer text to fit and still ends it with a zero. The buffer is used twice, so
    // the first line is copied into text before the second is written.
    char line[256];
    int64_t baits = 0;
    // Counts the pieces left and not the stacks: after B it shows 20 and falls as bait is used,
    // while the tier name beside it stays the chosen one.
    if (Player* p = get_room_player(); p && p->get_inventory_data())
        for (const SlotRef& s : p->get_inventory_data()->slot_datas)
            if (s && ItemDataBait::is_bait_item(s->get_item_data().get())) baits += s->get_quantity();
    const int64_t tier = FishingSwordfishService::get_progression_tier();
    std::snprintf(line, sizeof line, "%s  %d★  %s  饵 %s ×%lld  剑鱼%s  强度 %lld",
                  rod && rod->get_current_tool_data()
                      ? ItemDisplay::get_item_name(rod->get_current_tool_data().get()).c_str()
                      : "-",
                  _stars, _affix == 0 ? "无词条" : AFFIXES[size_t(_affix)],
                  _bait == 0 ? "无" : FishRarity::DISPLAY_NAMES[size_t(_bait - 1)], (long long)baits,
                  _swordfish > 0 ? "必出" : (_swordfish < 0 ? "不出" : "随机"), (long long)tier);
    std::string text = line;
    if (rod != nullptr) {
        // Lava is asked before water, so an anchor that answers to both is shown as lava.
        std::snprintf(line, sizeof line, "\n%s  %s%s  等待 %.1f/%.1f s%s", states[int(rod->get_line_state())],
                      rod->is_anchor_in_lava() ? "岩浆" : (rod->is_anchor_in_water() ? "水面" : "地面"),
                      rod->is_fish_biting() ? "  咬钩！" : "", rod->get_fish_wait_elapsed(),
                      rod->get_fish_wait_duration(), rod->is_grapple_pull_active() ? "  拉拽中" : "");
        text += line;
        if (rod->get_active_fish()) text += "  " + ItemDisplay::get_item_name(rod->get_active_fish().get());
    }
    _status->set_text(text);
}

void FishingDev::_on_toggle(Node* owner) {
    if (_screen == nullptr || owner == nullptr) return;
    // The same owner again closes the screen; a different one swaps the external inventory while
    // the screen stays open.
    if (_screen->is_visible() && _screen->get_external_inventory_owner() == owner) return _close_screen();
    _screen->show();
    // The pause is pushed only if this scene does not hold one yet, because _close_screen() pops
    // it once. The inventory key follows the same rule.
    if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->holds_pause(this))
        stack->push_pause(SCREEN_PAUSE, this);
    _screen->set_external_inventory(owner);
}

void FishingDev::_close_screen() {
    if (_screen == nullptr) return;
    // This comes before anything is closed, as it can refuse: the screen, the external inventory
    // and the pause then all stay as they are.
    if (!_screen->settle_held_stack()) return;
    _screen->clear_external_inventory();
    _screen->hide();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_pause(SCREEN_PAUSE, this);
}

void FishingDev::_unhandled_input(InputEvent& event) {
    if (event.is_action_pressed("inventory") && _screen != nullptr) {
        event.set_handled(true);
        if (_screen->is_visible()) return _close_screen();
        _screen->show();
        if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->holds_pause(this))
            stack->push_pause(SCREEN_PAUSE, this);
        return;
    }
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Echo events are dropped, so a key held down counts once.
    if (!key || !key->pressed || key->echo) return;
    // Keys 1-5 pick the rod of that backpack slot, as the hot bar does.
    const Key rods[] = {Key::KEY_1, Key::KEY_2, Key::KEY_3, Key::KEY_4, Key::KEY_5};
    for (int i = 0; i < 5; ++i)
        if (key->keycode == rods[i]) return wield_rod(i);
    switch (key->keycode) {
    case Key::V: return cycle_stars();
    case Key::Z: return cycle_affix();
    case Key::B: return cycle_bait();
    case Key::F:
        // Goes from 0 to 1, then to -1 and back to 0. The rod in hand is told at once, and later
        // rods get it in wield_rod().
        _swordfish = _swordfish == 0 ? 1 : (_swordfish == 1 ? -1 : 0);
        if (FishingRod* r = get_rod()) r->set_swordfish_override(_swordfish);
        return _refresh_notes();
    case Key::T:
        _tier = (_tier + 1) % int(TIERS.size());
        FishingSwordfishService::set_tier_override(TIERS[size_t(_tier)]);
        return _refresh_notes();
    // Pressing the key of the current target lets the pointer go; pressing another one switches to
    // it.
    case Key::G: _aim = _aim == 1 ? 0 : 1; break;
    case Key::L: _aim = _aim == 2 ? 0 : 2; break;
    case Key::H: _aim = _aim == 3 ? 0 : 3; break;
    case Key::J: _aim = _aim == 4 ? 0 : 4; break;
    default: return;
    }
    // Only the four aim keys get here. The pointer moves at once instead of waiting for the next
    // _process().
    if (_aim != 0) point_at(_aim_point());
}
