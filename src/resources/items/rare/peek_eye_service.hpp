#pragma once
// PeekEyeService (node "PeekEyeService"): the peek eye's look at the monsters of the scene. It groups the
// living monsters by the scene they were made from (one record per kind, with its count, its boss and
// elite marks and the strongest monster as representative), lists the records in a chooser, bosses
// first, and opens the monster inspect panel for the chosen kind. Its operations are static and keep no
// state; the node only answers the player manager's gate (PeekEyeTargets) for the running tree.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class Enemy;
class ItemData;
class PlayerBody;
class SceneTree;

class PeekEyeService : public Node, public PeekEyeTargets {
    QM_CLASS(PeekEyeService, Node)
public:
    static constexpr const char* NODE_NAME = "PeekEyeService";
    static constexpr const char* MSG_NO_TARGETS = "当前场景没有可窥探的怪物";
    static constexpr const char* MSG_NO_PARENT = "当前无法使用窥探之眼";
    static constexpr const char* MSG_GONE = "所选怪物已不存在";
    static constexpr const char* UNKNOWN_MONSTER = "未知怪物";
    static constexpr const char* CHOOSER_TITLE = "窥探之眼";
    static constexpr const char* CHOOSER_HINT = "选择要查看的怪物（同种怪物已合并）";
    static constexpr double TOAST_SEC = 2.0;

    struct Group {
        std::string kind;
        std::string label;
        int64_t count = 0;
        bool is_boss = false;
        bool is_elite = false;
        WeakRef<Enemy> representative;
    };

    PeekEyeService() { set_name(NODE_NAME); }

    // PeekEyeTargets, for the running tree.
    bool has_monsters_to_inspect() const override;
    void notify_no_targets() override;

    static bool is_peek_eye(const ItemData* item);
    static bool has_monsters_to_inspect(SceneTree* tree);
    // The sorted records of the living monsters made from a scene (empty without a tree).
    static std::vector<Group> collect_unique_monster_groups(SceneTree* tree);
    // Opens the chooser over the running top scene.
    static void try_begin_inspect(PlayerBody* player);
    // The display label of a monster, with the boss prefix for a boss; "未知怪物" once it is gone.
    static std::string label_for_enemy(const Enemy* enemy);
    // The catalog label of a kind (the scene file's base name), else the kind itself.
    static std::string label_for_kind(const std::string& kind);
    // "BOSS" for an empty label, a label beginning "Boss"/"BOSS" trimmed, else "BOSS · " + the label.
    static std::string with_boss_prefix(const std::string& label);
    // Alive: still there, not DEAD, and above 0 health when it has a health component.
    static bool is_alive(const Enemy* enemy);
    // The better representative of the two (boss, then elite, then higher maximum health; the current
    // one on a tie).
    static Enemy* better_representative(Enemy* current, Enemy* candidate);
    // Opens the inspect panel for a chosen record (warns when its monster is gone).
    static void show_panel_for(Node* parent, const Group& group);
};
