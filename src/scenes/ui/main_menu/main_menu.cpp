/*
 * Builds the main menu and routes its input between the menu and the panels that open over it. The
 * constructor creates the controls and panels; _ready then connects them to the long-lived
 * services, sets up the menu's contents and leaves some work to the end of the frame. Panels sit
 * in _panels, indexed by MenuPanel, each with a weak reference and a close callback, and input
 * goes to the first visible one. An opened panel is also pushed on the screen stack and must be
 * popped when it closes. _exit_tree undoes the registrations with services that outlive the menu.
 */
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_introduction_button.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/boss_challenge_select/boss_challenge_select.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"
#include "src/scenes/ui/duanwu_event_panel/duanwu_event_panel.hpp"
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scripts/menu_camera.hpp"

QM_REGISTER_SCENE(MainMenu::SCENE_PATH, MainMenu)

namespace {
// The order matters: picture i belongs to entry i of carousel_level_modes, which the constructor
// fills.
constexpr const char* CAROUSEL_PICTURES[] = {"res://assets/UI/menu/carousel_mist_jungle",
                                             "res://assets/UI/menu/carousel_dungeon",
                                             "res://assets/UI/menu/carousel_boss"};
// Used both as the size to load the pictures at and as the minimum size of the control that shows
// them, so they are not rescaled at that size.
constexpr Vector2i CAROUSEL_SIZE{208, 104};
// The pickup feed's corner, in view pixels: bottom left, under the inventory view's panels.
constexpr float PICKUP_FEED_LEFT = 8.0f;
constexpr float PICKUP_FEED_TOP = 186.0f;
constexpr const char* ICON_GIFT = "res://assets/UI/menu/icon_gift";
constexpr const char* ICON_EVENT = "res://assets/UI/menu/icon_zongzi";
constexpr const char* ICON_ADVERT = "res://assets/UI/menu/icon_advert";
constexpr const char* ICON_RANKING = "res://assets/UI/menu/icon_ranking";
constexpr const char* ICON_UPLOAD = "res://assets/UI/menu/icon_upload";
constexpr const char* ICON_DOWNLOAD = "res://assets/UI/menu/icon_download";

// A square icon button of the top bar with its tooltip text.
Button* icon_button(Node* parent, const char* name, const char* icon, const char* tooltip) {
    Button* b = UiKit::button(parent, name, "", GameTheme::SMALL_BUTTON);
    b->set_icon(TextureLoader::load(icon, {16, 16}));
    b->set_custom_minimum_size({24, 24});
    b->set_tooltip_text(tooltip);
    return b;
}
} // namespace

const char* MainMenu::panel_name(MenuPanel panel) {
    // Indexed by the value of MenuPanel, so the names must stay in the order of the enum. A value
    // outside the table gives an empty string.
    static const char* names[PANEL_COUNT] = {
        "CookingWorkshop",     "PetWorkshop",        "FarmWorkshop",    "ForgeWorkshop",
        "BossChallengeSelect", "DungeonDepthSelect", "SkillTreeView",   "EquipmentCompendium",
        "SettingsPanel",       "GameplayGuidePanel", "GiftRedeemPanel", "DuanwuEventPanel",
        "DailyAdPanel",        "AdTaskPanel",        "AdThankYouPanel", "InventoryInterface"};
    int i = int(panel);
    return i >= 0 && i < PANEL_COUNT ? names[i] : "";
}

MainMenu::MainMenu() {
    set_name("MainMenu");
    for (const char* path : CAROUSEL_PICTURES) carousel_textures.push_back(TextureLoader::load(path, CAROUSEL_SIZE));
    // One mode for each picture, in the same order. A page added to one list needs its entry in
    // the other.
    carousel_level_modes = {int64_t(CarouselLevelMode::MIST_JUNGLE), int64_t(CarouselLevelMode::DUNGEON),
                            int64_t(CarouselLevelMode::CHALLENGE_BOSS)};
    _build();
}

