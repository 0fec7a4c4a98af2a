/*
 * Builds a walled square holding the characters, the sky realm's invasion and a player, and drives
 * quests, rescues and achievements from function keys. _ready first fills the gaps in the
 * surroundings (farm and butchery links under the tree's root, a recording store), then builds the
 * room, and only then runs the base class and registers the player. _exit_tree undoes these global
 * changes, touching only what the square itself put there. Keys act through the same managers as
 * the game, and the overlay reads achievement progress back from them.
 */
#include "src/scenes/dev/npc_square/npc_square.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/forge/blacksmith_guide_content.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/services/achievement_catalog.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/dev/dev_room.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"
#include "src/scenes/entities/npc/craftsman_npc.hpp"
#include "src/scenes/entities/npc/hub_service_characters.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/npc/mysterious_elder.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/npc/shady_merchant.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"
#include "src/scenes/levels/my_island_scene/my_island_rescue_npcs.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"

QM_REGISTER_SCENE(NpcSquare::SCENE_PATH, NpcSquare)

namespace {

// The farm and the butchery as the characters see them: every assist unlocked, preferences in memory.
class SquareFarm : public Node, public FarmAssistLink, public QuestFarmSource {
    QM_CLASS(SquareFarm, Node)
public:
    // The assist preferences last only as long as this node; nothing here writes them to the
    // profile.
    bool lady_on = false, planting = false, livestock = false;
    std::vector<std::string> species = {"pig"};
    Signal<> lady_changed, daughter_changed;
    // The name is the lookup key: NpcSquare::_ready and _exit_tree search the tree's root for it.
    SquareFarm() { set_name(FarmAssistLink::NODE_NAME); }
    bool is_lady_livestock_assist_unlocked() const override { return true; }
    bool is_lady_livestock_assist_requested() const override { return lady_on; }
    // The comma runs left to right: the value is stored before the signal goes out, so a listener
    // that reads it back gets the new one. The signal is sent even if the value did not change.
    void set_lady_livestock_assist_requested(bool r) override { lady_on = r, lady_changed.emit(); }
    std::vector<std::string> get_lady_livestock_assist_species() const override { return species; }
    // Unlike the on/off preferences, a new species list is stored without a signal.
    void set_lady_livestock_assist_species(const std::vector<std::string>& s) override { species = s; }
    std::vector<ItemSelectEntry> list_lady_assist_species_select_entries() const override {
        std::vector<ItemSelectEntry> out;
        for (const char* key : {"pig", "cow", "sheep"}) {
            ItemSelectEntry e;
            e.key = key;
            // All three entries share one item; the key and the custom name tell them apart.
            e.item = ItemTemplates::load_item("res://resources/items/ingredients/鸡蛋", "NpcSquare");
            e.custom_name = get_species_display_name(key);
            out.push_back(e);
        }
        return out;
    }
    std::string get_species_display_name(const std::string& id) const override {
        // Tests only for pig and cow; every other id, sheep included, gets the last name.
        return id == "pig" ? "猪" : id == "cow" ? "牛" : "羊";
    }
    bool is_daughter_farm_assist_unlocked() const override { return true; }
    bool is_daughter_planting_assist_requested() const override { return planting; }
    void set_daughter_planting_assist_requested(bool r) override { planting = r, daughter_changed.emit(); }
    bool is_daughter_livestock_assist_requested() const override { return livestock; }
    void set_daughter_livestock_assist_requested(bool r) override { livestock = r, daughter_changed.emit(); }
    Signal<>& lady_livestock_assist_preference_changed_signal() override { return lady_changed; }
    Signal<>& daughter_farm_assist_preference_changed_signal() override { return daughter_changed; }
    // A farm with room enough for every farm quest.
    int64_t get_unlocked_plot_count() const override { return 8; }
    int64_t get_unlocked_pen_slot_count(const std::string&) const override { return 4; }
    int64_t get_unlocked_livestock_slot_count() const override { return 4; }
    // Only the chicken pen has a name here; other ids give an empty string.
    std::string get_pen_display_name(const std::string& id) const override { return id == "chicken" ? "鸡舍" : ""; }
};

// Same pattern as SquareFarm: flags in memory, stored first and announced after, with the node
// found by its name under the root.
class SquareButchery : public Node, public ButcheryAssistLink {
    QM_CLASS(SquareButchery, Node)
public:
    bool livestock = false, fish = false;
    Signal<> changed;
    SquareButchery() { set_name(ButcheryAssistLink::NODE_NAME); }
    bool is_butchery_assist_unlocked() const override { return true; }
    bool is_livestock_slaughter_assist_requested() const override { return livestock; }
    void set_livestock_slaughter_assist_requested(bool r) override { livestock = r, changed.emit(); }
    bool is_fish_slaughter_assist_requested() const override { return fish; }
    void set_fish_slaughter_assist_requested(bool r) override { fish = r, changed.emit(); }
    // The fish preference can be switched and is announced, but no slaughter follows from it here.
    void run_fish_auto_slaughter() override {}
    Signal<>& slaughter_assist_preference_changed_signal() override { return changed; }
};

// What give_objective_items hands out, twenty of each.
const char* const OBJECTIVE_ITEMS[] = {"res://resources/items/wood",
                                       "res://resources/items/rock",
                                       "res://resources/items/iron",
                                       "res://resources/items/silver",
                                       "res://resources/items/gold",
                                       "res://resources/items/diamond",
                                       "res://resources/items/fish/鲈鱼",
                                       "res://resources/items/fish/鲢鱼",
                                       "res://resources/items/ingredients/鸡蛋",
                                       "res://resources/items/ingredients/小麦",
                                       "res://resources/items/ingredients/土豆",
                                       "res://resources/items/ingredients/胡萝卜",
                                       "res://resources/items/ingredients/生菜",
                                       "res://resources/items/ingredients/洋葱",
                                       "res://resources/items/ingredients/红色蘑菇",
                                       "res://resources/items/ingredients/蓝色蘑菇"};

} // namespace

