/*
 * Shows the catalog's entries as a grid of cells narrowed by three drop-down lists. _ready fills
 * the lists, and each change of choice passes through _on_filter_changed, which adjusts which
 * lists are visible and rebuilds the grid from the current_* getters. open resets the choices and
 * rebuilds in the same way. Cells report presses through info_requested, and the panel answers
 * with the shared ItemInfoPopup. _input sees presses while that tooltip is up and decides whether
 * they dismiss it or go on to a cell.
 */
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"

#include "engine/input/input_events.hpp"
#include "engine/scene/input_event.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/compendium/equip_compendium_catalog.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/option_popup_util.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(EquipmentCompendium::SCENE_PATH, EquipmentCompendium)

using Catalog = EquipCompendiumCatalog;

// ================================================================================ the cell

EquipmentCompendiumCell::EquipmentCompendiumCell() {
    set_focus_mode(FOCUS_NONE);
    set_theme_type_variation(GameTheme::SMALL_BUTTON);
    set_custom_minimum_size({64, 26});
    set_clip_text(true);
    set_text_alignment(HorizontalAlignment::LEFT); // the icon at the left, the name beside it
    // The name beside the icon: an English name wraps instead of being cut.
    _name = make_child<Label>();
    _name->set_name("NameLabel");
    _name->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _name->set_offset(SIDE_LEFT, NAME_LEFT);
    _name->set_offset(SIDE_RIGHT, -3.0f);
    _name->set_autowrap_mode(TextWrap::WORD_SMART);
    _name->set_vertical_alignment(VerticalAlignment::CENTER);
    // The label covers the button, so it must let the mouse through for the press to register.
    _name->set_mouse_filter(MOUSE_FILTER_IGNORE);
    pressed.connect(
        [this] {
            // A cell without an item stays silent, so listeners receive no null item.
            if (_item) info_requested.emit(_item, this);
        },
        this);
}

std::string EquipmentCompendiumCell::shorten(const std::string& name, int max_chars) {
    // Widths in half-characters: a Latin letter or digit takes half the room of a Chinese character.
    std::vector<size_t> starts;
    std::vector<int> widths;
    int total = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them leaves one offset
        // and one width per character, so the cut below can't split one.
        if ((byte & 0xC0) == 0x80) continue;
        starts.push_back(i);
        widths.push_back(byte < 0x80 ? 1 : 2);
        total += widths.back();
    }
    // With max_chars 5 the limit is 10 half-widths: five Chinese characters or ten Latin letters
    // pass unchanged.
    if (total <= 2 * max_chars) return name;
    // One character's room is given up for the ellipsis. Six Chinese characters (12 halves)
    // against max_chars 5 get a budget of 8, so four are kept.
    const int budget = 2 * std::max(1, max_chars - 1);
    size_t keep = 0;
    for (int used = 0; keep < widths.size() && used + widths[keep] <= budget; ++keep) used += widths[keep];
    keep = std::max<size_t>(keep, 1);
    // For max_chars of 1 or more the total exceeds the budget here, so the loop stopped before the
    // last character and starts[keep] exists. It is the byte offset of the first dropped
    // character, 12 after four three-byte ones.
    return TextFormat::cut_short(std::string_view(name).substr(0, starts[keep]));
}

void EquipmentCompendiumCell::setup(const std::string& entry_id, std::shared_ptr<ItemData> item) {
    _entry_id = entry_id;
    _item = std::move(item);
    set_icon(_item ? ItemDisplay::get_texture(_item.get()) : nullptr);
    const std::string name = _item ? ItemDisplay::get_item_name(_item.get()) : std::string();
    bool chinese = false;
    // In UTF-8 a byte of 0xE4 or more leads a character from U+4000 up, which takes in the main
    // block of Chinese characters. Accented Latin letters and "…" start with lower bytes, so a
    // name holding only those still counts as letters.
    for (unsigned char c : name) chinese = chinese || c >= 0xE4;
    _name->set_text(chinese ? shorten(name, max_name_chars) : name);
    _name->add_theme_font_size_override("font_size", chinese ? NAME_FONT_SIZE : LETTERS_FONT_SIZE);
    _name->set_max_lines_visible(chinese ? 2 : LETTERS_MAX_LINES);
}

