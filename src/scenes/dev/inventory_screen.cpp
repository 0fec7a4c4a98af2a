#include "src/scenes/dev/inventory_screen.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/dev/dev_scene_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"

QM_REGISTER_SCENE(InventoryScreenDevScene::SCENE_PATH, InventoryScreenDevScene)

namespace {
// A world container of the dev room: its slots and, for the fish barrel, the fish-only rule.
class DevContainer : public Node2D, public ExternalInventoryOwner {
    QM_CLASS(DevContainer, Node2D)
public:
    std::shared_ptr<InventoryData> inventory;
    bool fish_only = false;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return inventory; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { inventory = std::move(inv); }
    bool can_accept_storage_item(const ItemData& item) const override {
        // An ordinary container takes any item; one with fish_only set takes an item just when
        // is_fish says so.
        return !fish_only || ItemDisplay::kinds().is_fish(item);
    }
    // The id follows from the group, so the placed chest and the fish barrel return the same text,
    // while the chest and the warehouse return an empty one.
    std::string get_placed_id() const override { return is_in_group("placed_object") ? "dev_placed_chest" : ""; }
};

// Makes an inventory of count empty (null) slots. count must not be negative, as the cast to
// size_t would turn it into a huge size.
std::shared_ptr<InventoryData> slots_of(int count) {
    auto inv = std::make_shared<InventoryData>();
    inv->slot_datas.resize(size_t(count));
    return inv;
}
} // namespace

InventoryScreenDevScene::InventoryScreenDevScene() { set_name("InventoryScreenDev"); }

std::shared_ptr<InventoryData> InventoryScreenDevScene::make_sample_backpack() {
    ItemTemplates::ensure_kinds_registered();
    // Indices 0 to 12 are filled below and 13 to 39 stay empty, which leaves room for moving
    // stacks in from the containers.
    auto backpack = slots_of(BACKPACK_SLOTS);
    auto put = [&](int64_t index, std::shared_ptr<SlotData> slot) {
        if (slot) backpack->slot_datas[size_t(index)] = std::move(slot);
    };
    put(0, dev_forged_piece("res://resources/tools/weapons/sword/长剑", 1, 4));
    put(1, dev_sample_stack("res://resources/items/consumables/普通治疗药水", 12));
    put(2, dev_sample_stack("res://resources/items/consumables/高级治疗药水", 5));
    put(3, dev_sample_stack("res://resources/items/iron", 64));
    put(4, dev_sample_stack("res://resources/items/gold", 8));
    put(5, dev_sample_stack("res://resources/items/coal", 99));
    put(6, dev_forged_piece("res://resources/equip/helmet/银盔", 2, 7));
    put(7, dev_forged_piece("res://resources/equip/armor/铁甲", 0, 0));
    put(8, dev_forged_piece("res://resources/equip/gloves/铁手套", 1, 3));
    auto locked = dev_sample_stack("res://resources/items/wood", 37);
    if (locked) locked->is_locked = true;
    put(9, locked);
    auto named = dev_sample_stack("res://resources/items/consumables/普通治疗药水", 3);
    if (named) named->custom_name = "备用药";
    put(10, named);
    put(11, dev_sample_stack("res://resources/items/rock", 20));
    put(12, dev_sample_stack("res://resources/items/silver", 6));
    return backpack;
}