MainMenu::~MainMenu() = default;

// ================================================================================================ building

void MainMenu::_build() {
    // The backdrop stands in the world, so the menu camera's drift towards the pointer moves it a little.
    auto* backdrop = make_child<Sprite2D>();
    backdrop->set_name("Backdrop");
    // The picture is loaded at 520 by 300 and centred on (240, 135), the middle of a 480 by 270
    // view. That leaves 20 pixels at each side and 15 above and below, so a small camera drift
    // does not uncover an edge.
    backdrop->set_texture(TextureLoader::load(BACKDROP, {520, 300}, ArtUse::WORLD));
    backdrop->set_position({240, 135});
    menu_camera = make_child<MenuCamera>();
    menu_camera->set_anchor_pos({240, 135});

    // A canvas layer of its own keeps the controls still while the camera moves the backdrop.
    auto* layer = make_child<CanvasLayer>();
    layer->set_name("MenuLayer");
    auto ui = std::make_unique<Control>();
    // The raw pointer is taken before the move below, which hands ownership to the layer and
    // empties the unique pointer.
    _ui_root = ui.get();
    layer->add_child(std::move(ui));
    _ui_root->set_name("MenuRoot");
    _ui_root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the full view, so it must let the pointer through where no control stands.
    _ui_root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(_ui_root);

    _build_top_bar(_ui_root);
    _build_carousel(_ui_root);
    _build_buttons(_ui_root);

    version_label = UiKit::label(_ui_root, OS::get_version_text(), GameTheme::DIM_LABEL, "VersionLabel");
    version_label->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_RIGHT, Control::PRESET_MODE_MINSIZE, 4);

    // The panels sit on their own layer above the menu.
    auto* panel_layer = make_child<CanvasLayer>();
    panel_layer->set_name("PanelLayer");
    // The order comes from the screen stack's table, so the panels keep their place among the
    // other layers the stack manages.
    panel_layer->set_layer(ScreenStack::layer_order(ScreenStack::Layer::CHOOSERS));
    auto panels = std::make_unique<Control>();
    _panel_root = panels.get();
    panel_layer->add_child(std::move(panels));
    _panel_root->set_name("PanelRoot");
    _panel_root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // This root lies over the whole menu even when no panel is open. If it took the pointer, no
    // menu button below would get a click.
    _panel_root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(_panel_root);
    // The panels are built before the pickup feed, which therefore comes later among the children
    // of the panel root and is drawn over them.
    _build_panels();
    _build_forge_panels(_ui_root);
    _build_menu_inventory_view();
    // The pickup feed, bottom left below the inventory view: the notices of moves that find the backpack
    // full show here.
    _panel_root->make_child<PickupFeedUi>()->set_position({PICKUP_FEED_LEFT, PICKUP_FEED_TOP});
}

