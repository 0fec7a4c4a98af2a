/*
 * Builds the small cells that show one butchery entry each: an icon, a short name, a progress bar
 * and a status line. The shared base cell creates the common column and keeps state, colour, text
 * and bar in step, while the fish and livestock cells add their own icon to the base's icon row. A
 * cell is constructed empty and then given an entry through setup, which works out meat and
 * duration and ends in the base's fill, leaving the cell pending with an empty bar. Later changes
 * come through set_progress and set_state.
 */
#include "src/scenes/ui/butchery_panel/butchery_queue_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"

QM_REGISTER_SCENE(ButcheryFishCell::SCENE_PATH, ButcheryFishCell)
QM_REGISTER_SCENE(ButcheryLivestockCell::SCENE_PATH, ButcheryLivestockCell)

namespace {
constexpr int SMALL_FONT = 7;

// Formats with one digit after the point, so 12.34 becomes "12.3"; snprintf bounds the write to
// the buffer.
std::string one_decimal(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", seconds);
    return buf;
}

// The UTF-8 characters of a text, one string each.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 鱼 starts with 0xE9, and 0xE9 >> 4 is 0xE, so 3
        // bytes. A byte that is no valid lead counts as 1, so the loop always advances.
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off at the end of the text yields just the bytes that are left.
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}
} // namespace

// ---------------------------------------------------------------- the shared cell

