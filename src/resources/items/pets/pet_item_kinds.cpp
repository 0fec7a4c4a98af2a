#include "src/resources/items/pets/pet_item_kinds.hpp"

#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/pets/item_data_incubator.hpp"
#include "src/resources/items/pets/item_data_pet_egg.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"

namespace {
// Answers for pet food; everything else goes to the kinds that were installed before.
class PetDisplayKinds : public ItemDisplayKinds {
public:
    explicit PetDisplayKinds(const ItemDisplayKinds* next) : _next(next) {}
    bool is_ingredient(const ItemData& i) const override { return _next->is_ingredient(i); }
    int64_t value_for_ingredient(const ItemData& i) const override { return _next->value_for_ingredient(i); }
    std::string ingredient_type_label(const ItemData& i) const override { return _next->ingredient_type_label(i); }
    std::string ingredient_type_detail_label(const ItemData& i) const override {
        return _next->ingredient_type_detail_label(i);
    }
    bool is_pet_food(const ItemData& i) const override {
        return dynamic_cast<const ItemDataPetFood*>(&i) != nullptr || _next->is_pet_food(i);
    }
    int64_t cooking_value_for_item(const ItemData& i) const override { return _next->cooking_value_for_item(i); }
    bool is_fish(const ItemData& i) const override { return _next->is_fish(i); }
    int64_t fish_base_value(const ItemData& i) const override { return _next->fish_base_value(i); }
    std::string fish_rarity_name(const ItemData& i) const override { return _next->fish_rarity_name(i); }
    bool is_bait(const ItemData& i) const override { return _next->is_bait(i); }
    int64_t compute_catch_value(const ItemData& f, double w, double l) const override {
        return _next->compute_catch_value(f, w, l);
    }

private:
    const ItemDisplayKinds* _next;
};
} // namespace

namespace PetItemKinds {
void register_all() {
    static bool done = false;
    if (done) return;
    done = true;
    ItemTemplates::register_item_kind<ItemDataIncubator>("ItemDataIncubator");
    ItemTemplates::register_item_kind<ItemDataPetEgg>("ItemDataPetEgg");
    ItemTemplates::register_item_kind<ItemDataPetFood>("ItemDataPetFood");
    static const PetDisplayKinds kinds(&ItemDisplay::kinds());
    ItemDisplay::set_kinds(&kinds);
}
} // namespace PetItemKinds

namespace {
const bool g_pet_kinds_registered = [] {
    PetItemKinds::register_all();
    return true;
}();
} // namespace
