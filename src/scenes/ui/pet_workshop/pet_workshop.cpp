/*
 * Runs the workshop panel where the player hatches eggs and feeds, deploys, discards, fuses or
 * passes on the XP of pets. One selection (_kind with a pet id, an egg id or an egg item) drives
 * the lists, the detail column and the buttons, each redrawn by its own _refresh method. open
 * takes the shared inventory and collection and listens to their change signals; close saves, lets
 * go of both and clears the selection. The press methods change the data under an ActingScope
 * where they do it directly, then refresh once themselves.
 */
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

#include <algorithm>

#include "engine/input/input_events.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/pets/item_data_pet_egg.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pet_workshop/pet_inherit_service.hpp"
#include "src/scenes/ui/pet_workshop/pet_star_upgrade_service.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(PetWorkshop::SCENE_PATH, PetWorkshop)

namespace {
const Color GOLD(1.0f, 0.82f, 0.45f, 1);
const Color LIGHT_BLUE(0.72f, 0.88f, 1.0f, 1);
const Color SELECTED_BORDER(1.0f, 0.84f, 0.35f, 1);
const Color SELECTED_BG(0.36f, 0.31f, 0.18f, 1);
const Color CELL_BORDER(0.45f, 0.52f, 0.62f, 1);
const Color CELL_BG(0.13f, 0.15f, 0.19f, 1);
const Color LIGHT_GOLD_TINT(1.0f, 0.94f, 0.78f, 1);
const Color GREY_TINT(0.8f, 0.82f, 0.86f, 1);
const Color UNLOCKED_TEXT(1.0f, 0.92f, 0.62f, 1);
const Color LOCKED_TEXT(0.42f, 0.5f, 0.58f, 1);
const Color NEUTRAL_TYPE(0.68f, 0.78f, 0.9f, 1);
const Color WHITE(1, 1, 1, 1);

// Falls back to the default pet icon both for a null item and for an item without a texture, so
// callers may pass the result of a failed lookup.
Ref<Texture2D> icon_of(const ItemData* item) {
    if (item != nullptr)
        if (Ref<Texture2D> t = ItemDisplay::get_texture(item)) return t;
    return TextureLoader::load(PetWorkshop::DEFAULT_PET_ICON);
}

// Moves each channel the fraction t of its way towards white and sets alpha to 1. With t 0.35 a
// channel of 0.2 becomes 0.2 + 0.8 * 0.35 = 0.48, while a channel already at 1 stays there.
Color lighten(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, 1}; }

// UTF-8 characters, not bytes.
std::vector<std::string> chars_of(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length: 0xE5 shifted right by 4 is 0xE, so three bytes belong
        // together. A byte that is no valid lead counts as one, so the loop moves on even in
        // broken text; substr clips a sequence cut off at the end.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Marks the panel's own action while it runs: the change signals it raises are answered by the action's
// one refresh afterwards.
struct ActingScope {
    bool& flag;
    explicit ActingScope(bool& f) : flag(f) { flag = true; }
    // The destructor clears the flag on each way out of the block, early returns included. It sets
    // false and does not restore the former value, so scopes on the same flag must not be nested.
    ~ActingScope() { flag = false; }
};

Label* section(Control* parent, const char* text) {
    Label* l = UiKit::label(parent, text, GameTheme::DIM_LABEL);
    return l;
}
} // namespace

PetWorkshop::PetWorkshop() {
    set_name("PetWorkshop");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // This hidden holder takes over the cells that _clear removes, so they still have an owner
    // until the end of the frame.
    auto trash = std::make_unique<Node>();
    trash->set_name("Discarded");
    _trash = add_child(std::move(trash));
    _build();
    // The one-shot timer gathers the saves of quick feedings: press_feed starts it, and its
    // timeout writes what is still pending. close stops it and flushes directly.
    auto timer = std::make_unique<Timer>();
    timer->set_name("PetWorkshopFlushTimer");
    timer->set_one_shot(true);
    timer->set_wait_time(FLUSH_DELAY_SEC);
    _flush_timer = static_cast<Timer*>(add_child(std::move(timer)));
    _flush_timer->timeout.connect(
        [] {
            if (auto* pets = autoload<PetManager>()) pets->flush_pending_collection_save();
        },
        this);
}

// The inventory and the collection are shared and can outlive the panel, while the handlers linked
// to them capture `this`; the links must be cut before it goes.
PetWorkshop::~PetWorkshop() {
    _inventory_link.disconnect();
    _collection_link.disconnect();
}

void PetWorkshop::_ready() {
    hide();
    // A hidden workshop lets the mouse through; open switches the filter to STOP and close
    // switches it back.
    set_mouse_filter(MOUSE_FILTER_IGNORE);
}

