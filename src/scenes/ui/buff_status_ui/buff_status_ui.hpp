#pragma once
// BuffStatusUi: the HUD strip of the live player's buffs and debuffs, in two rows. It binds to the buff
// component of the player manager's live player (within the first frame, or on a retry after a second)
// and rebuilds its blocks on every buffs_changed: a block keeps its place while its entry lives, new
// entries are appended at the end of their row. The game scene calls rebind_player after a level swap.

#include <map>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class BuffStatusBlock;
class PlayerBuffComponent;

class BuffStatusUi : public Control {
    QM_CLASS(BuffStatusUi, Control)
public:
    static constexpr double BIND_RETRY_SEC = 1.0;
    static constexpr const char* DEFAULT_FALLBACK_ICON = "res://assets/Icons/items/consumables/普通力量药水";

    BuffStatusUi();

    // The block scene it instantiates; empty makes no blocks.
    std::string block_scene;
    // The icon of entries that bring none; empty leaves them without one.
    std::string fallback_icon = DEFAULT_FALLBACK_ICON;

    // The buff component of the player manager's live player, none without one.
    static PlayerBuffComponent* live_buff_component();

    void rebind_player();
    void try_bind();
    void sync();

    bool is_bound() const;
    PlayerBuffComponent* get_bound_component() const;
    HBoxContainer* get_buffs_row() const { return _buffs_row; }
    HBoxContainer* get_debuffs_row() const { return _debuffs_row; }
    BuffStatusBlock* find_block(const std::string& buff_id) const;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    void _unbind();
    static bool _row_has_live_block(const HBoxContainer* row);

    HBoxContainer* _buffs_row = nullptr;
    HBoxContainer* _debuffs_row = nullptr;
    ObjectID _component_id;
    Connection _changed_conn;
    std::map<std::string, ObjectID> _blocks_by_id;
};
