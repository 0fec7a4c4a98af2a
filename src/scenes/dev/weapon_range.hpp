#pragma once
// Developer scene res://scenes/dev/weapon_range: the weapon range. The player on a walled floor with
// idle straw dummies (one alone, a line of five, a pack of twenty) that show every hit as a number, and
// keys for each melee weapon, the affixed copies and the attack speed:
//   1 hand   2 sword   3/4 sword qi at 0/15 quenches   5/6 flying sword at 0/15 quenches
//   Z/X/C attack speed x1/x2/x3   F aim at the nearest dummy   G hold the attack
// Left mouse attacks, right mouse is the weapon skill, space rolls, WASD moves. The strip at the top
// names the weapon, its speed and the swings it has made. QUELMOR_DEV_PAGE=N starts with weapon N
// swinging on its own at the nearest dummy (for screenshots).

#include <memory>
#include <string>
#include <vector>

#include "engine/input/keys.hpp"
#include "engine/scene/node2d.hpp"

class ItemDataTool;
class Label;
class WeaponRangeDummy;
class WeaponRangeWielder;

class WeaponRangeDevScene : public Node2D {
    QM_CLASS(WeaponRangeDevScene, Node2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/weapon_range";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr float FLOOR_HALF_W = 200.0f;
    static constexpr float FLOOR_HALF_H = 120.0f;

    // One entry of the range's weapon keys.
    struct Loadout {
        Key key;
        std::string label;
        std::string template_path;  // empty: the bare hand
        std::string affix_id;
        int64_t quench_count = 0;
        std::string name_override;  // the electric pickaxe is a named copy of the pickaxe
    };

    WeaponRangeDevScene();

    static const std::vector<Loadout>& loadouts();
    // Equips loadout `index` (a fresh copy of its template with its affix); false when it has no item.
    bool select_loadout(size_t index);
    void set_speed_multiplier(double mult);

    WeaponRangeWielder* get_wielder() const { return _wielder; }
    const std::vector<WeaponRangeDummy*>& get_dummies() const { return _dummies; }
    Node2D* get_level() const { return _level; }
    size_t get_selected() const { return _selected; }

    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    void _draw() override;

private:
    void build_walls();
    WeaponRangeDummy* add_dummy(Vector2 at);
    void refresh_label();

    Node2D* _level = nullptr;
    Node2D* _ysort = nullptr;
    WeaponRangeWielder* _wielder = nullptr;
    std::vector<WeaponRangeDummy*> _dummies;
    Label* _label = nullptr;
    size_t _selected = 0;
    double _label_clock = 0.0;
};