// Only the name is set here. The room is built in _ready, once the farm and butchery links and the
// store are in place.
NpcSquare::NpcSquare() { set_name("NpcSquare"); }

// Called once from _ready, before Level::_ready. _ysort is set early on, and everything that
// stands in the square is added under it.
void NpcSquare::_build() {
    auto* floor = make_child<Polygon2D>();
    floor->set_polygon({{0, 0}, {ROOM_W, 0}, {ROOM_W, ROOM_H}, {0, ROOM_H}});
    floor->set_color(Color::from_html("#5B6B4A"));
    auto* plaza = make_child<Polygon2D>();
    // A strip from y 120 to 200 that keeps 80 units clear of the left and right edges.
    plaza->set_polygon({{80, 120}, {ROOM_W - 80, 120}, {ROOM_W - 80, 200}, {80, 200}});
    plaza->set_color(Color::from_html("#8A7F66"));
    DevRoom::add_walls(this, {ROOM_W, ROOM_H}, WALL, "#2E2D3B");
    _ysort = DevRoom::add_level_layers(this, false);
    adopt_common_nodes();

    // The mage's defence on the square's west side: the sky realm's invasion over a statue of its own and
    // two rifts in the west corners (the mage's button starts it while his quest is active).
    _ysort->add_child(std::make_unique<HeavenStatue>())->set_position(STATUE_AT);
    for (const auto& [name, at] : {std::pair<const char*, Vector2>{"EnemySpawn1", RIFT_NORTH},
                                   std::pair<const char*, Vector2>{"EnemySpawn2", RIFT_SOUTH}}) {
        // The rift is a bare node whose name and position matter; the polygon below it is only its
        // look.
        auto* rift = _ysort->make_child<Node2D>();
        rift->set_name(name);
        rift->set_position(at);
        auto* look = rift->make_child<Polygon2D>();
        look->set_polygon({{-10, -4}, {0, -7}, {10, -4}, {10, 4}, {0, 7}, {-10, 4}});
        look->set_color(Color::from_html("#4A2E6B"));
    }
    // Added once the statue and both rifts stand. The pointer is kept for starting the defence and
    // for striking its guardians.
    _invasion = add_child(std::make_unique<HeavenInvasion>());

    // The hub copies stand in a row; the switch shows each once rescued.
    const struct {
        const char* scene;
        Vector2 at;
    } hub[] = {{RescueNpc::DAUGHTER_SCENE, {170, 150}},
               {RescueNpc::LORD_SCENE, {215, 140}},
               {RescueNpc::LADY_SCENE, {260, 140}},
               {RescueNpc::BUTCHER_SCENE, {305, 150}}};
    for (const auto& h : hub)
        if (std::unique_ptr<Node> made = SceneRegistry::instantiate(h.scene)) {
            // The cast is unchecked, so every scene in the table must have a Node2D at its root.
            // The position is set before the node joins the tree, so it enters at its place. A
            // scene that cannot be made is skipped.
            static_cast<Node2D*>(made.get())->set_position(h.at);
            _ysort->add_child(std::move(made));
        }
    // Added after the four hub copies, so they are already there for it to switch.
    _ysort->make_child<MyIslandRescueNpcs>();
    HubServiceCharacters::place(_ysort, {370, 175}, {110, 185});
    HubServiceCharacters::place_enhancer(_ysort, {400, 175});
    // The shady merchant in the south-east corner; the elder, the craftsman and the mage (who stand in the
    // dungeon's merchant room and the sky realm in the game) along the east side.
    const struct {
        const char* scene;
        Vector2 at;
    } others[] = {{ShadyMerchant::SCENE_PATH, {420, 240}},
                  {MysteriousElderNpc::SCENE_PATH, {450, 120}},
                  {CraftsmanNpc::SCENE_PATH, {450, 165}},
                  {MageNpc::SCENE_PATH, {450, 205}}};
    for (const auto& o : others)
        if (std::unique_ptr<Node> made = SceneRegistry::instantiate(o.scene)) {
            static_cast<Node2D*>(made.get())->set_position(o.at);
            _ysort->add_child(std::move(made));
        }

    std::unique_ptr<Node> player = SceneRegistry::instantiate(Player::SCENE_PATH);
    // p only looks at the node; the unique pointer keeps ownership until add_child, so a scene
    // that is no Player is freed at the end of the function and the square stays without one.
    if (auto* p = dynamic_cast<Player*>(player.get())) {
        // The profile's backpack and warehouse, as on the island.
        auto* containers = autoload<InventoryContainerManager>();
        // The player shares this object with the container service, so whatever either puts in is
        // seen by both.
        std::shared_ptr<InventoryData> bag = containers ? containers->get_backpack() : nullptr;
        // Without a container service or a registered backpack, the player gets a bag of 40 free
        // slots that belongs to this scene alone.
        if (!bag) {
            bag = std::make_shared<InventoryData>();
            bag->slot_datas.resize(40);
        }
        p->set_inventory_data(bag);
        // Equipment is always new and empty here, unlike the backpack.
        auto equip = std::make_shared<InventoryDataEquip>();
        equip->ensure_slot_count();
        p->set_equip_inventory_data(equip);
        if (auto* manager = autoload<PlayerManager>(); manager && containers && containers->get_warehouse())
            manager->register_warehouse_inventory(containers->get_warehouse());
        p->set_position(get_player_spawn_position());
        // Kept as an id and not as a pointer: get_room_player then gives null once the player is
        // freed, where a pointer would dangle.
        _player = p->get_instance_id();
        _ysort->add_child(std::move(player));
    }

    auto* ui = make_child<CanvasLayer>();
    ui->set_name("UI");
    ui->set_layer(10);
    _notes = ui->make_child<Label>();
    _notes->set_position({6, 4});
    _notes->add_theme_font_size_override("font_size", 8);
    _notes->set_text(
        "F1 救援副本  F2 任务物品  F3 剑鱼  F4 牛头人  F5 稻草人  F6 全部击倒  Tab 成就  E 交谈  法师：守护神像");
    _overlay = ui->make_child<Label>();
    _overlay->set_position({6, 16});
    _overlay->add_theme_font_size_override("font_size", 7);
    // Starts hidden, which also keeps _process from rebuilding its text.
    _overlay->hide(); // Tab
}

