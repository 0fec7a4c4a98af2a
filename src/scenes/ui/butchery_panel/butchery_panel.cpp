/*
 * Lets the player pick fish or adult animals and hand them to the butchery queue, then shows that
 * queue as it is worked off. Picks go from a chooser popup through on_fish_selected() or
 * on_livestock_selected() into a pending list, and a start button moves that list into
 * ButcheryQueueManager; fish picked while the queue runs skip the pending list. Each grid shows
 * pending picks, queued entries and the running job together. Choosing and starting need the
 * backpack that open() stores. The queue_changed signal redraws an open panel, while _process()
 * moves only the running cell's bar.
 */
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"

#include <algorithm>
#include <set>

#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/ui/butchery_panel/butchery_queue_cells.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(ButcheryPanel::SCENE_PATH, ButcheryPanel)

namespace {
constexpr Vector2 PREFERRED_SIZE{320.0f, 248.0f};
constexpr float EDGE_MARGIN = 8.0f;
std::string tr(const char* key) { return LocaleManager::tr(key); }

bool is_backdrop_press(const InputEvent& e) {
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&e))
        return mb->pressed && mb->button_index == MouseButton::LEFT;
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&e)) return t->pressed;
    return false;
}

// Share of the job done, for the bar: 3 of 12 seconds gives 0.25. The divisor is at least 0.001,
// so a due time of 0 does not divide by zero, and the clamp holds an overlong job at 1.
double job_ratio(const ButcheryQueueManager::Job& job) {
    return std::clamp(job.elapsed / std::max(0.001, job.due_sec()), 0.0, 1.0);
}

// Describes one fish for the chooser, always with quantity 1. Key, slot and inventory index come
// through unchanged, as on_fish_selected() needs them to trace the pick back to its source.
ItemSelectEntry fish_select_entry(const ButcheryQueueManager::Entry& e, const std::shared_ptr<InventoryData>& inv) {
    ItemSelectEntry s;
    s.slot_idx = e.fish.slot_idx;
    s.inv_idx = e.fish.inv_idx;
    s.key = e.fish.key;
    s.inventory = inv;
    s.item = e.fish.item;
    s.quantity = 1;
    s.identity_key = e.fish.identity_key;
    s.fish_weight_kg = e.fish.fish_weight_kg;
    s.fish_length_cm = e.fish.fish_length_cm;
    s.has_fish_size = true;
    if (e.source == "barrel") s.cell_label = LocaleManager::tr(ButcheryPanel::BARREL_MARK);
    return s;
}
} // namespace

ButcheryPanel::ButcheryPanel() {
    set_name("ButcheryPanel");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    const UiKit::Modal modal = UiKit::modal(this);
    _dim = modal.backdrop;
    _dim->set_name("Dim");
    _panel = modal.panel;
    _panel->set_mouse_filter(MOUSE_FILTER_STOP);
    VBoxContainer* column = UiKit::column(_panel, 3);
    auto* header = column->make_child<HBoxContainer>();
    header->set_name("Header");
    header->set_separation(6);
    _title = UiKit::title(header, "", "TitleLabel");
    _title->set_h_size_flags(SIZE_EXPAND_FILL);
    _close = UiKit::button(header, "CloseButton", CLOSE, GameTheme::SMALL_BUTTON);
    _hint = UiKit::label(column, "", GameTheme::DIM_LABEL, "HintLabel");
    _hint->set_autowrap_mode(TextWrap::WORD);
    _hint->add_theme_font_size_override("font_size", 7);
    _tabs = column->make_child<TabContainer>();
    _tabs->set_name("MainTabs");
    _tabs->set_v_size_flags(SIZE_EXPAND_FILL);
    // The fish page is built first and so becomes tab 0, the index that _ready() titles as fish
    // and open() selects.
    _fish = _build_tab("", "FishScroll", "FishGrid", "EmptyLabel", GRID_COLUMNS);
    _livestock =
        _build_tab("Livestock", "LivestockScroll", "LivestockGrid", "LivestockEmptyLabel", LIVESTOCK_GRID_COLUMNS);
}

