#pragma once
// What an enemy's death asks of the loot services of other parts of the game. Each roll sits behind one
// small interface that its service node (a child of the root) implements; the enemy finds it with
// autoload<T>() and skips the step when the service is absent. A roll answers an item template or none.
//
//   ExclusiveLootRoller       the kind's own table (keyed by class name) and the shared elite drops
//   SpecialDropRoller         the depth special drop (affixed gear, potions) of the dungeon tables
//   IngredientDropRoller      cooking ingredients by kind
//   FestivalDropRoller        the festival food while its window is open
//   DailyGoldMultiplierSource today's coin multiplier from the adverts

#include <cstdint>
#include <memory>

class Enemy;
class ItemData;

class ExclusiveLootRoller {
public:
    virtual ~ExclusiveLootRoller() = default;
    // The item of the enemy's exclusive table (elites first try the shared elite drops), or none.
    virtual std::shared_ptr<ItemData> try_roll_for_enemy(Enemy* enemy, double boss_set_equip_chance_bonus) = 0;
    // Whether the item is boss equipment of some boss's table.
    virtual bool is_boss_equipment_item(const ItemData* item) const = 0;
    // One boss-only equipment piece of the boss's table by weight, without a chance roll; none when it has none.
    virtual std::shared_ptr<ItemData> roll_guaranteed_boss_equipment(Enemy* boss) = 0;
};

class SpecialDropRoller {
public:
    virtual ~SpecialDropRoller() = default;
    virtual std::shared_ptr<ItemData> roll_special_drop(int64_t depth, bool is_boss) = 0;
    virtual std::shared_ptr<ItemData> roll_special_drop_at_chance(int64_t depth, bool is_boss, double chance) = 0;
};

class IngredientDropRoller {
public:
    virtual ~IngredientDropRoller() = default;
    virtual std::shared_ptr<ItemData> roll_ingredient(Enemy* enemy) = 0;
};

class FestivalDropRoller {
public:
    virtual ~FestivalDropRoller() = default;
    virtual std::shared_ptr<ItemData> roll_zongzi(Enemy* enemy) = 0;
};

class DailyGoldMultiplierSource {
public:
    virtual ~DailyGoldMultiplierSource() = default;
    // 1 + today's gold bonus percent / 100.
    virtual double get_daily_random_gold_multiplier() const = 0;
};
