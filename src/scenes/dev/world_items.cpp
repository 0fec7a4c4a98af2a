/*
 * Builds a walled test room in code and lets the keyboard exercise its item objects. _ready makes
 * the room, then the HUD, which looks up the player the room added, then loads the special items
 * and connects the chests and panels before the base level starts. After that, work arrives from
 * key presses, from the container manager through _on_toggle, or from the panel requests on
 * GameEvents. Chests share one inventory screen, and _open_screen and _close_screen keep its
 * visibility and its pause in step. The player is held by object id and looked up for each use, so
 * a freed player turns these actions into no-ops.
 */
#include "src/scenes/dev/world_items.hpp"

#include <cmath>
#include <iterator>

#include "engine/core/os.hpp"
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
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/dev/dev_room.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/interactable/chest/chest.hpp"
#include "src/scenes/interactable/placed_armor_stand/placed_armor_stand.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/interactable/placed_weapon_rack/placed_weapon_rack.hpp"
#include "src/scenes/ui/armor_stand_panel/armor_stand_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scenes/ui/weapon_rack_panel/weapon_rack_panel.hpp"

QM_REGISTER_SCENE(WorldItems::SCENE_PATH, WorldItems)

namespace {
// Goes through the persistence deserializer, so a slot is described here by nothing but an item
// path and a quantity, as in saved data.
SlotRef slot_of(const std::string& path, int64_t quantity = 1) {
    return ItemPersistence::deserialize_slot(Json{{"item_path", path}, {"quantity", quantity}});
}

// Ordered for fill_stand_and_rack: one helmet, one armour, then six weapons or tools to match the
// six rack slots. Adding a seventh weapon would leave one in the backpack.
const char* const GEAR[] = {"res://resources/equip/helmet/铁盔",        "res://resources/equip/armor/银甲",
                            "res://resources/tools/weapons/sword/长剑", "res://resources/tools/weapons/sword/匕首",
                            "res://resources/tools/weapons/sword/柴刀", "res://resources/tools/weapons/sword/斩骨刀",
                            "res://resources/tools/weapons/spear",      "res://resources/tools/axe"};
// throw_pickups picks from this list with i % 5, so the divisor there has to change together with
// the number of entries.
const char* const LOOT[] = {"res://resources/items/wood", "res://resources/items/iron", "res://resources/items/coal",
                            "res://resources/items/gold", "res://resources/items/coin"};
// Runs parallel to SPECIAL_KEYS: entry i is the label shown for the key that uses special item i.
// Both lists hold 22 entries and must be edited together, or the notes would name the wrong key.
const char* const KEY_NAMES[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",   "0",   "F1",
                                 "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
const Key SPECIAL_KEYS[] = {Key::KEY_1, Key::KEY_2, Key::KEY_3, Key::KEY_4, Key::KEY_5, Key::KEY_6,
                            Key::KEY_7, Key::KEY_8, Key::KEY_9, Key::KEY_0, Key::F1,    Key::F2,
                            Key::F3,    Key::F4,    Key::F5,    Key::F6,    Key::F7,    Key::F8,
                            Key::F9,    Key::F10,   Key::F11,   Key::F12};
} // namespace

WorldItems::WorldItems() {
    set_name("WorldItems");
    // The order here decides the keys, since an item's index is also its key's index. There are 21
    // paths, so key "0" uses the tenth and F11 the last, while F12 has no item. Page 3 in _ready
    // relies on PEEK_EYE staying at index 7.
    _specials = {SpecialItemPaths::NAMEPLATE,
                 SpecialItemPaths::SCARECROW_REMOTE,
                 SpecialItemPaths::PHONE,
                 SpecialItemPaths::COMPASS,
                 SpecialItemPaths::EYE_TOY,
                 SpecialItemPaths::REFORGE_STONE,
                 SpecialItemPaths::EYE_SUMMON_CRYSTAL,
                 SpecialItemPaths::PEEK_EYE,
                 SpecialItemPaths::FARM_TIME_FIX,
                 SpecialItemPaths::AD_TIME_FIX,
                 SpecialItemPaths::VASTREL_CAVE_SCROLL,
                 SpecialItemPaths::MYSTERIOUS_CAVE_SCROLL,
                 SpecialItemPaths::TERROR_CAVE_SCROLL,
                 "res://resources/items/rare/矿洞传送卷轴",
                 "res://resources/items/rare/铁矿洞传送卷轴",
                 "res://resources/items/rare/银矿洞传送卷轴",
                 "res://resources/items/rare/钻石矿洞传送卷轴",
                 "res://resources/items/rare/黄金矿洞传送卷轴",
                 "res://resources/items/rare/神秘矿洞传送卷轴",
                 SpecialItemPaths::RECALL_STONE,
                 SpecialItemPaths::HEAVEN_RECALL_STONE};
}

// The level layers are added before adopt_common_nodes, and _enemies is touched only after that
// call. The player goes in last, into the same y-sorted layer as the furniture.
void WorldItems::_build_room() {
    auto* floor = make_child<Polygon2D>();
    floor->set_polygon({{0, 0}, {ROOM_W, 0}, {ROOM_W, ROOM_H}, {0, ROOM_H}});
    floor->set_color(Color::from_html("#4A4A5A"));
    DevRoom::add_walls(this, {ROOM_W, ROOM_H}, WALL, "#2E2D3B");
    Node2D* ysort = DevRoom::add_level_layers(this, false);
    adopt_common_nodes();

    _chest = ysort->make_child<Chest>();
    _chest->set_position({60, 130});
    auto loot = std::make_shared<InventoryData>();
    loot->slot_datas = {slot_of("res://resources/items/gold", 3), slot_of("res://resources/items/rare/窥探之眼", 2)};
    // Growing the list pads it with empty slots: two filled and six free.
    loot->slot_datas.resize(8);
    _chest->set_inventory_data(loot);
    _placed = ysort->make_child<PlacedChest>();
    _placed->set_position({110, 130});
    _placed->setup_new("dev_storage_chest", 16);
    _stand = ysort->make_child<PlacedArmorStand>();
    _stand->set_position({320, 135});
    _stand->setup_new("dev_armor_stand");
    _rack = ysort->make_child<PlacedWeaponRack>();
    _rack->set_position({385, 135});
    _rack->setup_new("dev_weapon_rack");

    // Monsters that stand still, for the peek eye.
    const char* monsters[] = {"zombie", "zombie", "zombie", "bat", "boss_minotaur"};
    // The x position advances only when an enemy was really made, so an id that yields no Enemy
    // leaves no gap. With all five made they stand at 90, 150, 210, 270 and 330. Their ranges and
    // speed are zeroed before they enter the tree.
    float x = 90.0f;
    for (const char* id : monsters) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemySpawnCatalog::scene_for_id(id));
        if (auto* enemy = dynamic_cast<Enemy*>(made.get())) {
            enemy->set_position({x, 215.0f});
            enemy->aggro_range = 0.0;
            enemy->attack_range = 0.0;
            enemy->speed = 0;
            if (std::string(id) == "boss_minotaur") enemy->set_is_boss(true);
            _enemies->add_child(std::move(made));
            x += 60.0f;
        }
    }
    if (!_enemies->get_children().empty()) {
        if (auto* elite = dynamic_cast<Enemy*>(_enemies->get_children()[1])) {
            // The elite upgrade is deferred and so runs after this function has moved on. The weak
            // reference covers an enemy that is freed before the call comes round.
            WeakRef<Enemy> weak(elite);
            call_deferred([weak] {
                if (Enemy* e = weak.get()) e->apply_as_elite();
            });
        }
    }

    // Eight pieces of gear plus a second helmet fill nine slots, and the resize leaves eleven
    // empty ones for pickups and for items taken back from the stand and rack.
    auto bag = std::make_shared<InventoryData>();
    for (const char* path : GEAR) bag->slot_datas.push_back(slot_of(path));
    bag->slot_datas.push_back(slot_of("res://resources/equip/helmet/金盔"));
    bag->slot_datas.resize(20);
    _player = DevRoom::add_player(ysort, bag, get_player_spawn_position());
}

