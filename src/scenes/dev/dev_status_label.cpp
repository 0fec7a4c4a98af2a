/*
 * Puts a small label on a canvas layer of its own under the scene; both nodes belong to the tree,
 * and the caller gets a plain pointer for changing the text.
 */
#include "src/scenes/dev/dev_status_label.hpp"

#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/label.hpp"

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
