// The heaven realm's two service characters: the craftsman and the mage.
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/npc/craftsman_npc.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_upgrade_panel.hpp"

QM_REGISTER_SCENE(CraftsmanNpc::SCENE_PATH, CraftsmanNpc)
QM_REGISTER_SCENE(MageNpc::SCENE_PATH, MageNpc)

namespace {
// Shortens the toast calls in buy(); kind is one of GameNotificationHub's values, such as WARNING
// or SUCCESS.
void say(const std::string& text, int kind, double seconds) { GameNotificationHub::toast(text, kind, seconds); }
// Returns nullptr both outside a tree and when the tree has no current scene, so callers need a
// single check before opening a panel.
Node* current_scene(Node* context) {
    SceneTree* tree = context->get_tree();
    return tree != nullptr ? tree->get_current_scene() : nullptr;
}
} // namespace

// ============================================================================================ craftsman

CraftsmanNpc::CraftsmanNpc() : Npc("res://assets/Characters/npc/craftsman_npc") { set_name("CraftsmanNpc"); }

// Identity and lines are filled in before Npc::_ready(), and the bubble is used only after it. The
// first button leads to the upgrade panel and the second to the buy list, matching the order of
// labels in _refresh_dialogue_actions().
void CraftsmanNpc::_ready() {
    npc_id = "craftsman";
    npc_name = "工匠";
    interact_detection_radius = 18.0;
    dialogue_lines = {"天界的塔与墙，皆可由我淬炼强化。", "若需新的防御建筑，也可在此用金币购置。",
                      "一处升级，处处受益——等级共享于所有防御建筑。"};
    Npc::_ready();
    if (_bubble != nullptr) {
        _bubble->action_pressed.connect([this] { open_upgrade_panel(); }, this);
        _bubble->secondary_action_pressed.connect([this] { open_buy_list(); }, this);
    }
}

void CraftsmanNpc::_refresh_dialogue_actions() {
    if (_bubble != nullptr) _bubble->set_action_buttons(true, UPGRADE_BUTTON_TEXT, true, BUY_BUTTON_TEXT);
}

// The bubble is hidden even when no scene is there to hold the panel.
void CraftsmanNpc::open_upgrade_panel() {
    if (Node* scene = current_scene(this)) HeavenBuildingUpgradePanel::open(scene);
    if (_bubble != nullptr) _bubble->hide_bubble();
}

// Builds one popup entry per SHOP row, each of which calls buy() with its id. Prices are compared
// with the coins held at this moment, so the disabled state is a snapshot and buy() checks the
// balance again.
void CraftsmanNpc::open_buy_list() {
    Node* scene = current_scene(this);
    if (_bubble != nullptr) _bubble->hide_bubble();
    if (scene == nullptr) return;
    auto* pm = autoload<PlayerManager>();
    // Without a player manager the balance counts as 0, which leaves every entry visible but
    // disabled.
    const int64_t coins = pm != nullptr ? pm->get_coins() : 0;
    ActionSelectPopup::Config config;
    config.title = LocaleManager::tr(BUY_BUTTON_TEXT);
    config.hint = LocaleManager::tr(BUY_HINT);
    // The popup's callbacks hold only a weak reference, so a choice made after this character is
    // gone does nothing.
    WeakRef<CraftsmanNpc> self(this);
    for (const ShopEntry& entry : SHOP) {
        // The id is copied into a string that the callback owns, so it does not depend on the loop
        // variable.
        const std::string id = entry.id;
        ActionSelectPopup::Operation op = ActionSelectPopup::op(id, entry.label, [self, id] {
            if (CraftsmanNpc* c = self.get()) c->buy(id);
        });
        // A missing item template costs the entry only its icon here; buy() is where it stops the
        // purchase.
        if (auto item = ItemTemplates::load_item(entry.item_path, "CraftsmanNpc"))
            op.icon = ItemDisplay::get_texture(item.get());
        const std::string price = std::to_string(entry.cost);
        op.description = TextFormat::fill(LocaleManager::tr("消耗 {0} 金币"), {price});
        // With 250000 coins the defense tower (200000) stays enabled, while the healing tower
        // (300000) and the attack tower (500000) are disabled and show the needed sum. A balance
        // equal to the price is enough.
        if (coins < entry.cost) {
            op.disabled = true;
            op.disabled_hint = TextFormat::fill(LocaleManager::tr("需要 {0} 金币"), {price});
        }
        config.operations.push_back(std::move(op));
    }
    ActionSelectPopup::open(scene, config);
}