ButcheryPanel::Tab ButcheryPanel::_build_tab(const char* prefix, const char* scroll_name, const char* grid_name,
                                             const char* empty_name, int columns) {
    const std::string p = prefix;
    Tab tab;
    // The prefix makes the node names differ between the tabs: Livestock gives LivestockPage and
    // LivestockSelectButton, while the empty prefix gives FishPage and plain SelectButton.
    auto* page = UiKit::column(_tabs, 3, (p.empty() ? std::string("FishPage") : p + "Page").c_str());
    tab.count = UiKit::label(page, "", GameTheme::DIM_LABEL, (p + "QueueLabel").c_str());
    tab.count->set_meta("i18n_src", std::string());
    tab.scroll = page->make_child<TouchDragScrollContainer>();
    tab.scroll->set_name(scroll_name);
    tab.scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    tab.scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    tab.grid = tab.scroll->make_child<GridContainer>();
    tab.grid->set_name(grid_name);
    tab.grid->set_columns(columns);
    tab.grid->add_theme_constant_override("h_separation", 3);
    tab.grid->add_theme_constant_override("v_separation", 3);
    tab.grid->set_h_size_flags(SIZE_EXPAND_FILL);
    tab.empty = UiKit::label(page, p.empty() ? EMPTY_FISH : EMPTY_LIVESTOCK, GameTheme::DIM_LABEL, empty_name);
    tab.empty->set_horizontal_alignment(HorizontalAlignment::CENTER);
    tab.empty->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* row = UiKit::button_row(page, 6, (p + "Buttons").c_str());
    tab.select = UiKit::button(row, (p + "SelectButton").c_str(), SELECT, GameTheme::SMALL_BUTTON);
    tab.start = UiKit::button(row, (p + "StartButton").c_str(), START, GameTheme::SMALL_BUTTON);
    tab.clear = UiKit::button(row, (p + "ClearButton").c_str(), CLEAR, GameTheme::SMALL_BUTTON);
    return tab;
}

void ButcheryPanel::_ready() {
    // open() may pause the game under its own reason, so the panel has to go on processing while
    // the tree is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    GameTheme::apply(this);
    _tabs->set_tab_title(0, tr(TAB_FISH));
    _tabs->set_tab_title(1, tr(TAB_LIVESTOCK));
    _dim->gui_input.connect(
        [this](InputEvent& e) {
            if (!_open || _popup_open || !is_backdrop_press(e)) return;
            e.set_handled(true);
            close();
        },
        this);
    _close->pressed.connect([this] { close(); }, this);
    _fish.select->pressed.connect([this] { press_fish_select(); }, this);
    _fish.start->pressed.connect([this] { press_fish_start(); }, this);
    _fish.clear->pressed.connect([this] { press_fish_clear(); }, this);
    _livestock.select->pressed.connect([this] { press_livestock_select(); }, this);
    _livestock.start->pressed.connect([this] { press_livestock_start(); }, this);
    _livestock.clear->pressed.connect([this] { press_livestock_clear(); }, this);
    // Connected once, not on each open(); _on_queue_changed() ignores the signal while the panel
    // is closed.
    if (ButcheryQueueManager* q = _queue()) q->queue_changed.connect([this] { _on_queue_changed(); }, this);
    Viewport::main().size_changed.connect(
        [this] {
            if (_open) UiKit::fit_modal_panel(this, _panel, PREFERRED_SIZE, EDGE_MARGIN);
        },
        this);
    set_process(false);
    hide();
}

// ---------------------------------------------------------------- opening and closing

void ButcheryPanel::open(const std::shared_ptr<InventoryData>& backpack, const Config& config) {
    // A second call while open is ignored, so it neither replaces the configuration nor drops the
    // current picks.
    if (_open) return;
    _config = config;
    _backpack = backpack;
    _open = true;
    _closing = false;
    _popup_open = false;
    _pending_fish.clear();
    _pending_livestock.clear();
    _barrel_lookup.clear();
    _title->set_text(config.title.empty() ? tr(TITLE) : config.title);
    _hint->set_text(config.hint.empty() ? tr(HINT_LINE_QUEUE) + "\n" + tr(HINT_LINE_STORAGE) : config.hint);
    UiKit::fit_modal_panel(this, _panel, PREFERRED_SIZE, EDGE_MARGIN);
    // This block is paired with the release in close(); _exit_tree() releases it if the panel
    // leaves the tree while still open.
    ItemInfoPopup::set_overlay_input_block(this, true);
    show();
    if (ScreenStack* stack = ScreenStack::of(this)) {
        ScreenStack::ScreenOptions options;
        if (config.pause_game) options.pause_reason = PAUSE_REASON;
        // The callback given to the screen stack holds the panel weakly and does nothing once the
        // panel is freed.
        WeakRef<ButcheryPanel> self(this);
        options.on_back = [self] {
            if (ButcheryPanel* panel = self.get()) panel->close();
        };
        stack->push_screen(this, std::move(options));
    }
    ScreenStack::apply_process_always(this);
    _tabs->set_current_tab(0);
    // A halted queue says why at once, as the farm panel does.
    if (_farm_blocked()) _toast(FarmManager::TIME_ANOMALY_MSG, GameNotificationHub::WARNING);
    // The mirror is renewed before the player can press anything, as the start, clear and fish
    // selection handlers read it rather than the queue.
    _update_busy();
    _redraw_fish();
    _redraw_livestock();
    _update_buttons();
    _decide_progress();
}

