#pragma once
// DungeonMinimapCanvas (scene res://scenes/ui/dungeon_minimap/dungeon_minimap_canvas): the drawing
// surface of the minimap. When it enters the tree it finds its owner, the nearest DungeonMinimap above
// it; it lets the mouse through, redraws whenever it is resized and draws nothing without an owner.

#include "engine/core/object.hpp"
#include "engine/ui/control.hpp"

class DungeonMinimap;

class DungeonMinimapCanvas : public Control {
    QM_CLASS(DungeonMinimapCanvas, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/dungeon_minimap/dungeon_minimap_canvas";

    DungeonMinimapCanvas();
    void _enter_tree() override;
    void _draw() override;
    DungeonMinimap* get_owner_map() const { return _owner.get(); }

private:
    WeakRef<DungeonMinimap> _owner;
};