// Builds the fixed frame once; the _refresh methods later fill it. The header lies on top, the
// action row at the bottom, and three columns between them. Their own minimum widths and the two
// gaps add up to 116 + 180 + 132 + 2 * 6 = 440, and the detail column takes the spare width.
void PetWorkshop::_build() {
    UiKit::Modal modal = UiKit::modal(this);
    _frame = modal.panel;
    auto* column = UiKit::column(_frame, 3);
    auto* header = column->make_child<HBoxContainer>();
    header->set_separation(8);
    Label* title = UiKit::title(header, "宠物工坊");
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    title->set_horizontal_alignment(HorizontalAlignment::LEFT);
    active_count_label = UiKit::label(header, "", "", "ActiveCountLabel");
    close_button = UiKit::button(header, "CloseButton", "关闭", GameTheme::SMALL_BUTTON);
    close_button->set_custom_minimum_size({40, 16});
    close_button->pressed.connect([this] { close(); }, this);

    auto* body = column->make_child<HBoxContainer>();
    body->set_separation(6);
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    // Left: the pets.
    auto* left = UiKit::column(body, 2, "PetColumn");
    left->set_custom_minimum_size({116, 0});
    section(left, "我的宠物");
    auto* list_scroll = left->make_child<TouchDragScrollContainer>();
    list_scroll->set_name("PetListScroll");
    list_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    list_scroll->set_custom_minimum_size({116, 170});
    // Without sideways scrolling the list has to fit the column, so long names are shortened in
    // pet_list_text and clipped by the button.
    list_scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    pet_list = list_scroll->make_child<VBoxContainer>();
    pet_list->set_name("PetList");
    pet_list->set_separation(2);
    pet_list->set_h_size_flags(SIZE_EXPAND_FILL);

    // Middle: the detail.
    auto* detail = UiKit::column(body, 2, "DetailColumn");
    detail->set_custom_minimum_size({180, 0});
    detail->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* head = detail->make_child<HBoxContainer>();
    head->set_separation(4);
    detail_icon = head->make_child<TextureRect>();
    detail_icon->set_name("DetailIcon");
    detail_icon->set_custom_minimum_size({22, 22});
    detail_icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    detail_icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    auto* lines = UiKit::column(head, 0, "DetailLines");
    detail_title = UiKit::label(lines, "", GameTheme::TITLE_LABEL, "DetailTitle");
    detail_type = UiKit::label(lines, "", GameTheme::DIM_LABEL, "DetailType");
    detail_level = UiKit::label(detail, "", "", "DetailLevel");
    auto* block = UiKit::column(detail, 1, "MilestoneBlock");
    block->set_v_size_flags(SIZE_EXPAND_FILL);
    milestone_block = block;
    auto* ms_scroll = block->make_child<TouchDragScrollContainer>();
    ms_scroll->set_name("MilestoneScroll");
    ms_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    ms_scroll->set_custom_minimum_size({180, 140});
    ms_scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    milestone_list = ms_scroll->make_child<VBoxContainer>();
    milestone_list->set_name("MilestoneList");
    milestone_list->set_separation(1);
    milestone_list->set_h_size_flags(SIZE_EXPAND_FILL);

    // Right: eggs, incubators, food.
    auto* right = UiKit::column(body, 2, "ItemColumn");
    right->set_custom_minimum_size({132, 0});
    section(right, "宠物蛋");
    egg_grid = right->make_child<GridContainer>();
    egg_grid->set_name("EggGrid");
    egg_grid->set_columns(4);
    auto* inc = UiKit::column(right, 1, "IncubatorBlock");
    incubator_block = inc;
    section(inc, "孵化道具");
    auto* inc_row = inc->make_child<HBoxContainer>();
    inc_row->set_name("IncubatorRow");
    inc_row->set_separation(6);
    incubator_row = inc_row;
    section(right, "宠物食物");
    food_grid = right->make_child<GridContainer>();
    food_grid->set_name("FoodGrid");
    food_grid->set_columns(4);

    // Actions.
    auto* actions = UiKit::button_row(column, 4, "ActionRow");
    // The inner lambda copies fn, because the parameter is gone when the button is pressed later.
    // The outer one captures by reference and is used only inside _build.
    auto add = [&](const char* name, const char* text, void (PetWorkshop::*fn)()) {
        Button* b = UiKit::button(actions, name, text, GameTheme::SMALL_BUTTON);
        b->set_custom_minimum_size({52, 18});
        b->pressed.connect([this, fn] { (this->*fn)(); }, this);
        return b;
    };
    hatch_button = add("HatchButton", "孵化", &PetWorkshop::press_hatch);
    feed_button = add("FeedButton", "喂食", &PetWorkshop::press_feed);
    inherit_button = add("InheritButton", "经验继承", &PetWorkshop::press_inherit);
    discard_button = add("DiscardButton", "丢弃", &PetWorkshop::press_discard);
    active_button = add("ActiveButton", "出战", &PetWorkshop::press_active);
    star_upgrade_button = add("StarUpgradeButton", "升星", &PetWorkshop::press_star_upgrade);
}

// ---------------------------------------------------------------------------------------------- open / close