void ButcheryPanel::close() {
    // Closing the popup or popping the screen could lead back here, and the flag makes such a
    // nested call return at once.
    if (!_open || _closing) return;
    _closing = true;
    if (ItemSelectPopup* popup = _popup.get()) popup->close_popup();
    _popup.reset();
    _popup_open = false;
    ItemInfoPopup::hide();
    ItemInfoPopup::set_overlay_input_block(this, false);
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    // Picks that were never started go with the panel; what the queue holds goes on.
    _pending_fish.clear();
    _pending_livestock.clear();
    _barrel_lookup.clear();
    _clear_cells(_fish.grid);
    _clear_cells(_livestock.grid);
    _open = false;
    _progress_live = false;
    set_process(false);
    hide();
    _closing = false;
    // Emitted last, when the panel's state is fully reset, so a listener may call open() again
    // straight away.
    closed.emit();
}

// Leaving the tree without close() still has to take the panel off the screen stack and give back
// the input block. The closed signal is not sent on this path.
void ButcheryPanel::_exit_tree() {
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    if (_open) ItemInfoPopup::set_overlay_input_block(this, false);
    _open = false;
}

void ButcheryPanel::_input(InputEvent& event) {
    if (!_open || event.is_handled()) return;
    if (!event.is_action_pressed("ui_cancel") && !event.is_action_pressed("escape")) return;
    // Marked handled before anything closes, so handlers that check the flag do not act on the
    // same press.
    event.set_handled(true);
    // The chooser above the panel goes first; the panel closes at the next press.
    if (ItemSelectPopup* popup = _popup.get()) {
        popup->press_cancel();
        return;
    }
    close();
}

// ---------------------------------------------------------------- state

ButcheryQueueManager* ButcheryPanel::_queue() const { return autoload<ButcheryQueueManager>(); }

bool ButcheryPanel::_busy() const {
    const ButcheryQueueManager* q = _queue();
    return q != nullptr && q->is_queue_processing();
}

bool ButcheryPanel::_farm_blocked() const {
    auto* farm = autoload<FarmManager>();
    return farm != nullptr && farm->is_time_cheat_blocked();
}

// Keeps the last queue state the panel reacted to. Several handlers decide by this copy, while the
// buttons and the progress switch ask _busy() directly, so it has to be renewed when the queue
// reports a change.
void ButcheryPanel::_update_busy() { _busy_mirror = _busy(); }

// Tells press_fish_select() which message fits an empty candidate list: MSG_NO_MORE_FISH if fish
// are pending, queued or being processed, otherwise MSG_NO_FISH.
bool ButcheryPanel::_fish_on_its_way() const {
    if (!_pending_fish.empty()) return true;
    const ButcheryQueueManager* q = _queue();
    return q != nullptr &&
           (!q->get_fish_queue().empty() || (q->get_active_job().active && !q->get_active_job().livestock));
}

// Keys of the fish that are already spoken for. The running job is added by itself, as it is held
// apart from the queue's list and its fish could otherwise be picked again.
std::vector<std::string> ButcheryPanel::_reserved_fish_keys() const {
    std::vector<std::string> keys;
    for (const Entry& e : _pending_fish) keys.push_back(e.fish.key);
    if (const ButcheryQueueManager* q = _queue()) {
        for (const Entry& e : q->get_fish_queue()) keys.push_back(e.fish.key);
        if (q->get_active_job().active && !q->get_active_job().livestock)
            keys.push_back(q->get_active_job().entry.fish.key);
    }
    return keys;
}

