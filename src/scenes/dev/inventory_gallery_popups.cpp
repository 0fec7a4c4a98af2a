/*
 * Builds the gallery's shop panel, its tooltip page and its page of item icons with a chooser. The
 * helpers at the top turn template paths into private item copies, slots and tooltips, and pass
 * null along, so a template that does not load generally costs one cell or tooltip and not the
 * page. Widgets are owned by their parent nodes, and the raw pointers used here just refer to
 * them. The chooser page takes its stacks from InventoryGalleryDevScene::make_sample_backpack,
 * while the other builders make their own items.
 */
#include "src/scenes/dev/inventory_gallery_popups.hpp"

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/dev/inventory_gallery.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"

namespace {
constexpr const char* WHO = "InventoryGalleryPopups";

// Loads the template at path and returns a duplicate carrying the given levels, so that
// copy_of(helmet, 3, 7) yields a 3-star +7 piece while the loaded template keeps its own values.
// Returns null when the template does not load; stack() and tooltip_of() accept that null.
std::shared_ptr<ItemData> copy_of(const char* path, int64_t stars = 0, int64_t enhance = 0) {
    auto base = ItemTemplates::load_item(path, WHO);
    if (!base) return nullptr;
    auto item = base->duplicate_item(true);
    item->template_item_path = path;
    item->star_level = stars;
    item->enhance_level = enhance;
    return item;
}

// Puts an item into a new slot that starts at 1 and then gets its amount through
// set_pickup_quantity. A null item gives a null slot, which is an empty cell in a slot list.
SlotRef stack(std::shared_ptr<ItemData> item, int64_t quantity) {
    if (!item) return nullptr;
    auto slot = std::make_shared<SlotData>(std::move(item), 1);
    slot->set_pickup_quantity(quantity);
    return slot;
}

// Builds an affixed sword by hand: a wrapper around a copy of the plain tool. Stars, enhancement
// and template path go on the wrapper, while the inner copy stays at copy_of's defaults of 0 stars
// and +0.
std::shared_ptr<ItemData> legendary_sword() {
    auto wrapper = std::make_shared<ItemDataAffixedTool>();
    wrapper->base_tool = std::dynamic_pointer_cast<ItemDataTool>(copy_of("res://resources/tools/weapons/sword/长剑"));
    wrapper->template_item_path = "res://resources/tools/weapons/sword/长剑";
    wrapper->affix_id = "sword_qi";
    // The quench values belong together and are kept in step by hand: a count of 4 goes with four
    // bonuses, and 1 + 0.25 + 0.22 + 0.3 + 0.2 gives the 1.97 of affix_power_mult.
    wrapper->forged_quench_count = 4;
    wrapper->forged_quench_bonuses = {0.25, 0.22, 0.3, 0.2};
    wrapper->affix_power_mult = 1.97;
    wrapper->star_level = 2;
    wrapper->enhance_level = 10;
    return wrapper;
}

// The equipment counterpart of legendary_sword(): again the levels sit on the wrapper and not on
// the inner copy, but there are no quench values to set.
std::shared_ptr<ItemData> sturdy_helmet() {
    auto wrapper = std::make_shared<ItemDataAffixedEquip>();
    wrapper->base_equip = std::dynamic_pointer_cast<ItemDataEquip>(copy_of("res://resources/equip/helmet/铁盔"));
    wrapper->template_item_path = "res://resources/equip/helmet/铁盔";
    wrapper->affix_id = "sturdy";
    wrapper->star_level = 3;
    wrapper->enhance_level = 7;
    return wrapper;
}

// Takes the first piece the catalog lists for the set, at 1 star and +0. An unknown set or an
// empty list gives null, and the tooltip page then leaves that tooltip out.
std::shared_ptr<ItemData> set_piece() {
    const BossSetCatalog::SetDef* set = BossSetCatalog::find_set("minotaur");
    if (set == nullptr) return nullptr;
    const auto paths = BossSetCatalog::piece_paths(*set);
    return paths.empty() ? nullptr : copy_of(paths[0].c_str(), 1);
}

// Adds a tooltip to parent and returns a non-owning pointer to it, or adds nothing and returns
// null for a null item. The data is set before add_child, so the tooltip is already filled when it
// joins its parent.
ItemTooltip* tooltip_of(Node* parent, std::shared_ptr<ItemData> item, bool locked = false, SlotRef slot = nullptr) {
    if (!item) return nullptr;
    auto t = std::make_unique<ItemTooltip>();
    t->set_tooltip_data(std::move(item), locked, std::move(slot));
    return parent->add_child(std::move(t));
}
} // namespace

