#pragma once
// MarrekStaff (res://scenes/tools/staff_scene/marrek_staff/marrek_staff): the island lord Marrek's staff, a
// LordSummonStaff whose skill calls up Marrek from the packaged save "player3.json". The holder (the wielder itself)
// keeps the summon, which is one level deeper than the holder; a holder at depth 2 summons no further.

#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_summon_staff.hpp"

class MarrekStaff : public LordSummonStaff {
    QM_CLASS(MarrekStaff, LordSummonStaff)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/marrek_staff/marrek_staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/marrek_staff";
    static constexpr const char* DISPLAY_NAME = "Marrek";
    static constexpr const char* STAFF_DISPLAY_NAME = "Marrek法杖";
    static constexpr int MAX_SUMMON_DEPTH = LordSummonStaff::MAX_SUMMON_DEPTH;

    MarrekStaff();
    std::string message_text(Message message) const override;

protected:
    const char* get_save_file() const override;
    bool keeps_summon_on_holder() const override { return true; }
};
