#include "src/components/inventory_component/inventory_feedback.hpp"

#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

InventoryFeedback& InventoryFeedback::get_default() {
	static InventoryFeedback feedback;
	return feedback;
}

void InventoryFeedback::play_item_pickup_sfx() {
	if (AudioManager* audio = AudioManager::get_instance()) audio->play_item_pickup_sfx();
}

void InventoryFeedback::play_item_move_sfx() {
	if (AudioManager* audio = AudioManager::get_instance()) audio->play_item_move_sfx();
}

bool InventoryFeedback::push_pickup(const std::shared_ptr<ItemData>& item, int64_t quantity) {
	PickupFeedUi* feed = PickupFeedUi::resolve_active();
	if (feed == nullptr) return false;
	feed->push_pickup(item, quantity);
	return true;
}

bool InventoryFeedback::show_consumable_confirm(const std::string& title, const std::string& message,
                                                const std::string& confirm_text, std::function<void()> on_confirm) {
	SceneTree* tree = SceneTree::get_singleton();
	Node* root = tree != nullptr ? tree->get_root() : nullptr;
	if (root == nullptr) {
		return false;
	}
	auto layer = std::make_unique<CanvasLayer>();
	layer->set_name(CONFIRM_LAYER_NAME);
	layer->set_layer(CONFIRM_LAYER_ORDER);
	layer->set_process_mode(Node::PROCESS_MODE_ALWAYS);
	CanvasLayer* added = root->add_child(std::move(layer));
	auto* dialog = added->make_child<PanelConfirmDialog>();
	dialog->set_process_mode(Node::PROCESS_MODE_ALWAYS);
	WeakRef<CanvasLayer> weak_layer(added);
	auto close = [weak_layer] {
		if (CanvasLayer* l = weak_layer.get(); l != nullptr && !l->is_queued_for_deletion()) l->queue_free();
	};
	dialog->confirmed.connect(
		[close, on_confirm] {
			close();
			if (on_confirm) on_confirm();
		},
		added, CONNECT_ONE_SHOT);
	dialog->cancelled.connect(close, added, CONNECT_ONE_SHOT);
	dialog->show_dialog(title, message, confirm_text, true, false);
	return true;
}
