#pragma once
// LordCloneSummoner: the one door through which the island lords' staffs reach the player-clone
// challenge. A staff asks it for a lord's profile (built from the lord's packaged player save) and for a
// summoned clone of that profile; the clone it answers offers `StaffSummonClone`, whose end signal frees
// the summon slot. The challenge installs the real summoner under the root as "LordCloneSummoner"; tests
// install fakes. Without a summoner the staffs report the save as unreadable and spend nothing.
//
// `TovrinSummonHolder` (staff_summon_holders.hpp) is the single staff-summon slot of the holder, the
// player's or a clone's; the Marrek staff keeps its summon on its holder through it.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/scenes/tools/staff_scene/staff_summon_holders.hpp"

class Node2D;
class Player;

// What a staff learns of a lord's save: enough to summon that lord again.
struct LordCloneProfile {
    std::string save_file;
    std::string display_name;
};

// A clone called up by a summon staff.
class StaffSummonClone {
public:
    virtual ~StaffSummonClone() = default;
    // Emitted once when the summon ends (its death, or a righteous summon's owner gone).
    virtual Signal<>& get_summon_finished_signal() = 0;
    // 0 for a summon of the player or the challenge defender, one more per summoning clone.
    virtual int get_summon_depth() const { return 0; }
    virtual bool is_righteous_summon() const { return false; }
};

class LordCloneSummoner : public Node {
    QM_CLASS(LordCloneSummoner, Node)

public:
    static constexpr const char* NODE_NAME = "LordCloneSummoner";
    // The packaged saves of the three lords and the names the messages give them.
    static constexpr const char* CHALLENGE_PLAYER_SAVE = "player1.json";
    static constexpr const char* CHALLENGE_DISPLAY_NAME = "Tovrin";
    static constexpr const char* CHALLENGE_VELKA_PLAYER_SAVE = "player2.json";
    static constexpr const char* CHALLENGE_VELKA_DISPLAY_NAME = "Velka";
    static constexpr const char* CHALLENGE_MARREK_PLAYER_SAVE = "player3.json";
    static constexpr const char* CHALLENGE_MARREK_DISPLAY_NAME = "Marrek";

    LordCloneSummoner() { set_name(NODE_NAME); }

    // The profile of a lord's packaged save; none for an empty name or a save that cannot be read.
    virtual std::shared_ptr<const LordCloneProfile> build_challenge_profile_by_save_file(const std::string& save_file) {
        (void)save_file;
        return nullptr;
    }
    // A clone of `profile` added to `parent` at `position` (a position in `parent`'s space), fighting for
    // `owner` when righteous, else against it; none when it cannot be made. The node answered offers
    // StaffSummonClone.
    virtual Node2D* spawn_summon(Node2D* parent, Vector2 position, const LordCloneProfile& profile, Player* owner,
                                 bool righteous, int summon_depth) {
        (void)parent;
        (void)position;
        (void)profile;
        (void)owner;
        (void)righteous;
        (void)summon_depth;
        return nullptr;
    }
};
