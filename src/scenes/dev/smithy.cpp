/*
 * Sets up the game scene as a smithy and offers shortcuts into its forge, enhance and anvil
 * screens. The constructor fills a test room with the two NPCs, the anvil and marked swords, then
 * hands it to the level container inherited from Game. _ready runs the game's own start, tops up
 * the coins and, if the environment names a page, opens it after a short delay. Keys and pages
 * share the same public actions, which work on the player's live backpack and do nothing while
 * there is none.
 */
#include "src/scenes/dev/smithy.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/npc/blacksmith.hpp"
#include "src/scenes/entities/npc/enhancer_npc.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/anvil/anvil.hpp"
#include "src/scenes/levels/test_room/test_room_level.hpp"
#include "src/scenes/ui/enhance_panel/enhance_panel.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"

QM_REGISTER_SCENE(SmithyDevScene::SCENE_PATH, SmithyDevScene)

namespace {
constexpr const char* WHO = "SmithyDevScene";
// Each row is a template path and a count. The count is kept as text so both fit one array type,
// and fill_backpack parses it with std::stoll, which throws on text that is not a number.
const char* const FILL_ITEMS[][2] = {
    {"res://resources/items/coal", "99"},
    {"res://resources/items/wood", "99"},
    {"res://resources/items/iron", "99"},
    {"res://resources/items/silver", "60"},
    {"res://resources/items/gold", "40"},
    {"res://resources/items/diamond", "20"},
    {"res://resources/items/rare/魔核", "99"},
    {"res://resources/items/rare/强化保护卷", "1"},
    {"res://resources/items/rare/重铸之石", "5"},
    {"res://resources/tools/weapons/sword/长剑", "1"},
    {"res://resources/tools/weapons/sword/长剑", "1"},
    {"res://resources/tools/weapons/sword/长剑", "1"},
};
} // namespace

SmithyDevScene::SmithyDevScene() {
    set_name("SmithyDevScene");
    auto room = std::make_unique<TestRoomLevel>();
    // Searches direct children only. TestRoomLevel must have made YSort in its constructor, since
    // everything placed below is added to it before the room joins the scene.
    Node* ysort = room->find_child("YSort", false);
    if (std::unique_ptr<Node> smith = SceneRegistry::instantiate(BlacksmithNpc::SCENE_PATH)) {
        if (auto* body = dynamic_cast<Node2D*>(smith.get())) body->set_position({-40.0f, -40.0f});
        // The move hands ownership to the room, so the position is set beforehand, while the local
        // pointer still holds the node.
        ysort->add_child(std::move(smith));
    }
    if (std::unique_ptr<Node> enhancer = SceneRegistry::instantiate(EnhancerNpc::SCENE_PATH)) {
        if (auto* body = dynamic_cast<Node2D*>(enhancer.get())) body->set_position({40.0f, -40.0f});
        ysort->add_child(std::move(enhancer));
    }
    if (std::unique_ptr<Node> anvil = SceneRegistry::instantiate(Anvil::SCENE_PATH)) {
        if (auto* body = dynamic_cast<Node2D*>(anvil.get())) body->set_position({0.0f, -60.0f});
        ysort->add_child(std::move(anvil));
    }
    // Marked gear on the ground: a longsword at one, two and three stars and at +4, +7, +10 and +13.
    const struct { int64_t star, enhance; } marks[] = {{1, 0}, {2, 0}, {3, 0}, {0, 4}, {0, 7}, {0, 10}, {3, 13}};
    // Seven swords 32 units apart run from x = -96 to 96, a row centred on 0.
    float x = -96.0f;
    for (const auto& m : marks) {
        std::shared_ptr<ItemData> sword = ItemTemplates::load_item("res://resources/tools/weapons/sword/长剑", WHO);
        if (!sword) break;
        // Each pickup gets its own copy, so the star and enhance marks written below touch neither
        // the loaded item nor the other swords.
        sword = sword->duplicate_item(true);
        sword->template_item_path = "res://resources/tools/weapons/sword/长剑";
        sword->star_level = m.star;
        sword->enhance_level = m.enhance;
        auto pickup = std::make_unique<PickUp>();
        pickup->set_slot_data(std::make_shared<SlotData>(sword, 1));
        pickup->set_position({x, 80.0f});
        ysort->add_child(std::move(pickup));
        x += 32.0f;
    }
    get_level_container()->add_child(std::move(room));
}

void SmithyDevScene::_ready() {
    Game::_ready();
    // Only tops up: a purse of 1,200 gets 1,999,998,800 more, and one already at DEV_COINS or
    // above is left alone.
    if (PlayerManager* pm = autoload<PlayerManager>(); pm != nullptr && pm->coins < DEV_COINS)
        pm->add_coins(DEV_COINS - pm->coins);
    const std::string page = OS::get_environment(PAGE_ENV);
    if (page.empty() || page == "1") return;
    // The timer may fire after the scene has been freed, so the callback holds a weak reference
    // and does nothing if the scene is gone. The page text is captured by value because the local
    // ends with this method.
    WeakRef<SmithyDevScene> self(this);
    get_tree()->create_timer(PAGE_DELAY_SEC, true)->timeout.connect([self, page] {
        if (SmithyDevScene* s = self.get()) s->_open_page(page);
    });
}