void InventoryScreenDevScene::_ready() {
    auto* layer = make_child<CanvasLayer>();
    layer->set_name("UILayer");
    layer->set_layer(10);
    auto* root = layer->make_child<Control>();
    root->set_name("UI");
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(root);
    auto* backdrop = root->make_child<ColorRect>(Color::from_html("#2B4A3A"));
    backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    backdrop->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);

    const std::string page = OS::get_environment(PAGE_ENV);
    auto* pm = autoload<PlayerManager>();
    // Without a PlayerManager the coins and the registration below are skipped, and the screen
    // still gets its equipment directly.
    if (pm != nullptr) pm->coins = START_COINS;
    _backpack = make_sample_backpack();
    auto equip = std::make_shared<InventoryDataEquip>();
    equip->ensure_slot_count();
    equip->slot_datas[InventoryDataEquip::SHOES] = dev_sample_stack("res://resources/equip/shoes/铁鞋");
    // The manager and the screen receive the same object, so a change made through one is seen by
    // the other.
    if (pm != nullptr) pm->register_equip_inventory(equip);

    // Chest, fish barrel, placed chest, warehouse.
    const struct {
        const char* name;
        const char* group;
        int slots;
    } sources[] = {{"Chest", nullptr, 16},
                   {"FishBarrel", "fish_barrel", 16},
                   {"PlacedChest", "placed_object", 24},
                   {"Warehouse", "player_warehouse", 100}};
    for (const auto& s : sources) {
        auto* c = make_child<DevContainer>();
        c->set_name(s.name);
        if (s.group) c->add_to_group(s.group);
        if (std::string(s.name) == "FishBarrel") {
            // The barrel belongs to two groups, and the table holds one per entry; this second one
            // also makes get_placed_id return an id for it.
            c->add_to_group("placed_object");
            c->fish_only = true;
        }
        c->inventory = slots_of(s.slots);
        _containers.push_back(c);
    }
    // The unchecked cast holds because the loop above puts nothing but DevContainer nodes into
    // _containers.
    auto* chest = static_cast<DevContainer*>(_containers[0]);
    chest->inventory->slot_datas[0] = dev_sample_stack("res://resources/items/wood", 40);
    chest->inventory->slot_datas[1] = dev_sample_stack("res://resources/items/diamond", 2);
    auto* warehouse = static_cast<DevContainer*>(_containers[3]);
    warehouse->inventory->slot_datas[0] = dev_sample_stack("res://resources/items/iron", 30);
    // Index 70 needs the warehouse to keep more than 70 slots; it has 100.
    warehouse->inventory->slot_datas[70] = dev_sample_stack("res://resources/items/gold", 12);
    // The shop is a bare inventory without a node, so it has no place in _containers and
    // open_source treats it apart.
    _shop = slots_of(16);
    _shop->slot_datas[0] = dev_sample_stack("res://resources/items/consumables/普通治疗药水", 10);
    _shop->slot_datas[1] = dev_sample_stack("res://resources/items/consumables/普通力量药水", 4);
    _shop->slot_datas[2] = dev_forged_piece("res://resources/equip/helmet/铁盔", 0, 0);
    _shop->slot_datas[3] = dev_sample_stack("res://resources/items/wood", 99);

    auto made = SceneRegistry::instantiate(InventoryInterface::SCENE_PATH);
    _screen = static_cast<InventoryInterface*>(root->add_child(std::move(made)));
    _screen->set_player_inventory_data(_backpack);
    _screen->set_equip_inventory_data(equip);
    _screen->set_close_on_outside_click(true);
    if (page == "2") _screen->set_allow_world_drop(false);
    // The signal's argument is ignored, and the request goes through _close_screen so that a held
    // stack is dealt with before anything is hidden.
    _screen->force_close.connect([this](int) { _close_screen(); }, this);
    _screen->drop_slot_data.connect(
        [this](std::shared_ptr<SlotData> slot) {
            // There is no world item to spawn here, so the thrown-out stack is kept in this list
            // and reported in the log.
            _dropped.push_back(slot);
            print_line("InventoryScreenDevScene: thrown out " +
                       ItemDisplay::get_item_name(slot->get_item_data().get()) + " x" +
                       std::to_string(slot->get_quantity()));
        },
        this);
    // The shop panel's close button ends the trade through the event bus.
    if (auto* events = autoload<GameEvents>())
        events->transaction_close_requested.connect([this] { _screen->unbind_transaction_inventory(); }, this);
    _open_screen();
    if (page == "2") open_source(3);
    // Pages "3" to "7" map to sources 0 to 4: "5" gives '5' - '3' = 2, the placed chest. The
    // length test comes first, so page[0] is not read as a digit for an empty value, and "35"
    // opens nothing.
    if (page.size() == 1 && page[0] >= '3' && page[0] <= '7') open_source(page[0] - '3');
}

void InventoryScreenDevScene::_open_screen() {
    if (_screen != nullptr && !_screen->is_visible()) _screen->show();
}

// The held stack is settled first. If that fails, the player sees a message and the screen stays
// open with its sources still bound, so the stack does not vanish behind a hidden screen.
// Otherwise the shop and the container are released before hiding, and the next opening starts
// with neither.
void InventoryScreenDevScene::_close_screen() {
    if (_screen == nullptr) return;
    if (!_screen->settle_held_stack()) {
        GameNotificationHub::toast("背包已满", GameNotificationHub::WARNING, 2.5);
        return;
    }
    _screen->unbind_transaction_inventory();
    _screen->clear_external_inventory();
    _screen->hide();
}

void InventoryScreenDevScene::open_source(int index) {
    if (_screen == nullptr) return;
    _open_screen();
    // The shop's index equals the number of containers, so it must be handled before the range
    // check below, which would reject it.
    if (index == 4) {
        _screen->clear_external_inventory();
        _screen->bind_transaction_inventory(_shop, "杂货商");
        return;
    }
    if (index < 0 || index >= int(_containers.size())) return;
    _screen->unbind_transaction_inventory();
    // Asking for the container that is already open closes it again: pressing 1 twice shows the
    // chest and then removes it, while the screen itself stays. The shop has no such toggle, and
    // asking for it again binds it again.
    if (_screen->get_external_inventory_owner() == _containers[size_t(index)])
        return _screen->clear_external_inventory();
    _screen->set_external_inventory(_containers[size_t(index)]);
}

void InventoryScreenDevScene::_unhandled_input(InputEvent& event) {
    if (event.is_handled()) return;
    if (event.is_action_pressed("inventory")) {
        event.set_handled(true);
        // This handler opens the screen but does not close it; while the screen is visible the
        // event is just marked as handled.
        if (_screen && !_screen->is_visible()) _open_screen();
        return;
    }
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Repeats from a held key are dropped, as they would otherwise toggle the container open and
    // shut.
    if (key == nullptr || !key->pressed || key->is_echo()) return;
    const int code = int(key->keycode);
    // Relies on the codes for 1 to 5 being consecutive: KEY_1 gives source 0 and KEY_5 gives 4,
    // the shop.
    if (code >= int(Key::KEY_1) && code <= int(Key::KEY_5)) {
        event.set_handled(true);
        open_source(code - int(Key::KEY_1));
    }
}
