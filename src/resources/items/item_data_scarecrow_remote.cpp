/*
 * Lets the player choose the maximum health of the training dummies in a popup. use() turns each
 * HP_OPTIONS entry into an operation, and picking one runs choose(), which stores the value in
 * PlayerManager, applies it to the dummies in the tree and shows a toast.
 */
#include "src/resources/items/item_data_scarecrow_remote.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/rare/special_item_use.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

std::string ItemDataScarecrowRemote::short_health(int64_t value) {
    // The unit words are rows of their own, so "2亿" reads "200M" in English.
    if (value >= 100000000LL) return std::to_string(value / 100000000LL) + LocaleManager::tr("亿");
    // The larger unit must be tested first, since its values pass this test too. Division drops
    // the remainder: 25000 reads as 2 of this unit.
    if (value >= 10000LL) return std::to_string(value / 10000LL) + LocaleManager::tr("万");
    return std::to_string(value);
}

void ItemDataScarecrowRemote::choose(int64_t value) {
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->set_scarecrow_max_hp(value);
    // The stored value alone does not touch dummies already standing, so each is updated here.
    // Group members of another class are skipped.
    if (SceneTree* tree = SceneTree::get_singleton())
        for (Node* node : tree->get_nodes_in_group(GameGroups::TRAINING_SCARECROW))
            if (auto* dummy = dynamic_cast<EnemyScarecrow*>(node)) dummy->apply_max_health_override(value);
    GameNotificationHub::toast(TextFormat::fill(LocaleManager::tr(MSG_SET), {short_health(value)}),
                               GameNotificationHub::SUCCESS, TOAST_SEC);
}

void ItemDataScarecrowRemote::use(ItemUseTarget* target) {
    PlayerBody* player = SpecialItemUse::player_of(target);
    if (player == nullptr) return;
    int64_t saved = 0;
    // Without a manager `saved` stays 0, and only an option worth 0 would be marked as current.
    if (PlayerManager* manager = autoload<PlayerManager>()) saved = manager->get_scarecrow_max_hp();
    ActionSelectPopup::Config config;
    config.title = std::string("稻草人的遥控器");
    config.hint = "选择训练假人的目标血量（永久生效）";
    config.cancel_text = LocaleManager::tr("取消");
    const Ref<Texture2D> icon = ItemDisplay::get_texture(this);
    for (const HpOption& option : HP_OPTIONS) {
        // The callback captures just this number and calls a static method, so it needs neither
        // this item nor the locals of use() when the player picks.
        const int64_t value = option.value;
        ActionSelectPopup::Operation op =
            ActionSelectPopup::op("hp:" + std::to_string(value), option.label, [value] { choose(value); });
        op.icon = icon;
        if (value == saved) op.description = "（当前）";
        config.operations.push_back(std::move(op));
    }
    SceneTree* tree = player->get_tree();
    // The popup hangs on the current scene, or on the player when there is no tree or no current
    // scene.
    Node* parent = tree != nullptr && tree->get_current_scene() != nullptr ? tree->get_current_scene() : player;
    ActionSelectPopup::open(parent, config);
}
