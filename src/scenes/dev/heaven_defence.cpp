/*
 * Runs the ordinary game on the home island and adds six function keys that shortcut the heaven
 * defence. Keys and the page variable both end in press(), so a scripted start takes the same path
 * as a developer's hand. The constructor puts the level, key handler and status label in place,
 * _ready starts the game and schedules the page steps on timers, and _process rewrites the status
 * line from the managers every frame.
 */
#include "src/scenes/dev/heaven_defence.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placeable_catalog.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/dev/dev_scene_kit.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_gate.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_placement.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_upgrade_panel.hpp"

QM_REGISTER_SCENE(HeavenDefenceDevScene::SCENE_PATH, HeavenDefenceDevScene)

namespace {
// How many of each kind the backpack gets: the buildings in threes, the rest one or two.
int64_t dev_amount(const std::string& id) {
    if (PlaceableCatalog::is_building(id)) return 3;
    return id == "storage_chest" ? 2 : 1;
}
} // namespace

HeavenDefenceDevScene::HeavenDefenceDevScene() {
    set_name("HeavenDefenceDevScene");
    // The island is already in the level container when Game::_ready runs, since the constructor
    // comes first.
    get_level_container()->add_child(std::make_unique<MyIslandScene>());
    make_child<DevFunctionKeys>(
        6, [this](int key_number) { press(key_number); }, true);
    _status = add_dev_status_label(this, "HeavenDevHud", "HeavenDevStatus", {4.0f, 56.0f});
    _status->add_theme_constant_override("outline_size", 2);
}

void HeavenDefenceDevScene::_ready() {
    Game::_ready();
    // The timers belong to the scene tree and can fire after this scene is gone, so the callbacks
    // hold a weak reference and check it each time instead of capturing this.
    WeakRef<HeavenDefenceDevScene> self(this);
    get_tree()->create_timer(0.3, true)->timeout.connect([self] {
        HeavenDefenceDevScene* s = self.get();
        if (s == nullptr) return;
        s->give_every_placeable();
        const std::string page = OS::get_environment(PAGE_ENV);
        if (page != "2" && page != "3" && page != "4") return;
        // Pages 3 and 4 start past the gate, then open the craftsman's panel or the mage's duty.
        if (page != "2")
            if (auto* pm = autoload<PlayerManager>()) pm->mark_heaven_gate_opened();
        // Page 3 runs as follows: at 0.3 s the items are given, the gate is marked opened and the
        // trip to heaven starts; 2 s later key 4 opens the panel. Page 4 presses key 5 at that
        // point, which finds the invasion only if its node is in the tree by then. Page 2 stops
        // after the trip.
        s->press(2);
        if (page == "2") return;
        const int key = page == "3" ? 4 : 5;
        s->get_tree()->create_timer(2.0, true)->timeout.connect([self, key] {
            if (HeavenDefenceDevScene* again = self.get()) again->press(key);
        });
    });
}

// Items are added again on every call, but coins are only topped up to DEV_COINS: a player with
// 5,000,000 gets 15,000,000, and one who holds more keeps it all. A row whose slot cannot be built
// is skipped.
void HeavenDefenceDevScene::give_every_placeable() {
    PlayerBody* player = get_player();
    auto backpack = player != nullptr ? player->get_inventory_data() : nullptr;
    if (backpack) {
        for (const PlaceableCatalog::Row& row : PlaceableCatalog::rows()) {
            const std::string path = PlaceableCatalog::item_path(row.id);
            if (SlotRef slot =
                    ItemPersistence::deserialize_slot(Json{{"item_path", path}, {"quantity", dev_amount(row.id)}}))
                backpack->pick_up_slot_data(slot);
        }
    }
    if (auto* pm = autoload<PlayerManager>(); pm != nullptr && pm->get_coins() < DEV_COINS)
        pm->add_coins(DEV_COINS - pm->get_coins());
}

void HeavenDefenceDevScene::press(int key_number) {
    // Null outside the heaven level, which makes key 3 do nothing there.
    auto* heaven = dynamic_cast<HeavenLevel*>(_get_current_level());
    switch (key_number) {
    case 1: give_every_placeable(); break;
    case 2: go_to_heaven(true); break;
    case 3:
        if (heaven != nullptr)
            if (HeavenGate* gate = heaven->get_gate(); gate != nullptr && gate->health_component != nullptr)
                gate->take_damage(gate->health_component->get_current_health());
        // The gate breaks through its own take_damage, hit for exactly the health it has left.
        break;
    case 4: HeavenBuildingUpgradePanel::open(this); break;
    case 5:
        // The quest is accepted before the invasion starts; without an invasion node in the tree
        // the key does no more than accept it.
        if (auto* quests = autoload<QuestManager>()) quests->accept_quest(HeavenInvasion::QUEST_ID);
        if (auto* invasion = dynamic_cast<HeavenInvasion*>(get_tree()->get_first_node_in_group(HeavenInvasion::GROUP)))
            invasion->start_invasion();
        break;
    case 6:
        if (auto* events = autoload<GameEvents>()) events->emit_return_to_my_island();
        break;
    default: break;
    }
}

void HeavenDefenceDevScene::_process(double delta) {
    Game::_process(delta);
    if (_status == nullptr) return;
    std::string text = "F1 placeables  F2 heaven  F3 break gate  F4 craftsman  F5 mage  F6 home";
    // Each part appears only while its manager exists, giving for example "placed 4  tower L1 wall
    // L2 heal L1". The placing part shows only during an active placement.
    if (auto* placed = autoload<PlacedObjectManager>())
        text += "\nplaced " + std::to_string(placed->get_object_count());
    if (auto* buildings = autoload<HeavenBuildingManager>())
        text += "  tower L" + std::to_string(buildings->get_level(HeavenBuildingManager::PLACEABLE_TOWER)) + " wall L" +
                std::to_string(buildings->get_level(HeavenBuildingManager::PLACEABLE_WALL)) + " heal L" +
                std::to_string(buildings->get_level(HeavenBuildingManager::PLACEABLE_HEALING_TOWER));
    if (placement().is_active()) text += placement().is_valid() ? "  placing: ok" : "  placing: blocked";
    _status->set_text(text);
}
