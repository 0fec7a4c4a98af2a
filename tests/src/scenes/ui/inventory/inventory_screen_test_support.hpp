#pragma once
// A small inventory screen for the rule tests: fake panels (a grid of plain cells with the slot marks, a
// bin, header buttons), a real PlayerManager for the coins, the toast hub, and the item fixture's
// templates plus a few priced ones.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_test_fixture.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/inventory/inventory_bulk_moves.hpp"
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"
#include "src/scenes/ui/inventory/inventory_trash_rules.hpp"

namespace inv_screen_test {

inline constexpr const char* POTION5 = "res://resources/items/consumables/potion5";
inline constexpr const char* FREE = "res://resources/items/pebble";
inline constexpr const char* ARROW = "res://resources/items/arrow";
inline constexpr const char* GLOVES = "res://resources/equip/gloves";
inline constexpr const char* WOOD = "res://resources/items/wood";
inline constexpr const char* STONE = "res://resources/items/stone";
inline constexpr const char* PRICEY = "res://resources/items/pricey";

// A grid panel stand-in: one 20 x 20 cell per slot in 8 columns, a bin cell and one header button.
class FakePanel : public Control, public InventoryScreenPanel {
    QM_CLASS(FakePanel, Control)
public:
    // Null while nothing is bound: rebuild() then makes no cells and read_slot_marks() recognises
    // none.
    std::shared_ptr<InventoryData> bound;
    int columns = 8;
    bool with_trash = false;
    SlotRef trash;
    std::string title;
    bool pickup_shown = false;
    int player_presets = 0, external_presets = 0, trade_presets = 0;
    bool scroll_enabled = false;
    int64_t visible_count = 0;
    Vector2 drag_start;
    bool dragging = false;
    float scroll_offset = 0.0f;
    // Borrowed pointers: the cells are child nodes owned by this panel. A cell's position in this
    // list is its slot index.
    std::vector<Control*> cells;
    Control* trash_cell = nullptr;
    Control* header_button = nullptr;
    Signal<int64_t> trash_signal;
    Signal<> transfer_all, deposit_existing, withdraw_all, pickup;