void ButcheryPanel::_toast(const std::string& text, int kind) const {
    GameNotificationHub::toast(text, kind, TOAST_SEC);
}

// ---------------------------------------------------------------- fish

std::vector<ButcheryPanel::Entry> ButcheryPanel::collect_fish_candidates() {
    std::vector<Entry> out;
    // The lookup is rebuilt with each candidate list, and on_fish_selected() uses it to tell
    // barrel fish from backpack fish, so a selection must belong to the latest list.
    _barrel_lookup.clear();
    for (const ButcheryFishEntry& f : ButcheryService::list_fish_entries(_backpack)) {
        Entry e;
        e.fish = f;
        out.push_back(std::move(e));
    }
    if (SceneTree* tree = get_tree())
        for (Node* node : tree->get_nodes_in_group(FishBarrel::GROUP)) {
            auto* barrel = dynamic_cast<FishBarrel*>(node);
            if (barrel == nullptr || !is_instance_valid(barrel) || !barrel->get_inventory_data()) continue;
            const auto inventory = barrel->get_inventory_data();
            for (ButcheryFishEntry f : ButcheryService::list_fish_entries(inventory)) {
                // Slot numbers repeat between barrels, so the key also carries the barrel's id:
                // slot 3 of a barrel with id b1 becomes barrel:b1:3.
                f.key = "barrel:" + barrel->placed_id + ":" + std::to_string(f.slot_idx);
                f.inv_idx = 1;
                Entry e;
                e.fish = f;
                e.source = "barrel";
                e.barrel_id = barrel->placed_id;
                e.barrel_inv = inventory;
                _barrel_lookup[f.key] = BarrelRef{inventory, barrel->placed_id};
                out.push_back(std::move(e));
            }
        }
    // Fish already pending, queued or being processed are taken out, so the chooser does not offer
    // them a second time. The set saves a walk through the whole list for each candidate.
    const std::vector<std::string> reserved_list = _reserved_fish_keys();
    const std::set<std::string> reserved(reserved_list.begin(), reserved_list.end());
    out.erase(
        std::remove_if(out.begin(), out.end(), [&reserved](const Entry& e) { return reserved.count(e.fish.key); }),
        out.end());
    return out;
}

void ButcheryPanel::press_fish_select() {
    if (!_backpack) return;
    const std::vector<Entry> candidates = collect_fish_candidates();
    if (candidates.empty()) {
        _toast(_fish_on_its_way() ? MSG_NO_MORE_FISH : MSG_NO_FISH, GameNotificationHub::WARNING);
        return;
    }
    std::vector<ItemSelectEntry> entries;
    entries.reserve(candidates.size());
    for (const Entry& e : candidates)
        entries.push_back(fish_select_entry(e, e.barrel_inv.lock() ? e.barrel_inv.lock() : _backpack));
    ItemSelectConfig config;
    config.entries = std::move(entries);
    // The hint and the confirm label differ because confirming adds to the queue at once while it
    // runs, and only to the pending list when it is idle.
    const bool busy = _busy();
    config.options["title"] = Variant(std::string(FISH_POPUP_TITLE));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::MULTIPLE));
    config.options["empty_text"] = Variant(std::string(MSG_NO_FISH));
    config.options["pause_game"] = Variant(false);
    config.options["hint"] = Variant(std::string(busy ? FISH_HINT_BUSY : FISH_HINT_IDLE));
    config.options["confirm_text"] = Variant(std::string(busy ? CONFIRM_BUSY : CONFIRM_IDLE));
    _open_popup(ItemSelectPopup::open(this, config), false);
}