// Checks everything that can fail without side effects first, then takes the coins, then hands
// over the item, and returns the coins if the item does not fit. Keep that order: a missing
// backpack or template must be found before anything is paid.
bool CraftsmanNpc::buy(const std::string& entry_id) {
    const ShopEntry* entry = nullptr;
    // The comparison is by text, and the SHOP ids are distinct, so at most one row matches. An
    // unknown id leaves entry null.
    for (const ShopEntry& e : SHOP)
        if (entry_id == e.id) entry = &e;
    auto* pm = autoload<PlayerManager>();
    // An unknown id or a missing player manager fails without a toast; the later refusals each
    // show a warning.
    if (entry == nullptr || pm == nullptr) return false;
    const std::string label = LocaleManager::tr(entry->label);
    const std::string price = std::to_string(entry->cost);
    auto warn = [](const std::string& text) { say(text, GameNotificationHub::WARNING, TOAST_SEC); };
    const std::string no_coins = TextFormat::fill(LocaleManager::tr("金币不足，无法购买%s（需要 %d）"), {label, price});
    // The comma operator shows the warning and then yields false, so one statement both reports
    // and refuses. For the healing tower 299999 coins are refused and 300000 pass.
    if (pm->get_coins() < entry->cost) return warn(no_coins), false;
    // The cast gives null for an empty player group as well as for a node of another type, and
    // both cases end in the backpack warning below.
    auto* player = dynamic_cast<PlayerBody*>(get_tree()->get_first_node_in_group(GameGroups::PLAYER));
    auto backpack = player != nullptr ? player->get_inventory_data() : nullptr;
    if (!backpack) return warn(LocaleManager::tr("无法找到玩家背包")), false;
    auto item = ItemTemplates::load_item(entry->item_path, "CraftsmanNpc");
    if (!item) return warn(TextFormat::fill(LocaleManager::tr("建筑道具缺失：%s"), {entry->item_path})), false;
    // This is where the coins are taken. The result is checked even after the balance test above,
    // so a failed spend never hands out an item.
    if (!pm->try_spend_coins(entry->cost)) return warn(no_coins), false;
    // One item is asked for, so a result below 1 means nothing was stored. The full price goes
    // back before the warning: a refused 200000 purchase takes 200000 and adds 200000 again.
    if (backpack->pick_up_item(item, 1) < 1) {
        pm->add_coins(entry->cost);
        return warn(TextFormat::fill(LocaleManager::tr("背包已满，无法购买%s"), {label})), false;
    }
    // Reached only when the item is in the backpack; refused and refunded purchases return earlier
    // and skip this save.
    pm->persist_player_inventories_immediately(nullptr, true);
    say(TextFormat::fill(LocaleManager::tr("购买成功：%s"), {label}), GameNotificationHub::SUCCESS, TOAST_SEC);
    return true;
}

// ============================================================================================ mage

MageNpc::MageNpc() : Npc("res://assets/Characters/npc/mage_npc") { set_name("MageNpc"); }

// The mage offers the single quest QUEST_ID, the same id that offers_start() tests, so the quest
// and the start button stay tied together.
void MageNpc::_ready() {
    npc_id = "mage";
    npc_name = "法师";
    interact_detection_radius = 18.0;
    offered_quest_ids = {QUEST_ID};
    dialogue_lines = {"天界神像凝聚着这片天域的灵脉，绝不容魔族玷污。",
                      "若你已下定决心，我可开启两侧裂隙，引魔族来犯。", "只要神像不倒，天界便不灭——去吧，守护它。"};
    Npc::_ready();
    if (_bubble != nullptr) _bubble->action_pressed.connect([this] { start_pressed(); }, this);
}

// True while the mage's quest is ACTIVE and no invasion is running. A quest not yet taken or
// already past ACTIVE hides the button, and so does a missing quest manager.
bool MageNpc::offers_start() const {
    auto* quests = autoload<QuestManager>();
    if (quests == nullptr || quests->get_quest_state(QUEST_ID) != QuestManager::QuestState::ACTIVE) return false;
    SceneTree* tree = get_tree();
    auto* invasion =
        tree != nullptr ? dynamic_cast<HeavenInvasion*>(tree->get_first_node_in_group(HeavenInvasion::GROUP)) : nullptr;
    // Shown wherever no invasion runs; without an invasion controller in the scene the press does nothing.
    return invasion == nullptr || !invasion->is_invasion_active();
}

// Both outcomes set the buttons explicitly, so a start button from an earlier refresh does not
// linger once offers_start() turns false.
void MageNpc::_refresh_dialogue_actions() {
    if (_bubble == nullptr) return;
    if (offers_start())
        _bubble->set_action_buttons(true, START_BUTTON_TEXT);
    else
        _bubble->set_action_buttons(false);
}

// Looks the invasion up again at the press instead of keeping a pointer from the refresh, since
// the button can be shown without one in the scene.
void MageNpc::start_pressed() {
    auto* invasion = dynamic_cast<HeavenInvasion*>(get_tree()->get_first_node_in_group(HeavenInvasion::GROUP));
    if (invasion == nullptr) return;
    invasion->start_invasion();
    if (_bubble != nullptr) _bubble->set_action_buttons(false);
    // The state is asked again after the start: a running invasion keeps the button hidden, while
    // one that is still inactive with the quest ACTIVE brings it back.
    _refresh_dialogue_actions();
}
