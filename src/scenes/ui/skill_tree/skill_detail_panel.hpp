#pragma once
// SkillDetailPanel: one skill of the tree in the skill tree view's detail column: its name, branch and type,
// rank, description, what its current rank gives and what the next would add, and whether and why it can
// or cannot be upgraded. The upgrade button keeps upgrading while held (one try at the press, then one every
// 0.12 s from 0.35 s on, on the frame clock: a long frame catches up with several tries, and a failed try
// ends the hold). Upgrades go straight to SkillTreeManager; resets and closing go to the view as signals,
// since the view asks for confirmation and owns the selection.
//
// It starts hidden and does per-frame work only while a hold runs.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class Button;
class Label;
class SkillTreeManager;

class SkillDetailPanel : public PanelContainer {
    QM_CLASS(SkillDetailPanel, PanelContainer)
public:
    static constexpr double UPGRADE_HOLD_REPEAT_DELAY = 0.35;
    static constexpr double UPGRADE_HOLD_REPEAT_INTERVAL = 0.12;

    SkillDetailPanel();

    // Shows the panel filled for the skill; an id outside the catalog hides it instead.
    void show_skill(const std::string& skill_id);
    // Ends any hold, forgets the skill and hides.
    void hide_panel();

    Signal<const std::string&> upgrade_requested; // after each upgrade the panel made
    Signal<const std::string&> reset_requested;
    Signal<> close_requested;

    const std::string& get_skill_id() const { return _skill_id; }
    bool is_holding() const { return _holding; }

    Label* title_label = nullptr;
    Label* type_label = nullptr;
    Label* rank_label = nullptr;
    Label* desc_label = nullptr;
    Label* bonus_list_label = nullptr;
    Label* next_rank_label = nullptr;
    Label* status_label = nullptr;
    Button* upgrade_button = nullptr;
    Button* reset_button = nullptr;
    Button* close_button = nullptr;

    void _enter_tree() override;
    void _process(double delta) override;

private:
    SkillTreeManager* _manager() const;
    void _fill();
    void _refresh_action_buttons();
    void _refresh_reset_button();
    void _on_upgrade_down();
    void _end_hold();
    bool _try_upgrade_once();

    std::string _skill_id;
    bool _holding = false;
    double _held_sec = 0.0;
    double _repeat_sec = 0.0;
    bool _skills_connected = false;
    bool _coins_connected = false;
};
