#include "src/scenes/boot/boot_screen.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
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
}

QM_REGISTER_SCENE("res://scenes/boot/boot_screen", BootScreen)
