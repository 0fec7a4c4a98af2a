/*
 * Draws the pointer as a sprite moved to the mouse position on each process call, and hides the
 * system pointer on entering the tree and in show_cursor.
 */
#include "src/scripts/cursor.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/sprite_2d.hpp"

Cursor::Cursor() {
    set_name("Cursor");
    set_layer(LAYER);
    // The pointer keeps moving over pause menus.
    set_process_mode(PROCESS_MODE_ALWAYS);
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite2D");
    _sprite->set_offset(DEFAULT_OFFSET);
}

// Leaving out the scale or offset sets it back to the default; the previous cursor's value is not
// kept.
void Cursor::change_cursor(Ref<Texture2D> sprite, Vector2 cursor_scale, Vector2 cursor_pos) {
    _sprite->set_texture(std::move(sprite));
    _sprite->set_scale(cursor_scale);
    _sprite->set_offset(cursor_pos);
}

void Cursor::show_cursor(bool visibility) {
    _sprite->set_visible(OS::is_phone() ? false : visibility);
    Input::get_singleton().set_mouse_cursor_visible(false);
}

Ref<Texture2D> Cursor::get_actual_cursor() const { return _sprite->get_texture(); }

void Cursor::_enter_tree() {
    Input::get_singleton().set_mouse_cursor_visible(false);
    // Off phones, entering the tree shows the sprite even after an earlier show_cursor(false).
    _sprite->set_visible(!OS::is_phone());
}

void Cursor::_process(double /*delta*/) { _sprite->set_position(Input::get_singleton().get_mouse_position()); }