TransactionUi* InventoryGalleryPopups::add_shop_panel(Control* scene, Vector2 at) {
    auto made = SceneRegistry::instantiate(TransactionUi::SCENE_PATH);
    // add_child takes over the ownership, so the type check is made on the pointer it returns;
    // made is empty from here on.
    auto* shop = dynamic_cast<TransactionUi*>(scene->add_child(std::move(made)));
    if (shop == nullptr) return nullptr;
    shop->set_name("ShopPanel");
    shop->set_position(at);
    auto goods = std::make_shared<InventoryData>();
    // The assignment sets the size as well: seven goods and a null at the end make eight cells,
    // the last one empty.
    goods->slot_datas = {
        stack(copy_of("res://resources/equip/helmet/银盔", 3, 7), 1),
        stack(copy_of("res://resources/items/consumables/普通治疗药水"), 20),
        stack(copy_of("res://resources/items/consumables/普通力量药水"), 5),
        stack(copy_of("res://resources/items/food/粽子"), 8),
        stack(copy_of("res://resources/tools/unique/电动矿镐"), 1),
        stack(copy_of("res://resources/items/placeables/teleport_stele"), 1),
        stack(copy_of("res://resources/items/rare/窥探之眼"), 2),
        nullptr,
    };
    shop->set_inventory_data(goods);
    // A shop without a grid panel is still shown, just without this title.
    if (InventoryGridPanel* grid = shop->get_inventory_panel()) grid->set_panel_title("商店");
    shop->show();
    return shop;
}

void InventoryGalleryPopups::build_tooltip_page(Control* scene) {
    auto* scroll = scene->make_child<ScrollContainer>();
    scroll->set_name("TooltipScroll");
    scroll->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    auto* row = scroll->make_child<HBoxContainer>();
    row->set_name("Columns");
    row->set_separation(6);
    VBoxContainer* columns[3];
    // The loop variable is a reference to the pointer, so each new box is stored in columns; a
    // plain copy would leave the array uninitialised for the calls below.
    for (auto*& c : columns) {
        c = row->make_child<VBoxContainer>();
        c->set_separation(6);
    }
    auto named = stack(copy_of("res://resources/tools/weapons/sword/匕首", 3, 13), 1);
    if (named) named->custom_name = "小刀";
    auto locked_wood = stack(copy_of("res://resources/items/wood"), 37);
    // Column by column, roughly even in height.
    tooltip_of(columns[0], legendary_sword());
    tooltip_of(columns[0], copy_of("res://resources/tools/axe", 1));
    // The custom name lives on the slot and not on the item, so the slot has to go along with the
    // item.
    tooltip_of(columns[0], named ? named->get_item_data() : nullptr, false, named);
    tooltip_of(columns[1], set_piece());
    tooltip_of(columns[1], sturdy_helmet());
    tooltip_of(columns[1], copy_of("res://resources/items/placeables/teleport_stele"));
    tooltip_of(columns[2], copy_of("res://resources/items/food/粽子"));
    tooltip_of(columns[2], copy_of("res://resources/items/food/大力丸"));
    tooltip_of(columns[2], copy_of("res://resources/items/consumables/普通力量药水"));
    tooltip_of(columns[2], copy_of("res://resources/items/consumables/普通治疗药水"));
    tooltip_of(columns[2], copy_of("res://resources/items/rare/窥探之眼"));
    // The lock is given through the tooltip's own argument; is_locked on this slot is not set
    // here.
    tooltip_of(columns[2], locked_wood ? locked_wood->get_item_data() : nullptr, true, locked_wood);
}