void PetWorkshop::open(std::shared_ptr<InventoryData> inventory, std::shared_ptr<PetCollectionData> collection) {
    // The panel shares ownership of both until close, so they stay alive while it is open. Either
    // may be null: the lists then show their empty labels, and the actions return early.
    _inventory = std::move(inventory);
    _collection = std::move(collection);
    // A link that is still connected is left alone, so opening twice does not answer one change
    // twice.
    if (_inventory && !_inventory_link.is_connected())
        _inventory_link =
            _inventory->inventory_updated.connect([this](InventoryData*) { _on_inventory_updated(); }, this);
    if (_collection && !_collection_link.is_connected())
        _collection_link = _collection->collection_changed.connect([this] { _on_collection_changed(); }, this);
    // Each opening starts without a selection, since ids and items from an earlier visit may mean
    // nothing in the data passed now.
    _clear_selection();
    _food_item.reset();
    // Leaves 8 units of the panel's size free, but never goes below 200 by 150 nor above the
    // preferred size. A width of 320 allows 312; a width of 180 would allow 172 and is raised to
    // 200. Each result is then capped by the preferred size.
    _frame->set_custom_minimum_size({std::min(PANEL_PREFERRED_SIZE.x, std::max(200.0f, get_size().x - 8)),
                                     std::min(PANEL_PREFERRED_SIZE.y, std::max(150.0f, get_size().y - 8))});
    // Filled before show, so the panel does not appear with the contents of an earlier visit.
    refresh_all();
    ItemInfoPopup::set_overlay_input_block(this, true);
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
}

void PetWorkshop::close() {
    // The pending save is flushed here at once, so a feeding just before closing does not wait for
    // the timer.
    _flush_timer->stop();
    if (auto* pets = autoload<PetManager>()) pets->flush_pending_collection_save();
    ItemInfoPopup::hide();
    ItemInfoPopup::set_overlay_input_block(this, false);
    // Cut before the pointers are released, so no change signal reaches a panel that has already
    // let go of its data.
    _inventory_link.disconnect();
    _collection_link.disconnect();
    _inventory.reset();
    _collection.reset();
    _clear_selection();
    _food_item.reset();
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Emitted last, when the panel is hidden and holds no data, so a handler may open it again at
    // once.
    closed.emit();
}

// Clears all four parts together: an id or item left behind would no longer match _kind. The egg
// item is a shared pointer, so clearing it also releases the panel's hold on it.
void PetWorkshop::_clear_selection() {
    _kind = SelectionKind::NONE;
    _egg_id.clear();
    _pet_id.clear();
    _egg_item.reset();
}

void PetWorkshop::_warn(const std::string& text) {
    if (!text.empty()) GameNotificationHub::toast(text, GameNotificationHub::WARNING);
}

// A non-null answer also proves that _collection is set and that the selection is a pet; callers
// rely on this and use _collection without a further test. The pet is looked up by id each time,
// so one that has left the collection yields null.
PetRef PetWorkshop::get_selected_pet() const {
    if (_kind != SelectionKind::PET || _collection == nullptr) return nullptr;
    return _collection->get_pet_by_id(_pet_id);
}

void PetWorkshop::_on_inventory_updated() {
    if (_acting) return; // the panel's own action refreshes once when it is done
    _refresh_egg_grid();
    _refresh_food_grid();
    _refresh_detail();
    _refresh_buttons();
}

void PetWorkshop::_on_collection_changed() {
    if (_acting) return;
    // A pet can leave the collection by another way than this panel, for instance as material of a
    // fusion. Dropping the selection first makes the refreshes below show the empty state and the
    // hatch button again.
    if (_kind == SelectionKind::PET && get_selected_pet() == nullptr) _clear_selection();
    _refresh_pet_list();
    _refresh_egg_grid();
    _refresh_food_grid();
    _refresh_header();
    _refresh_detail();
    _refresh_buttons();
}

// Redraws each area from the current data and selection without changing either, so it may be
// called at any moment, with or without a collection.
void PetWorkshop::refresh_all() {
    _refresh_pet_list();
    _refresh_egg_grid();
    _refresh_header();
    _refresh_food_grid();
    _refresh_detail();
    _refresh_buttons();
}

// ---------------------------------------------------------------------------------------------- selection

void PetWorkshop::select_inventory_egg(const std::shared_ptr<ItemData>& egg) {
    _select(SelectionKind::INVENTORY_EGG, "", "", egg);
}

void PetWorkshop::select_slot_egg(const std::string& egg_id) { _select(SelectionKind::SLOT_EGG, "", egg_id, nullptr); }

void PetWorkshop::select_pet(const std::string& pet_id) { _select(SelectionKind::PET, pet_id, "", nullptr); }

void PetWorkshop::_select(SelectionKind kind, const std::string& pet_id, const std::string& egg_id,
                          const std::shared_ptr<ItemData>& egg_item) {
    // Copied before the first refresh: pet_id can refer to an element of _pet_button_ids, which
    // _refresh_pet_list rewrites. Replacing all parts at once also keeps egg and pet selections
    // from mixing.
    _kind = kind;
    _pet_id = pet_id;
    _egg_id = egg_id;
    _egg_item = egg_item;
    // Every list shows the new selection lit and the old one no longer.
    _refresh_pet_list();
    _refresh_egg_grid();
    _refresh_food_grid();
    _refresh_detail();
    _refresh_buttons();
}

// Food is marked apart from the main selection, so picking a food keeps the chosen pet or egg and
// its detail in place.
void PetWorkshop::select_food(const std::shared_ptr<ItemData>& food) {
    _food_item = food;
    _refresh_food_grid();
    _refresh_buttons();
}