void NpcSquare::_ready() {
    Node* root = get_tree() ? get_tree()->get_root() : nullptr;
    if (root != nullptr) {
        // A node of that name already under the root takes precedence. The new ones are children
        // of the root and not of the square, so they would outlive it if _exit_tree did not remove
        // them.
        if (root->find_child(FarmAssistLink::NODE_NAME, false) == nullptr) root->make_child<SquareFarm>();
        if (root->find_child(ButcheryAssistLink::NODE_NAME, false) == nullptr) root->make_child<SquareButchery>();
    }
    // A store that is logged in and records what it is sent (the desktop has none).
    _saved_store = StoreServices::get();
    // A store with its plugin present stays in use and _store stays null, which _exit_tree and
    // overlay_text read as "nothing was replaced".
    if (!_saved_store || !_saved_store->is_plugin_present()) {
        _store = std::make_shared<FakeStoreServices>();
        _store->set_logged_in(true);
        StoreServices::set(_store);
    }
    // Comes before Level::_ready, so the base class starts on a room that already has its layers
    // and its player.
    _build();
    Level::_ready();
    // The square's player is the live player: quests count and pay over its backpack.
    if (auto* manager = autoload<PlayerManager>())
        if (auto* p = dynamic_cast<Player*>(get_room_player())) manager->set_player(p);
    const std::string page = OS::get_environment("QUELMOR_DEV_PAGE");
    if (page == "2") {
        // The blacksmith guide's pages in a paged view over the square.
        auto* layer = make_child<CanvasLayer>();
        layer->set_layer(11);
        auto* box = layer->make_child<PanelContainer>();
        box->set_theme_type_variation(GameTheme::PANEL);
        box->set_position({70, 20});
        box->set_size({340, 230});
        auto* view = box->make_child<PagedTextView>();
        view->set_pages(BlacksmithGuideContent::get_pages());
    }
    if (page == "3")
        for (const MyIslandRescueNpcs::RescuedCharacter& c : MyIslandRescueNpcs::CHARACTERS)
            RescueNpc::mark_rescued(c.rescue_id);
    if (page == "4") {
        // The mage's defence accepted and started, as his button starts it.
        if (auto* quests = autoload<QuestManager>()) quests->accept_quest(HeavenInvasion::QUEST_ID);
        if (_invasion) _invasion->start_invasion();
    }
    if (_overlay) _overlay->set_text(overlay_text());
}

