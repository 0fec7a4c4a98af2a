#include "src/scenes/dev/core_ui.hpp"

#include <memory>

#include "engine/core/os.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/option_popup_util.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"
#include "src/scenes/ui/input_dialog/input_dialog.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

QM_REGISTER_SCENE(CoreUiDevScene::SCENE_PATH, CoreUiDevScene)

namespace {
// A wallet for the scene when the game's player manager is not running.
class DevWallet : public PlayerManagerHooks {
public:
    void add_coins(int64_t amount) override {
        // The total is updated before the signal goes out, so listeners that call get_coins see
        // the new value.
        coins += amount;
        changed.emit(coins);
    }
    Signal<int64_t>* coins_changed_signal() override { return &changed; }
    int64_t get_coins() const override { return coins; }
    // The scene has no items to use, so the call does nothing.
    void use_slot_data(const std::shared_ptr<SlotData>&) override {}
    // The overview page adds 60 to this, giving 1340 on the first opening. The wallet is static,
    // so the sum carries over when the scene is opened again.
    int64_t coins = 1280;
    Signal<int64_t> changed;
};
// Points at the static wallet without owning it, and stays null while a real player manager has
// always been present.
DevWallet* g_dev_wallet = nullptr;

CanvasLayer* layer(Node* parent, int order) {
    auto* l = parent->make_child<CanvasLayer>();
    l->set_layer(order);
    // Pieces on the layer go on working while the tree is paused.
    l->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    return l;
}
} // namespace

CoreUiDevScene::CoreUiDevScene() { set_name("CoreUiDevScene"); }

CoreUiDevScene::~CoreUiDevScene() {
    // A manager registered by someone else in the meantime must stay, so the pointers are compared
    // before clearing.
    if (g_dev_wallet && ItemServices::player_manager() == g_dev_wallet) ItemServices::set_player_manager(nullptr);
}

void CoreUiDevScene::_ready() {
    // Comes before any page is built, because the widgets and toasts use these services.
    register_core_ui_services(get_tree()->get_root());
    if (!ItemServices::player_manager()) {
        // Static, so the pointer kept by ItemServices stays valid however long the scene lives.
        static DevWallet wallet;
        g_dev_wallet = &wallet;
        ItemServices::set_player_manager(&wallet);
    }

    // A backdrop so the pieces read as they would over a level.
    auto* backdrop = make_child<ColorRect>(Color::from_html("#2B4A3A"));
    backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    backdrop->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);

    const std::string page = OS::get_environment(PAGE_ENV);
    // Returning the call ends _ready, so exactly one page is built; an unknown value falls through
    // to the overview page.
    if (page == "2") return _build_popups_page();
    if (page == "3") return _build_settings_page(1, true);
    if (page == "4") return _build_settings_page(2, false);
    _build_overview_page();
}

void CoreUiDevScene::_build_overview_page() {

    // The coin counter, top left, above the action list's dimming.
    CanvasLayer* hud = layer(this, 96);
    auto* coins = hud->make_child<CoinUi>();
    coins->set_position({8, 6});

    // Settings panel on the right.
    CanvasLayer* settings_layer = layer(this, 95);
    auto* settings = settings_layer->make_child<SettingsPanel>();
    // Anchoring to the top left makes the position and size below plain screen coordinates.
    settings->set_anchors_preset(Control::PRESET_TOP_LEFT);
    settings->set_position({170, 50});
    settings->set_size({306, 220});
    settings->open();

    // An action list on the left.
    ActionSelectPopup::Config config;
    config.title = "物品操作";
    config.hint = "选择要进行的操作";
    config.operations = {ActionSelectPopup::op("lock", "锁定物品"), ActionSelectPopup::op("info", "查看属性"),
                         ActionSelectPopup::op("reforge", "重铸")};
    // Index 2 is the reforge entry, so this must change if the list above is reordered.
    config.operations[2].disabled = true;
    config.operations[2].disabled_hint = "需要重铸石";
    config.operations[2].description = "需要重铸石";
    // The other pieces on the page should keep running, so the popup must not pause the tree.
    config.pause_game = false;
    ActionSelectPopup* popup = ActionSelectPopup::open(this, config);
    // The popup makes its own layer, so the whole layer is moved 150 left and 40 up to bring the
    // centred list to the left side.
    if (auto* l = dynamic_cast<CanvasLayer*>(popup->get_parent())) l->set_offset({-150, -40});
    if (auto* dim = dynamic_cast<Control*>(popup->get_node_or_null("Dim"))) {
        // The dimming moved with the layer and would leave a strip bare at the right and bottom.
        // Growing it by the same 150 and 40 covers the screen again.
        dim->set_offset(Control::SIDE_RIGHT, 150);
        dim->set_offset(Control::SIDE_BOTTOM, 40);
    }
    if (auto* panel = dynamic_cast<Control*>(popup->find_child("Panel", true)))
        panel->set_custom_minimum_size({150, 0});

    // A confirm dialog, bottom left.
    CanvasLayer* dialog_layer = layer(this, 100);
    auto* dialog = dialog_layer->make_child<PanelConfirmDialog>();
    dialog->message_label->set_custom_minimum_size({140, 0});
    dialog->show_dialog("进入地牢", "确定要进入地牢吗？", "确定");
    // Set after show_dialog, so that this placement is the last one applied.
    dialog->set_anchors_preset(Control::PRESET_TOP_LEFT);
    dialog->set_position({6, 184});

    // Two toasts, which the hub places clear of the question on top, and a gain under the counter.
    GameNotificationHub::toast("背包已满，无法拾取物品。", GameNotificationHub::WARNING, 30.0);
    // The hub can be absent, in which case only this gain notice is left out. Its 60 matches the
    // coins added to the wallet below.
    if (GameNotificationHub* hub = autoload<GameNotificationHub>()) hub->notify_trade_purchase("", 1, 60);
    // Only the scene's own wallet gains coins: the real one belongs to the saved profile.
    if (g_dev_wallet && ItemServices::player_manager() == g_dev_wallet) g_dev_wallet->add_coins(60);
}

