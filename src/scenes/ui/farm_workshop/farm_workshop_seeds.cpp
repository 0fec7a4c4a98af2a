// FarmWorkshop: the seed crafting page ("制种"): one row per crop, one seed per crop, a craft button that
// keeps crafting while held (0.35 s, then every 0.12 s) and the batches of 10 and 100.
#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/animated_button/animated_button.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {
const Color UNLOCKED_TEXT{0.9f, 0.92f, 0.95f, 1.0f};
const Color LOCKED_TEXT{0.65f, 0.68f, 0.72f, 1.0f};
const Color LOCKED_ICON_TINT{0.55f, 0.55f, 0.55f, 1.0f};

// Prefers the animated button scene and falls back to a plain Button when the registry yields
// nothing or a node of another type. The raw pointer stays valid after the move, because only
// ownership passes to the row.
Button* seed_button(HBoxContainer* row, const char* name, const std::string& text, Vector2 size) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(AnimatedButton::SCENE_PATH);
    auto* button = dynamic_cast<Button*>(made.get());
    if (button == nullptr) {
        made = std::make_unique<Button>();
        button = static_cast<Button*>(made.get());
    }
    row->add_child(std::move(made));
    button->set_name(name);
    button->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    button->set_text(text);
    button->set_custom_minimum_size(size);
    return button;
}

// Returns null for a crop without an item, whose row gets no icon; callers must test for it.
ItemIconCount* row_icon(const HBoxContainer* row) {
    for (Node* child : row->get_children())
        if (auto* icon = dynamic_cast<ItemIconCount*>(child)) return icon;
    return nullptr;
}
} // namespace

// Right after a rebuild the list holds both the old rows, waiting to be freed, and the new ones.
// Skipping the queued rows keeps the refresh methods from updating controls that are on their way
// out.
std::vector<HBoxContainer*> FarmWorkshop::get_seed_rows() const {
    std::vector<HBoxContainer*> out;
    for (Node* child : _seed_list->get_children())
        if (auto* row = dynamic_cast<HBoxContainer*>(child); row && !row->is_queued_for_deletion()) out.push_back(row);
    return out;
}

// The hold ends at once rather than at the rebuild, because the button it watches belongs to a row
// about to be replaced.
void FarmWorkshop::_refresh_seed_crafting() {
    stop_craft_hold();
    _schedule_seed_rebuild();
}

