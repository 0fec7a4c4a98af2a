#pragma once
// RaidLordCloneSummoner (start-up service "LordCloneSummoner"): the lords' staffs' door to the real
// player clone. It answers a lord's profile from the packaged save and summons an EnemyPlayerClone of it,
// allied or hostile, with a fresh profile built from the save for every summon.

#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"

class RaidLordCloneSummoner : public LordCloneSummoner {
    QM_CLASS(RaidLordCloneSummoner, LordCloneSummoner)

public:
    std::shared_ptr<const LordCloneProfile> build_challenge_profile_by_save_file(const std::string& save_file) override;
    Node2D* spawn_summon(Node2D* parent, Vector2 position, const LordCloneProfile& profile, Player* owner,
                         bool righteous, int summon_depth) override;
};