// Runs the whole list on each call, so pressing F again offers everything again. Rows whose
// template does not exist are skipped, but the minotaur set must be in the catalog because its
// lookup is dereferenced directly.
void SmithyDevScene::fill_backpack() {
    PlayerBody* player = get_player();
    std::shared_ptr<InventoryData> backpack = player ? player->get_inventory_data() : nullptr;
    if (!backpack) return;
    for (const auto& row : FILL_ITEMS) {
        if (!ItemTemplates::template_exists(row[0])) continue;
        std::shared_ptr<ItemData> item = ItemTemplates::load_item(row[0], WHO);
        if (item) ForgeInventoryUtil::give_priority({backpack}, item, std::stoll(row[1]));
    }
    // Six pieces of the minotaur set, for the anvil's fusion.
    for (const std::string& path : BossSetCatalog::piece_paths(*BossSetCatalog::find_set("minotaur")))
        if (ItemTemplates::template_exists(path))
            if (std::shared_ptr<ItemData> piece = ItemTemplates::load_item(path, WHO))
                ForgeInventoryUtil::give_priority({backpack}, piece, 1);
    if (PlayerManager* pm = autoload<PlayerManager>(); pm != nullptr && pm->coins < DEV_COINS)
        pm->add_coins(DEV_COINS - pm->coins);
}

void SmithyDevScene::request_forge() {
    if (auto* events = autoload<GameEvents>()) events->emit_forge_open_requested();
}

std::shared_ptr<InventoryData> SmithyDevScene::_backpack() const {
    PlayerBody* player = get_player();
    return player ? player->get_inventory_data() : nullptr;
}

// Takes the lowest slot whose item can be enhanced, of whatever kind, passing over empty slots.
// Answers -1 when there is no backpack or no such item.
int64_t SmithyDevScene::_first_sword_slot() const {
    std::shared_ptr<InventoryData> backpack = _backpack();
    for (int64_t i = 0; backpack && i < backpack->get_slot_count(); ++i)
        if (const SlotRef& s = backpack->slot_datas[size_t(i)];
            s && EnhancePanel::is_enhanceable(s->get_item_data().get()))
            return i;
    return -1;
}

void SmithyDevScene::raise_first_sword(int64_t level) {
    std::shared_ptr<InventoryData> backpack = _backpack();
    const int64_t i = _first_sword_slot();
    // An index of 0 or more also proves that the backpack exists, since the search answers -1
    // without one.
    if (i < 0) return;
    backpack->slot_datas[size_t(i)]->get_item_data()->enhance_level = level;
    // The level is changed inside the item, not through the inventory, so listeners must be told
    // here.
    backpack->emit_inventory_updated();
}

void SmithyDevScene::open_enhance_panel() {
    EnhancePanel* panel = EnhancePanel::open(this, _backpack());
    if (panel != nullptr) panel->select_slot(_first_sword_slot());
}

// Fills the backpack first so the screens have materials and gear to show. Pages 4, 5 and 6 return
// early; any other value, even an unknown one, requests the forge, and only 3 and 7 go on from
// there.
void SmithyDevScene::_open_page(const std::string& page) {
    fill_backpack();
    if (page == "6") {
        // The main menu's compendium, shown here over the room.
        auto* layer = make_child<CanvasLayer>();
        layer->set_layer(ScreenStack::layer_order(ScreenStack::Layer::CHOOSERS));
        auto* compendium = layer->make_child<EquipmentCompendium>();
        compendium->open();
        return;
    }
    if (page == "5") {
        AnvilService::open_action_selector(this);
        return;
    }
    if (page == "4") {
        // Raised before the panel opens, so the panel finds the item already at +13.
        raise_first_sword(13);
        open_enhance_panel();
        return;
    }
    request_forge();
    if (page != "3" && page != "7") return;
    // The panel is looked up straight after the request, so this relies on the request opening the
    // workshop at once; if it is not there, the page ends with the request.
    auto* forge = dynamic_cast<ForgeWorkshop*>(workshop_panel(FORGE));
    if (forge == nullptr) return;
    // select takes a position in the list, so the recipe category is first turned into its index.
    // The calls then follow a player's order: choose, refresh, start, strike.
    forge->category_option->select(forge->category_option->get_item_index(ForgeRecipe::HELMET));
    forge->_refresh_setup_ui();
    forge->_on_start_pressed();
    forge->_on_hammer_pressed();
    if (page == "7") {
        // The workshop may close before the timer fires, hence the weak reference.
        WeakRef<ForgeWorkshop> weak(forge);
        get_tree()->create_timer(0.6, true)->timeout.connect([weak] {
            if (ForgeWorkshop* f = weak.get()) f->_on_abandon_pressed();
        });
    }
}

void SmithyDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key && key->pressed && !key->echo) {
        bool mine = true;
        switch (key->keycode) {
        case Key::F: fill_backpack(); break;
        case Key::G: request_forge(); break;
        case Key::H: open_enhance_panel(); break;
        case Key::J: raise_first_sword(12); break;
        default: mine = false;
        }
        if (mine) {
            event.set_handled(true);
            return;
        }
    }
    // Other keys, releases and repeats go on to the game's own handling; the four dev keys stop
    // above, so the game never sees their first press.
    Game::_unhandled_input(event);
}