void InventoryGalleryPopups::build_icon_and_chooser_page(Control* scene) {
    auto* panel = scene->make_child<PanelContainer>();
    panel->set_name("RecipePanel");
    panel->set_theme_type_variation(GameTheme::PANEL);
    panel->set_position({16, 16});
    panel->set_custom_minimum_size({220, 0});
    auto* column = panel->make_child<VBoxContainer>();
    column->set_separation(6);
    auto* title = column->make_child<Label>("所需材料");
    title->set_theme_type_variation(GameTheme::TITLE_LABEL);
    struct Cost {
        const char* path;
        int64_t amount;
    };
    // Each inner list becomes one horizontal line of icons, so a new row needs no other change.
    const std::vector<std::vector<Cost>> rows = {
        {{"res://resources/items/iron", 12}, {"res://resources/items/gold", 3}, {"res://resources/items/diamond", 1}},
        {{"res://resources/items/wood", 40}, {"res://resources/items/coal", 8}, {"res://resources/items/rare/魔核", 2}},
    };
    for (const auto& costs : rows) {
        auto* line = column->make_child<HBoxContainer>();
        line->set_separation(10);
        for (const Cost& c : costs) {
            auto made = SceneRegistry::instantiate(ItemIconCount::SCENE_PATH);
            auto* icon = dynamic_cast<ItemIconCount*>(line->add_child(std::move(made)));
            if (icon == nullptr) continue;
            // The icon gets the loaded template itself and not a copy_of() duplicate, since no
            // stars or enhancement are written to it here.
            icon->setup(ItemTemplates::load_item(c.path, WHO), c.amount, ItemIconCount::DEFAULT_AMOUNT_COLOR, {16, 16},
                        9);
            icon->info_requested.connect(
                [scene](std::shared_ptr<ItemData> item, Control* anchor) {
                    ItemInfoPopup::toggle(scene, std::move(item), anchor);
                },
                scene);
        }
    }
    // Starts without text; the chooser's confirmed handler below fills it.
    auto* chosen = column->make_child<Label>();
    chosen->set_name("ChosenLabel");
    chosen->set_theme_type_variation(GameTheme::DIM_LABEL);
    chosen->set_autowrap_mode(TextWrap::WORD_SMART);
    chosen->set_custom_minimum_size({200, 0});
    auto* open_button = column->make_child<Button>("选择物品（最多 3 种）");
    open_button->set_name("OpenChooserButton");

    auto backpack = InventoryGalleryDevScene::make_sample_backpack();
    // Shared by the button and the first opening below. The backpack is captured as a shared_ptr,
    // which keeps it alive after this function returns and lets every opening work on the same
    // stacks.
    auto open_chooser = [scene, backpack, chosen] {
        ItemInfoPopup::hide();
        ItemSelectConfig config;
        config.inventory = backpack;
        // Two keys are preselected against a limit of three, which leaves room to try adding one
        // more and then to meet the limit. The numbers are cast so that the options hold int64_t
        // values.
        config.options = {{"mode", int64_t(ItemSelectPopup::MULTIPLE)},
                          {"max_select", int64_t(3)},
                          {"title", "选择要出售的物品"},
                          {"initial_selected_keys", VariantArray{"inst:0:2", "inst:0:4"}}};
        ItemSelectPopup* chooser = ItemSelectPopup::open(scene, config);
        if (chooser == nullptr) return;
        // The handler runs later, when the label may be gone, so it holds a weak reference and
        // does nothing once that yields null.
        WeakRef<Label> label(chosen);
        chooser->confirmed.connect(
            [label](const std::vector<SelectionEntry>& selection) {
                Label* l = label.get();
                if (l == nullptr) return;
                std::string text;
                for (const SelectionEntry& e : selection) {
                    // The separator goes before every entry but the first, so two entries read "A
                    // ×2、B ×3". An empty selection leaves text empty and clears the label.
                    if (!text.empty()) text += "、";
                    text += ItemDisplay::get_item_name(e.item.get()) + " ×" + std::to_string(e.quantity);
                }
                l->set_text(text);
            },
            chosen);
    };
    open_button->pressed.connect(open_chooser, scene);
    // Opens the chooser at once, so the page shows it without a click; the button is for opening
    // it again.
    open_chooser();
}