void MainMenu::_build_top_bar(Control* root) {
    // Left: the level with its XP bar, the coins under them, the skill tree's entry under those.
    auto* left = root->make_child<VBoxContainer>();
    left->set_name("TopLeft");
    left->set_position({8, 6});
    left->set_separation(2);
    auto* level_row = left->make_child<HBoxContainer>();
    level_row->set_separation(6);
    player_level_label = UiKit::label(level_row, "Lv:%d", GameTheme::TITLE_LABEL, "PlayerLevelLabel");
    player_xp_bar = level_row->make_child<ProgressBar>();
    player_xp_bar->set_name("PlayerXpProgressBar");
    player_xp_bar->set_custom_minimum_size({80, 9});
    player_xp_bar->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    player_xp_bar->set_show_percentage(false);
    // The figures sit on the bar itself, light with a dark outline, so they read on the sky behind and no
    // panel beside the bar covers them, however long they grow.
    player_xp_label = UiKit::label(player_xp_bar, "", "", "PlayerXpBarLabel");
    player_xp_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    player_xp_label->set_vertical_alignment(VerticalAlignment::CENTER);
    player_xp_label->add_theme_font_size_override("font_size", 7);
    player_xp_label->add_theme_color_override("font_color", Color(1.0f, 1.0f, 1.0f));
    player_xp_label->add_theme_color_override("font_outline_color", Color(0.05f, 0.05f, 0.1f));
    player_xp_label->add_theme_constant_override("outline_size", 2);
    player_xp_label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // The bar does not lay out its children, so the label gets the bar's size of 80 by 9 itself;
    // centring needs that box. It is a minimum, so longer figures can still grow past it.
    player_xp_label->set_custom_minimum_size(player_xp_bar->get_custom_minimum_size());
    auto* coin_row = left->make_child<HBoxContainer>();
    coin_row->set_separation(6);
    coin_ui = coin_row->make_child<CoinUi>();
    // The coin counter works as a second ranking button. Only a left press counts; releases and
    // other buttons are left unhandled for whoever comes next.
    coin_ui->gui_input.connect(
        [this](InputEvent& event) {
            auto* mb = dynamic_cast<InputEventMouseButton*>(&event);
            if (mb == nullptr || !mb->pressed || mb->button_index != MouseButton::LEFT) return;
            // Marked handled before the panel check, so a click made while a panel is open is used
            // up here too and has no other effect.
            event.set_handled(true);
            if (_is_blocking_panel_open()) return;
            _on_coin_ranking_button_pressed();
        },
        this);
    coin_ranking_button = icon_button(coin_row, "CoinRankingButton", ICON_RANKING, "金币排行榜");
    coin_ranking_button->hide();
    coin_ranking_button->pressed.connect([this] { _on_coin_ranking_button_pressed(); }, this);
    // The coin gain shows under the counter for a moment: what stands below keeps out of the line it takes.
    auto* gain_room = left->make_child<Control>();
    gain_room->set_name("CoinGainRoom");
    gain_room->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // The column adds its separation of 2 above and below this spacer, so 4 is taken off. A text
    // room of 12, for example, would need a spacer of 8: 2 + 8 + 2 = 12.
    gain_room->set_custom_minimum_size({0, CoinUi::GAIN_TEXT_ROOM - 2.0f * float(left->get_separation())});
    _build_skill_tree_entry(left);

    // Right: gift, festival, ranking and the cloud save buttons.
    auto* right = root->make_child<HBoxContainer>();
    right->set_name("TopRight");
    right->set_separation(4);
    right->set_alignment(BoxContainer::ALIGNMENT_END);
    // The row is anchored across the whole width with its buttons packed at the right, so its
    // empty part has to let clicks through to what lies beneath.
    right->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    right->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE, Control::PRESET_MODE_MINSIZE, 6);
    // The toasts that answer these buttons (a ranking asked for without the store's login) keep off them.
    KeepClear::mark_box(right);
    intro_button = right->make_child<GameplayIntroductionButton>();
    intro_button->pressed.connect([this] { _on_intro_button_pressed(); }, this);
    gift_button = icon_button(right, "GiftButton", ICON_GIFT, "礼包兑换");
    event_button = icon_button(right, "EventButton", ICON_EVENT, "端午活动");
    ranking_button = icon_button(right, "RankingButton", ICON_RANKING, "排行榜");
    upload_button = icon_button(right, "UploadSaveButton", ICON_UPLOAD, "上传存档");
    download_button = icon_button(right, "DownloadSaveButton", ICON_DOWNLOAD, "下载存档");
    daily_ad_button = icon_button(right, "DailyAdButton", ICON_ADVERT, "每日广告奖励");
    daily_ad_red_dot = daily_ad_button->make_child<ColorRect>(Color(0.95f, 0.25f, 0.2f, 1.0f));
    daily_ad_red_dot->set_name("RedDot");
    // The dot lies on top of the button, so it must not take the clicks meant for it.
    daily_ad_red_dot->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // With a size of 5 the dot spans 17 to 22 across and 2 to 7 down, inside the top right corner
    // of the 24 pixel button.
    daily_ad_red_dot->set_position({17, 2});
    daily_ad_red_dot->set_size({5, 5});
    daily_ad_red_dot->hide();
    daily_ad_button->pressed.connect([this] { _on_daily_ad_button_pressed(); }, this);
    gift_button->pressed.connect([this] { _on_gift_button_pressed(); }, this);
    event_button->pressed.connect([this] { _on_event_button_pressed(); }, this);
    ranking_button->pressed.connect([this] { _on_ranking_pressed(); }, this);
    upload_button->pressed.connect([this] { _on_upload_save_pressed(); }, this);
    download_button->pressed.connect([this] { _on_download_save_pressed(); }, this);
}

