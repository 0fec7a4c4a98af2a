#pragma once
// MainMenu: the home base between runs (scene res://scenes/ui/main_menu/main_menu). The login screen
// leads here and every run comes back here through PlayerManager::change_scene_to_file.
//
// What it holds: the level carousel with its start button (the outer island start loads the game scene,
// behind the loading screen once that exists), the settings and quit buttons, the coin counter and the
// player level, the side entries (gift codes from level 3, the festival exchange inside its window, the
// store's ranking and cloud save buttons on phones that use the store), the menu's persistent
// inventories (bound and saved for the visit), the save backup refresh and the damaged-save restore offer.
//
// Panels. The panels of the menu are kept in one table in the order of the cancel and back routing
// (MenuPanel). A panel that is not built yet has no entry: its button stays hidden and every blocking test
// and route skips it. Each panel that opens is pushed on the screen stack, whose back press runs the
// menu's back action (close the first visible panel of the routing order, never quit); the stack owns
// the pause, which the menu never touches. Texts pass through the translator.
//
// The body is split by concern: main_menu.cpp (building, start-up, leaving, routing, the blocking test),
// main_menu_carousel.cpp (carousel and starts), main_menu_entries.cpp (progression, gift, festival,
// ranking), main_menu_inventory.cpp (menu inventories and the backup), main_menu_cloud.cpp (cloud save).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"

class Button;
class Chest;
class InventoryInterface;
class CloudSaveLoadingOverlay;
class CoinUi;
class Control;
class AdTaskPanel;
class AdThankYouPanel;
class DailyAdPanel;
class DuanwuEventPanel;
class EquipmentCompendium;
class ForgeWorkshop;
class GameplayGuidePanel;
class GiftRedeemPanel;
class FarmWorkshop;
class InventoryData;
class InventoryDataEquip;
class Label;
class MenuCamera;
class PanelConfirmDialog;
class PetWorkshop;
class ProgressBar;
class SettingsPanel;
class SkillTreeView;
class TextureRect;
class Timer;
class Tween;

