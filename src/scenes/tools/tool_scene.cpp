#include "src/scenes/tools/tool_scene.hpp"

#include "src/resources/items/item_data.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/player/player_body.hpp"

void ToolScene::setup(Node* wielder, std::shared_ptr<ItemDataTool> tool_data) {
    _wielder_id = wielder != nullptr ? wielder->get_instance_id() : ObjectID();
    current_tool_data = std::move(tool_data);
    apply_stats();
}

Node* ToolScene::get_wielder() const { return dynamic_cast<Node*>(ObjectDB::get_instance(_wielder_id)); }

std::shared_ptr<ItemData> ToolScene::get_current_tool_data() const { return current_tool_data; }

double ToolScene::get_effective_attack_speed() const {
    double speed = attack_speed;
    if (is_skill_burst_active()) speed *= get_skill_attack_speed_factor();
    if (auto* body = dynamic_cast<PlayerBody*>(get_wielder())) speed *= body->get_attack_speed_multiplier();
    return speed;
}

double ToolScene::get_gather_efficiency() const { return current_tool_data ? current_tool_data->efficiency : 0.0; }
