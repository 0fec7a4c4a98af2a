#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/resources/items/item_services.hpp"

class Node;

// What inventories show and play in the running game when no other feedback is installed: the
// item pickup and item move sounds of the audio service, and the confirm dialog before a
// consumable that asks first. Pending pickup entries go to the active pickup feed; without one
// they are dropped.
class InventoryFeedback : public InventoryFeedbackHooks {
public:
    static constexpr const char* CONFIRM_LAYER_NAME = "ConsumableConfirmLayer";

    // The instance the item services fall back to.
    static InventoryFeedback& get_default();

    void play_item_pickup_sfx() override;
    void play_item_move_sfx() override;
    // Hands the entry to the active pickup feed (PickupFeedUi); false without one.
    bool push_pickup(const std::shared_ptr<ItemData>& item, int64_t quantity) override;
    // Puts a confirm dialog on its own layer of the screen stack's confirms; the layer and the
    // dialog keep running while the game is paused and are freed on either answer (the back button
    // cancels). False when no scene tree runs.
    bool show_consumable_confirm(const std::string& title, const std::string& message, const std::string& confirm_text,
                                 std::function<void()> on_confirm) override;
};