void ButcheryPanel::on_fish_selected(const std::vector<SelectionEntry>& selection) {
    if (selection.empty()) return;
    std::vector<Entry> records;
    for (const SelectionEntry& s : selection) {
        Entry e;
        e.fish.item = s.item;
        e.fish.quantity = 1;
        e.fish.key = s.key;
        e.fish.identity_key = s.identity_key;
        e.fish.inv_idx = s.inv_idx;
        e.fish.slot_idx = s.slot_idx;
        e.fish.fish_weight_kg = s.fish_weight_kg;
        e.fish.fish_length_cm = s.fish_length_cm;
        // A key found in the lookup marks a barrel fish; one that is not found keeps the entry's
        // default source.
        if (auto it = _barrel_lookup.find(s.key); it != _barrel_lookup.end()) {
            e.source = "barrel";
            e.barrel_inv = it->second.inventory;
            e.barrel_id = it->second.barrel_id;
            // A barrel that went away meanwhile, or a slot that is none: nothing to queue.
            if (!e.barrel_inv.lock() || e.fish.slot_idx < 0) continue;
        }
        records.push_back(std::move(e));
    }
    // With the queue running, picks go straight into it and need no start press; when it is idle
    // they wait in the pending list below.
    if (_busy_mirror) {
        const std::vector<std::string> reserved_list = _reserved_fish_keys();
        std::set<std::string> seen(reserved_list.begin(), reserved_list.end());
        // insert() fails for a key already in the set, so this drops reserved fish and repeats
        // within the selection alike: with A reserved, a selection of A, B, B leaves one B.
        // Entries without a key go too.
        records.erase(
            std::remove_if(records.begin(), records.end(),
                           [&seen](const Entry& e) { return e.fish.key.empty() || !seen.insert(e.fish.key).second; }),
            records.end());
        if (records.empty()) return;
        if (_farm_blocked()) {
            _toast(FarmManager::TIME_ANOMALY_MSG, GameNotificationHub::WARNING);
            return;
        }
        if (ButcheryQueueManager* q = _queue()) q->enqueue_fish(records);
        _redraw_fish();
        _update_buttons();
        _toast(MSG_APPENDED, GameNotificationHub::INFO);
        return;
    }
    // The same fish may be confirmed in two rounds; it is added only if its key is not yet
    // pending.
    for (Entry& e : records) {
        if (e.fish.key.empty()) continue;
        const bool known = std::any_of(_pending_fish.begin(), _pending_fish.end(),
                                       [&e](const Entry& p) { return p.fish.key == e.fish.key; });
        if (!known) _pending_fish.push_back(std::move(e));
    }
    // Sorted by shown name so that like fish stand together; being stable, the sort keeps equal
    // names in the order they were picked.
    std::stable_sort(_pending_fish.begin(), _pending_fish.end(), [](const Entry& a, const Entry& b) {
        return ItemDisplay::get_item_name(a.fish.item.get()) < ItemDisplay::get_item_name(b.fish.item.get());
    });
    _redraw_fish();
    _update_buttons();
}

void ButcheryPanel::press_fish_start() {
    if (!_backpack || _pending_fish.empty() || _busy_mirror) return;
    if (_farm_blocked()) {
        _toast(FarmManager::TIME_ANOMALY_MSG, GameNotificationHub::WARNING);
        return;
    }
    // The list is copied and emptied before the hand-over. If the queue signals a change during
    // the call, the redraw then finds these fish in the queue only and does not draw or count them
    // twice.
    const std::vector<Entry> handed = _pending_fish;
    _pending_fish.clear();
    if (ButcheryQueueManager* q = _queue()) q->enqueue_fish(handed);
    _update_busy();
    _redraw_fish();
    _update_buttons();
    _toast(MSG_STARTED, GameNotificationHub::INFO);
}

void ButcheryPanel::press_fish_clear() {
    if (_busy_mirror) return;
    _pending_fish.clear();
    _redraw_fish();
    _update_buttons();
}

// ---------------------------------------------------------------- livestock

void ButcheryPanel::press_livestock_select() {
    if (!_backpack) return;
    const std::vector<ButcheryLivestockEntry> animals = LivestockButcheryService::list_livestock_select_entries();
    if (animals.empty()) {
        _toast(MSG_NO_LIVESTOCK, GameNotificationHub::WARNING);
        return;
    }
    // Animals already pending are not filtered out here; on_livestock_selected() drops them by
    // slot.
    std::vector<ItemSelectEntry> entries;
    for (const ButcheryLivestockEntry& a : animals) {
        ItemSelectEntry s;
        s.slot_idx = a.slot;
        s.key = a.key;
        s.item = a.item;
        s.quantity = 1;
        s.identity_key = a.identity_key;
        s.custom_name = a.display_name;
        // Slots count from 0 but are shown from 1, so slot 0 reads #1.
        s.cell_label = "#" + std::to_string(a.slot + 1);
        entries.push_back(std::move(s));
    }
    ItemSelectConfig config;
    config.entries = std::move(entries);
    config.options["title"] = Variant(std::string(LIVESTOCK_POPUP_TITLE));
    config.options["hint"] = Variant(std::string(LIVESTOCK_HINT));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::MULTIPLE));
    config.options["empty_text"] = Variant(std::string(LIVESTOCK_EMPTY));
    config.options["confirm_text"] = Variant(std::string(CONFIRM_IDLE));
    config.options["pause_game"] = Variant(false);
    _open_popup(ItemSelectPopup::open(this, config), true);
}