// ================================================================================ the panel

EquipmentCompendium::EquipmentCompendium() {
    set_name("EquipmentCompendium");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    GameTheme::apply(this);
    UiKit::Modal modal = UiKit::modal(this);
    panel = modal.panel;
    auto* column = UiKit::column(panel, 3);
    UiKit::title(column, LocaleManager::tr("装备图鉴"));
    auto* filters = UiKit::button_row(column, 4, "FilterRow");
    const auto chooser = [&](const char* name) {
        auto* o = filters->make_child<OptionButton>();
        o->set_name(name);
        OptionPopupUtil::configure_option_button(o);
        return o;
    };
    category_option = chooser("CategoryOption");
    tier_option = chooser("TierOption");
    set_option = chooser("SetOption");
    count_label = UiKit::label(column, "", GameTheme::DIM_LABEL, "CountLabel");
    scroll = column->make_child<TouchDragScrollContainer>();
    scroll->set_name("ItemScroll");
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    grid = scroll->make_child<GridContainer>();
    grid->set_name("ItemGrid");
    grid->set_columns(GRID_COLUMNS);
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* row = UiKit::button_row(column, 6, "CloseRow");
    close_button = UiKit::button(row, "CloseButton", LocaleManager::tr("关闭"), GameTheme::SMALL_BUTTON);
}

void EquipmentCompendium::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_process_input(true);
    hide();
    OptionPopupUtil::add_entry(category_option, "全部", Catalog::ALL);
    // The section value doubles as the entry's id, which lets current_section return the selected
    // id directly. The loop needs the sections from WEAPON to BOSS_SET to be consecutive.
    for (int s = Catalog::WEAPON; s <= Catalog::BOSS_SET; ++s)
        category_option->add_item(Catalog::get_section_display_name(s), s);
    OptionPopupUtil::add_entry(tier_option, "全部品质", Catalog::TIER_ALL);
    OptionPopupUtil::add_entry(tier_option, "铁质", Catalog::TIER_IRON);
    OptionPopupUtil::add_entry(tier_option, "银质", Catalog::TIER_SILVER);
    OptionPopupUtil::add_entry(tier_option, "金质", Catalog::TIER_GOLD);
    int index = 0;
    for (const Catalog::SetOption& option : Catalog::get_boss_set_options()) {
        // The entries and _set_ids grow in step, so the position selected in the list is also the
        // index of its set id.
        set_option->add_item(option.id.empty() ? option.name : LocaleManager::tr(option.name), index++);
        _set_ids.push_back(option.id);
    }
    for (OptionButton* o : {category_option, tier_option, set_option}) {
        OptionPopupUtil::finalize_entries(o);
        o->select(0);
        // Connected after select(0), so setting the first choice can't start a rebuild while the
        // panel is still being prepared.
        o->item_selected.connect([this](int) { _on_filter_changed(); }, this);
    }
    close_button->pressed.connect([this] { close(); }, this);
    resized.connect([this] { UiKit::fit_modal_panel(this, panel, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN); }, this);
    Catalog::build_entries();
}

void EquipmentCompendium::_exit_tree() {
    // The tooltip is shared and not owned by this panel, so it has to be hidden here or it could
    // outlast the cell it was opened for.
    ItemInfoPopup::hide();
    Control::_exit_tree();
}

int EquipmentCompendium::current_section() const {
    const int id = category_option->get_selected_id();
    // A negative id means that nothing is selected, which counts as no filter.
    return id < 0 ? Catalog::ALL : id;
}

int EquipmentCompendium::current_tier() const {
    const int s = current_section();
    // A hidden tier list keeps its last choice. With gold chosen and the section then switched to
    // BOSS_SET, this returns TIER_ALL, so the old choice does not empty the grid.
    if (s < Catalog::WEAPON || s > Catalog::NECKLACE) return Catalog::TIER_ALL;
    const int id = tier_option->get_selected_id();
    return id < 0 ? Catalog::TIER_ALL : id;
}