void NpcSquare::_exit_tree() {
    // Put back only if it was replaced; the saved value may itself be null, as on a desktop
    // without a store.
    if (_store) StoreServices::set(_saved_store);
    // The manager's player is cleared only while it is still this room's, so a player registered
    // by another scene in the meantime is kept.
    if (auto* manager = autoload<PlayerManager>();
        manager && manager->get_player() == dynamic_cast<PlayerInventoryHolder*>(get_room_player()))
        manager->set_player(nullptr);
    if (SceneTree* tree = get_tree())
        for (const char* name : {FarmAssistLink::NODE_NAME, ButcheryAssistLink::NODE_NAME}) {
            Node* n = tree->get_root()->find_child(name, false);
            // The casts tell the square's own nodes from others of the same name, which stay. A
            // name that was not found gives null, fails both casts and is passed over.
            if (dynamic_cast<SquareFarm*>(n) || dynamic_cast<SquareButchery*>(n)) n->queue_free();
        }
    Level::_exit_tree();
}

// The player's id is looked up on each call, so callers must expect null before _build has run or
// after the player is gone.
Node* NpcSquare::get_room_player() const { return dynamic_cast<Node*>(ObjectDB::get_instance(_player)); }

void NpcSquare::_process(double delta) {
    Level::_process(delta);
    // Counts on while the overlay is hidden and ends up below zero, so a long-hidden overlay is
    // refreshed on its first visible frame, then about every half second.
    _overlay_refresh -= delta;
    if (_overlay_refresh > 0.0 || _overlay == nullptr || !_overlay->is_visible()) return;
    _overlay_refresh = 0.5;
    _overlay->set_text(overlay_text());
}

std::string NpcSquare::overlay_text() const {
    auto* achievements = autoload<AchievementManager>();
    std::string text;
    int column = 0;
    for (const auto& def : AchievementCatalog::build_definitions()) {
        const bool done = achievements && achievements->is_unlocked(def.id);
        // Without the achievement service, the list still appears, with every entry open and at 0.
        const int64_t progress = achievements ? achievements->get_progress(def.id) : 0;
        text += (done ? "[x] " : "[ ] ") + def.id;
        // Steps are shown only where there is more than one: a target of 10 with 3 done adds "
        // 3/10", a target of 1 adds nothing.
        if (def.target_steps > 1) text += " " + std::to_string(progress) + "/" + std::to_string(def.target_steps);
        // Lays the list out in two columns: the first entry is followed by four spaces, the second
        // by a line break, and so on.
        text += (++column % 2 == 0) ? "\n" : "    ";
    }
    // Counted from the recording store, so it stays at 0 when the platform's own store was kept.
    text += "store: " + std::to_string(_store ? _store->count_calls("unlock_achievement") : 0) + " unlocks sent";
    return text;
}