void FarmWorkshop::_rebuild_seed_list() {
    stop_craft_hold();
    for (Node* child : _seed_list->get_children()) {
        // `queue_free` leaves the row in the tree for now, so it is hidden first; otherwise old
        // and new rows would show together.
        if (auto* control = dynamic_cast<Control*>(child)) control->hide();
        child->queue_free();
    }
    // Checked after the clearing, so a workshop without an inventory ends with an empty list and
    // not with stale rows.
    if (!_inventory) return;
    const InventoryList sources = farm_item_sources();
    for (const std::shared_ptr<FarmCropData>& crop : FarmCatalog::get_all_crops()) {
        if (!crop) continue;
        const bool unlocked = FarmCatalog::is_crop_unlocked_for_seed_craft(crop.get());
        auto* row = _seed_list->make_child<HBoxContainer>();
        row->set_name("SeedRow_" + crop->id);
        row->set_separation(6);
        // The id on the row is how the count refreshes find its crop again, so they do not depend
        // on the order of the rows.
        row->set_meta(CROP_ID_META, Variant(crop->id));
        if (crop->crop_item) {
            std::unique_ptr<Node> made = SceneRegistry::instantiate(ItemIconCount::SCENE_PATH);
            if (auto* icon = dynamic_cast<ItemIconCount*>(made.get())) {
                row->add_child(std::move(made));
                const int64_t owned =
                    unlocked ? ForgeInventoryUtil::count_item_across(sources, crop->crop_item.get()) : 0;
                icon->setup(crop->crop_item, owned);
                if (!unlocked) icon->set_modulate(LOCKED_ICON_TINT);
                icon->info_requested.connect([this](std::shared_ptr<ItemData> item,
                                                    Control* anchor) { ItemInfoPopup::toggle(this, item, anchor); },
                                             this);
            }
        }
        Label* text = row->make_child<Label>();
        text->set_name("SeedText");
        text->set_h_size_flags(SIZE_EXPAND_FILL);
        text->add_theme_font_size_override("font_size", ROW_FONT_SIZE);
        text->set_clip_text(true);
        text->set_v_size_flags(SIZE_SHRINK_CENTER);
        const std::string name = LocaleManager::tr(crop->display_name);
        if (unlocked) {
            text->set_text(LocaleManager::tr_fmt("{0} → Seeds (1:1)", {name}));
            text->add_theme_color_override("font_color", UNLOCKED_TEXT);
        } else {
            text->set_text(LocaleManager::tr_fmt("{0} → Seeds [Level {1} required]",
                                                 {name, std::to_string(crop->unlock_seed_craft_level)}));
            text->add_theme_color_override("font_color", LOCKED_TEXT);
        }
        // Copied so that the handlers below can hold it by value; they run long after this loop
        // has ended.
        const std::string crop_id = crop->id;
        Button* craft =
            seed_button(row, "CraftButton",
                        unlocked ? LocaleManager::tr("制种") : "Lv." + std::to_string(crop->unlock_seed_craft_level),
                        CRAFT_BUTTON_SIZE);
        craft->add_theme_font_size_override("font_size", ROW_FONT_SIZE);
        craft->set_disabled(!unlocked);
        // The handler belongs to the button itself and holds it weakly, so it can never follow a
        // pointer to a freed button.
        WeakRef<Button> weak_craft(craft);
        // Crafting starts on the way down and `button_up` ends it; the `pressed` signal alone
        // could not tell how long the button is held.
        craft->button_down.connect(
            [this, crop_id, weak_craft] {
                if (Button* b = weak_craft.get(); b && !b->is_disabled()) begin_craft_hold(crop_id, b);
            },
            this);
        craft->button_up.connect([this] { stop_craft_hold(); }, this);
        if (unlocked) {
            for (int64_t quantity : {int64_t(10), int64_t(100)}) {
                Button* batch = seed_button(row, quantity == 10 ? "BatchTenButton" : "BatchHundredButton",
                                            std::string("x").append(std::to_string(quantity)), BATCH_BUTTON_SIZE);
                batch->add_theme_font_size_override("font_size", ROW_FONT_SIZE);
                batch->set_action_mode(Button::ACTION_MODE_BUTTON_PRESS);
                batch->pressed.connect([this, crop_id, quantity] { craft_seed_batch(crop_id, quantity); }, this);
            }
        }
        // Rows are new after each rebuild, so each must be registered again for a drag that begins
        // on it to scroll the page.
        _pages[3]->register_draggable_surface(row);
    }
}

// Updates the icons in place and leaves the rows alone, so a button that is being held survives
// the refresh.
void FarmWorkshop::refresh_seed_craft_counts() {
    const InventoryList sources = farm_item_sources();
    for (HBoxContainer* row : get_seed_rows()) {
        const auto crop = FarmCatalog::get_crop(std::string(row->get_meta(CROP_ID_META).as_string()));
        ItemIconCount* icon = row_icon(row);
        if (!crop || !crop->crop_item || icon == nullptr) continue;
        icon->setup(crop->crop_item, ForgeInventoryUtil::count_item_across(sources, crop->crop_item.get()));
    }
}

// The text returned by the manager goes to `_warn` whatever it says, and the counts are read again
// in either case.
void FarmWorkshop::craft_seed_batch(const std::string& crop_id, int64_t quantity) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    _warn(farm->craft_seed_from_crop_qty(crop_id, _inventory, quantity));
    refresh_seed_craft_counts();
}