// Compares by kind, not by object, so a marked cell stays marked when the inventory holds a new
// object for the same item. Template paths decide when both exist; if either is empty, the names
// do. Null equals nothing, not even null, so an empty selection marks no cell.
bool PetWorkshop::same_item(const ItemData* a, const ItemData* b) {
    if (a == nullptr || b == nullptr) return false;
    const std::string pa = a->get_template_path();
    const std::string pb = b->get_template_path();
    if (!pa.empty() && !pb.empty()) return pa == pb;
    return a->name == b->name;
}

// ---------------------------------------------------------------------------------------------- texts

std::string PetWorkshop::cut_name(const std::string& name, int chars) {
    // Counted in the width of a Chinese character: a Latin letter or digit counts half, so an English
    // name keeps about as much room as a Chinese one of `chars` characters.
    const std::vector<std::string> cs = chars_of(name);
    // Characters of three or more bytes count as 2, shorter ones as 1, so an accented Latin letter
    // of two bytes is still narrow.
    auto width = [](const std::string& c) { return c.size() >= 3 ? 2 : 1; };
    int total = 0;
    for (const std::string& c : cs) total += width(c);
    if (total <= chars * 2) return name;
    std::string out;
    int used = 0;
    for (const std::string& c : cs) {
        // Keeps room for one wide character less than allowed, as the name gets shortened. With
        // chars 4 the limit is 8: five Chinese characters measure 10, and the first three (6) are
        // kept; ten Latin letters also measure 10, and six are kept.
        if (used + width(c) > (chars - 1) * 2) break;
        used += width(c);
        out += c;
    }
    return TextFormat::cut_short(out);
}

// Only the name is shortened. Level, stars and the deployed mark are appended afterwards, so they
// are never cut here.
std::string PetWorkshop::pet_list_text(const PetInstanceData& pet) const {
    const auto species = PetCatalog::get_species(pet.species_id);
    const bool active = _collection && _collection->is_active(pet.instance_id);
    return cut_name(pet.get_display_name(species.get()), LIST_NAME_CHARS) + " Lv." + std::to_string(pet.level) +
           PetStarUtil::format_star_suffix(pet.star_level) + (active ? PetText::tr("【出战】") : "");
}

// At the cap the line states that the level is full, with the stars if there are some, and below
// MAX_STAR adds the cap in brackets, since another star may raise it. Below the cap it shows XP
// against the need of the next level: level 4 with 30 XP and a need of 80 gives "Lv.4  30/80". An
// unknown species has no cap and shows a need of 0.
std::string PetWorkshop::level_line(const PetInstanceData& pet, const PetSpeciesData* species) {
    if (species != nullptr) {
        const int64_t cap = PetStarUtil::get_effective_max_level(species, pet.star_level);
        if (pet.level >= cap) {
            std::string line =
                pet.star_level > 0
                    ? PetText::fmt("Lv.{0} 满级 · {1} 星", {std::to_string(pet.level), std::to_string(pet.star_level)})
                    : PetText::fmt("Lv.{0} 满级", {std::to_string(pet.level)});
            if (pet.star_level < PetStarUtil::MAX_STAR) line += PetText::fmt("（上限{0}）", {std::to_string(cap)});
            return line;
        }
    }
    const int64_t need = species ? species->get_total_xp_for_level(pet.level + 1, pet.star_level) : 0;
    return PetText::fmt("Lv.{0}  {1}/{2}",
                        {std::to_string(pet.level), std::to_string(pet.current_xp), std::to_string(need)});
}

// Combat pets have one colour whatever their subtype; support pets are coloured by subtype.
// `detail` matters only for a null species, where the detail line and the pet list use different
// neutral colours.
Color PetWorkshop::role_color(const PetSpeciesData* species, bool detail) {
    if (species == nullptr) return detail ? NEUTRAL_TYPE : LIGHT_GOLD_TINT;
    if (species->pet_type == PetSpeciesData::COMBAT) return Color(1, 0.76f, 0.55f, 1);
    switch (species->support_subtype) {
    case PetSpeciesData::HEAL: return Color(0.58f, 0.95f, 0.72f, 1);
    case PetSpeciesData::DEFENSE: return Color(0.62f, 0.82f, 1, 1);
    case PetSpeciesData::MAX_HP: return Color(1, 0.68f, 0.68f, 1);
    case PetSpeciesData::MIXED: return Color(0.88f, 0.78f, 1, 1);
    default: return NEUTRAL_TYPE;
    }
}

// ---------------------------------------------------------------------------------------------- areas

void PetWorkshop::_clear(Control* container) {
    // A cell or button may be the one whose press runs this refresh: it leaves the list now and is freed
    // at the end of the frame.
    for (Node* c : container->get_children()) {
        std::unique_ptr<Node> gone = container->remove_child(c);
        // Marked for freeing, then handed to the holder. Letting the unique_ptr run out here
        // instead would destroy the cell while its own click handler is still running.
        gone->queue_free();
        _trash->add_child(std::move(gone));
    }
}