void ButcheryPanel::on_livestock_selected(const std::vector<SelectionEntry>& selection) {
    // Unlike fish, animals picked while the queue runs stay pending until the start button is
    // pressed with the queue idle.
    if (selection.empty()) return;
    // Only animals that are still adult now.
    const std::vector<ButcheryLivestockEntry> fresh = LivestockButcheryService::list_livestock_select_entries();
    for (const SelectionEntry& s : selection) {
        // Only the key of the selection is used; the record that gets stored is the fresh one,
        // with its current slot.
        auto it =
            std::find_if(fresh.begin(), fresh.end(), [&s](const ButcheryLivestockEntry& a) { return a.key == s.key; });
        if (it == fresh.end() || it->slot < 0) continue;
        const bool known = std::any_of(_pending_livestock.begin(), _pending_livestock.end(),
                                       [&it](const Entry& p) { return p.livestock.slot == it->slot; });
        if (known) continue;
        Entry e;
        e.livestock = *it;
        _pending_livestock.push_back(std::move(e));
    }
    std::stable_sort(_pending_livestock.begin(), _pending_livestock.end(),
                     [](const Entry& a, const Entry& b) { return a.livestock.slot < b.livestock.slot; });
    _redraw_livestock();
    _update_buttons();
}

void ButcheryPanel::press_livestock_start() {
    if (!_backpack || _pending_livestock.empty() || _busy_mirror) return;
    if (_farm_blocked()) {
        _toast(FarmManager::TIME_ANOMALY_MSG, GameNotificationHub::WARNING);
        return;
    }
    const std::vector<Entry> handed = _pending_livestock;
    _pending_livestock.clear();
    if (ButcheryQueueManager* q = _queue()) q->enqueue_livestock(handed);
    _update_busy();
    _redraw_livestock();
    _update_buttons();
    _toast(MSG_STARTED, GameNotificationHub::INFO);
}

void ButcheryPanel::press_livestock_clear() {
    if (_busy_mirror) return;
    _pending_livestock.clear();
    _redraw_livestock();
    _update_buttons();
}

// ---------------------------------------------------------------- the chooser

void ButcheryPanel::_open_popup(ItemSelectPopup* popup, bool livestock) {
    // Without a chooser the panel's state stays unchanged, so its backdrop and cancel key keep
    // working.
    if (popup == nullptr) return;
    _popup = WeakRef<ItemSelectPopup>(popup);
    _popup_open = true;
    WeakRef<ButcheryPanel> self(this);
    // The chooser answers once and then goes; from then on the panel's backdrop and escape are its own.
    auto done = [self] {
        if (ButcheryPanel* panel = self.get()) {
            panel->_popup_open = false;
            panel->_popup.reset();
        }
    };
    // done() runs first, so the selection handlers already see the chooser as closed. The
    // livestock flag captured here decides which handler gets the selection.
    popup->confirmed.connect(
        [self, livestock, done](const std::vector<SelectionEntry>& selection) {
            done();
            ButcheryPanel* panel = self.get();
            if (panel == nullptr) return;
            if (livestock)
                panel->on_livestock_selected(selection);
            else
                panel->on_fish_selected(selection);
        },
        this);
    popup->cancelled.connect(done, this);
    // Covers a chooser removed without an answer; otherwise _popup_open would stay set and the
    // backdrop could no longer close the panel.
    popup->tree_exiting.connect(done, this);
}

// ---------------------------------------------------------------- drawing

void ButcheryPanel::_clear_cells(GridContainer* grid) {
    if (grid == nullptr) return;
    // Hidden at once and freed at the end of the frame (a redraw inside a cell's own signal is safe).
    for (Node* child : grid->get_children()) {
        if (auto* control = dynamic_cast<Control*>(child)) control->hide();
        child->queue_free();
    }
    // These lists hold plain pointers to the grid's cells, so they are emptied together with it;
    // otherwise the next redraw would read freed cells.
    if (grid == _fish.grid) _fish_cells.clear();
    if (grid == _livestock.grid) _livestock_cells.clear();
}