std::string EquipmentCompendium::current_set_id() const {
    if (current_section() != Catalog::BOSS_SET) return "";
    const int i = set_option->get_selected();
    return i >= 0 && size_t(i) < _set_ids.size() ? _set_ids[size_t(i)] : "";
}

void EquipmentCompendium::_update_list_visibility() {
    const int s = current_section();
    // The range must match the one in current_tier, or a visible list would have no effect or a
    // hidden one would still filter.
    tier_option->set_visible(s >= Catalog::WEAPON && s <= Catalog::NECKLACE);
    set_option->set_visible(s == Catalog::BOSS_SET);
}

void EquipmentCompendium::_on_filter_changed() {
    // The tooltip may be anchored to a cell that the rebuild is about to remove.
    ItemInfoPopup::hide();
    _update_list_visibility();
    refresh_grid();
}

void EquipmentCompendium::refresh_grid() {
    for (auto& [id, cell] : _cells) {
        // Deletion is deferred; hiding the old cells first keeps them from taking up grid space
        // beside the new ones.
        cell->hide();
        cell->queue_free();
    }
    // Drops the pointers before the cells are freed, since _input walks this map to test
    // positions.
    _cells.clear();
    const auto found =
        Catalog::filter_entries(Catalog::build_entries(), current_section(), current_tier(), current_set_id());
    count_label->set_text(
        TextFormat::fill(LocaleManager::tr("共 %d 件 · 单击查看详情"), {std::to_string(found.size())}));
    for (const Catalog::Entry* e : found) {
        if (!e->item) continue;
        auto* cell = grid->make_child<EquipmentCompendiumCell>();
        cell->setup(e->id, e->item);
        cell->info_requested.connect(
            [this](std::shared_ptr<ItemData> item, Control* anchor) { ItemInfoPopup::toggle(this, item, anchor); },
            this);
        _cells[e->id] = cell;
    }
    if (!found.empty()) scroll->register_draggable_surface(grid);
}

void EquipmentCompendium::open() {
    show();
    ItemInfoPopup::hide();
    // The lists go back to their first entry before refresh_grid reads them, so each opening
    // starts unfiltered.
    for (OptionButton* o : {category_option, tier_option, set_option}) o->select(0);
    _update_list_visibility();
    UiKit::fit_modal_panel(this, panel, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN);
    refresh_grid();
    close_button->grab_focus();
}

void EquipmentCompendium::close() {
    // Keeps `closed` to one emission per showing, even if close is called again.
    if (!is_visible()) return;
    ItemInfoPopup::hide();
    hide();
    closed.emit();
}

void EquipmentCompendium::_input(InputEvent& event) {
    if (!is_visible()) return;
    if (ItemInfoPopup::is_visible()) {
        Vector2 at;
        bool press = false;
        if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event);
            mb && mb->pressed && mb->button_index == MouseButton::LEFT) {
            press = true;
            at = mb->global_position;
        } else if (auto* t = dynamic_cast<InputEventScreenTouch*>(&event); t && t->pressed) {
            press = true;
            at = t->position;
        }
        if (press && !ItemInfoPopup::is_point_on_tooltip(at)) {
            bool on_cell = false;
            // A press on a cell is left alone, because the cell toggles the tooltip itself; hiding
            // it here first would make a second press on the same cell show it again.
            for (auto& [id, cell] : _cells) on_cell = on_cell || cell->get_global_rect().has_point(at);
            if (!on_cell) {
                ItemInfoPopup::hide();
                // The press is used up by dismissing the tooltip, so one on the close button, for
                // example, needs repeating to close the panel.
                event.set_handled(true);
                return;
            }
        }
    }
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        // Cancel goes back one step at a time: the first press removes the tooltip, the next
        // closes the panel.
        if (ItemInfoPopup::is_visible())
            ItemInfoPopup::hide();
        else
            close();
        event.set_handled(true);
    }
}
