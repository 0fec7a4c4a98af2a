#pragma once
// HeavenDeco: a prop of the heaven realm (a sprite child "Sprite2D" and an optional static body with one
// collision shape). `setup` shows a region of a texture with the node's origin at the prop's bottom
// centre, joins the group "heaven_prop" (on which placement refuses to place) and keeps the cell as the
// metadata "heaven_nav_cell". A heaven prop never collides: the body's layers are cleared.

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"

class HeavenDeco : public Node2D {
    QM_CLASS(HeavenDeco, Node2D)
public:
    static constexpr const char* PROP_GROUP = "heaven_prop";
    static constexpr const char* NAV_CELL_META = "heaven_nav_cell";

    HeavenDeco();
    void setup(const Ref<Texture2D>& texture, Rect2 region, Vector2i cell, bool blocks_navigation = false,
               bool centered = true);
};
