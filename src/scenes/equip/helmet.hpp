#pragma once

#include "src/scenes/equip/worn_equip_visual.hpp"

// The worn visual of a helmet (`ItemDataEquipHelmet`).
class Helmet : public WornEquipVisual {
    QM_CLASS(Helmet, WornEquipVisual)
};