void MainMenu::_build_carousel(Control* root) {
    auto* box = root->make_child<PanelContainer>();
    box->set_name("CarouselFrame");
    box->set_theme_type_variation(GameTheme::PANEL);
    // Starting at 110 with a width of 260, the frame ends at 370 and so is centred on 240. It
    // reaches down to 174, which leaves 12 pixels before the main buttons at 186.
    box->set_position({240 - 130, 34});
    box->set_size({260, 140});
    auto* frame = box->make_child<VBoxContainer>();
    frame->set_name("Carousel");
    frame->set_separation(4);
    carousel_title = UiKit::title(frame, "", "CarouselTitle");
    // The name of the level the start button and the ranking are about: toasts keep off it.
    KeepClear::mark_box(carousel_title);
    auto* row = frame->make_child<HBoxContainer>();
    row->set_separation(6);
    row->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    prev_button = UiKit::button(row, "CarouselPrevButton", "<");
    prev_button->set_custom_minimum_size({18, 40});
    prev_button->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    carousel_image = row->make_child<TextureRect>();
    carousel_image->set_name("CarouselImage");
    carousel_image->set_custom_minimum_size({float(CAROUSEL_SIZE.x), float(CAROUSEL_SIZE.y)});
    // The layout follows the minimum size set above and not the texture, so changing the page
    // cannot resize the frame.
    carousel_image->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    carousel_image->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    // A transparent control over the picture receives the pointer input for the carousel; the
    // arrow buttons beside it stay outside its area.
    carousel_touch_area = carousel_image->make_child<Control>();
    carousel_touch_area->set_name("CarouselTouchArea");
    carousel_touch_area->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    carousel_touch_area->set_mouse_filter(Control::MOUSE_FILTER_STOP);
    next_button = UiKit::button(row, "CarouselNextButton", ">");
    next_button->set_custom_minimum_size({18, 40});
    next_button->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    prev_button->pressed.connect([this] { _show_prev_slide(); }, this);
    next_button->pressed.connect([this] { _show_next_slide(); }, this);
    carousel_touch_area->gui_input.connect([this](InputEvent& event) { _on_carousel_gui_input(event); }, this);
}

