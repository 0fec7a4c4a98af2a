/*
 * Builds the title screen in code, then changes to the login scene after a short timer. The
 * timer's callback and hand_over both check that the change is still possible, and a flag limits
 * it to one attempt.
 */
#include "src/scenes/boot/boot_screen.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"

BootScreen::BootScreen() { set_name("BootScreen"); }

void BootScreen::_ready() {
    print_line("BootScreen: quelmor " + OS::get_version_text() + " on " + OS::get_name());
    auto* layer = make_child<CanvasLayer>();
    auto* backdrop = layer->make_child<ColorRect>();
    backdrop->set_color(Color::from_html("#14161A"));
    backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);

    auto* title = layer->make_child<Label>("Quelmor");
    title->add_theme_font_size_override("font_size", 32);
    title->add_theme_color_override("font_color", Color::from_html("#F2C85B"));
    title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    title->set_anchors_and_offsets_preset(Control::PRESET_CENTER);

    auto* version = layer->make_child<Label>(OS::get_version_text());
    version->add_theme_font_size_override("font_size", 8);
    version->add_theme_color_override("font_color", Color::from_html("#6B7085"));
    version->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_RIGHT, Control::PRESET_MODE_MINSIZE, 4);

    // Start-up is done by the time the boot screen stands: hand over to the login screen after a moment.
    if (SceneTree* tree = get_tree()) {
        // The timer belongs to the tree and can outlast this screen, so the callback holds a weak
        // reference. It does nothing if the screen is gone or has left the tree within the 0.6
        // seconds.
        WeakRef<BootScreen> weak(this);
        tree->create_timer(HANDOVER_DELAY_SEC)->timeout.connect([weak] {
            if (BootScreen* screen = weak.get(); screen != nullptr && screen->is_inside_tree()) screen->hand_over();
        });
    }
}

void BootScreen::hand_over() {
    SceneTree* tree = get_tree();
    // Without a tree the flag stays unset, so a later call can still hand over.
    if (tree == nullptr || _handed_over) return;
    // Set before the attempt, so a failed change logs one warning and is not tried again.
    _handed_over = true;
    std::string error;
    if (!tree->change_scene_to_file(NEXT_SCENE, &error))
        push_warning("BootScreen: the login screen could not be opened: " + error);
}

QM_REGISTER_SCENE("res://scenes/boot/boot_screen", BootScreen)
