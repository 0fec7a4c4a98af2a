#pragma once
// BossDropPity: the service that gives a dying boss one piece of its own boss equipment when its loot
// roll gave none. It keeps no state and saves nothing; every death is judged alone. Start-up adds it
// under the root; the enemy base (and bosses with their own drop rules) ask it.

#include <memory>

#include "engine/scene/node.hpp"

class Enemy;
class ItemData;

class BossDropPity : public Node {
    QM_CLASS(BossDropPity, Node)
public:
    static constexpr const char* NODE_NAME = "BossDropPity";

    BossDropPity() { set_name(NODE_NAME); }

    // None when `dropped_item` already is boss equipment; otherwise a guaranteed piece of the boss's
    // table (none when its kind has no such entries or the loot tables are absent).
    std::shared_ptr<ItemData> on_boss_loot(Enemy* boss, const ItemData* dropped_item) const;
};
