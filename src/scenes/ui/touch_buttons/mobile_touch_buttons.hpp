#pragma once
// The phone HUD's touch controls with behaviour of their own: the attack button (its icon shows the
// wielded tool; it confirms a placement while placement mode is on), the interact button (shown while
// the player has something to interact with, with an icon that fits the target) and the skill button
// (shown while the wielded tool has a weapon skill). Each is a panel holding one touch-screen button
// ("TouchScreenButton") and, for attack and interact, an icon ("Icon"). The game scene places them and
// sets the other buttons' actions in its HUD layout.

#include <memory>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/panel.hpp"

class ItemData;
class TextureRect;
class TouchScreenButton;

// The panel look and the two children the three buttons share.
class MobileTouchPanel : public Panel {
    QM_CLASS(MobileTouchPanel, Panel)
public:
    static constexpr const char* TOUCH_BUTTON_NODE = "TouchScreenButton";
    static constexpr const char* ICON_NODE = "Icon";

    explicit MobileTouchPanel(Vector2 size, bool with_icon);

    // The children by name (null when the layout removed them).
    TouchScreenButton* get_touch_button() const;
    TextureRect* get_icon() const;
};

class MobileAttackButton : public MobileTouchPanel {
    QM_CLASS(MobileAttackButton, MobileTouchPanel)
public:
    static constexpr const char* NODE_NAME = "Attack";
    static constexpr Vector2 BUTTON_AREA{60.0f, 60.0f};
    static constexpr float TOUCH_RADIUS = 30.0f;
    static inline const Color PLACEMENT_TINT{0.55f, 1.0f, 0.6f, 1.0f};

    MobileAttackButton();
    ~MobileAttackButton() override;

    // Binds the live player (again); the game scene calls it after every change of player.
    void _try_bind_player();
    void set_placement_mode(bool enabled);
    bool is_placement_mode() const { return _placement_mode; }
    // In placement mode: true once per new press of the touch button.
    bool consume_placement_confirm();

    Node* get_bound_player() const { return _bound_player.get(); }
    // The icon for a tool (bare hands or a tool without an icon: the closed hand).
    static Ref<Texture2D> tool_icon(const std::shared_ptr<ItemData>& tool);

    void _ready() override;

private:
    void _refresh_icon(const std::shared_ptr<ItemData>& tool);
    void _unbind();

    WeakRef<Node> _bound_player;
    Connection _tool_connection;
    bool _placement_mode = false;
    bool _attack_button_was_pressed = false;
};

class MobileInteractButton : public MobileTouchPanel {
    QM_CLASS(MobileInteractButton, MobileTouchPanel)
public:
    static constexpr const char* NODE_NAME = "Interac";
    static constexpr float TOUCH_RADIUS = 20.0f;

    MobileInteractButton();

    // The player's interact target (none for nothing); the game scene reports every change.
    void set_interact_target(Node* target);
    void set_placement_mode(bool enabled);
    bool is_placement_mode() const { return _placement_mode; }

    void _ready() override;
    void _process(double delta) override;

private:
    void _update_visibility();
    void _refresh_icon();

    WeakRef<Node> _interact_target;
    bool _has_target = false;
    bool _placement_mode = false;
};

class MobileSkillButton : public MobileTouchPanel {
    QM_CLASS(MobileSkillButton, MobileTouchPanel)
public:
    static constexpr const char* NODE_NAME = "Skill";
    static constexpr const char* SKILL_ACTION = "skill";
    static constexpr const char* ICON_PATH = "res://assets/UI/touch/skill.svg";

    MobileSkillButton();
    ~MobileSkillButton() override;

    void _try_bind_player();
    Node* get_bound_player() const { return _bound_player.get(); }

    void _ready() override;

private:
    void _refresh_visibility();
    void _unbind();

    WeakRef<Node> _bound_player;
    Connection _tool_connection;
};
