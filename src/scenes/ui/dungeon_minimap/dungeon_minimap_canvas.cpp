/*
 * Lends a control's drawing calls to the minimap. On each redraw _draw wraps the control in a
 * CanvasPainter that lives for that one call and hands it to the owning DungeonMinimap, whose
 * paint_map issues the shapes and texts. The owner is looked up on entering the tree and held
 * weakly, so once the map is gone nothing is painted.
 */
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap_canvas.hpp"

#include <cmath>

#include "engine/render/font.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap.hpp"

QM_REGISTER_SCENE(DungeonMinimapCanvas::SCENE_PATH, DungeonMinimapCanvas)

namespace {
// The minimap drawn onto a control.
class CanvasPainter : public MinimapPainter {
public:
    explicit CanvasPainter(Control& c) : _c(c), _font(c.get_theme_font()) {}
    Vector2 size() const override { return _c.get_size(); }
    void rect(Rect2 r, Color col, bool filled, float width) override { _c.draw_rect(r, col, filled, width); }
    void line(Vector2 a, Vector2 b, Color col, float width) override { _c.draw_line(a, b, col, width); }
    void disc(Vector2 centre, float radius, Color col) override { _c.draw_circle(centre, radius, col); }
    void ring(Vector2 centre, float radius, int segments, Color col, float width) override {
        // A full turn ends on the point it began with, so a ring of 4 segments needs 5 points.
        _c.draw_arc(centre, radius, 0.0f, float(2.0 * M_PI), segments + 1, col, width);
    }
    Vector2 text_size(const std::string& text, int font_size) const override {
        return _font ? _font->get_string_size(text, font_size) : Vector2(float(font_size) * 0.6f, float(font_size));
    }
    void text(Vector2 at, const std::string& text, int font_size, Color col) override {
        if (_font) _c.draw_string(_font, at, text, HorizontalAlignment::LEFT, -1.0f, font_size, col);
    }

private:
    Control& _c;
    Ref<Font> _font;
};
} // namespace

DungeonMinimapCanvas::DungeonMinimapCanvas() {
    set_name("MapCanvas");
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    resized.connect([this] { queue_redraw(); }, this);
}

void DungeonMinimapCanvas::_enter_tree() {
    // The walk goes upward from the parent, so the nearest map wins.
    for (Node* n = get_parent(); n != nullptr; n = n->get_parent())
        if (auto* map = dynamic_cast<DungeonMinimap*>(n)) {
            _owner = WeakRef<DungeonMinimap>(map);
            return;
        }
    // Clears an owner found earlier, in case the canvas re-enters the tree under a parent with no
    // map above it.
    _owner = WeakRef<DungeonMinimap>();
}

void DungeonMinimapCanvas::_draw() {
    DungeonMinimap* owner = _owner.get();
    if (owner == nullptr) return;
    CanvasPainter painter(*this);
    owner->paint_map(painter);
}