Control* PetWorkshop::_make_cell(Control* parent, const std::shared_ptr<ItemData>& item, int64_t quantity,
                                 bool selected, bool food_count, std::function<void()> on_press) {
    auto* cell = parent->make_child<PanelContainer>();
    cell->set_name("Cell");
    cell->set_custom_minimum_size({CELL_SIZE, CELL_SIZE});
    cell->add_theme_stylebox_override("panel", selected ? UiStyle::box(SELECTED_BG, SELECTED_BORDER, 2, 2, 2, 2)
                                                        : UiStyle::box(CELL_BG, CELL_BORDER, 1, 2, 3, 3));
    // The cell takes the clicks while its children ignore the mouse; otherwise a click on the icon
    // or the count would miss the handler below.
    cell->set_mouse_filter(MOUSE_FILTER_STOP);
    auto* center = cell->make_child<CenterContainer>();
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* icon = center->make_child<TextureRect>();
    icon->set_name("Icon");
    icon->set_custom_minimum_size({CELL_ICON_SIZE, CELL_ICON_SIZE});
    icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    icon->set_texture(icon_of(item.get()));
    icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // A single item shows no number. Five of a food read "x5", five of an egg "5".
    if (quantity > 1) {
        Label* count = UiKit::label(cell, food_count ? "x" + std::to_string(quantity) : std::to_string(quantity),
                                    GameTheme::SLOT_COUNT_LABEL, "Count");
        count->set_horizontal_alignment(HorizontalAlignment::RIGHT);
        count->set_vertical_alignment(VerticalAlignment::BOTTOM);
        count->set_mouse_filter(MOUSE_FILTER_IGNORE);
    }
    cell->gui_input.connect(
        [on_press = std::move(on_press)](InputEvent& ev) {
            auto* mb = dynamic_cast<InputEventMouseButton*>(&ev);
            if (mb == nullptr || !mb->pressed || mb->button_index != MouseButton::LEFT) return;
            // Marked as handled before on_press, which usually rebuilds the grid and takes this
            // very cell out of it.
            ev.set_handled(true);
            on_press();
        },
        this);
    return cell;
}

void PetWorkshop::_refresh_header() {
    // Without a collection the count is 0. The label turns gold when the last active place is
    // taken, and stays light blue while one is free.
    const int64_t active = _collection ? int64_t(_collection->active_pet_ids.size()) : 0;
    active_count_label->set_text(
        PetText::fmt("出战 {0}/{1}", {std::to_string(active), std::to_string(PetCollectionData::MAX_ACTIVE_PETS)}));
    active_count_label->add_theme_color_override("font_color",
                                                 active >= PetCollectionData::MAX_ACTIVE_PETS ? GOLD : LIGHT_BLUE);
}

void PetWorkshop::_refresh_pet_list() {
    // Sort keys worked out once per pet, not once per comparison.
    struct Row {
        PetRef pet;
        std::shared_ptr<PetSpeciesData> species;
        int64_t depth, order;
        std::string name;
    };
    std::vector<Row> rows;
    if (_collection) {
        rows.reserve(_collection->pets.size());
        for (const PetRef& pet : _collection->pets) {
            auto species = PetCatalog::get_species(pet->species_id);
            rows.push_back({pet, species, PetCatalog::get_species_boss_unlock_depth(species.get()),
                            PetCatalog::get_species_type_sort_order(species.get()),
                            pet->get_display_name(species.get())});
        }
    }
    // Greater boss unlock depth comes first, then the type order, then the higher level, then the
    // name. The unique id settles the rest, so equal pets do not swap places between refreshes.
    // With equal depth and type, level 9 stands above level 5 whatever their names.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.order != b.order) return a.order < b.order;
        if (a.pet->level != b.pet->level) return a.pet->level > b.pet->level;
        if (a.name != b.name) return a.name < b.name;
        return a.pet->instance_id < b.pet->instance_id;
    });
    if (_pet_empty == nullptr) _pet_empty = UiKit::label(pet_list, "暂无宠物", GameTheme::DIM_LABEL, "EmptyLabel");
    _pet_empty->set_visible(rows.empty());
    // The buttons are kept and relabelled: a refresh after each feeding must stay cheap with 100 pets.
    while (_pet_buttons.size() < rows.size()) {
        const size_t index = _pet_buttons.size();
        Button* b = UiKit::button(pet_list, "PetButton", "", GameTheme::SMALL_BUTTON);
        b->set_custom_minimum_size({108, 16});
        b->set_text_alignment(HorizontalAlignment::LEFT);
        b->set_clip_text(true);
        // The button remembers its place and not a pet, because a refresh may put another pet
        // there. The id is read from _pet_button_ids at the press, and the range test covers a
        // button whose place is no longer in use.
        b->pressed.connect(
            [this, index] {
                if (index < _pet_button_ids.size()) select_pet(_pet_button_ids[index]);
            },
            this);
        _pet_buttons.push_back(b);
    }
    // Must match the rows of this refresh, as the buttons' handlers read their pet from it.
    _pet_button_ids.resize(rows.size());
    for (size_t i = 0; i < _pet_buttons.size(); ++i) {
        Button* b = _pet_buttons[i];
        b->set_visible(i < rows.size());
        if (i >= rows.size()) continue;
        const Row& row = rows[i];
        const bool selected = _kind == SelectionKind::PET && row.pet->instance_id == _pet_id;
        _pet_button_ids[i] = row.pet->instance_id;
        b->set_text(pet_list_text(*row.pet));
        b->set_self_modulate(selected ? LIGHT_GOLD_TINT : GREY_TINT);
        Color text = row.species ? role_color(row.species.get(), false) : LIGHT_GOLD_TINT;
        // The selected pet keeps the full colour of its role, and the others are paled, so the
        // text supports the tint of the button.
        if (!selected && row.species) text = lighten(text, 0.35f);
        b->add_theme_color_override("font_color", text);
    }
}

