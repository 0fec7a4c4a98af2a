#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(ButcheryPanel::SCENE_PATH, ButcheryPanel)

namespace {
constexpr Vector2 PREFERRED_SIZE{300.0f, 236.0f};
std::string tr(const char* key) { return LocaleManager::tr(key); }
ButcheryQueueManager* queue() { return autoload<ButcheryQueueManager>(); }

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return TextFormat::fill(tr(ButcheryPanel::MSG_SECONDS), {buf});
}

std::string entry_key(const ButcheryQueueManager::Entry& e, bool livestock) {
    return livestock ? e.livestock.key : e.fish.key;
}

std::string entry_name(const ButcheryQueueManager::Entry& e, bool livestock) {
    return livestock ? e.livestock.display_name : ItemDisplay::get_item_name(e.fish.item.get());
}
} // namespace

ButcheryPanel::ButcheryPanel() {
    set_name("ButcheryPanel");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _panel = UiKit::modal(this).panel;
    VBoxContainer* column = UiKit::column(_panel, 4);
    auto* header = column->make_child<HBoxContainer>();
    header->set_separation(6);
    UiKit::title(header, TITLE)->set_h_size_flags(SIZE_EXPAND_FILL);
    _close = UiKit::button(header, "CloseButton", "关闭", GameTheme::SMALL_BUTTON);
    auto* tabs = UiKit::button_row(column, 4, "Tabs");
    _fish_tab_button = UiKit::button(tabs, "FishTab", TAB_FISH, GameTheme::SMALL_BUTTON);
    _livestock_tab_button = UiKit::button(tabs, "LivestockTab", TAB_LIVESTOCK, GameTheme::SMALL_BUTTON);
    _notice = UiKit::label(column, "", GameTheme::DIM_LABEL, "NoticeLabel");
    _notice->set_autowrap_mode(TextWrap::WORD);
    auto* scroll = column->make_child<TouchDragScrollContainer>();
    scroll->set_name("CandidateScroll");
    scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _rows = scroll->make_child<VBoxContainer>();
    _rows->set_name("CandidateRows");
    _rows->set_separation(2);
    _rows->set_h_size_flags(SIZE_EXPAND_FILL);
    _all = UiKit::button(column, "QueueAllButton", MSG_QUEUE_ALL);
    _job_label = UiKit::label(column, "", "", "JobLabel");
    _job_bar = column->make_child<ProgressBar>();
    _job_bar->set_name("JobProgress");
    _job_bar->set_show_percentage(false);
    _job_bar->set_custom_minimum_size({0.0f, 8.0f});
    _waiting_label = UiKit::label(column, "", GameTheme::DIM_LABEL, "WaitingLabel");
}

void ButcheryPanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    GameTheme::apply(this);
    _close->pressed.connect([this] { close(); }, this);
    _fish_tab_button->pressed.connect([this] { show_tab(false); }, this);
    _livestock_tab_button->pressed.connect([this] { show_tab(true); }, this);
    _all->pressed.connect([this] { queue_all(); }, this);
    if (auto* q = queue())
        q->queue_changed.connect(
            [this] {
                if (is_visible()) _refresh();
            },
            this);
    hide();
}

void ButcheryPanel::open(const std::shared_ptr<InventoryData>& backpack) {
    _backpack = backpack;
    UiKit::fit_modal_panel(this, _panel, PREFERRED_SIZE, 8.0f);
    ItemInfoPopup::set_overlay_input_block(this, true);
    show();
    if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->holds_pause(this))
        stack->push_pause(PAUSE_REASON, this);
    show_tab(_livestock_tab);
}

void ButcheryPanel::close() {
    ItemInfoPopup::set_overlay_input_block(this, false);
    if (ScreenStack* stack = ScreenStack::of(this); stack && stack->holds_pause(this))
        stack->pop_pause(PAUSE_REASON, this);
    hide();
    closed.emit();
}

void ButcheryPanel::show_tab(bool livestock) {
    _livestock_tab = livestock;
    _fish_tab_button->set_disabled(!livestock);
    _livestock_tab_button->set_disabled(livestock);
    _refresh();
}

