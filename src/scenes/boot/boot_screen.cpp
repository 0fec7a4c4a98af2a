#include "src/scenes/boot/boot_screen.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/scene_registry.hpp"

BootScreen::BootScreen() { set_name("BootScreen"); }

void BootScreen::_ready() { print_line("BootScreen: quelmor " + OS::get_version_text() + " on " + OS::get_name()); }

QM_REGISTER_SCENE("res://scenes/boot/boot_screen", BootScreen)