// Must follow _build_room, because the inventory screen is built around the player that
// get_room_player finds.
void WorldItems::_build_hud() {
    auto* ui = make_child<CanvasLayer>();
    ui->set_name("UI");
    ui->set_layer(10);
    auto* feed = ui->make_child<PickupFeedUi>();
    feed->set_position({8.0f, 150.0f});
    _notes = ui->make_child<Label>();
    _notes->set_position({6.0f, 4.0f});
    _notes->add_theme_font_size_override("font_size", 7);
    _notes->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _screen = DevRoom::add_inventory_screen(ui, get_room_player());
    // A forced close takes the same path as a normal one, so the pause is released with it. The
    // signal's int argument is not needed.
    if (_screen != nullptr) _screen->force_close.connect([this](int) { _close_screen(); }, this);
    _stand_panel = ui->make_child<ArmorStandPanel>();
    _rack_panel = ui->make_child<WeaponRackPanel>();
}

// Compares by pointer with the room's own stand and rack, so any other object is ignored. A panel
// that is already visible is not opened a second time.
void WorldItems::open_panel_for(Node* object) {
    Player* p = get_room_player();
    if (p == nullptr) return;
    if (object == _stand && _stand_panel && !_stand_panel->is_visible())
        _stand_panel->open(p->get_inventory_data(), object);
    if (object == _rack && _rack_panel && !_rack_panel->is_visible())
        _rack_panel->open(p->get_inventory_data(), object);
}

