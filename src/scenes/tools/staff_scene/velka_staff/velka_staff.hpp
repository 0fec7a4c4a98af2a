#pragma once
// VelkaStaff (res://scenes/tools/staff_scene/velka_staff/velka_staff): the island lord Velka's staff, a LordSummonStaff
// whose skill calls up Velka from the packaged save "player2.json".

#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_summon_staff.hpp"

class VelkaStaff : public LordSummonStaff {
    QM_CLASS(VelkaStaff, LordSummonStaff)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/velka_staff/velka_staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/velka_staff";
    static constexpr const char* DISPLAY_NAME = "Velka";
    static constexpr const char* STAFF_DISPLAY_NAME = "Velka法杖";

    VelkaStaff();
    std::string message_text(Message message) const override;

protected:
    const char* get_save_file() const override;
};