std::vector<ButcheryQueueManager::Entry> ButcheryPanel::candidates() const {
    std::vector<ButcheryQueueManager::Entry> out;
    auto* q = queue();
    std::set<std::string> reserved;
    if (q != nullptr) {
        for (const auto& e : q->get_fish_queue()) reserved.insert(e.fish.key);
        for (const auto& e : q->get_livestock_queue()) reserved.insert(e.livestock.key);
        if (q->get_active_job().active)
            reserved.insert(entry_key(q->get_active_job().entry, q->get_active_job().livestock));
    }
    if (_livestock_tab) {
        for (const ButcheryLivestockEntry& l : LivestockButcheryService::list_livestock_select_entries()) {
            if (reserved.count(l.key)) continue;
            ButcheryQueueManager::Entry e;
            e.livestock = l;
            out.push_back(std::move(e));
        }
        return out;
    }
    for (const ButcheryFishEntry& f : ButcheryService::list_fish_entries(_backpack)) {
        if (reserved.count(f.key)) continue;
        ButcheryQueueManager::Entry e;
        e.fish = f;
        out.push_back(std::move(e));
    }
    if (SceneTree* tree = get_tree())
        for (Node* node : tree->get_nodes_in_group(FishBarrel::GROUP)) {
            auto* barrel = dynamic_cast<FishBarrel*>(node);
            if (barrel == nullptr || !barrel->get_inventory_data()) continue;
            for (ButcheryFishEntry f : ButcheryService::list_fish_entries(barrel->get_inventory_data())) {
                f.key = "barrel:" + barrel->placed_id + ":" + std::to_string(f.slot_idx);
                f.inv_idx = 1;
                if (reserved.count(f.key)) continue;
                ButcheryQueueManager::Entry e;
                e.fish = f;
                e.source = "barrel";
                e.barrel_id = barrel->placed_id;
                e.barrel_inv = barrel->get_inventory_data();
                out.push_back(std::move(e));
            }
        }
    return out;
}

void ButcheryPanel::queue_index(int index) {
    auto* q = queue();
    if (q == nullptr || index < 0 || index >= int(_shown.size())) return;
    const std::vector<ButcheryQueueManager::Entry> one{_shown[size_t(index)]};
    if (_livestock_tab)
        q->enqueue_livestock(one);
    else
        q->enqueue_fish(one);
}

void ButcheryPanel::queue_all() {
    auto* q = queue();
    if (q == nullptr || _shown.empty()) return;
    const auto all = _shown;
    if (_livestock_tab)
        q->enqueue_livestock(all);
    else
        q->enqueue_fish(all);
}

void ButcheryPanel::_refresh() {
    for (Node* child : _rows->get_children()) child->queue_free();
    auto* farm = autoload<FarmManager>();
    const bool blocked = farm != nullptr && farm->is_time_cheat_blocked();
    _shown = candidates();
    _notice->set_text(blocked ? tr(FarmManager::TIME_ANOMALY_MSG) : (_shown.empty() ? tr(MSG_NOTHING) : ""));
    _notice->set_visible(blocked || _shown.empty());
    for (size_t i = 0; i < _shown.size(); ++i) {
        const auto& e = _shown[i];
        auto* row = _rows->make_child<HBoxContainer>();
        row->set_separation(4);
        const double seconds =
            _livestock_tab ? LivestockButcheryService::compute_butchery_duration_sec(e.livestock.species)
                           : ButcheryEconomy::compute_butchery_duration_sec(e.fish.item.get(), e.fish.fish_weight_kg,
                                                                            e.fish.fish_length_cm);
        const std::string meat = _livestock_tab ? LivestockButcheryService::format_meat_preview(e.livestock.species)
                                                : LocaleManager::tr(ButcheryEconomy::format_meat_preview(
                                                      e.fish.item.get(), e.fish.fish_weight_kg, e.fish.fish_length_cm));
        Label* name = UiKit::label(row, entry_name(e, _livestock_tab) + "  " + seconds_text(seconds) + "  " + meat);
        name->set_meta("i18n_src", std::string());
        name->set_h_size_flags(SIZE_EXPAND_FILL);
        Button* add = UiKit::button(row, "QueueButton", MSG_QUEUE_ONE, GameTheme::SMALL_BUTTON);
        add->set_disabled(blocked);
        const int index = int(i);
        add->pressed.connect([this, index] { queue_index(index); }, this);
    }
    _all->set_disabled(blocked || _shown.empty());
    auto* q = queue();
    const size_t waiting = q ? q->get_fish_queue().size() + q->get_livestock_queue().size() : 0;
    _waiting_label->set_text(TextFormat::fill(tr(MSG_WAITING), {std::to_string(waiting)}));
    if (q != nullptr && q->get_active_job().active) {
        const auto& job = q->get_active_job();
        _job_label->set_text(entry_name(job.entry, job.livestock) + "  " + seconds_text(job.duration));
        _job_bar->set_max(std::max(0.001, job.duration));
    } else {
        _job_label->set_text(tr(MSG_IDLE));
        _job_bar->set_max(1.0);
        _job_bar->set_value(0.0);
    }
    _job_label->set_meta("i18n_src", std::string());
}

void ButcheryPanel::_process(double) {
    if (!is_visible()) return;
    // Only the bar moves each frame; the lists change on the queue's signal.
    if (auto* q = queue(); q != nullptr && q->get_active_job().active)
        _job_bar->set_value(std::min(q->get_active_job().elapsed, q->get_active_job().duration));
}