    FakePanel() {
        set_mouse_filter(MOUSE_FILTER_STOP);
        header_button = make_child<Control>();
        header_button->set_position({0, 0});
        header_button->set_size({10, 10});
        header_button->set_mouse_filter(MOUSE_FILTER_STOP);
    }
    Control* panel_control() override { return this; }
    void set_inventory_data(const std::shared_ptr<InventoryData>& inventory) override {
        bound = inventory;
        rebuild();
    }
    // Ignores a request for an inventory other than the bound one, so a late clear can't unbind
    // its successor. The cells stay, but read_slot_marks() stops matching them once bound is null.
    void clear_inventory_data(const std::shared_ptr<InventoryData>& inventory) override {
        if (inventory == bound) bound.reset();
    }
    void rebuild() {
        // The old cells are freed later, not here, so emptying the list at once is what keeps them
        // from being taken for slots of the new inventory.
        for (Control* c : cells) c->queue_free();
        cells.clear();
        if (!bound) return;
        for (int64_t i = 0; i < bound->get_slot_count(); ++i) {
            Control* cell = make_child<Control>();
            // Cells step by 22 and measure 20, which leaves a gap of 2. With 8 columns, i = 10
            // falls in column 2, row 1, at x = 8 + 44 = 52 and y = 20 + 22 = 42.
            cell->set_position({8.0f + float(i % columns) * 22.0f, 20.0f + float(i / columns) * 22.0f});
            cell->set_size({20, 20});
            cell->set_mouse_filter(MOUSE_FILTER_STOP);
            cells.push_back(cell);
        }
        // The bin cell is made once and survives later rebuilds; without the null test each
        // rebuild would add another.
        if (with_trash && trash_cell == nullptr) {
            trash_cell = make_child<Control>();
            trash_cell->set_position({150, 0});
            trash_cell->set_size({16, 16});
            trash_cell->set_mouse_filter(MOUSE_FILTER_STOP);
        }
    }
    void apply_player_container_preset() override { ++player_presets; }
    void apply_external_container_preset() override { ++external_presets; }
    void apply_trade_container_preset() override { ++trade_presets; }
    void set_panel_title(const std::string& t) override { title = t; }
    void set_pickup_button_visible(bool v) override { pickup_shown = v; }
    Signal<int64_t>* trash_slot_interact_signal() override { return with_trash ? &trash_signal : nullptr; }
    Signal<>* transfer_all_requested_signal() override { return &transfer_all; }
    Signal<>* deposit_existing_requested_signal() override { return &deposit_existing; }
    Signal<>* withdraw_all_requested_signal() override { return &withdraw_all; }
    Signal<>* pickup_requested_signal() override { return &pickup; }
    bool offers_trash() const override { return with_trash; }
    bool is_trash_slot_shown() const override { return with_trash; }
    // Keeps a deep copy, so later changes to the caller's stack don't reach the bin. A new stack
    // replaces the one before it, while a null, itemless or zero-quantity stack leaves the bin as
    // it was.
    void discard_into_trash(const SlotRef& stack) override {
        if (stack && stack->has_item() && stack->get_quantity() >= 1) trash = stack->duplicate_deep();
    }
    // Hands over the stack and empties the bin in one go, so the same stack can't be taken twice;
    // an empty bin gives null.
    SlotRef grab_trash_data() override {
        SlotRef out = trash;
        trash.reset();
        return out;
    }
    void clear_trash() override { trash.reset(); }
    bool has_trash_data() const override { return trash && trash->has_item() && trash->get_quantity() > 0; }
    int64_t get_visible_slot_count_for_layout() const override { return visible_count; }
    bool is_pointer_on_header_action_button(Vector2 point) const override {
        return InventoryScreenLayout::control_screen_rect(header_button).has_point(point);
    }
    // Answers whether the control is one of this panel's marked cells. On success out is reset
    // before it is filled, so nothing from an earlier hit remains; on failure out is left
    // untouched. A null control matches nothing.
    bool read_slot_marks(const Control* control, InventorySlotHit& out) override {
        if (control != nullptr && control == trash_cell && with_trash) {
            out = {};
            out.is_trash = true;
            out.trash_panel = this;
            return true;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] != control || !bound) continue;
            out = {};
            out.inventory = bound;
            out.index = int64_t(i);
            return true;
        }
        return false;
    }
    void collect_marked_controls(std::vector<Control*>& out) override {
        if (with_trash && trash_cell) out.push_back(trash_cell);
        for (Control* c : cells) out.push_back(c);
    }
    bool is_scroll_enabled() const override { return scroll_enabled; }
    void begin_scroll_drag(Vector2 point) override {
        drag_start = point;
        dragging = true;
    }
    // Reports a drag once the pointer is 8 or more away from its start in a straight line: an
    // offset of (5, 6) is about 7.8 and doesn't count, (6, 6) is about 8.5 and does. It moves
    // nothing itself.
    bool update_scroll_drag(Vector2 point) override { return dragging && (point - drag_start).length() >= 8.0f; }
    void end_scroll_drag() override { dragging = false; }
    // Adds up the frame times and ignores the pointer, so scroll_offset ends up as the total delta
    // passed in: two calls with 0.1 give 0.2.
    bool try_edge_auto_scroll_from_viewport(Vector2, double delta, float) override {
        scroll_offset += float(delta);
        return true;
    }
    // The centre of cell `i` on the screen.
    Vector2 cell_centre(size_t i) const {
        // at() throws on an index past the last cell, so a wrong index fails the test instead of
        // reading stray memory.
        const Rect2 r = InventoryScreenLayout::control_screen_rect(cells.at(i));
        return r.position + r.size * 0.5f;
    }
};

class FakeHeld : public Control, public InventoryHeldSlotView {
    QM_CLASS(FakeHeld, Control)
public:
    SlotRef shown;
    Control* slot_control() override { return this; }
    void show_stack(const SlotRef& stack) override { shown = stack; }
    void clear_stack() override { shown.reset(); }
};

// A world chest: an owner node with a position.
class FakeChest : public Node2D, public ExternalInventoryOwner {
    QM_CLASS(FakeChest, Node2D)
public:
    std::shared_ptr<InventoryData> inventory;
    bool fish_only = false;
    int opened = 0, closed = 0;
    std::string placed_id;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return inventory; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { inventory = std::move(inv); }
    void open_chest() override { ++opened; }
    void close_chest() override { ++closed; }
    // Without fish_only every item is accepted; with it, the item's name must equal this text
    // exactly.
    bool can_accept_storage_item(const ItemData& item) const override { return !fish_only || item.name == "鲫鱼"; }
    std::string get_placed_id() const override { return placed_id; }
};

class ScreenTest : public item_test::ItemTest {
protected:
    std::unique_ptr<SceneTree> tree;
    // The nodes below are owned by the tree, so these pointers must not be deleted, nor used after
    // TearDown.
    PlayerManager* pm = nullptr;
    GameNotificationHub* hub = nullptr;
    InventoryInterface* ui = nullptr;
    FakePanel *backpack_panel = nullptr, *equip_panel = nullptr, *external_panel = nullptr, *shop_panel = nullptr;
    FakeHeld* held_view = nullptr;
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<InventoryDataEquip> equip;
    std::vector<SlotRef> dropped;
    std::vector<int> closes;