class CookingWorkshop;
class MainMenu : public Node {
    QM_CLASS(MainMenu, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/main_menu/main_menu";
    static constexpr const char* GAME_SCENE = "res://scenes/levels/main_scene/game";
    static constexpr const char* LOADING_SCREEN_SCENE = "res://scenes/ui/loading_screen/loading_screen";
    static constexpr const char* MARBLE_ARCADE_SCENE = "res://scenes/minigames/marble_arcade/marble_arcade";
    static constexpr const char* BACKDROP = "res://assets/UI/menu/main_menu_backdrop";
    static constexpr const char* TEST_ITEMS_INVENTORY = "res://resources/test_inv";
    static constexpr int64_t GIFT_REDEEM_MIN_LEVEL = 3;
    static constexpr const char* BLACKSMITH_SHOP_TITLE = "铁匠铺";
    static constexpr float SWIPE_MIN_DISTANCE = 45.0f;
    static constexpr double CAROUSEL_SLIDE_DURATION_SEC = 0.2;
    static constexpr double CLOUD_SAVE_LOADING_TIMEOUT_SEC = 45.0;
    static constexpr const char* CLOUD_SAVE_COVER_PATH = "res://assets/UI/menu/archive_cover.svg";
    static constexpr const char* CLOUD_UPLOAD_TEMP_PATH = "user://_cloud_upload_temp.json";
    // Downloaded archive data larger than this is refused as malformed (a reply must not exhaust memory).
    static constexpr size_t CLOUD_ARCHIVE_MAX_BYTES = size_t(16) << 20;
    // Store texts shown to the player are cut to this many characters.
    static constexpr size_t STORE_TEXT_MAX_CHARS = 200;

    enum class MenuInventoryMode { CLOSED = 0, SHOP = 1, WAREHOUSE = 2, FARM = 3, TEST_ITEMS = 4 };
    enum class CarouselLevelMode : int64_t { MIST_JUNGLE = 0, DUNGEON = 1, CHALLENGE_BOSS = 2 };
    // The menu's panels in the order in which the cancel input and the back action close them.
    enum class MenuPanel {
        COOKING,
        PET,
        FARM,
        FORGE,
        BOSS_SELECT,
        DUNGEON_SELECT,
        SKILL_TREE,
        COMPENDIUM,
        SETTINGS,
        GUIDE,
        GIFT,
        DUANWU,
        DAILY_AD,
        AD_TASK,
        AD_THANK_YOU,
        INVENTORY,
        COUNT
    };
    static constexpr int PANEL_COUNT = int(MenuPanel::COUNT);
    static const char* panel_name(MenuPanel panel);

    // Player-facing texts (translation keys).
    static constexpr const char* MSG_SCENE_NOT_READY = "该玩法尚未开放，敬请期待";
    static constexpr const char* MSG_TEST_CONTAINER_FAILED = "测试容器加载失败";
    static constexpr const char* MSG_TEST_CONTAINER_OPENED = "测试容器已打开";
    static constexpr const char* BACKUP_TITLE = "存档恢复";
    // The question says whether the save is damaged or not there at all, and that "取消" keeps the backup.
    static constexpr const char* BACKUP_MESSAGE =
        "存档文件已损坏！\n检测到备份存档，是否读取备份？\n选择“取消”将以空白存档开始，\n备份会另存保留，不会被删除。";
    static constexpr const char* BACKUP_MESSAGE_MISSING =
        "找不到存档文件！\n检测到备份存档，是否读取备份？\n选择“取消”将以空白存档开始，\n备份会另存保留，不会被删除。";
    static constexpr const char* BACKUP_CONFIRM = "恢复备份";
    static constexpr const char* MSG_BACKUP_RESTORED = "已从备份存档恢复游戏进度";
    static constexpr const char* MSG_BACKUP_RESTORE_FAILED = "备份存档恢复失败";
    static constexpr const char* MSG_BACKUP_DECLINED = "将使用空白存档开始游戏";
    // After the decline: where the backup was kept (its path), or why the blank start did not begin.
    static constexpr const char* MSG_BACKUP_KEPT_ASIDE = "原来的备份存档已另存为 %s，不会被覆盖或删除";
    static constexpr const char* MSG_BACKUP_NOT_KEPT =
        "备份存档无法另存，为免它被覆盖，没有以空白存档开始。请恢复备份，或检查存档文件夹后重新启动游戏";
    static constexpr double BACKUP_KEPT_TOAST_SEC = 6.0;

    MainMenu();
    ~MainMenu() override;

    // ---- Scene settings (the scene fills them in; tests may change them before the menu enters) -------
    std::string game_scene = GAME_SCENE;
    std::vector<Ref<Texture2D>> carousel_textures;
    std::vector<std::string> carousel_titles{"迷雾丛林", "地牢探险", "挑战Boss"};
    std::vector<int64_t> carousel_level_modes;
    double carousel_slide_duration_sec = CAROUSEL_SLIDE_DURATION_SEC;

    // ---- Controls ------------------------------------------------------------------------------------
    Button* start_button = nullptr;
    Button* settings_button = nullptr;
    Button* quit_button = nullptr;
    Button* my_island_button = nullptr;
    Button* marble_button = nullptr;
    Button* prev_button = nullptr;
    Button* next_button = nullptr;
    Button* gift_button = nullptr;
    Button* event_button = nullptr;
    // The daily advert rewards (phones only) and the red dot that marks a new day's rewards.
    Button* daily_ad_button = nullptr;
    Control* daily_ad_red_dot = nullptr;
    Button* ranking_button = nullptr;
    Button* upload_button = nullptr;
    Button* download_button = nullptr;
    Button* coin_ranking_button = nullptr;
    Button* intro_button = nullptr;      // "GameplayIntroductionButton": the gameplay guide
    Button* skill_tree_button = nullptr; // "SkillTreeButton": opens the skill tree view
    Control* carousel_touch_area = nullptr;
    TextureRect* carousel_image = nullptr;
    Label* carousel_title = nullptr;
    Label* version_label = nullptr;
    Label* player_level_label = nullptr;
    ProgressBar* player_xp_bar = nullptr;
    Label* player_xp_label = nullptr;
    CoinUi* coin_ui = nullptr;
    MenuCamera* menu_camera = nullptr;

    SettingsPanel* get_settings_panel() const;
    GiftRedeemPanel* get_gift_panel() const;
    FarmWorkshop* get_farm_panel() const { return _farm_panel.get(); }
    // The farm entry: the farm panel over the menu's backpack and planting box (no pause).
    void _on_farm_pressed();
    DuanwuEventPanel* get_duanwu_panel() const;
    GameplayGuidePanel* get_guide_panel() const;
    DailyAdPanel* get_daily_ad_panel() const;
    AdTaskPanel* get_ad_task_panel() const;
    AdThankYouPanel* get_ad_thank_you_panel() const;
    PanelConfirmDialog* get_backup_dialog() const;
    PanelConfirmDialog* get_cloud_dialog() const;
    CloudSaveLoadingOverlay* get_cloud_loading() const;
    SkillTreeView* get_skill_tree_view() const;
    PetWorkshop* get_pet_workshop() const;

    // ---- The forge (main_menu_forge.cpp) ---------------------------------------------------------------
    Button* blacksmith_button = nullptr; // "BlacksmithButton" under "BlacksmithUi"
    Button* anvil_button = nullptr;      // "AnvilUi" under "BlacksmithUi"
    // The anvil's action menu, unless a blocking panel is showing.
    void _on_anvil_ui_pressed();
    Button* compendium_button = nullptr; // "CompendiumButton"
    EquipmentCompendium* get_compendium() const;
    // The compendium, unless the inventory, settings, a workshop, the skill tree or the compendium shows.
    void _on_compendium_pressed();
    ForgeWorkshop* get_forge_workshop() const;
    // Opens the forge on the menu's backpack unless the inventory, skill tree, compendium, forge, pet or
    // farm panel is showing.
    void _on_blacksmith_pressed();
    void _on_forge_workshop_closed();
    // The forge's shop button: the blacksmith's stock as a trade titled "铁匠铺" (not over the inventory view).
    void _on_forge_open_shop();

    // A panel of the table. `close` closes it; `closes_on_cancel`: ui_cancel reaching the menu closes it
    // (the settings panel and the guide handle their own input). The panels of the menu are installed
    // when it is built; tests install stand-ins for the panels that later work brings.
    void install_panel(MenuPanel panel, Control* control, std::function<void()> close, bool closes_on_cancel = true);
    Control* get_panel(MenuPanel panel) const;
    bool is_panel_visible(MenuPanel panel) const;

    // ---- Carousel and starts -------------------------------------------------------------------------
    int64_t get_carousel_index() const { return _carousel_index; }
    int64_t get_carousel_count() const { return int64_t(carousel_textures.size()); }
    int64_t current_level_mode() const;
    bool is_start_under_way() const { return _start_under_way; }
    MenuInventoryMode get_menu_inventory_mode() const { return _menu_inventory_mode; }

    void _ready() override;
    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;

    // ---- Operations shared by the parts (public so the tests drive them as the scene's buttons do) ----
    bool _is_blocking_panel_open() const;
    void _handle_mobile_back_action();
    void _on_button_pressed(Button* button);
    void _show_prev_slide() { _shift_slide(-1); }
    void _show_next_slide() { _shift_slide(1); }
    void _on_carousel_gui_input(InputEvent& event);
    void _on_my_island_ui_pressed();
    void _on_marble_game_pressed();
    void _on_gift_button_pressed();
    // The guide, unless another blocking panel is open.
    void _on_intro_button_pressed();
    // The skill tree view, unless the inventory, the settings, a workshop or the compendium is open.
    void _on_skill_tree_pressed();
    void _on_event_button_pressed();
    void _on_daily_ad_button_pressed();
    void _update_daily_ad_dot();
    void _on_ranking_pressed();
    void _on_coin_ranking_button_pressed();
    // Opens a store board over the menu; says when it cannot be opened here.
    void _open_ranking_board(const std::string& board_id, const char* title);
    void _say_ranking_needs_login();
    void _on_upload_save_pressed();
    void _on_download_save_pressed();
    void _on_cloud_confirm_confirmed();
    void _on_cloud_confirm_cancelled();
    void _on_cloud_save_return(int code, const std::string& text);
    void _on_cloud_save_loading_timeout();
    const std::string& get_pending_cloud_action() const { return _pending_cloud_action; }
    void _on_backup_restore_available();
    void _create_save_backup();
    void _submit_leaderboard_scores();
    void _update_gift_button_visibility();
    void _update_duanwu_event_button_visibility();
    bool _can_show_gift_redeem_entry() const;
    void _refresh_player_progression_ui();
    bool _save_player_inventory_data();
    bool is_inventory_autosave_enabled() const { return _inventory_autosave_enabled; }

    // Cloud archive helpers (static, shared with the tests). An archive list that is not an object with
    // an array under "list" is empty; the newest archive has the largest timestamp (none: an empty
    // object). A timestamp is a number's whole part, a text that reads as a whole number or an ISO-8601
    // time as that time (seconds), any other non-empty text a stable hash, 0 when nothing qualifies.
    static Json _parse_cloud_archive_list(const std::string& text);
    static Json _pick_latest_cloud_archive(const Json& list);
    static int64_t _archive_timestamp(const Json& entry);
    // The archive data reply as a profile object (JSON, or Base64 of JSON); null otherwise.
    static Json _decode_cloud_archive_data(const std::string& text);
    // archive_YYYYMMDD_HHMMSS.
    static std::string _cloud_archive_name(int year, int month, int day, int hour, int minute, int second);
    // A store text cut to STORE_TEXT_MAX_CHARS characters (UTF-8 aware).
    static std::string clip_store_text(const std::string& text);

private:
    struct PanelSlot {
        WeakRef<Control> control;
        std::function<void()> close;
        bool closes_on_cancel = true;
    };

    // Building (main_menu.cpp).
    void _build();
    void _build_top_bar(Control* root);
    void _build_carousel(Control* root);
    void _build_buttons(Control* root);
    void _build_panels();
    // The skill tree entry and its view (main_menu_skill_tree.cpp).
    void _build_skill_tree_entry(Node* parent);
    void _build_skill_tree_panel();
    void _open_panel_screen(Control* panel);
    void _close_panel_screen(Control* panel);
    void _focus_start();
    void _notify(const std::string& message, int kind);
    void _play_main_menu_bgm();
    bool _any_visible(std::initializer_list<MenuPanel> panels) const;

    // Carousel and starts (main_menu_carousel.cpp).
    void _setup_carousel();
    void _shift_slide(int step);
    void _apply_slide(bool animated);
    void _apply_title_for_current_slide();
    void _persist_carousel_selection();
    void _apply_selected_start_level() { _persist_carousel_selection(); }
    bool _scene_ready_or_refuse(const std::string& scene_path, const char* what);
    void _play_loading_and_change_scene();
    bool _change_scene_behind_loading(const std::string& scene_path);
    void _set_main_buttons_disabled(bool disabled);

    void _build_forge_panels(Control* root);

    // Side entries (main_menu_entries.cpp).
    void _apply_progression_on_menu_enter();
    void _setup_gift_redeem_panel();
    void _setup_duanwu_event_panel();
    void _build_advert_panels();
    void _setup_daily_ad_panels();
    void _hand_inventories_to_advert_panels();
    void _update_coin_ranking_touch_enabled();
    void _on_gift_rewards_granted(const std::string& summary);
    void _on_duanwu_exchange_completed(const std::string& summary);

    // Menu inventories and backup (main_menu_inventory.cpp).
    void _setup_menu_inventory();
    void _bind_inventory_save_signals();
    void _disconnect_inventory_save_signals();
    void _refresh_menu_inventory_ui();
    void _reset_blacksmith_shop_inventory();

public:
    // The menu's inventory view and its modes (main_menu_containers.cpp); public so the tests drive them
    // as the scene's entries do.
    void _build_menu_inventory_view();
    void _on_inventory_force_close(int reason = 0);
    void _open_test_items_container();
    void _close_test_items_container();
    void _on_inventory_ui_pressed();
    void _on_farm_ui_pressed();
    // The pet workshop over the backpack (main_menu_pets.cpp), unless another blocking panel is open.
    void _on_pet_pressed();
    // The farm panel and its entry (main_menu_farm.cpp).
    void _build_farm_panel();
    void _on_farm_panel_closed();
    // The cooking panel with the menu's backpack and planting box, unless another panel is up; closing it
    // saves the player's inventories (main_menu_cooking.cpp).
    void _on_cooking_pressed();
    void _close_cooking_panel();
    CookingWorkshop* get_cooking_panel() const { return _cooking_panel.get(); }
    Button* get_cooking_button() const { return _cooking_button; }
    void _open_warehouse();
    void _close_warehouse();
    void _open_farm_inventories();
    void _close_farm_inventories();
    void _open_shop(const std::shared_ptr<InventoryData>& shop, const std::string& title);
    void _close_shop();
    std::shared_ptr<InventoryData> _ensure_menu_planting_box_inventory();
    Button* get_pet_button() const { return _pet_button; }
    InventoryInterface* get_inventory_ui() const { return _inventory_ui; }
    Chest* get_warehouse_chest() const { return _warehouse_chest; }
    Chest* get_planting_box_chest() const { return _planting_box_chest.get(); }
    Chest* get_test_items_chest() const { return _test_items_chest.get(); }
    const std::shared_ptr<InventoryData>& get_test_items_inventory() const { return _test_items_inventory; }

private:
    void _on_backup_restore_confirmed();
    void _on_backup_restore_cancelled();
    void _hand_inventories_to_panels();
    // The pet entry's place in the 480 x 270 view.
    static constexpr float PET_ENTRY_LEFT = 80.0f;
    // The pet entry ends here, 4 px left of the blacksmith's column.
    static constexpr float PET_ENTRY_RIGHT = 92.0f;
    static constexpr float PET_ENTRY_TOP = 200.0f;
    void _setup_pet_workshop();

    // Cloud save (main_menu_cloud.cpp).
    void _setup_cloud_save_buttons();
    bool _cloud_offered() const;
    bool _cloud_store_usable() const;
    void _show_cloud_save_loading(const std::string& message);
    void _hide_cloud_save_loading();
    void _finish_cloud_save_action(bool clear_pending = true);
    void _do_upload_cloud_save();
    void _handle_upload_list(const std::string& text);
    void _do_download_cloud_save();
    void _handle_download_list(const std::string& text);
    void _handle_download_data(const std::string& text);
    void _cleanup_cloud_upload_temp();
    void _resync_menu_inventory_bindings();
    void _refresh_after_cloud_profile_loaded();
    void _switch_autosave_back_on();
    void _set_cloud_buttons_disabled(bool disabled);

    std::array<PanelSlot, PANEL_COUNT> _panels;
    WeakRef<SettingsPanel> _settings_panel;
    WeakRef<GiftRedeemPanel> _gift_panel;
    WeakRef<FarmWorkshop> _farm_panel;
    Button* _farm_panel_button = nullptr;
    WeakRef<DuanwuEventPanel> _duanwu_panel;
    WeakRef<GameplayGuidePanel> _guide_panel;
    WeakRef<DailyAdPanel> _daily_ad_panel;
    WeakRef<AdTaskPanel> _ad_task_panel;
    WeakRef<AdThankYouPanel> _ad_thank_you_panel;
    WeakRef<PanelConfirmDialog> _backup_confirm_dialog;
    WeakRef<PanelConfirmDialog> _cloud_confirm_dialog;
    WeakRef<CloudSaveLoadingOverlay> _cloud_save_loading;
    WeakRef<SkillTreeView> _skill_tree_view;
    WeakRef<ForgeWorkshop> _forge_workshop;
    bool _forge_behind_shop = false; // the forge stepped aside for the shop it opened
    WeakRef<EquipmentCompendium> _compendium;
    WeakRef<Timer> _cloud_save_loading_timeout;
    Control* _ui_root = nullptr;
    Control* _panel_root = nullptr;

    // Carousel.
    int64_t _carousel_index = 0;
    Vector2 _swipe_start;
    bool _swipe_dragging = false;
    bool _level_signal_connected = false;
    std::shared_ptr<Tween> _carousel_tween;
    bool _start_under_way = false;

    // Inventories.
    MenuInventoryMode _menu_inventory_mode = MenuInventoryMode::CLOSED;
    std::shared_ptr<InventoryData> _player_inventory;
    std::shared_ptr<InventoryDataEquip> _equip_inventory;
    std::shared_ptr<InventoryData> _blacksmith_shop_inventory;
    std::shared_ptr<InventoryData> _warehouse_inventory;
    std::shared_ptr<InventoryData> _planting_box_inventory;
    std::shared_ptr<InventoryData> _test_items_inventory;
    InventoryInterface* _inventory_ui = nullptr;
    // The warehouse chest stands in the menu's world; the other two are hidden owners of their inventory.
    Chest* _warehouse_chest = nullptr;
    WeakRef<Chest> _planting_box_chest;
    WeakRef<Chest> _test_items_chest;
    Button* _warehouse_button = nullptr;
    Button* _farm_button = nullptr;
    Button* _pet_button = nullptr;
    WeakRef<PetWorkshop> _pet_workshop;
    Button* _cooking_button = nullptr;
    WeakRef<CookingWorkshop> _cooking_panel;
    void _build_cooking_entry(Control* entries);
    std::shared_ptr<std::function<void()>> _trash_clear_callback;
    bool _inventory_autosave_enabled = true;
    bool _size_signals_connected = false;

    // Cloud.
    std::string _pending_cloud_action;
    std::string _pending_upload_archive_uuid;
    std::string _pending_download_archive_uuid;
    std::string _pending_download_file_id;
};
