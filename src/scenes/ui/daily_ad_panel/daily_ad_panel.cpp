/*
 * Builds its rows once in the constructor and afterwards only rewrites their texts and states.
 * _build_row stores each row's controls in _rows under its Row value, and slot_of turns that value
 * into the catalogue slot used for titles, rewards and requests. A press on a watch button goes to
 * the service, and the service's state_changed signal leads back to refresh, which redraws from
 * the service's answers. _ready makes that connection, while open brings the service up to date
 * before drawing and showing the panel. Controls that a row does not use stay null, so code
 * outside _build_row must know which rows have them.
 */
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/ad_panel_common/ad_panel_common.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(DailyAdPanel::SCENE_PATH, DailyAdPanel)

namespace {
using Cat = DailyAdCatalog;

// Looked up afresh at each use and possibly null, so every caller checks the result.
DailyAdManager* service() { return autoload<DailyAdManager>(); }

// The order must match the Row enum, which indexes this table. Each name is the prefix of the
// row's node names: "Xp" gives "XpRow" and "XpWatchButton".
const char* const ROW_NAMES[DailyAdPanel::ROW_COUNT] = {"RandomBonus", "Xp",      "Fishing",        "Soup",
                                                        "Feast",       "Reforge", "LegendaryChest", "Collector"};
} // namespace

// The table follows the order of Row, so a new row needs its slot at the same position. A value
// outside the rows, ROW_COUNT included, gives -1 instead of reading past the table.
int DailyAdPanel::slot_of(Row row) {
    static constexpr int slots[ROW_COUNT] = {Cat::DAILY_RANDOM_BONUS,
                                             Cat::XP_BONUS,
                                             Cat::FISHING_PACK,
                                             Cat::SOUP_PACK,
                                             Cat::FEAST_PACK,
                                             Cat::REFORGE_STONE_PACK,
                                             Cat::LEGENDARY_STORAGE_CHEST_PACK,
                                             Cat::COLLECTOR_BUFF};
    return row >= 0 && row < ROW_COUNT ? slots[row] : -1;
}