void MainMenu::_build_buttons(Control* root) {
    auto* column = root->make_child<VBoxContainer>();
    column->set_name("MainButtons");
    column->set_separation(4);
    // From 180 with a width of 120 the column is centred on 240, like the carousel frame above it.
    column->set_position({240 - 60, 186});
    column->set_size({120, 70});
    start_button = UiKit::menu_button(column, "StartButton", "开始冒险");
    // The home island and the marble arcade share a row, the settings and quit the next.
    auto* places = UiKit::button_row(column, 4, "PlacesRow");
    my_island_button = UiKit::button(places, "MyIslandButton", "我的小岛");
    // Two buttons of 58 and the gap of 4 make 120, the exact width of the column.
    my_island_button->set_custom_minimum_size({58, UiKit::BUTTON_HEIGHT});
    marble_button = UiKit::button(places, "MarbleGameButton", "弹珠游戏");
    marble_button->set_custom_minimum_size({58, UiKit::BUTTON_HEIGHT});
    auto* row = UiKit::button_row(column, 4);
    settings_button = UiKit::button(row, "SettingsButton", "设置");
    settings_button->set_custom_minimum_size({58, UiKit::BUTTON_HEIGHT});
    quit_button = UiKit::button(row, "QuitButton", "退出游戏");
    quit_button->set_custom_minimum_size({58, UiKit::BUTTON_HEIGHT});
    // Every row as wide as the column, whatever the language's words: the pairs share their row, so the
    // rows' edges line up under the start button.
    for (Button* b : {my_island_button, marble_button, settings_button, quit_button})
        b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    start_button->set_h_size_flags(Control::SIZE_FILL);
    // Start, settings and quit share one handler, which tells them apart by the pointer passed in.
    // The two place buttons have handlers of their own.
    start_button->pressed.connect([this] { _on_button_pressed(start_button); }, this);
    settings_button->pressed.connect([this] { _on_button_pressed(settings_button); }, this);
    quit_button->pressed.connect([this] { _on_button_pressed(quit_button); }, this);
    my_island_button->pressed.connect([this] { _on_my_island_ui_pressed(); }, this);
    marble_button->pressed.connect([this] { _on_marble_game_pressed(); }, this);
}

void MainMenu::_build_panels() {
    auto* settings = _panel_root->make_child<SettingsPanel>();
    _settings_panel = WeakRef<SettingsPanel>(settings);
    // The false at the end stops _unhandled_input from closing this panel on "ui_cancel". The back
    // action does not look at that flag and still runs the close callback.
    install_panel(
        MenuPanel::SETTINGS, settings, [settings] { settings->close(); }, false);
    // The stack entry is removed on the closed signal and not in the close callback, so it also
    // goes when the panel closes itself. Focus then returns to the menu for keyboard and gamepad.
    settings->closed.connect(
        [this, settings] {
            _close_panel_screen(settings);
            _focus_start();
        },
        this);

    auto* gift = _panel_root->make_child<GiftRedeemPanel>();
    _gift_panel = WeakRef<GiftRedeemPanel>(gift);
    install_panel(MenuPanel::GIFT, gift, [gift] { gift->close(); });

    auto* guide = _panel_root->make_child<GameplayGuidePanel>();
    _guide_panel = WeakRef<GameplayGuidePanel>(guide);
    install_panel(
        MenuPanel::GUIDE, guide, [guide] { guide->close(); }, false);
    guide->closed.connect(
        [this, guide] {
            _close_panel_screen(guide);
            _focus_start();
        },
        this);

    auto* duanwu = _panel_root->make_child<DuanwuEventPanel>();
    _duanwu_panel = WeakRef<DuanwuEventPanel>(duanwu);
    install_panel(MenuPanel::DUANWU, duanwu, [duanwu] { duanwu->close(); });

    // The carousel's boss and dungeon pages open their depth lists.
    auto* boss_select = _panel_root->make_child<BossChallengeSelect>();
    auto* depth_select = _panel_root->make_child<DungeonDepthSelect>();
    // Both lists derive from LevelSelectPanel, so they can be wired in one loop. The lambdas
    // capture the pointer by value, which gives each its own panel and not the loop's last one.
    for (auto [which, panel] : {std::pair<MenuPanel, LevelSelectPanel*>{MenuPanel::BOSS_SELECT, boss_select},
                                {MenuPanel::DUNGEON_SELECT, depth_select}}) {
        install_panel(which, panel, [panel] { panel->close(); });
        panel->closed.connect(
            [this, panel] {
                _close_panel_screen(panel);
                _focus_start();
            },
            this);
    }

    _build_advert_panels();
    _build_skill_tree_panel();
    _build_farm_panel();
}

// These getters read weak references, so callers must expect null once the panel has been freed.
SettingsPanel* MainMenu::get_settings_panel() const { return _settings_panel.get(); }
GiftRedeemPanel* MainMenu::get_gift_panel() const { return _gift_panel.get(); }
DuanwuEventPanel* MainMenu::get_duanwu_panel() const { return _duanwu_panel.get(); }
GameplayGuidePanel* MainMenu::get_guide_panel() const { return _guide_panel.get(); }

