#pragma once
// EnemyIngredientDrops: whether a killed monster drops a piece of meat (3 %, elites 5 %, bosses 10 %) and
// which one, by the scene it was made from. `EnemyIngredientDropService` is the global node through which
// the monster base asks for it at each death (its IngredientDropRoller).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/node.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"

class ItemData;
class RandomNumberGenerator;

class EnemyIngredientDrops {
public:
    EnemyIngredientDrops() = delete;
    static constexpr const char* BEEF = "res://resources/items/ingredients/牛肉";
    static constexpr const char* PORK = "res://resources/items/ingredients/猪肉";
    static constexpr const char* MUTTON = "res://resources/items/ingredients/羊肉";
    static constexpr const char* UNKNOWN_MEAT = "res://resources/items/ingredients/未知的肉块";
    static constexpr const char* FISH = "res://resources/items/ingredients/鱼肉";
    static constexpr double BASE_DROP_CHANCE = 0.03;
    static constexpr double ELITE_DROP_BONUS = 0.02;
    static constexpr double BOSS_DROP_CHANCE = 0.1;

    struct Pool {
        const char* scene_name;
        std::array<const char*, 3> items; // unused entries are null
    };
    static constexpr std::array<Pool, 10> PREFERRED_DROPS = {{
        {"enemy_giant", {BEEF, UNKNOWN_MEAT, nullptr}},
        {"enemy_boss_minotaur", {BEEF, MUTTON, UNKNOWN_MEAT}},
        {"enemy_boss_dark_warrior", {BEEF, PORK, UNKNOWN_MEAT}},
        {"enemy_boss_corruption", {UNKNOWN_MEAT, MUTTON, nullptr}},
        {"enemy_charger", {PORK, UNKNOWN_MEAT, nullptr}},
        {"enemy_jumper", {MUTTON, UNKNOWN_MEAT, nullptr}},
        {"enemy_shooter", {FISH, nullptr, nullptr}},
        {"enemy_bat", {UNKNOWN_MEAT, nullptr, nullptr}},
        {"enemy_zombie", {UNKNOWN_MEAT, nullptr, nullptr}},
        {"enemy_normal", {UNKNOWN_MEAT, nullptr, nullptr}},
    }};

    // The file name of the scene path, without folders and extension ("" for none).
    static std::string scene_name_of(const std::string& scene_path);
    static double drop_chance(bool is_elite, bool is_boss);
    // The template path for a drop by that scene name (one pool entry drawn uniformly).
    static const char* pick_item_path(RandomNumberGenerator& rng, const std::string& scene_name);
    static std::shared_ptr<ItemData> roll_ingredient(RandomNumberGenerator& rng, const Node* enemy);
};

class EnemyIngredientDropService : public Node, public IngredientDropRoller {
    QM_CLASS(EnemyIngredientDropService, Node)
public:
    static constexpr const char* NODE_NAME = "EnemyIngredientDrops";
    EnemyIngredientDropService() { set_name(NODE_NAME); }
    std::shared_ptr<ItemData> roll_ingredient(Enemy* enemy) override;
    // The generator of the draws (the global one by default; tests hand in their own).
    RandomNumberGenerator* rng = nullptr;
};
