#pragma once
// Cursor: the drawn mouse pointer. A canvas layer above the game with one sprite that follows the mouse;
// the system pointer stays hidden. Phones never show it.

#include "engine/render/texture.hpp"
#include "engine/scene/canvas_layer.hpp"

class Sprite2D;

class Cursor : public CanvasLayer {
    QM_CLASS(Cursor, CanvasLayer)
public:
    // Above every screen layer.
    static constexpr int LAYER = 128;
    static constexpr Vector2 DEFAULT_SCALE{1.0f, 1.0f};
    static constexpr Vector2 DEFAULT_OFFSET{-10.0f, -8.0f};

    Cursor();

    // The pointer image, its scale and the draw offset that puts its hot spot on the pointer.
    void change_cursor(Ref<Texture2D> sprite, Vector2 cursor_scale = DEFAULT_SCALE,
                       Vector2 cursor_pos = DEFAULT_OFFSET);
    // Shows or hides the pointer image (always hidden on phones); the system pointer stays hidden.
    void show_cursor(bool visibility);
    Ref<Texture2D> get_actual_cursor() const;

    Sprite2D* get_sprite() const { return _sprite; }

    void _enter_tree() override;
    void _process(double delta) override;

private:
    Sprite2D* _sprite = nullptr;
};
