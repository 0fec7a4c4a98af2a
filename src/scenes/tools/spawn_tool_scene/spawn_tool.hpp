#pragma once
// SpawnTool: the debug spawn tool (res://scenes/tools/spawn_tool_scene/spawn_tool), a chop tool of the
// tool contract: the wielder plays its "attack" while the attack input is held. The start of each swing
// opens the monster picker, an ActionSelectPopup on the action list layer that pauses the game; the
// chosen monster is placed at the wielder by EnemySpawnService (under the level's depth-sorted layer, at
// draw order 1, idle) and a toast names it. It has no skins, no skill, no hit area and no damage; the
// weapon rack refuses it (its scene lies in "spawn_tool_scene").

#include <functional>
#include <string>
#include <vector>

#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

class SpawnTool : public ToolScene {
    QM_CLASS(SpawnTool, ToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/spawn_tool_scene/spawn_tool";
    static constexpr const char* TEXTURE = "res://assets/Tools/spawn_tool_scene/spawn_tool";
    static constexpr int SKIN_FRAME_COUNT = 1;
    static constexpr double BASE_COOLDOWN = 0.5;
    static constexpr double ATTACK_LENGTH = 0.4;

    static constexpr const char* PICKER_TITLE = "生成怪物";
    static constexpr const char* PICKER_HINT = "选择要在玩家位置生成的怪物";
    static constexpr const char* MSG_SPAWN_FAILED = "生成失败";
    static constexpr const char* MSG_SPAWNED = "已生成：%s";
    static constexpr double TOAST_SEC = 2.0;

    SpawnTool();

    Kind get_tool_kind() const override { return Kind::CHOP; }
    uint32_t get_tool_class_bits() const override { return ToolScene::get_tool_class_bits() | SPAWN_TOOL; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    // Only a player wielder's multiplier counts.
    double get_wielder_attack_speed_multiplier() const override;
    // Closes the picker (the popup is freed at the end of the frame), stops the cooldown timer and
    // returns to the rest pose; the argument is ignored.
    void cancel_attack(bool reset_combo = true) override;

    // The picker: opened by the start of a swing while none is open. False when nothing opened (no scene
    // to host it, no entry with a scene) or one is open already.
    bool open_picker();
    bool is_picker_open() const { return _picker_open; }
    ActionSelectPopup* get_active_picker() const { return _picker.get(); }
    // One option per entry that has a scene and an id, in the entries' order; choosing one calls
    // `choose` with that entry.
    static std::vector<ActionSelectPopup::Operation>
    build_picker_options(const std::vector<EnemySpawnCatalog::Entry>& entries,
                         const std::function<void(const EnemySpawnCatalog::Entry&)>& choose);
    // Places the scene at the wielder and toasts the outcome: the enemy, or none (with "生成失败") when
    // the spawn failed; none and no toast when the wielder is gone.
    Node2D* spawn_chosen(const std::string& scene, const std::string& label);

    void _physics_process(double delta) override;

protected:
    // The swing was stopped (the rest pose plays): the next "attack" is a new swing.
    void on_attack_visual_finished() override { _attack_playing = false; }

private:
    void close_picker_state();

    bool _picker_open = false;
    WeakRef<ActionSelectPopup> _picker;
    bool _attack_playing = false;
};