namespace {
// Decides whether a kept cell may stand for this entry. Slot, size and source are compared besides
// the key, so a fish that changed in one of them gets a new cell.
bool same_fish(const ButcheryQueueManager::Entry& a, const ButcheryQueueManager::Entry& b) {
    return a.fish.key == b.fish.key && a.fish.item == b.fish.item && a.fish.slot_idx == b.fish.slot_idx &&
           a.fish.fish_weight_kg == b.fish.fish_weight_kg && a.fish.fish_length_cm == b.fish.fish_length_cm &&
           a.source == b.source && a.barrel_id == b.barrel_id;
}

bool same_animal(const ButcheryQueueManager::Entry& a, const ButcheryQueueManager::Entry& b) {
    return a.livestock.key == b.livestock.key && a.livestock.slot == b.livestock.slot &&
           a.livestock.species == b.livestock.species;
}

// Draws `shown` (and the running job's entry last, processing) into `grid`. A cell whose entry is still
// shown is kept and moved into place, so a job's start or end sets up only what changed; cells of
// entries that went are hidden and freed at the end of the frame.
template <class Cell>
void draw_cells(GridContainer* grid, std::vector<Cell*>& cells,
                const std::vector<const ButcheryQueueManager::Entry*>& shown, const ButcheryQueueManager::Job* job,
                const char* scene,
                bool (*same)(const ButcheryQueueManager::Entry&, const ButcheryQueueManager::Entry&)) {
    // The old cells move aside and cells is refilled in display order; used marks which old ones
    // have been taken, so no cell stands for two entries.
    std::vector<Cell*> old;
    old.swap(cells);
    std::vector<char> used(old.size(), 0);
    size_t hint = 0;
    auto take = [&](const ButcheryQueueManager::Entry& e) -> Cell* {
        // Most redraws keep the order, so the search starts after the last match.
        for (size_t n = 0; n < old.size(); ++n) {
            // Visits the old cells once each, starting at hint: with 4 cells and hint 2 the order
            // is 2, 3, 0, 1. The modulo also wraps a hint equal to the size, and with no old cells
            // the loop body does not run, so there is no modulo by zero.
            const size_t i = (hint + n) % old.size();
            if (!used[i] && same(old[i]->get_entry(), e)) {
                used[i] = 1;
                hint = i + 1;
                return old[i];
            }
        }
        return nullptr;
    };
    auto place = [&](const ButcheryQueueManager::Entry& e, bool processing) {
        Cell* cell = take(e);
        // No cell to keep: a new one is set up and then handed to the grid, while cells keeps the
        // plain pointer. If the scene yields no node of the wanted type, the entry is left out.
        if (cell == nullptr) {
            std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
            cell = dynamic_cast<Cell*>(made.get());
            if (cell == nullptr) return;
            cell->setup(e);
            grid->add_child(std::move(made));
        } else if (!processing && cell->get_state() != ButcheryQueueCell::State::PENDING) {
            // A cell last shown as running whose entry is now merely waiting is set up again, or
            // it would keep its old state.
            cell->setup(e);
        }
        if (processing) {
            cell->set_state(ButcheryQueueCell::State::PROCESSING);
            cell->set_progress(job_ratio(*job));
        }
        cells.push_back(cell);
    };
    for (const ButcheryQueueManager::Entry* e : shown) place(*e, false);
    if (job != nullptr) place(job->entry, true);
    for (size_t i = 0; i < old.size(); ++i)
        if (!used[i]) {
            old[i]->hide();
            old[i]->queue_free();
        }
    // Cells queued for freeing are still children until the end of the frame. Putting the live
    // ones at 0, 1, 2 and so on pushes those behind, and cells already in place are not moved.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->get_index() != int(i)) grid->move_child(cells[i], int(i));
}
} // namespace

