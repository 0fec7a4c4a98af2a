#pragma once
// Hand: the bare hand, what the player holds when no tool item is wielded (res://scenes/tools/hand_scene/
// hand). A punch whose damage is the hit area's own setting: no set-up, no item, no attack speed; the
// player plays its "attack" at speed 1 and waits the cooldown timer's wait time between punches. The hit
// area ("Sprite/HitArea2D", on the enemies' hurt layer) is on only inside "attack"'s window.

#include "src/scenes/tools/tool_scene.hpp"

class Hand : public ToolScene {
    QM_CLASS(Hand, ToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/hand_scene/hand";
    static constexpr const char* TEXTURE = "res://assets/Tools/hand_scene/hand";
    static constexpr HitWindow HIT_WINDOW{0.33333334, 0.3888889};
    static constexpr double ATTACK_LENGTH = 0.5;
    static constexpr double COOLDOWN_SEC = 0.45;
    static constexpr int64_t PUNCH_DAMAGE = 5;

    Hand();

    Kind get_tool_kind() const override { return Kind::GENERIC; }
    uint32_t get_tool_class_bits() const override { return ToolScene::get_tool_class_bits() | HAND; }
    // The bare hand never takes item data or a wielder.
    void setup(Node* wielder, std::shared_ptr<ItemDataTool> tool_data) override {
        (void)wielder;
        (void)tool_data;
    }
    void apply_stats() override {}
    HitWindow get_hit_window(const std::string& animation) const override;

    void _enter_tree() override;
};