void NpcSquare::spawn_next_rescue_copy() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    // Indexed with the same i as MyIslandRescueNpcs::CHARACTERS, so both lists must keep the same
    // order; otherwise the rescue checked and the copy spawned would belong to different
    // characters.
    const char* scenes[] = {RescueNpc::DAUGHTER_SCENE, RescueNpc::LORD_SCENE, RescueNpc::LADY_SCENE,
                            RescueNpc::BUTCHER_SCENE};
    for (size_t i = 0; i < 4; ++i) {
        // The first character not yet rescued is chosen. Pressing F1 again before that rescue
        // spawns the same character once more; with all four rescued, nothing happens.
        if (manager->is_npc_rescued(MyIslandRescueNpcs::CHARACTERS[i].rescue_id)) continue;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scenes[i]);
        auto* copy = dynamic_cast<RescueNpc*>(made.get());
        if (copy == nullptr) return;
        // Set before the copy joins the tree, so it enters as one to be rescued and not as a
        // resident of the hub.
        copy->is_rescue_instance = true;
        copy->set_name(std::string("RescueCopy") + std::to_string(i));
        // The offsets from the middle of the room are -90, -30, 30 and 90 for i from 0 to 3, so
        // each character has a place of its own.
        copy->set_position({ROOM_W * 0.5f + 60.0f * float(i) - 90.0f, ROOM_H - 40.0f}); // the open south side
        _ysort->add_child(std::move(made));
        return;
    }
}

void NpcSquare::give_objective_items() {
    auto* quests = autoload<QuestManager>();
    if (quests == nullptr) return;
    // The inventories come from the quest service, so the items land where collect quests look for
    // them.
    const auto inventories = quests->get_collect_inventories();
    for (const char* path : OBJECTIVE_ITEMS)
        if (std::shared_ptr<ItemData> item = ItemTemplates::load_item(path, "NpcSquare"))
            ForgeInventoryUtil::give_priority(inventories, item, 20);
}

// Places an enemy 40 units to the right of the player. Everything is checked before the enemy is
// added; on an early return the unique pointer frees the new node.
void NpcSquare::spawn_monster(const char* scene, bool swordfish) {
    auto* player = dynamic_cast<Node2D*>(get_room_player());
    Node* enemies = find_child("Enemies", true);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* enemy = dynamic_cast<Enemy*>(made.get());
    if (player == nullptr || enemies == nullptr || enemy == nullptr) return;
    enemy->set_position(player->get_position() + Vector2(40, 0));
    enemies->add_child(std::move(made));
    // The achievement service is told by hand that a swordfish fight has begun, after the fish is
    // in the square.
    if (swordfish)
        if (auto* achievements = autoload<AchievementManager>()) achievements->notify_swordfish_combat_started();
}

void NpcSquare::strike_all_monsters() {
    // The square's monsters and the invasion's (its skulls, then its king: his fall wins the defence).
    Node* containers[] = {find_child("Enemies", true), _invasion ? _invasion->get_guardian_container() : nullptr};
    // Each child list is copied before striking, since a fall may add or remove children and upset
    // the loop. An enemy that appears in answer to a fall is not in the copy and takes another key
    // press.
    for (Node* container : containers)
        if (container != nullptr)
            for (Node* n : std::vector<Node*>(container->get_children()))
                if (auto* enemy = dynamic_cast<Enemy*>(n)) enemy->take_damage(1000000000);
}

void NpcSquare::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Releases and key repeats are ignored, so holding a key down spawns one enemy and not a
    // stream of them.
    if (key == nullptr || !key->pressed || key->echo) return;
    switch (key->keycode) {
    case Key::F1: spawn_next_rescue_copy(); break;
    case Key::F2: give_objective_items(); break;
    case Key::F3: spawn_monster(EnemySwordFish::SCENE_PATH, true); break;
    case Key::F4: spawn_monster(EnemyBossMinotaur::SCENE_PATH, false); break;
    case Key::F5: spawn_monster(EnemyScarecrow::SCENE_PATH, false); break;
    case Key::F6: strike_all_monsters(); break;
    case Key::TAB:
        if (_overlay) _overlay->set_visible(!_overlay->is_visible());
        break;
    // Leaves before the event is marked handled, so movement and interaction keys still reach
    // other nodes.
    default: return;
    }
    event.set_handled(true);
    // Any of these keys may change progress, so the text is renewed at once and does not wait for
    // the half-second refresh. This also fills the overlay on the press that shows it.
    if (_overlay) _overlay->set_text(overlay_text());
}