void ButcheryPanel::_redraw_fish() {
    const ButcheryQueueManager* q = _queue();
    // Holds pointers into the pending list and the queue, so neither may change before
    // draw_cells() returns.
    std::vector<const Entry*> shown;
    shown.reserve(_pending_fish.size() + (q ? q->get_fish_queue().size() : 0));
    for (const Entry& e : _pending_fish) shown.push_back(&e);
    if (q != nullptr)
        for (const Entry& e : q->get_fish_queue()) shown.push_back(&e);
    const bool job = q != nullptr && q->get_active_job().active && !q->get_active_job().livestock;
    const bool content = !shown.empty() || job;
    _fish.scroll->set_visible(content);
    _fish.empty->set_visible(!content);
    // The running job is not part of shown and is added to the count: 2 pending, 3 queued and a
    // job give 6.
    _fish.count->set_text(TextFormat::fill(tr(COUNT_FORMAT), {std::to_string(shown.size() + (job ? 1 : 0))}));
    draw_cells(_fish.grid, _fish_cells, shown, job ? &q->get_active_job() : nullptr, ButcheryFishCell::SCENE_PATH,
               &same_fish);
    _fish.scroll->register_draggable_surface(_fish.grid);
}

void ButcheryPanel::_redraw_livestock() {
    if (_livestock.grid == nullptr) return;
    const ButcheryQueueManager* q = _queue();
    std::vector<const Entry*> shown;
    shown.reserve(_pending_livestock.size() + (q ? q->get_livestock_queue().size() : 0));
    for (const Entry& e : _pending_livestock) shown.push_back(&e);
    if (q != nullptr)
        for (const Entry& e : q->get_livestock_queue()) shown.push_back(&e);
    const bool job = q != nullptr && q->get_active_job().active && q->get_active_job().livestock;
    const bool content = !shown.empty() || job;
    _livestock.scroll->set_visible(content);
    _livestock.empty->set_visible(!content);
    _livestock.count->set_text(TextFormat::fill(tr(COUNT_FORMAT), {std::to_string(shown.size() + (job ? 1 : 0))}));
    draw_cells(_livestock.grid, _livestock_cells, shown, job ? &q->get_active_job() : nullptr,
               ButcheryLivestockCell::SCENE_PATH, &same_animal);
    _livestock.scroll->register_draggable_surface(_livestock.grid);
}

void ButcheryPanel::_update_buttons() {
    const bool busy = _busy();
    // Choosing stays possible while the queue runs; starting and clearing need an idle queue and
    // at least one pending pick.
    _fish.select->set_disabled(false);
    _fish.start->set_disabled(busy || _pending_fish.empty());
    _fish.clear->set_disabled(busy || _pending_fish.empty());
    _livestock.select->set_disabled(false);
    _livestock.start->set_disabled(busy || _pending_livestock.empty());
    _livestock.clear->set_disabled(busy || _pending_livestock.empty());
    // The condition groups as busy or no custom text, so the caller's close text shows only when
    // the queue is idle.
    _close->set_text(busy || _config.close_text.empty() ? tr(CLOSE) : _config.close_text);
}

void ButcheryPanel::_decide_progress() {
    // Frame updates run only while the panel is open, in the tree and the queue is processing; in
    // other cases they are switched off here.
    _progress_live = _open && is_inside_tree() && _busy();
    set_process(_progress_live);
}

void ButcheryPanel::_on_queue_changed() {
    // A closed panel can skip the change, as open() reads the queue afresh.
    if (!_open || !is_inside_tree()) return;
    _update_busy();
    _redraw_fish();
    _redraw_livestock();
    _update_buttons();
    _decide_progress();
}

void ButcheryPanel::_process(double) {
    if (!_progress_live) return;
    const ButcheryQueueManager* q = _queue();
    // With no active job the panel stops its own updates; a later queue_changed switches them on
    // again through _decide_progress() if the queue is processing.
    if (q == nullptr || !q->get_active_job().active) {
        _progress_live = false;
        set_process(false);
        return;
    }
    const auto& job = q->get_active_job();
    const double ratio = job_ratio(job);
    // Only the running cell's bar moves each frame; the lists change on the queue's signal.
    if (job.livestock) {
        // draw_cells() marks at most one cell as processing, so the search ends at the first.
        for (ButcheryLivestockCell* cell : _livestock_cells)
            if (cell->get_state() == ButcheryQueueCell::State::PROCESSING) {
                cell->set_progress(ratio);
                break;
            }
    } else {
        for (ButcheryFishCell* cell : _fish_cells)
            if (cell->get_state() == ButcheryQueueCell::State::PROCESSING) {
                cell->set_progress(ratio);
                break;
            }
    }
}