// An empty reason means success. Only the row of this crop is counted again, which keeps the
// repeated crafts of a hold cheaper than a refresh of the whole list.
bool FarmWorkshop::_craft_one_seed(const std::string& crop_id) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return false;
    const std::string reason = farm->craft_seed_from_crop(crop_id, _inventory);
    if (reason.empty()) {
        const InventoryList sources = farm_item_sources();
        for (HBoxContainer* row : get_seed_rows()) {
            if (row->get_meta(CROP_ID_META).as_string() != crop_id) continue;
            const auto crop = FarmCatalog::get_crop(crop_id);
            if (ItemIconCount* icon = row_icon(row); icon && crop && crop->crop_item)
                icon->setup(crop->crop_item, ForgeInventoryUtil::count_item_across(sources, crop->crop_item.get()));
            break;
        }
        return true;
    }
    // Only a failure outside the repeat stage is reported. A first press with no crop fails at 0 s
    // and warns; a hold that runs out at about 0.5 s just stops.
    if (!_craft_holding || _craft_hold_elapsed < CRAFT_HOLD_REPEAT_DELAY) _warn(reason);
    return false;
}

// The hold is fully set up before the first craft, because `_craft_one_seed` reads the flag and
// the elapsed time to decide on a warning. A short tap therefore still makes one seed, and a
// failed first craft undoes the hold.
void FarmWorkshop::begin_craft_hold(const std::string& crop_id, Button* button) {
    if (button == nullptr || button->is_disabled()) return;
    _craft_holding = true;
    _craft_hold_crop_id = crop_id;
    _craft_hold_button = WeakRef<Button>(button);
    _craft_hold_elapsed = 0.0;
    _craft_repeat_elapsed = 0.0;
    _update_processing();
    if (!_craft_one_seed(crop_id)) stop_craft_hold();
}

// Called from many places, often with no hold running; the early return makes that free of side
// effects.
void FarmWorkshop::stop_craft_hold() {
    if (!_craft_holding && _craft_hold_crop_id.empty()) return;
    _craft_holding = false;
    _craft_hold_crop_id.clear();
    _craft_hold_button.reset();
    _craft_hold_elapsed = 0.0;
    _craft_repeat_elapsed = 0.0;
    _update_processing();
}

void FarmWorkshop::step_craft_hold(double delta) {
    if (!_craft_holding) return;
    Button* button = _craft_hold_button.get();
    // The button is polled as well as listened to, so the hold also ends when the row is rebuilt,
    // the button is disabled or the press is over without a `button_up`.
    if (button == nullptr || button->is_queued_for_deletion() || !button->is_pressing() || button->is_disabled()) {
        stop_craft_hold();
        return;
    }
    _craft_hold_elapsed += delta;
    if (_craft_hold_elapsed < CRAFT_HOLD_REPEAT_DELAY) return;
    // The frame that crosses the delay already counts towards the first repeat. With frames of 0.1
    // s the delay is passed at 0.4 s with 0.1 s stored; at 0.5 s the store is 0.2 s, one seed is
    // made and 0.08 s stays.
    _craft_repeat_elapsed += delta;
    // A copy, because `stop_craft_hold` clears the member and would empty the string while
    // `_craft_one_seed` still uses it by reference.
    const std::string crop_id = _craft_hold_crop_id;
    // A slow frame makes up for missed repeats: 0.3 s stored gives two seeds and leaves 0.06 s.
    // The flag is tested each round in case a craft ended the hold.
    while (_craft_holding && _craft_repeat_elapsed >= CRAFT_HOLD_REPEAT_INTERVAL) {
        _craft_repeat_elapsed -= CRAFT_HOLD_REPEAT_INTERVAL;
        if (!_craft_one_seed(crop_id)) {
            stop_craft_hold();
            return;
        }
    }
}

void FarmWorkshop::_update_processing() { set_process(_craft_holding); }

void FarmWorkshop::_process(double delta) { step_craft_hold(delta); }