void WorldItems::_ready() {
    _build_room();
    _build_hud();
    // A path that fails to load still gets a null entry, which keeps later items aligned with
    // their keys. Each loaded item is duplicated, so the room uses its own copy.
    for (const std::string& path : _specials) {
        std::shared_ptr<ItemData> item = ItemTemplates::load_item(path, "WorldItems");
        _special_items.push_back(item ? item->duplicate_item() : nullptr);
    }
    if (auto* containers = autoload<InventoryContainerManager>()) {
        // Both chests report to the container manager, and its toggle callback brings them back to
        // _on_toggle with the chest as owner.
        containers->set_ui_host(this, nullptr, [this](Node* owner) { _on_toggle(owner); });
        containers->connect_external_owner(_chest);
        containers->connect_external_owner(_placed);
    }
    // The game scene opens these panels on the home island; the room does it itself.
    if (auto* events = autoload<GameEvents>()) {
        events->armor_stand_open_requested.connect([this](Node* stand) { open_panel_for(stand); }, this);
        events->weapon_rack_open_requested.connect([this](Node* rack) { open_panel_for(rack); }, this);
    }
    Level::_ready();
    // Has to come after the special items are loaded, as the notes list their names.
    _refresh_notes();
    // QUELMOR_DEV_PAGE=2: loot thrown and the stand and rack filled; 3: the peek eye's chooser; 4: the
    // placed chest named and open.
    const std::string page = OS::get_environment("QUELMOR_DEV_PAGE");
    if (page.empty() || get_tree() == nullptr) return;
    WeakRef<WorldItems> self(this);
    // Deferred until _ready has finished, with a weak reference in case the room is gone by then.
    // Beyond the pages listed above, 5 and 6 fill the stand and rack and open the panel of the one
    // or the other, and 7 opens the plain chest with the player moved next to it.
    get_tree()->call_deferred([self, page] {
        WorldItems* s = self.get();
        if (s == nullptr) return;
        if (page == "2") {
            s->throw_pickups(50);
            s->fill_stand_and_rack();
        } else if (page == "3") {
            s->use_special(7);
        } else if (page == "5") {
            s->fill_stand_and_rack();
            s->open_panel_for(s->_stand);
        } else if (page == "6") {
            s->fill_stand_and_rack();
            s->open_panel_for(s->_rack);
        } else if (page == "4") {
            s->_placed->set_label("矿石箱");
            s->_placed->inventory_data->slot_datas[0] = slot_of("res://resources/items/iron", 12);
            if (Player* p = s->get_room_player()) p->set_position(s->_placed->get_position() + Vector2(14, 8));
            s->_on_toggle(s->_placed);
        } else if (page == "7") {
            if (Player* p = s->get_room_player()) p->set_position(s->_chest->get_position() + Vector2(14, 8));
            s->_on_toggle(s->_chest);
        }
    });
}

// Gives null before _build_room has run or once the player is freed, which is why the callers test
// the result.
Player* WorldItems::get_room_player() const { return dynamic_cast<Player*>(ObjectDB::get_instance(_player)); }

void WorldItems::_refresh_notes() {
    if (_notes == nullptr) return;
    std::string text = "T 掷出 50 个物品  G 放满盔甲架/武器架  L 取回  E 互动  I 背包\n";
    // Stops at the shorter of the two lists, so an item without a key is not shown. Three items go
    // on a line: indexes 0 and 1 are followed by spaces, index 2 by a line break.
    for (size_t i = 0; i < _special_items.size() && i < std::size(KEY_NAMES); ++i) {
        text += std::string(KEY_NAMES[i]) + " " + ItemDisplay::get_item_name(_special_items[i].get());
        text += (i % 3 == 2) ? "\n" : "   ";
    }
    _notes->set_text(text);
}

void WorldItems::_on_toggle(Node* owner) {
    // As the game scene does: a second toggle of the shown chest lets it go, another chest takes its place.
    if (_screen == nullptr || owner == nullptr) return;
    // Only a visible screen showing this same owner is closed. For a different chest the screen
    // stays open and the external inventory is simply replaced.
    if (_screen->is_visible() && _screen->get_external_inventory_owner() == owner) return _close_screen();
    _open_screen();
    _screen->set_external_inventory(owner);
}

