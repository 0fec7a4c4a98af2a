/*
 * Puts a set of staged pets into the game scene and drives them from a few keys. The constructor
 * builds the room, the dummy and the backpack; _ready then adds the UI layer and starts a 0.2 s
 * timer, and only its callback loads the collection, spawns the active pets and opens the page
 * asked for. The pet collection lives in the PetManager service, while the backpack is shared
 * between this scene and the workshop. The staged ids tie the steps together, since paging and
 * swapping look pets up by them.
 */
#include "src/scenes/dev/pet_yard.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/dev/player_sandbox/training_dummy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/test_room/test_room_level.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

QM_REGISTER_SCENE(PetYardDevScene::SCENE_PATH, PetYardDevScene)

namespace {
// Builds one pet record in the form load_from_dict reads below. The three numbers run level, xp,
// stars; the nickname comes last so that unnamed pets can leave it out.
Json pet(const char* id, const char* species, int64_t level, int64_t xp, int64_t stars, const char* nickname = "") {
    return Json{{"instance_id", id}, {"species_id", species}, {"level", level},
                {"current_xp", xp},  {"nickname", nickname},  {"star_level", stars}};
}
} // namespace

PetYardDevScene::PetYardDevScene() {
    set_name("PetYardDevScene");
    // The dummy is hung under the room's YSort node while this function still owns the room;
    // add_child then takes the room over, so the local pointer is empty afterwards.
    auto room = std::make_unique<TestRoomLevel>();
    Node* ysort = room->find_child("YSort", false);
    auto* dummy = ysort->make_child<TrainingDummy>();
    dummy->set_position({70.0f, 24.0f});
    get_level_container()->add_child(std::move(room));
    _backpack = std::make_shared<InventoryData>();
    _backpack->slot_datas.resize(72);
    stock_backpack(_backpack);
}

void PetYardDevScene::stock_backpack(const std::shared_ptr<InventoryData>& backpack) {
    const std::pair<const char*, int64_t> stock[] = {
        {"res://resources/items/pets/eggs/牛头人战宠蛋", 3},  {"res://resources/items/pets/eggs/诅咒之灵灵宠蛋", 1},
        {"res://resources/items/pets/eggs/地狱猫盾宠蛋", 2},  {"res://resources/items/pets/eggs/元素法师混宠蛋", 1},
        {"res://resources/items/pets/incubator/温养灵液", 5}, {"res://resources/items/pets/incubator/孵化晶石", 2},
        {"res://resources/items/pets/food/宠物口粮", 40},     {"res://resources/items/pets/food/灵宠珍馐", 12},
        {"res://resources/items/pets/food/神宠琼筵", 4},
    };
    // Each entry goes in as one SlotData carrying its whole count, 40 for the first food. An item
    // that fails to load is skipped and the others are still stocked.
    for (const auto& [path, count] : stock) {
        if (auto item = ItemTemplates::load_item(path, "PetYardDevScene"))
            backpack->pick_up_slot_data(std::make_shared<SlotData>(item, count));
    }
}

// The ids are fixed because other code names them: yard_healer and yard_star3 start active,
// swap_pets brings in yard_mixed and yard_guard, and page 3 selects yard_healer. Renaming one here
// means renaming it there.
void PetYardDevScene::_stage_collection() {
    auto* pets = autoload<PetManager>();
    if (pets == nullptr) return;
    // Staged once the game scene has filled the inventories (which reloads every profile provider).
    const Json pets_json = Json::array({
        pet("yard_twin_a", "minotaur_combat", 100, 20000, 0, "牛小角"),
        pet("yard_twin_b", "minotaur_combat", 100, 19900, 0, "牛二角"),
        pet("yard_twin_c", "minotaur_combat", 100, 19800, 0),
        pet("yard_star3", "hell_cat_combat", 250, 380000, 3, "焰爪"),
        pet("yard_healer", "caster_support", 60, 24000, 0, "小火苗"),
        pet("yard_guard", "crystal_knight_defense", 45, 13000, 1),
        pet("yard_mixed", "element_mage_hybrid", 80, 43000, 0),
        pet("yard_hp", "stone_defense", 20, 3000, 0),
        pet("yard_spirit", "cursed_spirit_support", 12, 1000, 0),
        pet("yard_dark", "dark_warrior_combat", 30, 6000, 2),
        pet("yard_blood", "bloodfiend_hybrid", 1, 0, 0),
        pet("yard_rot", "corruption_combat", 99, 19700, 0, "腐化领主之子"),
    });
    const Json eggs = Json::array({Json{{"egg_id", "yard_egg_1"}, {"species_id", "bloodfiend_support"}}});
    // The active ids must match instance ids in the list above. This pair is also what
    // _pair_swapped == false stands for, so the two have to change together.
    pets->get_collection().load_from_dict(
        Json{{"eggs", eggs}, {"pets", pets_json}, {"active_pet_ids", Json::array({"yard_healer", "yard_star3"})}});
}

