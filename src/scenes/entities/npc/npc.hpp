#pragma once
// Npc: the base of every talking character in a level (the service characters, the shady merchant and
// the rescued characters). A static body in the group "interactable" that the player reaches through its
// interaction zone, with a chat bubble that shows the platform's prompt, the character's quest dialogue
// first (through the quest service) and otherwise its small-talk lines in turn, and trade and forge
// buttons.
//
// A derived character sets its fields (id, name, radius, quests, lines, trade and forge flags) in its own
// `_ready` and then calls Npc::_ready, so its values win over what a scene set; it connects its own
// bubble signals after that.
//
// Children: "Shadow", "Visuals" { "Sprite" } (the figure, feet on the origin, a slow idle breath),
// "BubbleAnchor" (where the bubble sits) and, with a radius above 0, "InteractDetectionZone".

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_body_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"

class ChatBubble;
class InventoryData;
class Sprite2D;

class Npc : public StaticBody2D,
            public PlayerInteractable,
            public MobileInteractIconSource,
            public MobileInteractTalkTarget {
    QM_CLASS(Npc, StaticBody2D)

public:
    // The zone's collision layer: the interactables' layer the player's interact area watches.
    static constexpr uint32_t INTERACT_ZONE_COLLISION_LAYER = PhysicsLayers::INTERACTABLES;
    static constexpr const char* PROMPT_DESKTOP = "[E] 交谈";
    static constexpr const char* PROMPT_MOBILE = "点击交谈";
    static constexpr double IDLE_PERIOD_SEC = 2.4;
    // The figure's feet stand on the origin: 32 x 32 frames with the feet at (16, 28).
    static constexpr float FIGURE_RISE = 12.0f;

    // `texture`: the figure (empty: none); the bubble anchor stands `bubble_height` above the feet.
    explicit Npc(const std::string& texture = "", float bubble_height = 30.0f);

    // ---- fields a scene may set; derived characters set them in their own _ready
    std::string npc_name;                       // speaker (translated when shown); trade title fallback
    std::string npc_id;                         // rescue id, quest giver id, shop source key
    std::vector<std::string> offered_quest_ids; // quests in priority order
    std::vector<std::string> dialogue_lines;    // small talk, one per interaction in turn
    bool can_trade = false;
    bool can_forge = false;
    std::string shop_title;
    std::shared_ptr<InventoryData> inventory_data; // the shop stock
    double interact_detection_radius = 0.0;        // 0: no zone, the body's own collision is kept

    // ---- start step: group, zone (switching the body's collision off), bubble
    void _ready() override;
    void _process(double delta) override;

    // The player's current target: becoming it shows the prompt, losing it runs close_chest.
    void set_can_interact(bool can) override;
    bool get_can_interact() const { return _can_interact; }
    // The interact input: the quest dialogue when there is one, else the next line. Replaced by the
    // rescue form, the island lord and the merchant.
    void interact() override;
    // Out of reach: lines back to the first, pending quest cleared, bubble hidden, trade view closed.
    void close_chest() override;
    // Escape with the speech showing: back to the prompt (the player still stands within reach), the
    // quest offered left unanswered; the lines go on from where they were.
    bool close_on_escape() override;
    // The touch interact button's icon: the speech bubble.
    Ref<Texture2D> get_mobile_interact_icon() const override;

    ChatBubble* get_chat_bubble() const { return _bubble; }
    Sprite2D* get_sprite() const { return _sprite; }
    const std::string& get_pending_quest_id() const { return _pending_quest_id; }
    int64_t get_line_index() const { return _line_index; }
    // The platform's prompt: "点击交谈" on Android and iOS, "[E] 交谈" elsewhere.
    static std::string platform_prompt();
    static bool _is_mobile_platform();

protected:
    void _disable_body_physics_collision();
    void _setup_interact_detection_area(double radius);
    void _setup_chat_bubble();
    // Shows the next small-talk line (nothing without lines).
    void _show_dialogue();
    // After every line, quest text, acceptance and closing text: a derived character sets its two
    // action buttons here. Default: nothing.
    virtual void _refresh_dialogue_actions() {}
    // Back to the prompt while still the target.
    void _show_interact_prompt();
    // The trade view over the stock (a run-time shop while a container session is active). The
    // blacksmith replaces it.
    virtual void _open_trade();
    void _open_forge();
    bool _try_show_quest_dialogue();
    static int _resolve_quest_dialog_mode(const std::string& mode);
    void _on_quest_accept_pressed();
    void _on_quest_turn_in_pressed();

    bool _can_interact = false;
    int64_t _line_index = 0;
    std::string _pending_quest_id;
    ChatBubble* _bubble = nullptr;
    Sprite2D* _sprite = nullptr;
    double _idle_time = 0.0;
};