void MainMenu::_on_intro_button_pressed() {
    GameplayGuidePanel* guide = _guide_panel.get();
    // The check covers the guide itself too: pressing the button while it is open does not push it
    // on the stack twice.
    if (guide == nullptr || _is_blocking_panel_open()) return;
    guide->open();
    _open_panel_screen(guide);
}
PanelConfirmDialog* MainMenu::get_backup_dialog() const { return _backup_confirm_dialog.get(); }
PanelConfirmDialog* MainMenu::get_cloud_dialog() const { return _cloud_confirm_dialog.get(); }
CloudSaveLoadingOverlay* MainMenu::get_cloud_loading() const { return _cloud_save_loading.get(); }

// Fills the slot of one panel; a second call for the same panel replaces the first. The position
// in the enum also decides who gets input first when several panels are visible. A value out of
// range is ignored.
void MainMenu::install_panel(MenuPanel panel, Control* control, std::function<void()> close, bool closes_on_cancel) {
    int i = int(panel);
    if (i < 0 || i >= PANEL_COUNT) return;
    _panels[i].control = WeakRef<Control>(control);
    // The callbacks may capture raw panel pointers because the input and back handlers run them
    // only after the slot's weak reference has returned a visible control. An empty callback is
    // allowed: the handlers test for it.
    _panels[i].close = std::move(close);
    _panels[i].closes_on_cancel = closes_on_cancel;
}

Control* MainMenu::get_panel(MenuPanel panel) const {
    // Null can mean three things: a value out of range, a panel that was not installed, or one
    // that has been freed.
    int i = int(panel);
    return i >= 0 && i < PANEL_COUNT ? _panels[i].control.get() : nullptr;
}

bool MainMenu::is_panel_visible(MenuPanel panel) const {
    Control* c = get_panel(panel);
    return c != nullptr && c->is_visible();
}

bool MainMenu::_any_visible(std::initializer_list<MenuPanel> panels) const {
    for (MenuPanel p : panels)
        if (is_panel_visible(p)) return true;
    return false;
}

// Each panel that opens becomes a screen of the stack: the back button then runs the menu's back action.
void MainMenu::_open_panel_screen(Control* panel) {
    if (panel == nullptr) return;
    if (ScreenStack* stack = ScreenStack::of(this)) {
        // The stack keeps this callback and may outlast the menu, so it must not hold a plain
        // pointer to it.
        WeakRef<MainMenu> weak(this);
        ScreenStack::ScreenOptions options;
        options.on_back = [weak] {
            // Back goes to the menu's common routine and not straight to this panel, so the panel
            // that closes is the first visible one in enum order.
            if (MainMenu* menu = weak.get()) menu->_handle_mobile_back_action();
        };
        stack->push_screen(panel, std::move(options));
    }
}

void MainMenu::_close_panel_screen(Control* panel) {
    if (panel == nullptr) return;
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(panel);
}

void MainMenu::_focus_start() {
    // Focus moves only if the button can be seen, since this also runs from close signals that may
    // come while the menu is hidden.
    if (start_button != nullptr && start_button->is_visible_in_tree()) start_button->grab_focus();
}

void MainMenu::_notify(const std::string& message, int kind) { GameNotificationHub::toast(message, kind); }

void MainMenu::_play_main_menu_bgm() {
    if (AudioManager* audio = autoload<AudioManager>())
        audio->play_bgm(AudioManager::MAIN_MENU, AudioManager::DEFAULT_MUSIC_FADE_SEC, true);
}

// ================================================================================================ start-up

