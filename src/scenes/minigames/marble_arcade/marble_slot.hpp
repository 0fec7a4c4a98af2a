#pragma once
// MarbleSlot: one slot at the bottom of the arcade's board: an area with an index and a win light that
// glows while the slot is lit for the round.

#include "engine/physics/area_2d.hpp"

class Marble;
class Polygon2D;

class MarbleSlot : public Area2D {
    QM_CLASS(MarbleSlot, Area2D)
public:
    static constexpr float CENTRE_REACH = 9.0f;
    static inline const Color LIT{1.0f, 0.15f, 0.1f, 1.0f};
    static inline const Color UNLIT = Color::from_html("240f09ff");

    explicit MarbleSlot(int index = 0, Vector2 size = {30, 40});

    int slot_index = 0;
    void set_lit(bool lit);
    bool is_lit() const { return _lit; }
    // The marble's body overlaps the area, or its centre lies within CENTRE_REACH of the slot's origin.
    bool overlaps_marble(Marble* marble) const;

    Polygon2D* win_light = nullptr; // the child "WinLight"

private:
    bool _lit = false;
};
