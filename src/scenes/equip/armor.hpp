#pragma once

#include "src/scenes/equip/worn_equip_visual.hpp"

// The worn visual of body armour (`ItemDataEquipArmor`).
class Armor : public WornEquipVisual {
    QM_CLASS(Armor, WornEquipVisual)
};