void MainMenu::_ready() {
    SceneTree* tree = get_tree();
    // 1. A run may have left the tree paused outside the screen stack (its pause reasons went with its
    // screens) or slowed down: the menu always runs at full speed, and go-back never quits.
    if (tree != nullptr) {
        ScreenStack* stack = ScreenStack::of(this);
        // A pause depth above zero means that an open screen asked for the pause, and it is left
        // alone. Paused with a depth of 0, or with no stack at all, means nobody is left to end
        // the pause, so it is lifted here.
        if (tree->is_paused() && (stack == nullptr || stack->get_pause_depth() == 0)) tree->set_paused(false);
        tree->set_time_scale(1.0);
    }
    Input::get_singleton().set_quit_on_go_back(false);
    // 2. Version.
    version_label->set_text(OS::get_version_text());
    // 3. The container service's menu session; the menu is its UI host and the menu's inventory view its
    // screen, so that a shop the service binds (the forge's) trades there.
    if (InventoryContainerManager* containers = autoload<InventoryContainerManager>()) {
        // Pairs with end_session in _exit_tree. The host and the inventory view are given after
        // the session has begun, and both were built in the constructor.
        containers->begin_session(InventoryContainerManager::SessionContext::MAIN_MENU);
        containers->set_ui_host(this, _inventory_ui);
    }
    // 4. The damaged-save offer.
    ProfileStorageManager* store = autoload<ProfileStorageManager>();
    // Connected early so that an offer made from now on reaches the menu. One raised before this
    // point is collected separately in step 17.
    if (store != nullptr) store->backup_restore_available.connect([this] { _on_backup_restore_available(); }, this);
    // 5. Inventories.
    _setup_menu_inventory();
    // 7. No quit on iOS.
    if (PlatformConfig::is_ios()) quit_button->hide();
    // Entries whose scenes are not built yet stay hidden.
    marble_button->set_visible(SceneRegistry::has(MARBLE_ARCADE_SCENE));
    // 10-11. Carousel and progression.
    _setup_carousel();
    _apply_progression_on_menu_enter();
    // 13-14. Cloud save, gift and festival.
    _setup_cloud_save_buttons();
    _setup_gift_redeem_panel();
    _setup_duanwu_event_panel();
    _setup_daily_ad_panels();
    // 15. End of the frame: music, leaderboard scores, the coin board's touch button.
    WeakRef<MainMenu> weak(this);
    if (tree != nullptr) {
        tree->call_deferred([weak] {
            if (MainMenu* m = weak.get()) m->_play_main_menu_bgm();
        });
        tree->call_deferred([weak] {
            if (MainMenu* m = weak.get()) m->_submit_leaderboard_scores();
        });
        tree->call_deferred([weak] {
            if (MainMenu* m = weak.get()) m->_update_coin_ranking_touch_enabled();
        });
        // The guide greets the player at every menu start until it has been closed once.
        tree->call_deferred([weak] {
            MainMenu* m = weak.get();
            // The guide is fetched through the menu, so a guide that is not null also proves that
            // m is not null when it is used below.
            GameplayGuidePanel* guide = m ? m->get_guide_panel() : nullptr;
            if (guide != nullptr && !guide->is_visible() && GameplayGuideContent::should_auto_show_intro()) {
                guide->open();
                m->_open_panel_screen(guide);
            }
        });
    }
    // 16. The menu context.
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        manager->reset_combat_cooldowns();
        // Set for as long as the menu is in the tree; _exit_tree sets it back to false.
        manager->is_main_menu_context = true;
    }
    // 17. An offer found before the menu was there.
    if (store != nullptr && store->consume_backup_restore_offer()) _on_backup_restore_available();
    // 18. The backup refresh, after the calls above.
    if (tree != nullptr) {
        // Deferred so that a pending damaged-save offer, handled directly in step 17, comes before
        // the backup is refreshed.
        tree->call_deferred([weak] {
            if (MainMenu* m = weak.get()) m->_create_save_backup();
        });
    }
    _focus_start();
    // The index counts from 0 and the log from 1, so index 0 of three pages is logged as page 1 of
    // 3.
    print_line("MainMenu: ready (page " + std::to_string(_carousel_index + 1) + " of " +
               std::to_string(get_carousel_count()) + ")");
}

