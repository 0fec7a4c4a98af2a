/*
 * Supplies dev scenes with a status label, numbered function keys and sample item stacks. The
 * label and keys are nodes in the scene tree, while the stacks are shared pointers that can be
 * null and need a check before use.
 */
#include "src/scenes/dev/dev_scene_kit.hpp"

#include "engine/input/input_events.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"

Label* add_dev_status_label(Node* scene, const std::string& hud_name, const std::string& label_name, Vector2 position) {
    auto* layer = scene->make_child<CanvasLayer>();
    layer->set_name(hud_name);
    layer->set_layer(50);
    auto* status = layer->make_child<Label>();
    status->set_name(label_name);
    status->set_position(position);
    status->add_theme_font_size_override("font_size", 8);
    status->set_meta("i18n_src", std::string());
    return status;
}

DevFunctionKeys::DevFunctionKeys(int count, std::function<void(int)> on_press, bool while_paused)
    : _count(count), _on_press(std::move(on_press)) {
    if (while_paused) set_process_mode(PROCESS_MODE_ALWAYS);
}

void DevFunctionKeys::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key == nullptr || !key->pressed || key->echo) return;
    // Counts from F1, so F3 gives 3; with a count of 4, F5 gives 5 and is left for other
    // listeners.
    const int number = int(key->keycode) - int(Key::F1) + 1;
    if (number < 1 || number > _count) return;
    event.set_handled(true);
    // The callback must hold a function, since calling an empty std::function throws.
    _on_press(number);
}

std::shared_ptr<SlotData> dev_sample_stack(const char* path, int64_t quantity) {
    auto item = ItemTemplates::load_item(path, "DevScene");
    if (!item) return nullptr;
    auto slot = std::make_shared<SlotData>(item, 1);
    slot->set_pickup_quantity(quantity);
    return slot;
}

std::shared_ptr<SlotData> dev_forged_piece(const char* path, int64_t stars, int64_t enhance) {
    auto base = ItemTemplates::load_item(path, "DevScene");
    if (!base) return nullptr;
    // Stars and enhancement are written to the duplicate, not to the item that load_item returned.
    auto item = base->duplicate_item(true);
    item->star_level = stars;
    item->enhance_level = enhance;
    return std::make_shared<SlotData>(item, 1);
}
