#pragma once
// Developer scene res://scenes/dev/weapon_range: the weapon range. The player on a walled floor with
// idle straw dummies (one alone, a line of five, a pack of twenty) that show every hit as a number, and
// a rock and a tree, and keys for each melee weapon, the affixed copies and the attack speed:
//   F1 hand   F2 sword   F3/F4 sword qi at 0/15 quenches   F5/F6 flying sword at 0/15 quenches
//   F7 spear  F8 spear lunge  F9 spear blossom   F10 axe  F11 axe cleave   F12 pickaxe
//   N power pickaxe  B pickaxe fortune   U dagger  O machete  P cleaver
//   G katana   L lava fish sword   T purple lightning sword   V shadow knife   Y six-swords sword
//   9 burn the player as the lava swordfish does   0 wear a thorns necklace (the dummy in the north-west
//   corner strikes back and takes the burst)   K use the weapon skill every 1.5 s
//   Z attack speed x1 -> x2 -> x3   J aim at the nearest dummy   H hold the attack
// - (minus) turns to the ranged page, where the function keys and a few letters wield the bows, guns
// and staffs:
//   F1 bow  F2 bow multishot  F3 cloud bow  F4 gun  F5 gun scatter  F6 gun pierce  F7 gun ricochet
//   F8 gatling  F9 laser gun  F10 MK14  F11 staff  F12 staff split  N staff afterglow  B bow flame
//   U gun venom  O staff thunder   L burns and poisons the player
// - again turns to the special staffs' page (weapon_range_staffs.cpp):
//   F1 Tovrin staff  F2 Velka staff  F3 Marrek staff (their summons are real player clones)
//   F4 element staff (homing orbs; the skill sets the orbiting crystal)   F5 bloodthirsty staff (the
//   skill drains five dummies through blood beams and heals the player)   F6 skull king staff (bones;
//   the skill summons the skull king as an ally)   F7 cursed staff (a curse circle at the pointer; the
//   skill places nine on dummies)   F8 spawn tool (each swing opens the paused monster picker; the
//   chosen monster stands idle at the player)
//   I star level 0 -> 1 -> 2 -> 3 of the staffs   X heaven realm on/off (the summon staffs refuse there)
// Left mouse attacks, right mouse is the weapon skill, space rolls, WASD moves. The strip at the top
// names the weapon, its speed and the swings it has made. Four dummies stand by a short wall in the
// north-east, two on each side, for the vortex's pull. QUELMOR_DEV_PAGE=N starts with weapon N swinging
// on its own at the nearest dummy (for screenshots); for the five swords it also uses the skill; N above
// the first page's count counts on into the ranged page. The walls are named "WallNorth", "WallSouth",
// "WallWest" and "WallEast".

#include <memory>
#include <string>
#include <vector>

#include "engine/input/keys.hpp"
#include "src/scenes/levels/level.hpp"

class ItemDataTool;
class Label;
class Player;
class WeaponRangeDummy;
class WeaponRangeStriker;

class WeaponRangeDevScene : public Level {
    QM_CLASS(WeaponRangeDevScene, Level)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/weapon_range";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr float FLOOR_HALF_W = 200.0f;
    static constexpr float FLOOR_HALF_H = 120.0f;

    // One entry of the range's weapon keys.
    struct Loadout {
        Key key;
        std::string label;
        std::string template_path; // empty: the bare hand
        std::string affix_id;
        int64_t quench_count = 0;
        std::string name_override; // the electric pickaxe is a named copy of the pickaxe
        int page = 0;              // 0 the melee page, 1 the ranged page, 2 the special staffs (- turns)
    };

    WeaponRangeDevScene();

    static const std::vector<Loadout>& loadouts();
    // Equips loadout `index` (a fresh copy of its template with its affix, at the range's speed); false
    // when it has no item.
    bool select_loadout(size_t index);
    // Scales the wielded item's attack speed (x1, x2, x3) and re-equips it.
    void set_speed_factor(double factor);
    // Turns to page 0 (melee), 1 (ranged) or 2 (special staffs); the keys pick that page's weapons.
    void set_page(int page);
    int get_page() const { return _page; }
    // The ranged page's key L: a boss burn and three poison stacks on the player.
    void burn_and_poison_player();
    double get_speed_factor() const { return _speed_factor; }
    // Points the pointer at the nearest dummy every frame; holds the attack.
    bool aim_assist = false;
    bool auto_attack = false;
    bool auto_skill = false;

    // The dev keys 9 and 0.
    static constexpr double SWORDFISH_ATTACK_DAMAGE = 20.0;
    static constexpr double SWORDFISH_BURN_SEC = 3.0;
    void burn_player_as_swordfish();
    bool wear_thorns_necklace();
    WeaponRangeStriker* get_striker() const;
    static constexpr int PAGE_COUNT = 3;
    static constexpr int STAFFS_PAGE = 2;
    // The special staffs' page (weapon_range_staffs.cpp): the star level the staffs are equipped at
    // (0..3), the heaven toggle, and the lords' summoner installed while the range runs without one.
    void set_staff_stars(int64_t stars);
    int64_t get_staff_stars() const { return _staff_stars; }
    void set_heaven(bool on);
    bool is_heaven_on() const;
    // The first loadout of the five special swords (the katana).
    static constexpr size_t FIRST_SPECIAL_SWORD = 17;

    Player* get_player_node() const;
    Node2D* get_rock() const;
    Node2D* get_tree_node() const;
    const std::vector<WeaponRangeDummy*>& get_dummies() const { return _dummies; }
    size_t get_selected() const { return _selected; }
    const std::shared_ptr<ItemDataTool>& get_item() const { return _item; }

    Vector2 get_player_spawn_position() const override { return {-110.0f, 10.0f}; }

    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;
    void _draw() override;

private:
    void build_walls();
    void build_swords_corner();
    void press_skill_now();
    WeaponRangeDummy* add_dummy(Vector2 at);
    void steer_pointer();
    void refresh_label();
    void build_staffs_page();
    void leave_staffs_page();
    bool handle_staffs_key(Key key);
    // Puts a staff into the first backpack slot and wields it from there, so a breaking staff leaves.
    void stock_staff(Player* player, const std::shared_ptr<ItemDataTool>& item);
    std::string staffs_label() const;

    ObjectID _player_id;
    ObjectID _rock_id;
    ObjectID _tree_id;
    ObjectID _striker_id;
    double _skill_clock = 0.0;
    bool _skill_held = false;
    std::vector<WeaponRangeDummy*> _dummies;
    std::shared_ptr<ItemDataTool> _item;
    Label* _label = nullptr;
    size_t _selected = 0;
    int _page = 0;
    double _speed_factor = 1.0;
    bool _holding = false;
    double _label_clock = 0.0;
    int64_t _staff_stars = 1;
    ObjectID _heaven_id;
    ObjectID _summoner_id;
};