void PetYardDevScene::_ready() {
    Game::_ready();
    auto* layer = make_child<CanvasLayer>();
    layer->set_name("PetYardLayer");
    layer->set_layer(ScreenStack::layer_order(ScreenStack::Layer::CHOOSERS));
    auto* root = layer->make_child<Control>();
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen, so it must ignore the mouse or it would take clicks meant
    // for what lies beneath it.
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(root);
    _status = UiKit::label(root, "O 工坊  H 受伤  J 倒下  V 复活  P 换宠", GameTheme::DIM_LABEL, "PetYardKeys");
    _status->set_position({6, 256});
    _status->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _workshop = root->make_child<PetWorkshop>();
    const std::string page = OS::get_environment(PAGE_ENV);
    // The game scene binds the player and reloads the providers first; then the yard stages its pets and
    // spawns them, and page 1 opens the workshop over them.
    WeakRef<PetYardDevScene> self(this);
    // The timer may fire after the scene is gone, so the callback holds a weak reference and
    // checks it; the page text is captured by value for the same reason.
    get_tree()->create_timer(0.2, true)->timeout.connect([self, page] {
        PetYardDevScene* s = self.get();
        if (s == nullptr) return;
        s->_stage_collection();
        s->_respawn_pets();
        // Page 2 opens nothing and page 4 opens the workshop in its own branch. The toggle only
        // opens a workshop that is hidden at this moment.
        if (page.empty() || page == "1" || page == "3") s->toggle_workshop();
        if (page == "3" && s->_workshop) s->_workshop->select_pet("yard_healer");
        if (page == "4" && s->_workshop) {
            s->toggle_workshop();
            // The egg is chosen by its item template, loaded from the same path as the first stock
            // entry, and only once the workshop is open.
            s->_workshop->select_inventory_egg(
                ItemTemplates::load_item("res://resources/items/pets/eggs/牛头人战宠蛋", "PetYardDevScene"));
        }
    });
}

// Pets are spawned under the player's own parent, beside the player. Without the service or a
// Player nothing happens.
void PetYardDevScene::_respawn_pets() {
    auto* pets = autoload<PetManager>();
    auto* player = dynamic_cast<Player*>(get_player());
    if (pets == nullptr || player == nullptr) return;
    pets->spawn_active_pets_for_player(player, player->get_parent());
}

// _workshop stays null until _ready has made it, hence the check.
void PetYardDevScene::toggle_workshop() {
    auto* pets = autoload<PetManager>();
    if (_workshop == nullptr || pets == nullptr) return;
    if (_workshop->is_visible())
        _workshop->close();
    else
        _workshop->open(_backpack, pets->get_collection_ref());
}

void PetYardDevScene::hurt_player(int64_t amount) {
    if (auto* player = dynamic_cast<Player*>(get_player())) player->take_damage(amount, 0.0, true, nullptr);
}

void PetYardDevScene::kill_player() {
    auto* player = dynamic_cast<Player*>(get_player());
    if (player == nullptr || player->health_component == nullptr) return;
    // The blow is sized from the current health, so 80 health takes 1080; the extra 1000 leaves a
    // margin if the damage is reduced on the way.
    player->take_damage(player->health_component->get_current_health() + 1000, 0.0, true, nullptr);
}

void PetYardDevScene::revive_player() {
    auto* player = dynamic_cast<Player*>(get_player());
    if (player == nullptr || player->health_component == nullptr) return;
    // Half is an integer division held to at least 1: a maximum of 101 gives 50, and a maximum of
    // 1 gives 1 instead of 0. Health is restored before the player is revived.
    player->health_component->set_current_health(std::max<int64_t>(1, player->health_component->get_max_health() / 2));
    player->revive_from_dead();
    if (auto* manager = autoload<PlayerManager>()) manager->is_player_dead = false;
}

void PetYardDevScene::swap_pets() {
    auto* pets = autoload<PetManager>();
    if (pets == nullptr) return;
    PetCollectionData& c = pets->get_collection();
    // Toggling an active id switches it off and edits active_pet_ids, so the loop walks a copy of
    // the list.
    for (const std::string& id : std::vector<std::string>(c.active_pet_ids)) c.toggle_active_pet(id);
    // With the list emptied, the toggles below can only switch pets on. The first press turns the
    // flag true and picks yard_mixed and yard_guard; the second returns to the starting pair.
    _pair_swapped = !_pair_swapped;
    for (const char* id : _pair_swapped ? std::vector<const char*>{"yard_mixed", "yard_guard"}
                                        : std::vector<const char*>{"yard_healer", "yard_star3"})
        c.toggle_active_pet(id);
    _respawn_pets();
}

// Releases, key repeats and other keys go on to Game, so holding J strikes once.
void PetYardDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key == nullptr || !key->pressed || key->echo) return Game::_unhandled_input(event);
    switch (key->keycode) {
    case Key::O: toggle_workshop(); break;
    case Key::H: hurt_player(30); break;
    case Key::J: kill_player(); break;
    case Key::V: revive_player(); break;
    case Key::P: swap_pets(); break;
    default: return Game::_unhandled_input(event);
    }
    // Reached only by the five keys above, since the default case has already returned.
    event.set_handled(true);
}