void MainMenu::_exit_tree() {
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        manager->is_main_menu_context = false;
        // The player manager lives on after the menu, so a callback left registered could call
        // into a menu that has been freed. It is skipped when none was registered.
        if (_trash_clear_callback) manager->unregister_player_trash_clear_callback(_trash_clear_callback);
    }
    // Ends the session begun in _ready, for which this menu was named as the host. The service is
    // looked up again because it may be absent, as it may be there.
    if (InventoryContainerManager* containers = autoload<InventoryContainerManager>()) containers->end_session();
    Node::_exit_tree();
}

// ================================================================================================ routing

bool MainMenu::_is_blocking_panel_open() const {
    // True while any installed panel is visible. Slots that are empty or whose panel has been
    // freed count as closed.
    for (int i = 0; i < PANEL_COUNT; ++i) {
        const Control* c = _panels[i].control.get();
        if (c != nullptr && c->is_visible()) return true;
    }
    // The cloud question is a dialog on its own layer and has no slot in _panels, so it is tested
    // separately.
    const PanelConfirmDialog* cloud = _cloud_confirm_dialog.get();
    return cloud != nullptr && cloud->is_visible();
}

void MainMenu::_handle_mobile_back_action() {
    // Closes at most one panel for each call: the first visible one in enum order. If two are
    // open, the second needs another back press. With no panel visible nothing happens, so back
    // does not leave the menu.
    for (int i = 0; i < PANEL_COUNT; ++i) {
        const PanelSlot& slot = _panels[i];
        Control* c = slot.control.get();
        if (c == nullptr || !c->is_visible()) continue;
        // The inventory does not use its slot's callback: it has a closing routine of its own, the
        // same one _unhandled_input calls.
        if (MenuPanel(i) == MenuPanel::INVENTORY) {
            _on_inventory_force_close();
        } else if (slot.close) {
            slot.close();
        }
        // Returns even when the visible panel has no close callback, so the press does not fall
        // through to a panel further down the order.
        return;
    }
}

void MainMenu::_unhandled_input(InputEvent& event) {
    // Key repeats are skipped, so holding the back key does not close one panel after another. On
    // other platforms the key takes no special path and goes on to the loop below.
    if (auto* key = dynamic_cast<InputEventKey*>(&event);
        key != nullptr && key->pressed && !key->echo && key->keycode == Key::BACK && PlatformConfig::is_phone()) {
        event.set_handled(true);
        _handle_mobile_back_action();
        return;
    }
    // Looks for the first visible panel in enum order and offers the event to that one alone.
    for (int i = 0; i < PANEL_COUNT; ++i) {
        const PanelSlot& slot = _panels[i];
        Control* c = slot.control.get();
        if (c == nullptr || !c->is_visible()) continue;
        const MenuPanel panel = MenuPanel(i);
        // Panels installed with closes_on_cancel set to false skip this test, so "ui_cancel"
        // passes here without being marked handled.
        bool close_input = slot.closes_on_cancel && event.is_action_pressed("ui_cancel");
        // Cooking and the inventory also close on an action of their own, whatever
        // closes_on_cancel says. Pressing "inventory" while the cooking panel is the first visible
        // one does not close it.
        if (panel == MenuPanel::COOKING && event.is_action_pressed("cook")) close_input = true;
        if (panel == MenuPanel::INVENTORY && event.is_action_pressed("inventory")) close_input = true;
        if (close_input) {
            // Marked before the panel closes, so the same press is not taken again by something
            // that becomes active through the closing.
            event.set_handled(true);
            if (panel == MenuPanel::INVENTORY)
                _on_inventory_force_close();
            else if (slot.close)
                slot.close();
        }
        // Ends the search even if the event did not close the panel: a panel later in the order
        // must not react while this one is open.
        return;
    }
}
