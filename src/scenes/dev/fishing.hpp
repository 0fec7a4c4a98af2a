#pragma once
// FishingDev (res://scenes/dev/fishing): a walled room with a pond, a lava pool, a chest, a fish barrel,
// two dummies and a boss dummy, and the player with the five rods in the backpack's first slots. Keys:
// 1-5 (the hot bar) wield the rods (basic to legendary), V the rods' stars 0-3, Z their affix (none, soul
// hook, grappling hook, double hook), B the bait in the backpack (none, then each tier), F makes every
// bite a swordfish, then none, then leaves it to chance, T the swordfish tier (records, 1, 50, 200), G / L / H / J keep
// the pointer on the pond, the lava, the chest and the first dummy; the left button casts and reels, E at the barrel
// opens it beside the backpack (I toggles the screen). QUELMOR_DEV_PAGE=2 is a dungeon room (walls, a pillar, a chest
// behind it) for the grappling hook's clamps, 3 a patch of sky-realm ground whose edge the pull never leaves, 4 the
// pond page with a line thrown at once. The room gives the player inventories of its own, so the saved profile's
// backpack stays.

#include <array>
#include <memory>
#include <string>

#include "src/scenes/levels/level.hpp"

class Chest;
class FishBarrel;
class FishingRod;
class InventoryInterface;
class Label;
class Player;

class FishingDev : public Level {
    QM_CLASS(FishingDev, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/fishing";
    static constexpr float ROOM_W = 464.0f;
    static constexpr float ROOM_H = 262.0f;
    static constexpr float WALL = 10.0f;
    static constexpr const char* SCREEN_PAUSE = "fishing_dev_screen";
    static constexpr std::array<const char*, 4> AFFIXES = {"", "soul_hook", "grappling_hook", "double_hook"};
    static constexpr std::array<int64_t, 4> TIERS = {0, 1, 50, 200};

    FishingDev();
    ~FishingDev() override;
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    Vector2 get_player_spawn_position() const override { return {290.0f, 120.0f}; }

    Player* get_room_player() const;
    FishingRod* get_rod() const;
    FishBarrel* get_barrel() const { return _barrel; }
    Chest* get_chest() const { return _chest; }
    int get_page() const { return _page; }
    // The keys' actions.
    void wield_rod(int index);
    void cycle_stars();
    void cycle_affix();
    void cycle_bait();
    void point_at(Vector2 world);
    Vector2 pond_centre() const;
    Vector2 lava_centre() const;

private:
    // Backpack slots 1-5 get the five rods with the chosen stars and affix.
    void _restock_rods();
    void _build_room();
    void _build_page_extras();
    void _build_hud();
    void _refresh_notes();
    void _on_toggle(Node* owner);
    void _close_screen();

    // What W / L / C / J keep the pointer on (0 none, 1 pond, 2 lava, 3 chest, 4 dummy), re-aimed every
    // frame while the camera follows the player.
    int _aim = 0;
    Vector2 _aim_point() const;
    int _page = 1;
    bool _auto_cast = false;
    int _frames = 0;
    int _rod_index = 0;
    int _stars = 0;
    int _affix = 0;
    int _bait = 0;
    int _tier = 0;
    int _swordfish = 0; // 1 every bite, -1 none, 0 the roll
    Chest* _chest = nullptr;
    FishBarrel* _barrel = nullptr;
    Label* _notes = nullptr;
    Label* _status = nullptr;
    InventoryInterface* _screen = nullptr;
    ObjectID _player;
};