namespace {
// The pages place several full-screen popups side by side: their dimming would cover the others.
void hide_backdrop(Node* popup) {
    // Accepts a null popup and one without a "Dim" child; both leave everything as it is.
    if (auto* dim = dynamic_cast<Control*>(popup ? popup->get_node_or_null("Dim") : nullptr)) dim->hide();
}

// Opens `option`'s list once the layout has settled.
void open_list_soon(SceneTree* tree, OptionButton* option) {
    // The button may be freed within the 0.15 s, and then the list is simply not opened.
    WeakRef<OptionButton> weak(option);
    tree->create_timer(0.15)->timeout.connect([weak] {
        if (OptionButton* o = weak.get()) o->show_popup();
    });
}
} // namespace

void CoreUiDevScene::_build_popups_page() {
    // The text input, top left, already refusing an empty name.
    InputDialog::Config input;
    input.title = "武器命名";
    input.hint = "名字最多 12 个字";
    input.placeholder = "请输入名字";
    input.max_length = 12;
    // A pause here would also stop the bubbles and the menu on the same page.
    input.pause_game = false;
    InputDialog* dialog = InputDialog::open(this, input);
    hide_backdrop(dialog);
    if (auto* l = dynamic_cast<CanvasLayer*>(dialog->get_parent())) l->set_offset({-132, -62});
    // Confirming before anything has been typed brings up the refusal without user input.
    dialog->confirm();

    // The pause menu on the right, as the game scene shows it.
    CanvasLayer* menu_layer = layer(this, 100);
    // The menu centres itself on its layer, so shifting the layer moves it right and up without
    // touching its own layout.
    menu_layer->set_offset({162, -56});
    auto* menu = menu_layer->make_child<PauseMenu>();
    hide_backdrop(menu);
    menu->show();

    // Two characters with their bubbles: one offers to talk, one speaks with its buttons.
    auto character = [this](Vector2 at, Color color) {
        // Builds a figure whose feet stand on the given point and returns the anchor above it, to
        // which the caller attaches a bubble.
        auto* body = make_child<Node2D>();
        body->set_position(at);
        auto* figure = body->make_child<ColorRect>(color);
        // The rectangle runs from 20 above the origin down to it and is centred across its width
        // of 12.
        figure->set_position({-6, -20});
        figure->set_size({12, 20});
        figure->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
        auto* anchor = body->make_child<Node2D>();
        anchor->set_name("BubbleAnchor");
        // Four units above the top of the figure, so the bubble does not touch it.
        anchor->set_position({0, -24});
        return anchor;
    };
    auto* prompt = character({52, 264}, Color::from_html("#C9A46B"))->make_child<ChatBubble>();
    prompt->set_trade_enabled(true);
    prompt->show_prompt(ChatBubble::PROMPT_TEXT);
    auto* speech = character({200, 264}, Color::from_html("#8C6A4F"))->make_child<ChatBubble>();
    // The buttons are enabled before the dialog is shown, so they are part of it from the start.
    speech->set_forge_enabled(true);
    speech->set_action_button(true, "强化武器");
    speech->show_quest_dialog("欢迎光临！今天想打造点什么？", "铁匠", ChatBubble::ACCEPT);

    // A drop-down list of the forge's material tiers with their fitted icons, open.
    CanvasLayer* list_layer = layer(this, 96);
    auto* option = list_layer->make_child<OptionButton>();
    GameTheme::apply(option);
    option->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    OptionPopupUtil::configure_option_button(option);
    // Needed before load_item, which can only build item kinds that are already registered.
    ItemTemplates::ensure_kinds_registered();
    for (int tier : {OptionPopupUtil::TIER_IRON, OptionPopupUtil::TIER_SILVER, OptionPopupUtil::TIER_GOLD}) {
        auto item = ItemTemplates::load_item(OptionPopupUtil::tier_template_path(tier), "CoreUiDevScene");
        // A template that fails to load still gets an entry named "?", so the list keeps its three
        // tiers.
        OptionPopupUtil::add_entry(option, item ? item->name : std::string("?"), tier,
                                   OptionPopupUtil::get_tier_icon(tier));
    }
    // Runs once after the last entry, since it works on the complete list.
    OptionPopupUtil::finalize_entries(option);
    // Entries count from 0, so this selects silver, the second tier added.
    option->select(1);
    option->set_position({342, 170});
    open_list_soon(get_tree(), option);
}

// Page 3 calls this with tab 1 and the quality list open, page 4 with tab 2 and no list.
void CoreUiDevScene::_build_settings_page(int tab, bool open_quality_list) {
    CanvasLayer* settings_layer = layer(this, 95);
    auto* settings = settings_layer->make_child<SettingsPanel>();
    settings->open();
    // Chosen after open, so that the requested tab is the one left showing.
    settings->settings_tabs->set_current_tab(tab);
    // The list belongs to the tab just selected and has to wait until that tab is laid out.
    if (open_quality_list) open_list_soon(get_tree(), settings->graphics_quality_option);
}
