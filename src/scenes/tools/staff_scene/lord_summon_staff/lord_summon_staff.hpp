#pragma once
// LordSummonStaff: what the three island lords' staffs share (TovrinStaff, VelkaStaff, MarrekStaff).
// Their normal attack is the plain staff's bolt volley; the skill is a cast that calls up a clone of the
// lord from the lord's packaged save through the LordCloneSummoner: righteous (fights for the owner
// player) or evil (fights it) at even odds, always righteous at three stars, 28 px to the wielder's right
// or left. One summon at a time per slot; refused in the heaven realm; a staff below three stars breaks
// (one unit leaves the inventory, the player holds the bare hand) once its cast ends or is broken off.
//
// The owner player is the wielder when it is the player, the player a raid defender fights, else none
// (an ally summon never summons). The slot is the owner player's (one slot shared by the three staffs);
// the Marrek staff keeps its summon on its holder instead and gives it the holder's depth + 1, up to 2.
//
// Refusals (an active summon, heaven, the cooldown, no owner, no 2D parent, depth, an unreadable save, a
// failed spawn) spend no cooldown and mark nothing for breaking.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"

class Player;
class RandomNumberGenerator;
struct LordCloneProfile;

class LordSummonStaff : public Staff {
    QM_CLASS(LordSummonStaff, Staff)

public:
    enum class Message { ALREADY_ACTIVE, HEAVEN, CANNOT_READ, RIGHTEOUS, EVIL, BROKEN };
    static constexpr float SUMMON_SIDE_OFFSET_PX = 28.0f;
    static constexpr const char* MSG_HEAVEN = "天界中无法使用该法杖技能";
    static constexpr double TOAST_SEC = 2.0;
    static constexpr double TOAST_LONG_SEC = 2.2;

    explicit LordSummonStaff(const char* texture);

    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool skill_uses_attack_projectiles() const override { return false; }
    bool is_skill_burst_active() const override { return _skill_cast_active; }
    bool is_channel_skill_active() const override { return false; }
    void cancel_attack(bool reset_shot_streak = true) override;
    void finish_attack_visual() override;
    void setup(Node* new_wielder, std::shared_ptr<ItemDataTool> tool_data) override;
    void on_animation_finished(const std::string& animation) override;
    void _exit_tree() override;

    // The player the clone serves or fights (see above), none for anyone else.
    Player* get_owner_player() const;
    // The item's star level, 0..3 (0 without an item).
    int64_t get_star_level() const;
    // The summon in the slot or the staff's own, when still alive.
    bool _has_active_summon() const;
    Node* get_summon() const;
    // The sky realm level is in the tree and staying.
    static bool _is_in_heaven();
    // The texts, translated, names filled in.
    virtual std::string message_text(Message message) const = 0;
    // Draws for the allegiance come from here when set (tests), else from a generator of the staff's own.
    void set_random_generator(RandomNumberGenerator* rng) { _rng = rng; }

protected:
    virtual const char* get_save_file() const = 0;
    // Marrek: the holder keeps the summon and the depth grows.
    virtual bool keeps_summon_on_holder() const { return false; }
    static constexpr int MAX_SUMMON_DEPTH = 2;
    // The holder's depth (Marrek); 0 for the player and the challenge defender.
    int get_holder_depth() const;
    // The template translated, then its "%s" filled with `name` untranslated.
    static std::string fill_name(const char* key, const char* name);

private:
    Node* _slot_get() const;
    void _slot_register(Node* summon);
    void _slot_clear(Node* summon);
    void _sync_summon_from_slot();
    void _listen_to(Node* summon);
    void _on_summon_finished(ObjectID summon_id);
    bool _summon();
    void _try_finalize_staff_consume(bool return_to_hand);
    void _toast(Message message, int kind, double seconds) const;

    bool _skill_cast_active = false;
    WeakRef<Node> _summon_ref;
    Connection _summon_connection;
    RandomNumberGenerator* _rng = nullptr;
    std::shared_ptr<RandomNumberGenerator> _own_rng;
};