void PetWorkshop::_refresh_egg_grid() {
    _clear(egg_grid);
    bool any = false;
    // Inventory eggs come first, then the eggs held by the collection itself. The two kinds are
    // selected differently, the former by item and the latter by egg id, and so are hatched by
    // different calls.
    for (const PetCollectionData::InventoryEntry& e : PetCollectionData::list_inventory_pet_eggs(_inventory)) {
        any = true;
        const bool selected = _kind == SelectionKind::INVENTORY_EGG && same_item(_egg_item.get(), e.item.get());
        // The handler holds its own shared pointer to the item, so it stays usable after the list
        // of entries is gone.
        _make_cell(egg_grid, e.item, e.quantity, selected, false,
                   [this, item = e.item] { select_inventory_egg(item); });
    }
    if (_collection) {
        for (const PetEggRef& egg : _collection->eggs) {
            any = true;
            const auto species = PetCatalog::get_species(egg->species_id);
            const auto icon = PetStarUtil::build_select_display_item(species.get());
            const bool selected = _kind == SelectionKind::SLOT_EGG && egg->egg_id == _egg_id;
            _make_cell(egg_grid, icon, 1, selected, false, [this, id = egg->egg_id] { select_slot_egg(id); });
        }
    }
    if (!any) UiKit::label(egg_grid, "无宠物蛋", GameTheme::DIM_LABEL, "EmptyLabel");
}

void PetWorkshop::_refresh_food_grid() {
    _clear(food_grid);
    const auto foods = PetCollectionData::list_inventory_pet_foods(_inventory);
    if (foods.empty()) {
        UiKit::label(food_grid, "无", GameTheme::DIM_LABEL, "EmptyLabel");
        return;
    }
    for (const PetCollectionData::InventoryEntry& e : foods) {
        _make_cell(food_grid, e.item, e.quantity, same_item(_food_item.get(), e.item.get()), true,
                   [this, item = e.item] { select_food(item); });
    }
}

// Expects a non-null species and an emptied milestone_list: it appends rows and does not remove
// old ones, which _refresh_detail does beforehand. Level and stars decide which rows count as
// unlocked.
void PetWorkshop::_show_species(const PetSpeciesData* species, int64_t level, int64_t stars) {
    detail_icon->set_texture(icon_of(PetStarUtil::build_select_display_item(species).get()));
    detail_type->add_theme_color_override("font_color", role_color(species, true));
    milestone_block->set_visible(true);
    for (const PetMilestoneRow& row : species->get_milestones(stars)) {
        const bool unlocked = species->is_milestone_unlocked(row, level, stars);
        auto* panel = milestone_list->make_child<PanelContainer>();
        panel->set_name("MilestoneRow");
        panel->add_theme_stylebox_override(
            "panel", unlocked ? UiStyle::box(Color(0.16f, 0.32f, 0.2f, 1), Color(0.3f, 0.55f, 0.35f, 1), 1, 2, 3, 1)
                              : UiStyle::box(Color(0.1f, 0.11f, 0.14f, 1), Color(0.2f, 0.23f, 0.28f, 1), 1, 2, 3, 1));
        Label* text =
            UiKit::label(panel, (unlocked ? "✓ " : "· ") + species->format_milestone_line(row), "", "MilestoneText");
        text->add_theme_color_override("font_color", unlocked ? UNLOCKED_TEXT : LOCKED_TEXT);
    }
}

void PetWorkshop::_refresh_detail() {
    // Everything is first put back to the "nothing selected" state. The branches below can then
    // simply return, for example when a selected egg no longer exists, and no text of the former
    // selection remains.
    _clear(milestone_list);
    detail_title->set_text(PetText::tr("请选择宠物蛋"));
    detail_type->set_text(PetText::tr("点击右侧格子查看详情"));
    detail_type->add_theme_color_override("font_color", NEUTRAL_TYPE);
    detail_level->set_text("");
    milestone_block->set_visible(false);
    detail_icon->set_texture(icon_of(nullptr));
    incubator_block->set_visible(_kind == SelectionKind::INVENTORY_EGG || _kind == SelectionKind::SLOT_EGG);
    // Incubators matter for hatching only, so the row is rebuilt only when an egg is selected.
    if (incubator_block->is_visible()) {
        _clear(incubator_row);
        const auto incubators = PetCollectionData::list_inventory_incubators(_inventory);
        if (incubators.empty()) UiKit::label(incubator_row, "无", GameTheme::DIM_LABEL, "EmptyLabel");
        for (const PetCollectionData::InventoryEntry& e : incubators) {
            auto* w = incubator_row->make_child<ItemIconCount>();
            w->setup(e.item, e.quantity, LIGHT_BLUE, {18, 18}, GameTheme::BODY_FONT_SIZE);
            w->info_requested.connect(
                [this](std::shared_ptr<ItemData> item, Control* anchor) { ItemInfoPopup::toggle(this, item, anchor); },
                this);
        }
    }
    std::shared_ptr<PetSpeciesData> species;
    if (_kind == SelectionKind::INVENTORY_EGG) species = PetCatalog::get_species_for_egg_item(_egg_item.get());
    if (_kind == SelectionKind::SLOT_EGG && _collection)
        if (const PetEggRef egg = _collection->get_egg_by_id(_egg_id))
            species = PetCatalog::get_species(egg->species_id);
    if ((_kind == SelectionKind::INVENTORY_EGG || _kind == SelectionKind::SLOT_EGG) && species) {
        detail_title->set_text(PetText::tr(species->display_name));
        detail_type->set_text(species->get_type_label());
        detail_level->set_text(PetText::fmt("Lv.1 预览 · {0}", {species->get_milestone_path_hint(0)}));
        // An egg has no level yet, so it is previewed as a fresh pet: level 1 with 0 stars, the
        // same values the preview line above is built for.
        _show_species(species.get(), 1, 0);
        return;
    }
    const PetRef pet = get_selected_pet();
    if (pet == nullptr) return;
    species = PetCatalog::get_species(pet->species_id);
    const bool active = _collection->is_active(pet->instance_id);
    detail_title->set_text(pet->get_display_name(species.get()) + PetStarUtil::format_star_suffix(pet->star_level));
    detail_type->set_text((species ? species->get_type_label() : std::string()) +
                          (active ? PetText::tr("【出战】") : ""));
    detail_level->set_text(level_line(*pet, species.get()));
    // A pet of an unknown species still shows its name and level, but gets no milestones.
    if (species) _show_species(species.get(), pet->level, pet->star_level);
}

