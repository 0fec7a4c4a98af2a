#pragma once
// Developer scene res://scenes/dev/forge_rules: the gear rules at work without the workshop panels.
// The left column lists the forge's recipes with their costs and strike prices; the right one shows the
// forge record in work (strikes, segment, quenches, score, tier, rolled and fixed affix) and the
// product's tooltip, then the star upgrade and the enhance lines; below, a material box and a backpack.
// Keys: Up/Down choose a recipe, B begin (pays the recipe from the box first, then the backpack),
// Space strike, Q quench, F finish (the product goes to the backpack), X abandon; U upgrade three
// longswords to one star; E enhance the test sword, P use the protection scroll on/off, J jump it to
// +10; M refill the materials. QUELMOR_DEV_PAGE=2 plays those keys once at the start. The forge record is saved in the
// profile after every key and is read back when the scene opens, so it survives a restart (run with
// QUELMOR_USER_DIR=$(mktemp -d)).

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"

class InventoryData;
class ItemData;
class Label;

class ForgeRulesDevScene : public Node {
    QM_CLASS(ForgeRulesDevScene, Node)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/forge_rules";

    ForgeRulesDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    // ---- what the keys do (public for the scene's test) -----------------------------------------------
    void select_recipe(int step);
    bool begin_forge();
    bool strike();
    bool quench();
    std::shared_ptr<ItemData> finish();
    void abandon();
    std::shared_ptr<ItemData> upgrade_three_swords();
    std::string enhance_once();
    void refill_materials();
    // QUELMOR_DEV_PAGE=2: begins the chosen recipe, strikes, quenches, upgrades and enhances once over.
    void play_demo();

    std::vector<ForgeRecipeRef> recipes;
    size_t selected = 0;
    // The session in work.
    ForgeRecipeRef recipe;
    int64_t phase = 0;
    int64_t total_strikes = 0;
    int64_t strikes_since_quench = 0;
    int64_t quench_count = 0;
    std::string rolled_affix;
    std::string committed_affix;
    std::vector<double> quench_bonuses;

    std::shared_ptr<InventoryData> box;
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<ItemData> enhance_item;
    bool use_scroll = true;
    std::string last_message;
    std::string upgrade_line;
    std::string enhance_line;

private:
    void _save_record();
    void _restore_record();
    void _refresh();
    std::string _recipe_lines() const;
    std::string _record_lines() const;
    std::vector<std::shared_ptr<InventoryData>> _grids() const;

    Label* _recipes_label = nullptr;
    Label* _record_label = nullptr;
    Label* _lower_label = nullptr;
};
