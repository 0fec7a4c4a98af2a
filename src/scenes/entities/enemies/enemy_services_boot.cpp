#include "src/scenes/entities/enemies/enemy_services_boot.hpp"

#include <memory>

#include "engine/scene/node.hpp"
#include "src/resources/event/duanwu_event_time_service.hpp"
#include "src/resources/items/ingredients/enemy_ingredient_drops.hpp"
#include "src/resources/services/boss_drop_pity.hpp"
#include "src/resources/services/corpse_manager.hpp"

void register_enemy_services(Node* root) {
    if (root == nullptr) return;
    if (!root->get_node_or_null(BossDropPity::NODE_NAME)) root->add_child(std::make_unique<BossDropPity>());
    if (!root->get_node_or_null(CorpseManager::NODE_NAME)) root->add_child(std::make_unique<CorpseManager>());
    // The festival: its window's notices and the festival food that bosses and elites drop inside it.
    if (!root->get_node_or_null(DuanwuEventTimeService::NODE_NAME))
        root->add_child(std::make_unique<DuanwuEventTimeService>());
    // The meat a killed monster may drop for cooking.
    if (!root->get_node_or_null(EnemyIngredientDropService::NODE_NAME))
        root->add_child(std::make_unique<EnemyIngredientDropService>());
}