void PetWorkshop::_refresh_buttons() {
    const PetRef pet = get_selected_pet();
    const bool has_pet = pet != nullptr;
    auto tint = [](Button* b, bool lit, Color c) { b->set_self_modulate(lit ? c : WHITE); };
    hatch_button->set_visible(!has_pet);
    bool can_hatch = false;
    // The same error queries guard press_hatch, so the button is enabled exactly when they report
    // no reason against hatching.
    if (_collection && _kind == SelectionKind::INVENTORY_EGG)
        can_hatch = _collection->get_hatch_inventory_error(_inventory, _egg_item.get()).empty();
    if (_collection && _kind == SelectionKind::SLOT_EGG)
        can_hatch = _collection->get_hatch_slot_error(_inventory, _egg_id).empty();
    hatch_button->set_disabled(!can_hatch);
    tint(hatch_button, can_hatch, Color(1, 0.92f, 0.55f, 1));
    for (Button* b : {feed_button, inherit_button, discard_button, active_button, star_upgrade_button})
        b->set_visible(has_pet);
    active_button->set_text(PetText::tr(has_pet && _collection->is_active(pet->instance_id) ? "取消" : "出战"));
    // The five pet buttons are hidden now, so their states need no update; below this point pet
    // and _collection are both set.
    if (!has_pet) return;
    const auto species = PetCatalog::get_species(pet->species_id);
    // An unknown species counts as below the cap, so it does not block feeding here.
    const bool below_cap = species == nullptr || !PetStarUtil::is_at_level_cap(pet.get(), species.get());
    const bool can_feed = below_cap && PetCollectionData::has_inventory_pet_food(_inventory);
    feed_button->set_disabled(!can_feed);
    tint(feed_button, can_feed, Color(1, 0.92f, 0.62f, 1));
    // The XP test stands first and spares the search through the collection for a pet that has
    // nothing to pass on.
    const bool can_inherit = pet->current_xp > 0 && PetInheritService::has_inherit_target(_collection.get(), pet.get());
    inherit_button->set_disabled(!can_inherit);
    tint(inherit_button, can_inherit, Color(0.78f, 0.92f, 1, 1));
    discard_button->set_disabled(false);
    tint(discard_button, true, Color(1, 0.72f, 0.72f, 1));
    active_button->set_disabled(false);
    tint(active_button, _collection->is_active(pet->instance_id), Color(0.72f, 0.95f, 1, 1));
    // Stays enabled even when an upgrade is impossible, so that a press can toast the reason. The
    // tint alone shows whether the upgrade is possible now.
    star_upgrade_button->set_disabled(false);
    tint(star_upgrade_button, PetStarUtil::get_star_upgrade_block_reason(_collection.get(), pet.get()).empty(),
         Color(1, 0.92f, 0.62f, 1));
}

// ---------------------------------------------------------------------------------------------- actions

void PetWorkshop::press_hatch() {
    if (_collection == nullptr) return;
    PetRef pet;
    if (_kind == SelectionKind::INVENTORY_EGG) {
        // Asked again at the press, because the inventory may have changed since the button was
        // drawn.
        if (std::string e = _collection->get_hatch_inventory_error(_inventory, _egg_item.get()); !e.empty())
            return _warn(e);
        const std::shared_ptr<ItemData> egg = _egg_item; // the slot it lies in may empty
        // The scope ends with this branch, so the signals raised by the hatching are ignored,
        // while the refresh below runs with the flag cleared.
        ActingScope acting(_acting);
        pet = _collection->hatch_inventory_egg(_inventory, egg.get());
    } else if (_kind == SelectionKind::SLOT_EGG) {
        if (std::string e = _collection->get_hatch_slot_error(_inventory, _egg_id); !e.empty()) return _warn(e);
        ActingScope acting(_acting);
        pet = _collection->hatch_slot_egg(_inventory, _egg_id);
    } else {
        return;
    }
    if (pet == nullptr) {
        _warn(_collection->last_hatch_message.empty() ? PetText::tr("孵化失败") : _collection->last_hatch_message);
        // The lists are redrawn after a failed attempt too, because the signals sent during it
        // were ignored.
        refresh_all();
        return;
    }
    // The selection moves from the egg to the new pet, so its detail and its buttons appear at
    // once.
    _kind = SelectionKind::PET;
    _pet_id = pet->instance_id;
    _egg_id.clear();
    _egg_item.reset();
    refresh_all();
    if (auto* pets = autoload<PetManager>()) pets->flush_pending_collection_save();
}

