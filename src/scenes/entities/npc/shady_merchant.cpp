/*
 * Offers a menu instead of direct talk: small talk, four trades of a collectible for a rare item,
 * and a paid passage to the other world. Opening it takes a snapshot of the player's inventories
 * and coins to decide which entries are enabled. Picking a trade calls the matching function of
 * the trade service, while the passage is handled here in try_teleport_other_world. That method
 * checks entry first, then charges, saves and announces the entry, in that order.
 */
#include "src/scenes/entities/npc/shady_merchant.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/npc/shady_merchant_trade_service.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

QM_REGISTER_SCENE(ShadyMerchant::SCENE_PATH, ShadyMerchant)

ShadyMerchant::ShadyMerchant() : Npc("res://assets/Characters/npc/shady_merchant") { set_name("ShadyMerchant"); }

void ShadyMerchant::_ready() {
    npc_id = "shady_merchant";
    npc_name = "奸商";
    interact_detection_radius = 16.0;
    // Both flags stay off because trades run through the popup, not through the bubble's trade and
    // forge buttons.
    can_trade = false;
    can_forge = false;
    dialogue_lines = {"嘿……外来人。有好东西，只收收藏品。", "神宠的顶级口粮？拿凤凰尾羽来换。",
                      "那只石像的眼球……我能给你换Vhorrun之眼的召唤晶石。",
                      "星象浑天仪、永恒时钟零件……也能换成传送石碑的碎片。", "交易一锤子，我可不管你后不后悔。"};
    Npc::_ready();
}

// Replaces the base flow entirely, so no quest dialogue is looked up; small talk moves to the
// menu's chat entry.
void ShadyMerchant::interact() {
    if (_can_interact) open_menu();
}

// Answers null when the merchant is outside the tree, since the popup is opened under the tree's
// root.
ActionSelectPopup* ShadyMerchant::open_menu() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return nullptr;
    using T = ShadyMerchantTradeService;
    // Counted once for all rows. The enabled state reflects the moment of opening and is not
    // updated while the menu stays up.
    const T::InventoryList inv = T::collect_player_inventories();
    PlayerManager* manager = autoload<PlayerManager>();
    const bool coins_ok = manager != nullptr && manager->get_coins() >= OTHER_WORLD_TELEPORT_COST;
    const std::string cost = std::to_string(OTHER_WORLD_TELEPORT_COST);
    ActionSelectPopup::Config config;
    config.title = npc_name;
    config.hint = "用收藏品换稀货？";
    config.operations.push_back(ActionSelectPopup::op("chat", "闲聊", [this] { _show_dialogue(); }));
    // One row per trade. The labels and hints are literals and run is a plain function pointer, so
    // a row holds nothing that needs freeing.
    struct Row {
        const char* id;
        const char* label;
        const char* description;
        bool has;
        const char* hint;
        bool (*run)();
    };
    const Row rows[] = {
        {"trade_pet_food", "神宠琼筵×32", "消耗 1 个凤凰尾羽", T::count_phoenix_feathers(inv) > 0, "需要凤凰尾羽×1",
         T::try_pet_food_trade},
        {"trade_eye_crystal", "Vhorrun之眼召唤晶石", "消耗 1 个远古石像眼球", T::count_ancient_eyeballs(inv) > 0,
         "需要远古石像眼球×1", T::try_crystal_trade},
        {"trade_stele_fragment_4", "传送石碑碎片·四", "消耗 1 个星象浑天仪", T::count_star_armillaries(inv) > 0,
         "需要星象浑天仪×1", T::try_stele_fragment_4_trade},
        {"trade_stele_fragment_5", "传送石碑碎片·五", "消耗 1 个永恒时钟零件", T::count_eternal_clock_parts(inv) > 0,
         "需要永恒时钟零件×1", T::try_stele_fragment_5_trade},
    };
    for (const Row& r : rows) {
        // The function pointer is copied into the callback because rows is local and gone by the
        // time the player picks an entry.
        ActionSelectPopup::Operation op = ActionSelectPopup::op(r.id, r.label, [run = r.run] { run(); });
        op.description = r.description;
        op.disabled = !r.has;
        // The hint names the missing item and is left empty when the trade is available.
        op.disabled_hint = r.has ? "" : r.hint;
        config.operations.push_back(op);
    }
    // Kept apart from the rows because it needs this merchant and is paid in coins, not with a
    // collectible.
    ActionSelectPopup::Operation passage =
        ActionSelectPopup::op("teleport_other_world", "传送至异界", [this] { try_teleport_other_world(); });
    passage.description = LocaleManager::tr_fmt("消耗 %d 金币（绕过异界通道任务）", {cost});
    passage.disabled = !coins_ok;
    passage.disabled_hint = coins_ok ? "" : LocaleManager::tr_fmt("需要 %d 金币", {cost});
    config.operations.push_back(passage);
    ActionSelectPopup* popup = ActionSelectPopup::open(tree->get_root(), config);
    // A weak reference, so remembering the menu does not keep it alive after it closes.
    _menu = WeakRef<ActionSelectPopup>(popup);
    return popup;
}

// Answers true only after the coins were spent and the entry event was sent, if the event service
// is present.
bool ShadyMerchant::try_teleport_other_world() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return false;
    // The game scene would refuse the forced entry now: nothing is spent.
    Game* game = nullptr;
    // Takes the first group member that really is a Game. A failed cast sets game back to null, so
    // finding none ends in the refusal below, as does having no tree.
    if (SceneTree* tree = get_tree())
        for (Node* node : tree->get_nodes_in_group(GameGroups::GAME))
            if ((game = dynamic_cast<Game*>(node)) != nullptr) break;
    if (game == nullptr || !game->can_enter_other_world(true)) {
        GameNotificationHub::toast(LocaleManager::tr(MSG_ENTRY_REFUSED), GameNotificationHub::WARNING,
                                   ShadyMerchantTradeService::TOAST_SEC);
        return false;
    }
    // The balance is tested again here, because the menu's check dates from when it was opened.
    if (!manager->try_spend_coins(OTHER_WORLD_TELEPORT_COST)) {
        GameNotificationHub::toast(
            LocaleManager::tr_fmt("金币不足，无法传送（需要 %d）", {std::to_string(OTHER_WORLD_TELEPORT_COST)}),
            GameNotificationHub::WARNING, ShadyMerchantTradeService::TOAST_SEC);
        return false;
    }
    // Saving comes after the payment and before the event, so the save request already covers the
    // reduced balance when listeners react to the entry.
    manager->persist_player_inventories_immediately(nullptr, true);
    if (auto* events = autoload<GameEvents>()) events->emit_other_world_entered_paid();
    return true;
}
