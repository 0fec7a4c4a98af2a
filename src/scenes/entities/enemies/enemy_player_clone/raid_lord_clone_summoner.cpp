/*
 * Turns a lord's save file name into a summoned player clone, first by offering a light profile of
 * file name and display name, then by building the full target profile from that file name when
 * the summon is made.
 */
#include "src/scenes/entities/enemies/enemy_player_clone/raid_lord_clone_summoner.hpp"

#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player.hpp"

std::shared_ptr<const LordCloneProfile>
RaidLordCloneSummoner::build_challenge_profile_by_save_file(const std::string& save_file) {
    const RaidPlayerSaveCatalog::LordRow* row = RaidPlayerSaveCatalog::find_lord(save_file);
    if (row == nullptr) return nullptr;
    // The save is loaded only to prove it readable and not empty; none of its content goes into
    // the profile.
    const Json save = RaidPlayerSaveCatalog::load_save_json(save_file);
    if (!save.is_object() || save.empty()) return nullptr;
    return std::make_shared<LordCloneProfile>(LordCloneProfile{row->save_file, row->display_name});
}

Node2D* RaidLordCloneSummoner::spawn_summon(Node2D* parent, Vector2 position, const LordCloneProfile& profile,
                                            Player* owner, bool righteous, int summon_depth) {
    // Of the given profile only save_file is used, and a failed build gives null without spawning
    // anything.
    RaidTargetProfileRef target = RaidPlayerSaveCatalog::build_challenge_profile_by_save_file(profile.save_file);
    if (!target) return nullptr;
    return EnemyPlayerClone::spawn_summon(parent, position, target, owner, righteous, summon_depth);
}
