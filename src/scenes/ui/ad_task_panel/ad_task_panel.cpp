/*
 * Builds a hidden modal once in the constructor; after that refresh() only rewrites the labels and
 * replaces the rows with figures read from the autoloaded milestone service. refresh() runs from
 * _ready(), from open() and on the service's state_changed. open() and close() switch visibility
 * and the mouse filter together, so the full-screen control takes the pointer only while it is
 * shown. Without the service the panel still opens, with its labels and list left as they were.
 */
#include "src/scenes/ui/ad_task_panel/ad_task_panel.hpp"

#include <algorithm>
#include <array>

#include "engine/core/deferred.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/theme.hpp"
#include "src/resources/adverts/ad_milestone_catalog.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/ad_panel_common/ad_panel_common.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(AdTaskPanel::SCENE_PATH, AdTaskPanel)

namespace {
using Catalog = AdMilestoneCatalog;

// Looked up on each use instead of being kept; the answer can be null, and each caller here tests
// for that.
AdMilestoneManager* service() { return autoload<AdMilestoneManager>(); }

struct RowLook {
    const char* prefix;
    Color text, background, border;
};

// Declared ahead because style_of() calls it before its definition.
RowLook look_of(AdTaskPanel::RowState state);

// The three row boxes, made once and shared by every row.
const Ref<StyleBox>& style_of(AdTaskPanel::RowState state) {
    // Filled on the first call. The index is the numeric value of RowState (CLAIMED 0, UNLOCKED 1,
    // LOCKED 2), so the array size and the loop bound must grow with the enum.
    static const std::array<Ref<StyleBox>, 3> styles = [] {
        std::array<Ref<StyleBox>, 3> out;
        for (int i = 0; i < 3; ++i) {
            const RowLook look = look_of(AdTaskPanel::RowState(i));
            auto style = std::make_shared<StyleBoxFlat>();
            style->bg_color = look.background;
            style->border_color = look.border;
            style->set_border_width_all(1);
            style->set_corner_radius_all(2);
            style->set_content_margin(0, 4);
            style->set_content_margin(2, 4);
            style->set_content_margin(1, 1);
            style->set_content_margin(3, 1);
            out[size_t(i)] = style;
        }
        return out;
    }();
    return styles[size_t(state)];
}

RowLook look_of(AdTaskPanel::RowState state) {
    switch (state) {
    case AdTaskPanel::RowState::CLAIMED:
        return {"✓ ", AdTaskPanel::COLOR_MILESTONE_CLAIMED, {0.18f, 0.16f, 0.1f, 0.95f}, {0.82f, 0.68f, 0.28f, 0.9f}};
    case AdTaskPanel::RowState::UNLOCKED:
        return {
            "· ", AdTaskPanel::COLOR_MILESTONE_UNLOCKED, {0.14f, 0.22f, 0.16f, 0.95f}, {0.48f, 0.82f, 0.55f, 0.85f}};
    // LOCKED leaves the switch for the return below it, which also covers a value outside the
    // enum, so each path yields a look.
    case AdTaskPanel::RowState::LOCKED: break;
    }
    return {"○ ", AdTaskPanel::COLOR_MILESTONE_LOCKED, {0.09f, 0.11f, 0.15f, 0.65f}, {0.22f, 0.28f, 0.34f, 0.45f}};
}
} // namespace

