#pragma once
// RescueNpc: an Npc that can wait somewhere in the world as a rescue copy. Talking to a rescue copy marks
// the character rescued with the player manager, raises the quest service's `quests_changed` (the home
// island shows the hub copy from then on), toasts "已营救：%s" and frees the copy 1.2 s later (the timer
// runs while the game is paused too). A copy of a character already rescued frees itself at once. Any
// other copy talks as an Npc.
//
// The four rescued characters (the island lord's daughter, the island lord, the island lady and the
// butcher) are RescueNpcs with scenes of their own. A level places a rescue copy by instantiating the
// character's scene and setting `is_rescue_instance` before it enters the tree.

#include <string>

#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_room_links.hpp"

class RescueNpc : public Npc, public DungeonRescueCharacter {
    QM_CLASS(RescueNpc, Npc)

public:
    static constexpr const char* DAUGHTER_SCENE = "res://scenes/entities/npc/island_lord_daughter";
    static constexpr const char* LORD_SCENE = "res://scenes/entities/npc/island_lord";
    static constexpr const char* LADY_SCENE = "res://scenes/entities/npc/island_lady";
    static constexpr const char* BUTCHER_SCENE = "res://scenes/entities/npc/butcher_npc";
    static constexpr double FREE_DELAY_SEC = 1.2;
    static constexpr const char* DEFAULT_RESCUE_DIALOGUE = "请救救我！";
    static constexpr const char* FALLBACK_RESCUE_DIALOGUE = "谢谢你……";
    static constexpr const char* MSG_RESCUED = "已营救：%s";

    explicit RescueNpc(const std::string& texture = "", float bubble_height = 30.0f);

    bool is_rescue_instance = false;
    std::string rescue_dialogue = DEFAULT_RESCUE_DIALOGUE;

    // DungeonRescueCharacter: the floor-60 boss room places the daughter's rescue copy.
    std::string get_rescue_npc_id() const override { return npc_id; }
    void set_rescue_instance(bool on) override { is_rescue_instance = on; }

    // A rescue copy rescues; any other copy talks.
    void interact() override;
    bool is_rescuing() const { return _rescuing; }

    // Saves the character rescued with the player manager, then tells the quest service, which raises
    // `quests_changed`. Nothing for an id that is empty (after trimming) or already rescued, or without the
    // player manager. Answers whether the character was rescued now.
    static bool mark_rescued(const std::string& npc_id);

    // Shown: drawn and processing as its parent does; hidden: not drawn and not processing.
    void set_shown(bool shown);
    bool is_shown() const;

protected:
    // The four characters' own _ready: who it is and, on a rescue copy, its plea; on a hub copy its quests, its
    // lines and (after Npc::_ready) its hub links.
    void _ready_as(const char* id, const char* name, const char* rescue_line, bool with_actions,
                   Signal<>* preference_changed);
    void _perform_rescue_interact();
    void _notify_rescued();
    // The hub characters' lines by state (nothing on a rescue copy). Default: nothing.
    virtual void _refresh_dialogue_lines() {}
    // The bubble's two action buttons. Default: nothing.
    virtual void _on_action_pressed() {}
    virtual void _on_secondary_action_pressed() {}
    // A hub copy's links, each made once: the bubble's action buttons (when `with_actions`), the quest
    // service's `quests_changed` and the assist service's preference signal, all refreshing the lines.
    void _connect_hub_signals(bool with_actions, Signal<>* preference_changed);
    // The lines refresh's common end: the feedback line with the name as speaker, then the buttons.
    void _show_feedback(const std::string& text);

private:
    bool _rescuing = false;
    bool _hub_signals_connected = false;
};