DailyAdPanel::DailyAdPanel() {
    set_name("DailyAdPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    UiKit::Modal modal = UiKit::modal(this);
    _frame = modal.panel;
    auto* column = UiKit::column(_frame, 4);
    // The status line heads the panel: the list keeps its 180 px on the smallest screens.
    _status_label = UiKit::label(column, "", GameTheme::TITLE_LABEL, "StatusLabel");
    _status_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _scroll = column->make_child<TouchDragScrollContainer>();
    _scroll->set_name("AdScroll");
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _list = _scroll->make_child<VBoxContainer>();
    _list->set_name("AdList");
    _list->set_h_size_flags(SIZE_EXPAND_FILL);
    _list->set_separation(3);
    _scroll->bind_content_container(_list);
    // Rows are added in enum order, which is therefore also their order on screen.
    for (int r = 0; r < ROW_COUNT; ++r) _build_row(_list, Row(r));
    // A pack whose reward items are not in the game yet has no row to offer.
    for (int r = 0; r < ROW_COUNT; ++r) {
        // One reward entry without its item is enough to hide the whole row, and a slot with no
        // entries keeps its row. The hidden row's controls still exist, so refresh can write to
        // them without a special case.
        for (const Cat::RewardEntry& entry : Cat::get_item_reward_entries(slot_of(Row(r)))) {
            if (entry.item) continue;
            _rows[r].box->hide();
            break;
        }
    }
    auto* buttons = UiKit::button_row(column);
    _task_button = UiKit::button(buttons, "TaskButton", "广告任务");
    _close_button = UiKit::button(buttons, "CloseButton", "关闭");

    // The panel starts in the state that close leaves behind, hidden and letting the mouse
    // through; open reverses both.
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _close_button->pressed.connect([this] { close(); }, this);
    _task_button->pressed.connect([this] { task_panel_requested.emit(); }, this);
    resized.connect([this] { _apply_layout(); }, this);
}

// Which optional controls a row gets depends on the row. Random bonus, XP and reforge have a
// progress label; random bonus, XP and collector have a detail label; the other five rows have
// reward icons, so reforge has both progress and icons. refresh writes to these labels without a
// null check, so the conditions here and its lines there must change together.
void DailyAdPanel::_build_row(VBoxContainer* list, Row row) {
    const std::string base = ROW_NAMES[row];
    RowControls& c = _rows[row];
    auto* box = list->make_child<PanelContainer>();
    c.box = box;
    box->set_name(base + "Row");
    box->set_theme_type_variation(GameTheme::PANEL);
    auto* line = box->make_child<HBoxContainer>();
    line->set_separation(6);
    auto* texts = line->make_child<VBoxContainer>();
    texts->set_h_size_flags(SIZE_EXPAND_FILL);
    texts->set_separation(1);
    c.title = UiKit::label(texts, Cat::get_slot_title_key(slot_of(row)), "", (base + "TitleLabel").c_str());
    if (row == RANDOM_BONUS || row == XP || row == REFORGE)
        c.progress = UiKit::label(texts, "", GameTheme::DIM_LABEL, (base + "ProgressLabel").c_str());
    if (row == RANDOM_BONUS) c.detail = UiKit::label(texts, "", GameTheme::DIM_LABEL, "RandomBonusCurrentLabel");
    if (row == XP) c.detail = UiKit::label(texts, "", GameTheme::DIM_LABEL, "XpBonusLabel");
    if (row == COLLECTOR) c.detail = UiKit::label(texts, "", GameTheme::DIM_LABEL, "CollectorStatusLabel");
    if (c.detail) c.detail->set_autowrap_mode(TextWrap::WORD_SMART);
    if (row != RANDOM_BONUS && row != XP && row != COLLECTOR) {
        c.icons = texts->make_child<HBoxContainer>();
        c.icons->set_name(base + "RewardIcons");
    }
    c.block = UiKit::label(texts, "", GameTheme::DIM_LABEL, (base + "BlockLabel").c_str());
    c.block->set_autowrap_mode(TextWrap::WORD_SMART);
    c.block->set_self_modulate(Color(1.0f, 0.62f, 0.5f, 1.0f));
    // Stays hidden until _refresh_button receives a reason why the slot cannot be used.
    c.block->hide();
    c.watch = UiKit::button(line, (base + "WatchButton").c_str(), "", GameTheme::SMALL_BUTTON);
    c.watch->set_icon(TextureLoader::load(ADVERT_ICON, {16, 16}));
    c.watch->set_expand_icon(true);
    c.watch->set_custom_minimum_size(WATCH_BUTTON_SIZE);
    c.watch->set_v_size_flags(SIZE_SHRINK_CENTER);
    c.watch->set_tooltip_text("观看广告");
    // The callback keeps just the row and finds the service when pressed, so a button built before
    // the service exists still works once it does.
    c.watch->pressed.connect(
        [row] {
            if (DailyAdManager* ads = service()) ads->request_rewarded_ad(slot_of(row));
        },
        this);
    if (c.icons) _fill_reward_icons(row);
}

// Clears the box before filling it, so it can run again for the same row. Entries without an item
// or with a count of zero or less get no icon.
void DailyAdPanel::_fill_reward_icons(Row row) {
    HBoxContainer* box = _rows[row].icons;
    for (Node* child : box->get_children()) child->queue_free();
    box->set_separation(6);
    for (const Cat::RewardEntry& entry : Cat::get_item_reward_entries(slot_of(row))) {
        if (!entry.item || entry.count <= 0) continue;
        auto* icon = box->make_child<ItemIconCount>();
        icon->setup(entry.item, entry.count, REWARD_AMOUNT_COLOR, REWARD_ICON_SIZE, 8);
        // A press on an icon toggles the popup for that item, with the icon's control passed as
        // the anchor.
        icon->info_requested.connect(
            [this](std::shared_ptr<ItemData> item, Control* anchor) { ItemInfoPopup::toggle(this, item, anchor); },
            this);
    }
}

void DailyAdPanel::_ready() {
    // The flag keeps a second _ready from connecting again, which would redraw twice for each
    // change. It is set only after a connection is made, so a run without the service leaves the
    // next one free to try.
    if (!_service_connected) {
        if (DailyAdManager* ads = service()) {
            ads->state_changed.connect([this] { refresh(); }, this);
            _service_connected = true;
        }
    }
    AdPanelCommon::rows_drag_scroll_later(this, _list, _scroll);
    refresh();
}

void DailyAdPanel::set_inventories(std::shared_ptr<InventoryData> player_inventory,
                                   std::shared_ptr<InventoryData> warehouse_inventory) {
    // Kept as weak pointers, so the panel does not hold the inventories alive. The service
    // receives them at once, and again at each open.
    _player_inventory = player_inventory;
    _warehouse_inventory = warehouse_inventory;
    if (DailyAdManager* ads = service()) ads->set_inventories(player_inventory, warehouse_inventory);
}

void DailyAdPanel::open() {
    if (DailyAdManager* ads = service()) {
        // The service is brought up to date before refresh reads it below. An inventory that has
        // been destroyed meanwhile locks to null and is passed on as null.
        ads->refresh_state_for_ui();
        ads->set_inventories(_player_inventory.lock(), _warehouse_inventory.lock());
    }
    _apply_layout();
    refresh();
    // Each opening starts at the top of the list, wherever it was scrolled before.
    _scroll->set_v_scroll(0);
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
}

void DailyAdPanel::close() {
    // Closing a hidden panel does nothing, so closed is emitted once for each opening.
    if (!is_visible()) return;
    // The item popup has its own visibility, so it has to be hidden along with the panel.
    ItemInfoPopup::hide();
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

// Runs at each open and whenever the panel is resized, so the frame is fitted again when the space
// changes.
void DailyAdPanel::_apply_layout() {
    AdPanelCommon::fit_frame(this, _frame, _scroll, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN, SCROLL_MIN_HEIGHT,
                             HEADER_FOOTER_RESERVED_HEIGHT);
}

// Without the service the texts and buttons stay as they were.
void DailyAdPanel::refresh() {
    DailyAdManager* ads = service();
    if (ads == nullptr) return;
    // The status line: the first that applies.
    std::string status;
    // The order decides what the player reads: a blocked clock, a starting SDK or a busy advert is
    // reported even to a player who is permanently free of adverts.
    if (ads->is_time_cheat_blocked())
        status = LocaleManager::tr("系统时间异常，今日广告奖励暂不可用");
    else if (ads->is_ad_sdk_initializing())
        status = LocaleManager::tr("广告 SDK 初始化中…");
    else if (ads->is_ad_busy())
        status = LocaleManager::tr("广告加载中…");
    else if (ads->is_ad_free_permanent())
        status = LocaleManager::tr("已永久免广告，点击直接领取");
    else if (!ads->get_ad_free_hint().empty())
        status = LocaleManager::tr_fmt("%s · 点击按钮直接领取", {ads->get_ad_free_hint()});
    else
        status = LocaleManager::tr("观看激励广告领取奖励");
    _status_label->set_text(status);

    // This one flag goes to every row, so a running advert disables all the watch buttons
    // together.
    const bool busy = ads->is_ad_busy();
    // A count of 2 with a limit of 5 reads "今日已看 2 / 5 次". The numbers are turned into text first
    // because tr_fmt is given strings.
    auto watched = [](int64_t count, int64_t limit) {
        return LocaleManager::tr_fmt("今日已看 %d / %d 次", {std::to_string(count), std::to_string(limit)});
    };
    _rows[RANDOM_BONUS].title->set_text(LocaleManager::tr("每日随机加成"));
    _rows[RANDOM_BONUS].progress->set_text(
        watched(ads->get_daily_random_bonus_watch_count(), DailyAdManager::get_daily_random_bonus_watch_limit()));
    _rows[RANDOM_BONUS].detail->set_text(Cat::format_random_bonus_status(ads->get_daily_random_bonus_percents()));
    _rows[XP].progress->set_text(watched(ads->get_xp_watch_count(), DailyAdManager::get_xp_watch_limit()));
    _rows[XP].detail->set_text(
        LocaleManager::tr_fmt("今日经验加成 +%d%%（上限 +%d%%）", {std::to_string(ads->get_xp_bonus_percent()),
                                                                   std::to_string(Cat::XP_BONUS_MAX_PERCENT)}));
    _rows[REFORGE].progress->set_text(
        watched(ads->get_reforge_stone_watch_count(), DailyAdManager::get_reforge_stone_watch_limit()));
    _rows[COLLECTOR].detail->set_text(
        LocaleManager::tr(ads->is_collector_buff_active() ? "今日效果：自动拾取掉落物" : "今日效果：未激活"));
    for (int r = 0; r < ROW_COUNT; ++r) _refresh_button(Row(r), ads->get_slot_block_reason(slot_of(Row(r))), busy);
}

// A reason disables the button and appears both in its tooltip and in the row's block label. Being
// busy only disables it: the tooltip keeps its usual text and the block label stays hidden.
void DailyAdPanel::_refresh_button(Row row, const std::string& reason, bool busy) {
    DailyAdManager* ads = service();
    RowControls& c = _rows[row];
    const bool disabled = !reason.empty() || busy;
    c.watch->set_disabled(disabled);
    // Puts the button back to its resting scale, rotation and depth at every refresh, whatever was
    // set on it before.
    c.watch->set_scale({1, 1});
    c.watch->set_rotation(0);
    c.watch->set_z_index(0);
    c.watch->set_self_modulate(disabled ? COLOR_ICON_DISABLED : COLOR_ICON_NORMAL);
    std::string tooltip;
    if (!reason.empty())
        tooltip = LocaleManager::tr(reason);
    else if (ads && ads->is_ad_free_permanent())
        tooltip = LocaleManager::tr("永久免广告，直接领取");
    else if (ads && ads->has_ad_free_uses())
        tooltip = LocaleManager::tr_fmt("免广告领取（%s）", {ads->get_ad_free_hint()});
    else
        tooltip = LocaleManager::tr("观看广告");
    c.watch->set_tooltip_text(tooltip);
    // The reason is itself the text key, so it is translated here as it is for the tooltip.
    c.block->set_text(reason.empty() ? "" : LocaleManager::tr(reason));
    c.block->set_visible(!reason.empty());
}

void DailyAdPanel::_unhandled_input(InputEvent& event) {
    if (!AdPanelCommon::take_close_key(this, event)) return;
    // With the item popup open, the close key dismisses the popup alone; the next press closes the
    // panel.
    if (ItemInfoPopup::is_visible()) {
        ItemInfoPopup::hide();
        return;
    }
    close();
}