Color ButcheryQueueCell::state_color(State state) {
    switch (state) {
    case State::PENDING: return {0.72f, 0.76f, 0.82f, 1.0f};
    case State::PROCESSING: return {0.85f, 0.92f, 1.0f, 1.0f};
    case State::DONE: return {0.55f, 0.95f, 0.65f, 1.0f};
    case State::FAILED: return {1.0f, 0.5f, 0.45f, 1.0f};
    }
    // Reached only by a value outside the four states, which gets plain white.
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

const char* ButcheryQueueCell::state_text(State state) {
    switch (state) {
    case State::PENDING: return STATUS_PENDING;
    case State::PROCESSING: return STATUS_PROCESSING;
    case State::DONE: return STATUS_DONE;
    case State::FAILED: return STATUS_FAILED;
    }
    return STATUS_PENDING;
}

// Counts characters, not bytes, since a byte cut could split a Chinese character. A name of
// exactly NAME_MAX_CHARS comes back unchanged; a longer one keeps its first NAME_MAX_CHARS - 1
// characters and goes through cut_short.
std::string ButcheryQueueCell::short_name(const std::string& name) {
    const std::vector<std::string> chars = characters(name);
    if (int(chars.size()) <= NAME_MAX_CHARS) return name;
    std::string out;
    for (int i = 0; i < NAME_MAX_CHARS - 1; ++i) out += chars[size_t(i)];
    return TextFormat::cut_short(out);
}

ButcheryQueueCell::ButcheryQueueCell() {
    // The panel can pause the game while it is open; this mode keeps the cell processing then.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_theme_type_variation(GameTheme::PANEL);
    set_custom_minimum_size({CELL_WIDTH, 0.0f});
    // The parts inside ignore the mouse, so hovering anywhere on them reaches the cell, which
    // holds the tooltip set by fill.
    set_mouse_filter(MOUSE_FILTER_PASS);
    auto* column = make_child<VBoxContainer>();
    column->set_name("Column");
    column->set_separation(1);
    column->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* row = column->make_child<CenterContainer>();
    row->set_name("IconRow");
    row->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Kept for the derived constructors, which run after this one and put their icon here through
    // icon_row().
    _icon_row = row;
    _name = column->make_child<Label>();
    _name->set_name("NameLabel");
    _name->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _name->add_theme_font_size_override("font_size", SMALL_FONT);
    _name->set_meta("i18n_src", std::string());
    _name->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _progress = column->make_child<ProgressBar>();
    _progress->set_name("Progress");
    _progress->set_min(0.0);
    _progress->set_max(1.0);
    _progress->set_step(0.0);
    _progress->set_show_percentage(false);
    _progress->set_custom_minimum_size({0.0f, 4.0f});
    _progress->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _status = column->make_child<Label>();
    _status->set_name("StatusLabel");
    _status->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _status->add_theme_font_size_override("font_size", SMALL_FONT);
    _status->set_meta("i18n_src", std::string());
    _status->set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void ButcheryQueueCell::set_progress(double ratio) {
    // NaN would pass through std::clamp unchanged, so it is caught first. Infinity also becomes 0
    // here, not a full bar, while a finite 1.7 is clamped to 1.
    if (!std::isfinite(ratio)) ratio = 0.0;
    _progress->set_value(std::clamp(ratio, 0.0, 1.0));
}

// An empty text selects the translated default for the state; any other text is shown as given, so
// callers translate it beforehand. DONE fills the bar, but the other states leave it where it
// stands, so a failed job keeps the progress it had reached.
void ButcheryQueueCell::set_state(State state, const std::string& text) {
    _state = state;
    _status->add_theme_color_override("font_color", state_color(state));
    _status->set_text(text.empty() ? LocaleManager::tr(state_text(state)) : text);
    if (state == State::DONE) _progress->set_value(1.0);
}

// Last step of both setups. The bar is reset explicitly because going back to PENDING doesn't
// empty it, which matters when a finished cell is set up again.
void ButcheryQueueCell::fill(const std::string& name, const std::string& meat_line, double seconds,
                             const std::string& status) {
    set_tooltip_text(TextFormat::fill(LocaleManager::tr(TOOLTIP_FORMAT), {name, meat_line, one_decimal(seconds)}));
    set_progress(0.0);
    set_state(State::PENDING, status);
}

// ---------------------------------------------------------------- fish

ButcheryFishCell::ButcheryFishCell() {
    set_name("ButcheryFishCell");
    // Fixed-size holder that keeps the icon's room even while no slot exists; setup fills it.
    _icon_host = icon_row()->make_child<Control>();
    _icon_host->set_name("IconHost");
    _icon_host->set_custom_minimum_size({ICON_SIZE, ICON_SIZE});
    _icon_host->set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void ButcheryFishCell::setup(const ButcheryQueueManager::Entry& entry) {
    _entry = entry;
    set_state(State::PENDING);
    const ButcheryFishEntry& fish = _entry.fish;
    // One item slot for the cell's life; a new setup shows the new record in it.
    if (_slot == nullptr)
        if (std::unique_ptr<Node> made = SceneRegistry::instantiate(InventorySlot::SCENE_PATH)) {
            if (auto* slot = dynamic_cast<InventorySlot*>(made.get())) {
                // The raw pointer is taken before ownership moves to the icon host. If creation or
                // the cast fails, _slot stays null, the rest of the cell is still filled, and the
                // next setup tries again.
                _slot = slot;
                _icon_host->add_child(std::move(made));
                _slot->set_custom_minimum_size({ICON_SIZE, ICON_SIZE});
                _slot->set_size({ICON_SIZE, ICON_SIZE});
                _slot->set_mouse_filter(MOUSE_FILTER_IGNORE);
            }
        }
    if (_slot != nullptr) {
        auto record = std::make_shared<SlotData>(fish.item, 1);
        record->fish_weight_kg = fish.fish_weight_kg;
        record->fish_length_cm = fish.fish_length_cm;
        _slot->set_slot_data(record);
    }
    const std::string name = ItemDisplay::get_item_name(fish.item.get());
    get_name_label()->set_text(short_name(name));
    // Negative sizes count as 0 for the calculations, and so does NaN, because std::max returns
    // its first argument when the comparison fails. The slot record above keeps the raw values.
    const double kg = std::max(0.0, fish.fish_weight_kg), cm = std::max(0.0, fish.fish_length_cm);
    const std::string meat = std::to_string(ButcheryEconomy::compute_meat_amount(fish.item.get(), kg, cm));
    const double seconds = ButcheryEconomy::compute_butchery_duration_sec(fish.item.get(), kg, cm);
    fill(name, TextFormat::fill(LocaleManager::tr(MEAT_FORMAT), {meat}), seconds,
         TextFormat::fill(LocaleManager::tr(STATUS_FORMAT), {meat, one_decimal(seconds)}));
}

// ---------------------------------------------------------------- livestock

ButcheryLivestockCell::ButcheryLivestockCell() {
    set_name("ButcheryLivestockCell");
    _icon = icon_row()->make_child<TextureRect>();
    _icon->set_name("Icon");
    _icon->set_custom_minimum_size({ICON_SIZE, ICON_SIZE});
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Shown until a setup brings an icon of the species.
    _icon->set_texture(TextureLoader::load(DEFAULT_ICON));
}

void ButcheryLivestockCell::setup(const ButcheryQueueManager::Entry& entry) {
    _entry = entry;
    set_state(State::PENDING);
    const ButcheryLivestockEntry& animal = _entry.livestock;
    const std::string name = animal.display_name.empty() ? LocaleManager::tr(FALLBACK_NAME) : animal.display_name;
    // Slots count from 0 but are shown from 1, so slot 0 reads as 1. Unlike a fish name, this text
    // isn't passed through short_name.
    get_name_label()->set_text(
        TextFormat::fill(LocaleManager::tr(NAME_FORMAT), {name, std::to_string(animal.slot + 1)}));
    if (animal.species_icon) _icon->set_texture(animal.species_icon);
    const int64_t meat = FarmLivestockCatalog::get_meat_yield(animal.species);
    const double seconds = LivestockButcheryService::compute_butchery_duration_sec(animal.species);
    const auto meat_item = FarmLivestockCatalog::get_meat_item(animal.species);
    // A species without a meat item still gets a readable status through the translated fallback.
    const std::string meat_name =
        meat_item ? ItemDisplay::get_item_name(meat_item.get()) : LocaleManager::tr(FALLBACK_MEAT);
    fill(name, LivestockButcheryService::format_meat_preview(animal.species), seconds,
         TextFormat::fill(LocaleManager::tr(STATUS_FORMAT), {meat_name, std::to_string(meat), one_decimal(seconds)}));
}
