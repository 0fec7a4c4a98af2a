#pragma once
// TovrinStaff (res://scenes/tools/staff_scene/tovrin_staff/tovrin_staff): the island lord Tovrin's staff, a
// LordSummonStaff whose skill calls up Tovrin from the packaged save "player1.json".

#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_summon_staff.hpp"

class TovrinStaff : public LordSummonStaff {
    QM_CLASS(TovrinStaff, LordSummonStaff)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/tovrin_staff/tovrin_staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/tovrin_staff";
    static constexpr const char* DISPLAY_NAME = "Tovrin";
    static constexpr const char* STAFF_DISPLAY_NAME = "Tovrin法杖";

    TovrinStaff();
    std::string message_text(Message message) const override;

protected:
    const char* get_save_file() const override;
};
