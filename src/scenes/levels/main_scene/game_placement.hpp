#pragma once
// GamePlacement: the game scene's placement mode, in which the player sets a placeable object from the
// hot bar (or a building being moved) into the world. A see-through preview follows the aim around the
// player (PlacementValidity says where and whether it may stand), tinted green once two steps in a row
// were valid and red after four invalid ones; confirming records the object with the placed-object
// manager, builds it, takes one unit and goes on with the next until the stack or the limit runs out.
// Containers, stands, racks, the stele and the roulette wheel go on the own island only, the three
// defence buildings in heaven only. Every test of a confirmation runs before the unit is taken; a
// record that cannot be added gives the unit back and builds nothing.
//
// Confirmation is blocked for 300 ms and one frame after a start or a success, and on desktop until the
// left mouse button is up, so the click that starts or places never places a second object.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "src/scenes/levels/main_scene/placement_validity.hpp"

class Game;
class InventoryData;
class ItemDataPlaceable;
class Node;
class Node2D;
class RectangleShape2D;
class SlotData;

class GamePlacement {
public:
    static constexpr int64_t CONFIRM_BLOCK_MSEC = 300;
    static constexpr int CONFIRM_STABLE_FRAMES = 2;
    static constexpr int INVALID_RESET_FRAMES = 3;
    static constexpr double MESSAGE_SEC = 2.5;
    static inline const Color VALID_TINT{0.35f, 1.0f, 0.45f, 0.55f};
    static inline const Color INVALID_TINT{1.0f, 0.35f, 0.35f, 0.55f};

    static constexpr const char* MSG_INVALID_POSITION = "此处无法放置";
    static constexpr const char* MSG_HEAVEN_ONLY = "只能在天界放置";
    static constexpr const char* MSG_MAIN_ONLY = "只能在主岛放置";
    static constexpr const char* MSG_NO_SCENE = "无法放置该物品";
    static constexpr const char* MSG_CANNOT_CONSUME = "无法消耗放置物品";
    static constexpr const char* MSG_LIMIT_NO_MANAGER = "放置数量已达上限";

    explicit GamePlacement(Game& game);
    ~GamePlacement();

    bool try_begin(const std::shared_ptr<SlotData>& slot, int slot_index, const std::shared_ptr<InventoryData>& source);
    bool confirm();
    void cancel();
    bool is_active() const { return _active; }
    void mark_hotbar_placeable_click_armed() { _hotbar_click_armed = true; }
    // Every physics step: the preview follows the aim, then the confirmation input is taken.
    void physics_step();
    // The game scene refreshes the ground layers on every level refresh and cancels off the own island
    // and heaven where the kind does not belong.
    void on_level_refreshed(Node* level);

    // The state (read by tests and the dev scene).
    Node2D* get_preview() const { return _preview.get(); }
    Vector2 get_position() const { return _position; }
    bool is_valid() const { return _valid; }
    int get_valid_streak() const { return _valid_streak; }
    int get_invalid_streak() const { return _invalid_streak; }
    const std::shared_ptr<ItemDataPlaceable>& get_item() const { return _item; }
    int get_source_slot_index() const { return _source_slot_index; }
    int64_t get_block_until_msec() const { return _block_until_msec; }
    bool is_waiting_for_mouse_release() const { return _block_until_mouse_release; }
    PlacementValidity& validity() { return _validity; }
    PlacementValidity::Context make_context() const;
    void update_preview();

private:
    bool _in_heaven() const;
    bool _on_own_island() const;
    // "" when the kind may be placed in the current level, else the message.
    std::string _realm_refusal(const std::string& placeable_id) const;
    std::string _limit_refusal(const std::string& placeable_id) const;
    void _make_preview();
    void _free_preview();
    void _block_confirmation(bool armed_click);
    bool _take_unit();
    void _give_unit_back();
    bool _source_still_holds_kind() const;
    void _continue_after_success();
    void _sync_mobile_controls();
    void _take_confirmation_input();
    void _tint_preview(Color color);
    Node* _placement_parent() const;
    void _message(const std::string& text) const;

    Game& _game;
    PlacementValidity _validity;
    bool _active = false;
    std::shared_ptr<ItemDataPlaceable> _item;
    std::weak_ptr<InventoryData> _source;
    int _source_slot_index = -1;
    WeakRef<Node2D> _preview;
    std::shared_ptr<RectangleShape2D> _footprint;
    Vector2 _footprint_offset;
    Vector2 _position;
    bool _valid = false;
    int _valid_streak = 0;
    int _invalid_streak = 0;
    int64_t _block_until_msec = 0;
    int64_t _block_until_frame = -1;
    bool _block_until_mouse_release = false;
    bool _hotbar_click_armed = false;
    bool _consumed_unit = false;
    std::shared_ptr<SlotData> _last_taken;
};