// Creates the whole node tree here, so the member pointers are set before _ready(), open() or a
// signal handler uses them.
AdTaskPanel::AdTaskPanel() {
    set_name("AdTaskPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    UiKit::Modal modal = UiKit::modal(this);
    _frame = modal.panel;
    auto* column = UiKit::column(_frame, 4);
    UiKit::title(column, "广告任务");
    _progress_label = UiKit::label(column, "", "", "ProgressLabel");
    _next_reward_label = UiKit::label(column, "", GameTheme::DIM_LABEL, "NextRewardLabel");
    _bonus_summary_label = UiKit::label(column, "", GameTheme::DIM_LABEL, "BonusSummaryLabel");
    // Wrapped lines can make the header taller than the height reserved for it; fit_frame() then
    // takes the excess from the list.
    for (Label* l : {_progress_label, _next_reward_label, _bonus_summary_label})
        l->set_autowrap_mode(TextWrap::WORD_SMART);
    _scroll = column->make_child<TouchDragScrollContainer>();
    _scroll->set_name("TaskScroll");
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _list = _scroll->make_child<VBoxContainer>();
    _list->set_name("TaskList");
    _list->set_h_size_flags(SIZE_EXPAND_FILL);
    _list->set_separation(2);
    _scroll->bind_content_container(_list);
    auto* buttons = UiKit::button_row(column);
    _close_button = UiKit::button(buttons, "CloseButton", "关闭");

    // Keeps the panel and its button working while the game is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _close_button->pressed.connect([this] { close(); }, this);
    resized.connect([this] { _apply_layout(); }, this);
}

// The flag stops a repeated _ready() from connecting twice, which would run refresh() twice per
// change. It stays false when the service is missing, so a later _ready() tries again.
void AdTaskPanel::_ready() {
    if (!_service_connected) {
        if (AdMilestoneManager* m = service()) {
            m->state_changed.connect([this] { refresh(); }, this);
            _service_connected = true;
        }
    }
    refresh();
    AdPanelCommon::rows_drag_scroll_later(this, _list, _scroll);
}

// The panel keeps weak pointers, so it does not prolong the inventories' lives. The service gets
// them at once, and again on each open().
void AdTaskPanel::set_inventories(std::shared_ptr<InventoryData> player_inventory,
                                  std::shared_ptr<InventoryData> warehouse_inventory) {
    _player_inventory = player_inventory;
    _warehouse_inventory = warehouse_inventory;
    if (AdMilestoneManager* m = service()) m->set_inventories(player_inventory, warehouse_inventory);
}

// Brings the service up to date before refresh() reads it, and shows the panel only once it is
// filled. lock() gives null for an inventory that is gone or was never set, and that null is
// passed on.
void AdTaskPanel::open() {
    if (AdMilestoneManager* m = service()) {
        m->reload_from_profile();
        m->set_inventories(_player_inventory.lock(), _warehouse_inventory.lock());
    }
    _apply_layout();
    refresh();
    _scroll->set_v_scroll(0);
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
}

void AdTaskPanel::close() {
    // A call on a hidden panel ends here, so closed is emitted once per showing, and its listeners
    // find the panel already hidden.
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

// With a fitted height of 300 the list asks for max(180, 300 - 96) = 204. At 250 it asks for 180,
// and fit_frame() lowers that, to 40 at the least, if the frame's minimum height exceeds 250.
void AdTaskPanel::_apply_layout() {
    AdPanelCommon::fit_frame(this, _frame, _scroll, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN, SCROLL_MIN_HEIGHT,
                             HEADER_FOOTER_RESERVED_HEIGHT);
}

void AdTaskPanel::refresh() {
    AdMilestoneManager* m = service();
    if (m == nullptr) return;
    const int64_t total = m->get_lifetime_total();
    const int64_t claimed = m->get_claimed_tier();
    _progress_label->set_text(
        LocaleManager::tr_fmt("累计观看 %d / %d 个广告", {std::to_string(total), std::to_string(Catalog::MAX_ADS)}));
    _bonus_summary_label->set_text(Catalog::format_bonus_summary(claimed));
    // Tiers are counted in adverts, like the total, so a claimed tier of MAX_ADS leaves no next
    // milestone to ask the service for.
    if (claimed >= Catalog::MAX_ADS)
        _next_reward_label->set_text(LocaleManager::tr("全部任务奖励已领取"));
    else
        _next_reward_label->set_text(LocaleManager::tr_fmt(
            "再看 %d 个广告解锁：%s", {std::to_string(m->get_ads_until_next_milestone()),
                                       Catalog::format_reward_for_tier(m->get_next_milestone_tier())}));
    // queue_free() leaves the old rows in the list for now, so they are renamed first; otherwise
    // the new "Tier..." rows would meet names still in use.
    for (Node* child : _list->get_children()) {
        child->set_name(child->get_name() + "_old");
        child->queue_free();
    }
    for (int64_t tier : Catalog::get_milestone_tiers()) {
        // The claimed test comes first because a claimed tier normally satisfies the total as
        // well. With a total of 12 and a claimed tier of 5, a tier of 5 is CLAIMED, one of 10
        // UNLOCKED and one of 15 LOCKED.
        const RowState state = claimed >= tier ? RowState::CLAIMED
                               : total >= tier ? RowState::UNLOCKED
                                               : RowState::LOCKED;
        const RowLook look = look_of(state);
        auto* row = _list->make_child<PanelContainer>();
        row->set_name("Tier" + std::to_string(tier));
        row->set_custom_minimum_size({0, 14});
        row->add_theme_stylebox_override("panel", style_of(state));
        Label* label = UiKit::label(row, look.prefix + Catalog::format_milestone_line(tier), "", "RowLabel");
        label->add_theme_color_override("font_color", look.text);
        label->add_theme_font_size_override("font_size", 7);
        label->set_meta(LocaleManager::SOURCE_META, std::string()); // translated before it is set
    }
}

// take_close_key() answers false for a hidden panel, so the key stays free for others; when it
// answers true the event is already marked handled.
void AdTaskPanel::_unhandled_input(InputEvent& event) {
    if (!AdPanelCommon::take_close_key(this, event)) return;
    close();
}
