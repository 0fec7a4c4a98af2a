#pragma once

#include "src/resources/items/item_data.hpp"

// An armour piece; the slot class decides which of the six equipment slots takes it. Effective
// numbers are computed on every call (affix, then star level, then enhance level) and never stored.
class ItemDataEquip : public ItemData {
    QM_CLASS(ItemDataEquip, ItemData)
    QM_ITEM_CLONE(ItemDataEquip)

public:
    int64_t defence = 0;
    // Packaged path of the worn visual's scene (helmets and body armour), empty for none.
    std::string equip_scene;
    std::string affix_id;
    double affix_power_mult = 1.0;
    int64_t runtime_skin_frame = -1;
    double range_multiplier = 1.0;
    // Set on the copies that an affixed wrapper resolves to: name and value already carry the affix
    // and the stars. Never saved.
    bool presentation_stamped = false;

    void read_template(const Json& data) override;

    // The affix power as the rules use it (a non-finite power counts as 1).
    double get_affix_power() const;
    std::string get_display_name() const;
    int64_t get_effective_defence() const;
    int64_t get_effective_value() const;
    double get_equip_damage_reduction() const;
    double get_equip_move_speed_mult() const;
    int64_t get_equip_max_health_bonus() const;
};

// Helmets and body armour put their worn visual on the target when used; the other slots keep the
// item base behaviour.
#define QM_EQUIP_KIND(Kind)                                                                                            \
    class Kind : public ItemDataEquip {                                                                                \
        QM_CLASS(Kind, ItemDataEquip)                                                                                  \
        QM_ITEM_CLONE(Kind)                                                                                            \
    };

class ItemDataEquipHelmet : public ItemDataEquip {
    QM_CLASS(ItemDataEquipHelmet, ItemDataEquip)
    QM_ITEM_CLONE(ItemDataEquipHelmet)

public:
    void use(ItemUseTarget* target) override;
};

class ItemDataEquipArmor : public ItemDataEquip {
    QM_CLASS(ItemDataEquipArmor, ItemDataEquip)
    QM_ITEM_CLONE(ItemDataEquipArmor)

public:
    void use(ItemUseTarget* target) override;
};

QM_EQUIP_KIND(ItemDataEquipNecklace)
QM_EQUIP_KIND(ItemDataEquipGloves)
QM_EQUIP_KIND(ItemDataEquipPants)
QM_EQUIP_KIND(ItemDataEquipShoes)

#undef QM_EQUIP_KIND