void PetWorkshop::press_feed() {
    if (_collection == nullptr || _pet_id.empty() || _kind != SelectionKind::PET) return;
    std::string e;
    {
        ActingScope acting(_acting);
        // An empty answer means success; otherwise it holds the reason to toast. The block around
        // the call ends the scope before the refreshes.
        e = _collection->upgrade_pet(_inventory, _pet_id);
    }
    if (!e.empty()) return _warn(e);
    _refresh_pet_list();
    _refresh_food_grid();
    _refresh_detail();
    _refresh_buttons();
    if (auto* pets = autoload<PetManager>()) {
        // Asked for with false here, unlike the true of the two services, and left to the flush
        // timer or to close, so a run of quick feedings need not write each time.
        pets->save_collection(false);
        pets->refresh_player_bonuses();
    }
    _flush_timer->start(FLUSH_DELAY_SEC);
}

void PetWorkshop::press_inherit() {
    const PetRef pet = get_selected_pet();
    if (pet == nullptr) return;
    // The callback goes along with the chooser, so it holds the panel weakly and does nothing when
    // the panel is gone by the time the player confirms.
    WeakRef<PetWorkshop> weak(this);
    const bool started = PetInheritService::try_begin_from_workshop(this, _collection, pet, [weak] {
        PetWorkshop* self = weak.get();
        if (self == nullptr) return;
        self->_refresh_pet_list();
        self->_refresh_detail();
        self->_refresh_buttons();
        if (auto* pets = autoload<PetManager>()) pets->flush_pending_collection_save();
    });
    // The service returns false without a message, so the toast is shown here.
    if (!started) _warn(PetText::tr("没有可继承的经验或目标宠物"));
}

void PetWorkshop::press_discard() {
    const PetRef pet = get_selected_pet();
    if (pet == nullptr) return;
    // Made once and then kept, so its signals are connected a single time. The typed pointer is
    // taken before add_child receives ownership; if the scene is of another type, _confirm stays
    // null and the next press tries again.
    if (_confirm == nullptr) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(PanelConfirmDialog::SCENE_PATH);
        _confirm = dynamic_cast<PanelConfirmDialog*>(made.get());
        if (_confirm == nullptr) return;
        add_child(std::move(made));
        _confirm->confirmed.connect([this] { confirm_pending(); }, this);
        _confirm->cancelled.connect([this] { cancel_pending(); }, this);
    }
    // Remembers which question is open; confirm_pending acts only on this value and cancel_pending
    // erases it.
    _pending = "discard";
    const auto species = PetCatalog::get_species(pet->species_id);
    _confirm->show_dialog(PetText::tr("确认丢弃"), PetText::fmt("确定要永久丢弃 {0} 吗？此操作不可撤销。",
                                                                {pet->get_display_name(species.get())}));
}

void PetWorkshop::confirm_pending() {
    const std::string action = _pending;
    // Cleared before anything else happens, so one confirmation discards at most one pet. If the
    // workshop was closed in the meantime, _collection is null and nothing is discarded.
    _pending.clear();
    if (action != "discard" || _collection == nullptr) return;
    bool discarded = false;
    {
        ActingScope acting(_acting);
        discarded = _collection->discard_pet(_pet_id);
    }
    if (!discarded) return _warn(PetText::tr("丢弃失败"));
    // The selected id belongs to the discarded pet, so it is dropped before the refresh, which
    // then shows the empty detail and the hatch button.
    _clear_selection();
    refresh_all();
    if (auto* pets = autoload<PetManager>()) pets->flush_pending_collection_save();
}

void PetWorkshop::cancel_pending() { _pending.clear(); }

void PetWorkshop::press_active() {
    if (_collection == nullptr || _pet_id.empty() || _kind != SelectionKind::PET) return;
    std::string e;
    {
        ActingScope acting(_acting);
        // One call both deploys and withdraws, depending on the current state. A refusal comes
        // back as text, and then nothing is redrawn.
        e = _collection->toggle_active_pet(_pet_id);
    }
    if (!e.empty()) return _warn(e);
    _refresh_header();
    _refresh_pet_list();
    _refresh_detail();
    _refresh_buttons();
}

void PetWorkshop::press_star_upgrade() {
    const PetRef pet = get_selected_pet();
    if (pet == nullptr) return;
    // Its result is not used: refusals by the star rules are toasted by the service, and a
    // successful fusion reaches the panel through _on_collection_changed.
    PetStarUpgradeService::try_begin_from_workshop(this, _collection, pet);
}