// Can run while the screen is already open, when the player goes from one chest to another. The
// holds_pause test keeps that from pushing a second pause, since _close_screen pops just once.
void WorldItems::_open_screen() {
    if (_screen == nullptr) return;
    _screen->show();
    // The game scene pauses while its inventory screen is open; so does the room.
    if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->holds_pause(this))
        stack->push_pause(SCREEN_PAUSE, this);
}

void WorldItems::_close_screen() {
    if (_screen == nullptr) return;
    // If the stack held on the cursor cannot be settled, the close is abandoned before anything
    // changes: the screen, the chest beside it and the pause all stay.
    if (!_screen->settle_held_stack()) return;
    _screen->clear_external_inventory();
    _screen->hide();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_pause(SCREEN_PAUSE, this);
}

void WorldItems::throw_pickups(int count) {
    Player* p = get_room_player();
    if (p == nullptr || _y_sort == nullptr) return;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    for (int i = 0; i < count; ++i) {
        auto pickup = std::make_unique<PickUp>();
        // The kinds go round in turn while the amount is one plus a random draw, so 50 throws give
        // ten pickups of each kind.
        pickup->set_slot_data(slot_of(LOOT[i % 5], 1 + int64_t(rng.randi_range(0, 2))));
        pickup->set_position(p->get_global_position());
        // Ownership passes to the layer here. The returned pointer is used for the launch, which
        // happens once the pickup is in the tree.
        PickUp* placed = _y_sort->add_child(std::move(pickup));
        // An angle drawn over a full turn becomes a unit direction, so the pickups scatter evenly:
        // 0 gives (1, 0), a quarter turn gives (0, 1).
        const float angle = float(rng.randf_range(0.0, 6.2831853));
        placed->launch({std::cos(angle), std::sin(angle)}, rng.randf_range(40.0, 110.0));
    }
}

void WorldItems::fill_stand_and_rack() {
    Player* p = get_room_player();
    if (p == nullptr || !p->get_inventory_data()) return;
    InventoryData* bag = p->get_inventory_data().get();
    for (int64_t i = 0; i < bag->get_slot_count(); ++i) {
        SlotRef s = bag->get_slot(i);
        if (!s || !s->has_item()) continue;
        const int64_t kind = InventoryDataEquip::slot_index_for_item(s->get_item_data().get());
        // Helmets and armour go to the stand while their slot there is free; everything else tries
        // the rack. An empty string from set_weapon_from_player_slot means success and ends the
        // search. With the starting bag the first helmet and the armour go to the stand and the
        // weapons to rack slots 0 to 5. The second helmet, last in the bag, then finds its stand
        // slot taken and no free rack slot, so it stays where it is.
        if ((kind == InventoryDataEquip::HELMET || kind == InventoryDataEquip::ARMOR) &&
            !_stand->get_slot_item_at(kind)) {
            _stand->set_equip_from_player_slot(kind, bag, i);
            continue;
        }
        for (int64_t r = 0; r < 6; ++r)
            if (!_rack->get_slot_item_at(r) && _rack->set_weapon_from_player_slot(r, bag, i).empty()) break;
    }
}

void WorldItems::empty_stand_and_rack() {
    Player* p = get_room_player();
    if (p == nullptr) return;
    // One pass over six indexes serves both pieces of furniture, handing each slot's content back
    // to the player's inventory.
    for (int64_t i = 0; i < 6; ++i) {
        _stand->clear_equip_to_inventory(i, p->get_inventory_data().get());
        _rack->clear_weapon_to_inventory(i, p->get_inventory_data().get());
    }
}

// Accepts any index: one past the list, such as 21 from F12, or one whose item failed to load does
// nothing.
void WorldItems::use_special(size_t index) {
    Player* p = get_room_player();
    if (p == nullptr || index >= _special_items.size() || !_special_items[index]) return;
    _special_items[index]->use(p);
}

void WorldItems::_unhandled_input(InputEvent& event) {
    // The inventory action is tested first and marked as handled. It closes through _close_screen,
    // so a held stack can keep the screen open here too.
    if (event.is_action_pressed("inventory") && _screen != nullptr) {
        event.set_handled(true);
        if (_screen->is_visible())
            _close_screen();
        else
            _open_screen();
        return;
    }
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Echo events are dropped, so holding T throws one batch, not one per key repeat.
    if (!key || !key->pressed || key->echo) return;
    if (key->keycode == Key::T) return throw_pickups(50);
    if (key->keycode == Key::G) return fill_stand_and_rack();
    if (key->keycode == Key::L) return empty_stand_and_rack();
    for (size_t i = 0; i < std::size(SPECIAL_KEYS); ++i)
        if (key->keycode == SPECIAL_KEYS[i]) return use_special(i);
}
