#pragma once
// OtherWorldDeco (scene res://scenes/levels/other_world_scenes/other_world_deco): one small ash prop of
// the other world, a region of the ash prop sheet anchored at its bottom centre. The scene has a sprite
// child "Sprite" and a static body "Body" with a shape "Shape"; set-up switches the body off, so a
// decoration never collides and never blocks navigation, whatever it is told.

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"

class OtherWorldDeco : public Node2D {
    QM_CLASS(OtherWorldDeco, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/other_world_scenes/other_world_deco";
    static constexpr const char* PROP_GROUP = "other_world_prop";
    static constexpr const char* NAV_CELL_META = "other_world_nav_cell";

    OtherWorldDeco();
    // Shows `region` (pixels) of `sheet`; `blocks_navigation` and `centered` are taken for compatibility
    // with the streamer's call: a decoration never blocks and is always bottom-centred.
    void setup(const Ref<Texture2D>& sheet, Rect2 region, Vector2i cell, bool blocks_navigation = false,
               bool centered = true);
};