    void SetUp() override {
        ItemTest::SetUp();
        write(POTION5, item("ItemDataConsumable", "小药水", {{"stackable", true}, {"value", 5}, {"heal_value", 10}}));
        write(FREE, item("ItemData", "石子", {{"stackable", true}, {"value", 0}}));
        write(ARROW, item("ItemData", "箭", {{"stackable", true}, {"value", 1}}));
        write(WOOD, item("ItemData", "木柴", {{"stackable", true}, {"value", 2}}));
        write(STONE, item("ItemData", "卵石", {{"stackable", true}, {"value", 3}}));
        // 1 << 61 is 2305843009213693952. Two of these still fit in a signed 64-bit sum at 2^62,
        // but four make 2^63, one more than the largest value, so totals built from this item
        // reach the overflow edge.
        write(PRICEY, item("ItemData", "宝珠", {{"stackable", true}, {"value", int64_t(1) << 61}}));
        write(GLOVES, item("ItemDataEquipGloves", "铁手套", {{"defence", 2}}));
        Viewport::main().reset();
        tree = std::make_unique<SceneTree>();
        pm = tree->get_root()->add_child(std::make_unique<PlayerManager>());
        pm->coins = 0;
        ItemServices::set_player_manager(&manager); // item use goes to the fixture's manager
        hub = tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
        backpack = inventory(8);
        equip = std::make_shared<InventoryDataEquip>();
        equip->ensure_slot_count();
        manager.equip = equip;
        InventoryScreenParts parts;
        auto bp = std::make_unique<FakePanel>();
        // Has to be set before an inventory is bound, because rebuild() reads the flag when it
        // decides on the bin cell.
        bp->with_trash = true;
        // The raw pointer is taken while bp still owns the panel; after the std::move below bp is
        // null and get() would give nothing.
        backpack_panel = bp.get();
        auto eq = std::make_unique<FakePanel>();
        eq->columns = 2;
        equip_panel = eq.get();
        auto ex = std::make_unique<FakePanel>();
        external_panel = ex.get();
        auto sh = std::make_unique<FakePanel>();
        shop_panel = sh.get();
        auto gr = std::make_unique<FakeHeld>();
        held_view = gr.get();
        parts.player_inventory = std::move(bp);
        parts.equip_inventory = std::move(eq);
        parts.external_inventory = std::move(ex);
        parts.transaction_ui = std::move(sh);
        parts.grabbed_slot = std::move(gr);
        ui = tree->get_root()->add_child(std::make_unique<InventoryInterface>(std::move(parts)));
        ui->drop_slot_data.connect([this](SlotRef s) { dropped.push_back(s); });
        ui->force_close.connect([this](int reason) { closes.push_back(reason); });
        ui->set_player_inventory_data(backpack);
        ui->set_equip_inventory_data(equip);
        ui->show();
        tree->step(1);
    }
    void TearDown() override {
        tree.reset();
        Viewport::main().reset();
        ItemTest::TearDown();
    }

    // The texts waiting in the toast hub (untranslated keys are the Chinese texts themselves).
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& e : hub->get_pending()) out.push_back(e.text);
        return out;
    }
    // Compares the whole text, so part of a message doesn't count as a match.
    bool toasted(const std::string& text) const {
        for (const auto& t : toasts())
            if (t == text) return true;
        return false;
    }
    // Calls the interface's click entry with an inventory and index, bypassing hit tests and
    // screen positions.
    void left(const std::shared_ptr<InventoryData>& inv, int64_t i) {
        ui->on_inventory_interact(inv, i, InventoryClickRules::BUTTON_LEFT);
    }
    void right(const std::shared_ptr<InventoryData>& inv, int64_t i) {
        ui->on_inventory_interact(inv, i, InventoryClickRules::BUTTON_RIGHT);
    }
    SlotRef held() const { return ui->get_grabbed_slot_data(); }
    int64_t held_qty() const { return held() ? held()->get_quantity() : 0; }
    // An empty slot and a record without an item both read as 0, so tests needn't tell the two
    // apart.
    static int64_t qty(const std::shared_ptr<InventoryData>& inv, int64_t i) {
        SlotRef s = inv->get_slot(i);
        return s && s->has_item() ? s->get_quantity() : 0;
    }
    std::shared_ptr<InventoryData> open_shop(int64_t size = 8) {
        auto shop = inventory(size);
        ui->bind_transaction_inventory(shop, "商店");
        return shop;
    }
    // The chest gets its inventory before it is handed to the interface, since
    // get_inventory_data() would give null until then.
    FakeChest* open_chest(int64_t size = 8) {
        auto* chest = tree->get_root()->add_child(std::make_unique<FakeChest>());
        chest->set_name("Chest");
        chest->inventory = inventory(size);
        ui->set_external_inventory(chest);
        return chest;
    }
};

} // namespace inv_screen_test
