/*
 * Looks for a placed chest near the player, asks for a name in a dialog and writes that name to
 * the chest. Control runs in two stages: `use` picks the chest and opens the dialog, then returns;
 * `apply_name` runs later, when the dialog emits `confirmed`. Time passes between the two, so the
 * second stage checks chest and player again. Until then neither the chest nor the backpack is
 * touched.
 */
#include "src/resources/items/consumables/item_data_nameplate.hpp"

#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/rare/special_item_use.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/ui/input_dialog/input_dialog.hpp"

PlacedChest* ItemDataNameplate::find_target_chest(PlayerBody* player) {
    if (player == nullptr || player->get_tree() == nullptr) return nullptr;
    const Vector2 at = player->get_global_position();
    PlacedChest* best = nullptr;
    // Starts at the radius, so one comparison tests both range and nearness. Chests at 18, 12 and
    // 15 px: 18 is taken, 12 replaces it, 15 is refused. One at exactly 20 px still counts.
    double best_distance = NAMEPLATE_SEARCH_RADIUS_PX;
    for (Node* node : player->get_tree()->get_nodes_in_group(GameGroups::PLACED_OBJECT)) {
        auto* chest = dynamic_cast<PlacedChest*>(node);
        if (chest == nullptr || chest->is_queued_for_deletion()) continue;
        const double distance = double(chest->get_global_position().distance_to(at));
        if (distance <= best_distance) {
            best = chest;
            best_distance = distance;
        }
    }
    return best;
}

void ItemDataNameplate::apply_name(PlacedChest* chest, PlayerBody* player, const std::string& text) {
    if (chest == nullptr || !is_instance_valid(chest) || chest->is_queued_for_deletion()) return;
    chest->set_label(text);
    // The label set above belongs to the node; the record is a second copy, found by `placed_id`.
    // A chest with an empty id, or a game without the placed-object service, gets the label only.
    if (!chest->placed_id.empty())
        if (PlacedObjectHooks* placed = ItemServices::placed_objects())
            placed->set_object_label(chest->placed_id, text);
    // Comes after the naming, so the early return for a vanished chest costs nothing.
    if (player != nullptr && is_instance_valid(player))
        ForgeInventoryUtil::try_consume(player->get_inventory_data(), this, 1);
    GameNotificationHub::toast(TextFormat::fill(LocaleManager::tr(MSG_NAMED), {text}), GameNotificationHub::SUCCESS,
                               TOAST_SEC);
}

void ItemDataNameplate::use(ItemUseTarget* target) {
    PlayerBody* player = SpecialItemUse::player_of(target);
    if (player == nullptr) return;
    PlacedChest* chest = find_target_chest(player);
    if (chest == nullptr) {
        // The table holds the template; the radius goes in after the translation.
        const std::string text =
            TextFormat::fill(LocaleManager::tr(MSG_NO_CHEST), {std::to_string(int64_t(NAMEPLATE_SEARCH_RADIUS_PX))});
        GameNotificationHub::toast(text, GameNotificationHub::WARNING, TOAST_SEC);
        return;
    }
    // The tree needs no null check here: `find_target_chest` returns a chest only for a player
    // inside a tree.
    Node* parent = player->get_tree()->get_current_scene();
    if (parent == nullptr) parent = player;
    InputDialog::Config config;
    config.title = std::string("命名牌");
    config.hint = "为选中的储物箱输入名称";
    config.current_text = chest->get_label();
    config.max_length = MAX_LABEL_LENGTH;
    config.placeholder = "输入箱子名称…";
    // The dialog holds the item while it is open; its callbacks end with it.
    auto self = std::static_pointer_cast<ItemDataNameplate>(weak_from_this().lock());
    // The lock gives null when no `shared_ptr` owns this item; no dialog opens then, as the
    // callback would have nothing to hold.
    if (!self) return;
    InputDialog* dialog = InputDialog::open(parent, config);
    if (dialog == nullptr) return;
    // The chest and the player may be freed while the dialog is open, so the callback captures
    // weak references instead of the raw pointers.
    const WeakRef<PlacedChest> chosen(chest);
    const WeakRef<PlayerBody> who(player);
    dialog->confirmed.connect(
        [self, chosen, who](const std::string& text) { self->apply_name(chosen.get(), who.get(), text); }, dialog);
}
