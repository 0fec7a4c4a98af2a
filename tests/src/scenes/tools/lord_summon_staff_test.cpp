// The island lords' summon staffs: allegiance odds and sides, the shared slot and its messages, heaven,
// unreadable saves, breaking below three stars (once, also on a cancel), Marrek's depths and the clone
// wielders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"
#include "src/scenes/tools/staff_scene/marrek_staff/marrek_staff.hpp"
#include "src/scenes/tools/staff_scene/tovrin_staff/tovrin_staff.hpp"
#include "src/scenes/tools/staff_scene/velka_staff/velka_staff.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"
#include "tests/src/scenes/tools/melee_test_support.hpp"

namespace {

// Stands in for a lord's clone. The staffs see it only through StaffSummonClone, so the tests can
// set depth and side by hand and decide when the summon ends.
class FakeSummon : public Node2D, public StaffSummonClone {
public:
    Signal<> summon_finished;
    int depth = 0;
    bool righteous = false;
    Signal<>& get_summon_finished_signal() override { return summon_finished; }
    int get_summon_depth() const override { return depth; }
    bool is_righteous_summon() const override { return righteous; }
    // Emits summon_finished before queue_free, so listeners run while the node still exists. Tests
    // step the tree once after calling this, before they look at the slot or start another case.
    void die() {
        summon_finished.emit();
        queue_free();
    }
};

// The arguments of one successful spawn, with the save name copied out of the profile so that the
// record doesn't depend on the profile's lifetime.
struct SpawnCall {
    std::string save;
    Vector2 at;
    bool righteous = false;
    int depth = 0;
};

// Replaces the real summoner in the scene tree and records what the staffs ask for. The two flags
// each make one stage fail: `readable` stops the profile from being built, and `fail_spawn` lets
// the profile through but yields no node.
class FakeSummoner : public LordCloneSummoner {
public:
    bool readable = true;
    bool fail_spawn = false;
    std::vector<SpawnCall> calls;
    std::vector<std::string> asked;
    std::shared_ptr<const LordCloneProfile> build_challenge_profile_by_save_file(const std::string& save) override {
        // Recorded before the readable check, so `asked` also holds requests that were refused,
        // unlike `calls`.
        asked.push_back(save);
        if (!readable) return nullptr;
        return std::make_shared<LordCloneProfile>(LordCloneProfile{save, save});
    }
    Node2D* spawn_summon(Node2D* parent, Vector2 at, const LordCloneProfile& profile, Player* owner, bool righteous,
                         int depth) override {
        // Returns before the call is recorded, so the size of `calls` counts summons that really
        // appeared. A missing owner is treated the same way as a forced failure.
        if (fail_spawn || owner == nullptr) return nullptr;
        calls.push_back({profile.save_file, at, righteous, depth});
        // The parent owns the new node. The returned pointer is only a view of it, and the side
        // and depth are set before the staff sees the summon.
        auto* s = parent->make_child<FakeSummon>();
        s->set_position(at);
        s->depth = depth;
        s->righteous = righteous;
        return s;
    }
};

// A player clone that holds a staff: a raid defender (hostile) or an ally summon, with its own slot.
class FakeLordClone : public Enemy, public AiWeaponWielder, public TovrinSummonHolder {
public:
    bool ally = false;
    int depth = 0;
    int skill_uses = 0;
    // Weak, because the summon belongs to its parent in the tree and this slot must not keep it
    // alive.
    WeakRef<Node> slot;
    bool is_justice_summon() const override { return ally; }
    bool can_ai_use_weapon_skill() const override { return true; }
    void notify_ai_weapon_skill_used(double) override { ++skill_uses; }
    void register_tovrin_summon(Node* s) override { slot = WeakRef<Node>(s); }
    void clear_tovrin_summon(Node* s) override {
        // Null empties the slot whatever it holds. Otherwise only the summon currently held can
        // empty it, so a late clear from an older summon can't drop a newer one.
        if (s == nullptr || slot.get() == s) slot.reset();
    }
    Node* get_tovrin_summon() const override { return slot.get(); }
    int get_summon_depth() const override { return depth; }
};

// A level with the player, the toasts and the fake summoner.
class LordStaffTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
    FakeSummoner* summoner = nullptr;
    GameNotificationHub* hub = nullptr;
    RandomNumberGenerator rng{1};

    void SetUp() override {
        hub = tree.get_root()->make_child<GameNotificationHub>();
        summoner = tree.get_root()->make_child<FakeSummoner>();
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The raw pointer is taken before the move below. It stays usable because the level then
        // owns the node.
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        // The allegiance test works out its expected spawn positions from this x of 100.
        player->set_position({100.0f, 50.0f});
        auto bag = std::make_shared<InventoryData>();
        bag->slot_datas.resize(8);
        player->set_inventory_data(bag);
        tree.step(1);
    }

    // A seed whose first draw lands below 0.5 (evil) or at or above it (righteous).
    static uint64_t seed_for(bool righteous) {
        // Tries seeds from 1 upwards with a new generator each time, so the result is the same on
        // every run. It only fits a staff whose first draw after seeding is the allegiance draw.
        for (uint64_t s = 1;; ++s) {
            RandomNumberGenerator probe(s);
            if ((probe.randf() >= 0.5) == righteous) return s;
        }
    }

    std::shared_ptr<ItemDataTool> item(const char* scene, int64_t stars) {
        auto it = melee_test::make_item(scene, 20, 1.0);
        it->star_level = stars;
        return it;
    }

    // Puts the staff in the backpack and wields it from there.
    template <class T>
    T* wield(const char* scene, int64_t stars, bool righteous_draw = true) {
        auto it = item(scene, stars);
        // The same item object goes into slot 0 and to equip_tool, so the wielded staff and the
        // bag entry are one item. staff_in_bag depends on it being slot 0.
        player->get_inventory_data()->slot_datas[0] = std::make_shared<SlotData>(it, 1);
        player->equip_tool(it, it);
        tree.step(2);
        // Gives null when the tool in hand is not a T, which callers can assert on.
        auto* staff = dynamic_cast<T*>(player->get_current_tool());
        if (staff != nullptr) {
            // Seeded only after equipping and stepping, so nothing drawn on the way can use up the
            // chosen first value.
            rng.set_seed(seed_for(righteous_draw));
            staff->set_random_generator(&rng);
        }
        return staff;
    }

    // Long enough for a cast to reach its end: the break test expects a one-star staff to be gone
    // after these 40 frames.
    void run_cast() { tree.step(40); }

    bool staff_in_bag() const {
        // Both a null slot and a slot without an item count as the staff being gone.
        const auto& slot = player->get_inventory_data()->slot_datas[0];
        return slot && slot->has_item();
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        // A toast may still be queued or already on screen, so both lists are read. Looking at one
        // alone would miss messages depending on timing.
        for (const auto& e : hub->get_pending()) out.push_back(e.text);
        for (PanelContainer* p : hub->get_active_toasts()) out.push_back(GameNotificationHub::get_toast_text(p));
        return out;
    }
    // A fresh toast queue, so a case counts only its own toasts.
    void reset_hub() {
        // The returned owner is dropped, which destroys the old hub along with its toasts. The
        // `hub` pointer must therefore be replaced straight away.
        tree.get_root()->remove_child(hub);
        hub = tree.get_root()->make_child<GameNotificationHub>();
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& t : toasts()) n += t == text;
        return n;
    }
    bool toasted(const std::string& text) const {
        for (const std::string& t : toasts())
            if (t == text) return true;
        return false;
    }
};

// Below three stars the seeded draw picks the side. The three- and seven-star rows use a draw that
// would give an evil summon and still expect a righteous one, which shows that the draw has no say
// there.
TEST_F(LordStaffTest, AllegianceFollowsTheDrawBelowThreeStarsAndIsAlwaysRighteousAtThree) {
    struct Case {
        int64_t stars;
        bool draw_righteous;
        bool righteous;
    };
    const Case cases[] = {{0, false, false}, {0, true, true},  {1, false, false},
                          {2, true, true},   {3, false, true}, {7, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        summoner->calls.clear();
        // A summon left in the slot would make the next cast refuse, so each case starts with it
        // empty.
        player->clear_summon(Player::SummonSlot::TOVRIN_SUMMON);
        auto* staff = wield<TovrinStaff>(TovrinStaff::SCENE_PATH, c.stars, c.draw_righteous);
        ASSERT_NE(staff, nullptr);
        ASSERT_TRUE(staff->try_start_skill_burst());
        // Checked before any frame is stepped: the summon is spawned inside try_start_skill_burst,
        // not at the end of the cast.
        ASSERT_EQ(summoner->calls.size(), 1u);
        const SpawnCall& call = summoner->calls[0];
        EXPECT_EQ(call.save, "player1.json");
        EXPECT_EQ(call.righteous, c.righteous);
        EXPECT_EQ(call.depth, 0);
        // The side also decides the place: a righteous summon stands 28 to the right of the player
        // (100 + 28 = 128), an evil one 28 to the left (100 - 28 = 72).
        EXPECT_FLOAT_EQ(call.at.x, 100.0f + (c.righteous ? 28.0f : -28.0f));
        EXPECT_TRUE(toasted(c.righteous ? "召唤出了正义的Tovrin！" : "召唤出了邪恶的Tovrin！"));
        EXPECT_TRUE(player->has_summon(Player::SummonSlot::TOVRIN_SUMMON));
        run_cast();
        if (auto* s = dynamic_cast<FakeSummon*>(player->get_summon(Player::SummonSlot::TOVRIN_SUMMON))) s->die();
        tree.step(1);
    }
}

// All three lords' staffs share the player's TOVRIN_SUMMON slot, despite its name. A Tovrin summon
// blocks the Velka staff until it ends, and the same Velka staff then works without being equipped
// again.
TEST_F(LordStaffTest, OneSlotServesAllThreeStaffsUntilTheSummonEnds) {
    auto* tovrin = wield<TovrinStaff>(TovrinStaff::SCENE_PATH, 3);
    ASSERT_TRUE(tovrin->try_start_skill_burst());
    run_cast();
    auto* summon = dynamic_cast<FakeSummon*>(player->get_summon(Player::SummonSlot::TOVRIN_SUMMON));
    ASSERT_NE(summon, nullptr);

    auto* velka = wield<VelkaStaff>(VelkaStaff::SCENE_PATH, 3);
    EXPECT_FALSE(velka->can_use_skill());
    EXPECT_FALSE(velka->try_start_skill_burst());
    // The message names the lord of the staff being used, even though the summon in the slot came
    // from the Tovrin staff.
    EXPECT_TRUE(toasted("场上已有Velka，击败后再召唤"));
    EXPECT_EQ(summoner->calls.size(), 1u);
    EXPECT_EQ(velka->get_summon(), summon);

    summon->die();
    tree.step(1);
    EXPECT_FALSE(player->has_summon(Player::SummonSlot::TOVRIN_SUMMON));
    EXPECT_TRUE(velka->can_use_skill());
    EXPECT_TRUE(velka->try_start_skill_burst());
    EXPECT_EQ(summoner->calls.back().save, "player2.json");
    EXPECT_TRUE(toasted("召唤出了正义的Velka！"));
}

// Each row stops the cast at a different stage. The staff has one star, so a cast that counted as
// started would break it; finding it still in the bag proves that a refusal leaves no pending
// break.
TEST_F(LordStaffTest, RefusalsSpendNothingAndBreakNothing) {
    struct Case {
        const char* name;
        bool heaven;
        bool readable;
        bool no_summoner;
        bool fail_spawn;
        const char* message;
    };
    // A missing summoner gives the same message as an unreadable save. The null in the last row
    // means that no message is checked for a failed spawn.
    const Case cases[] = {
        {"heaven", true, true, false, false, "天界中无法使用该法杖技能"},
        {"unreadable save", false, false, false, false, "无法读取Velka存档属性"},
        {"no summoner", false, true, true, false, "无法读取Velka存档属性"},
        {"spawn fails", false, true, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node2D* heaven = nullptr;
        if (c.heaven) {
            heaven = level->make_child<Node2D>();
            // Membership of the group is what marks heaven here; the node itself is empty.
            heaven->add_to_group(GameGroups::HEAVEN);
        }
        summoner->readable = c.readable;
        summoner->fail_spawn = c.fail_spawn;
        std::unique_ptr<Node> away;
        // `away` keeps ownership while the summoner is out of the tree, so the fixture's raw
        // pointer stays valid until the node is added back below.
        if (c.no_summoner) away = tree.get_root()->remove_child(summoner);
        auto* staff = wield<VelkaStaff>(VelkaStaff::SCENE_PATH, 1);
        EXPECT_FALSE(staff->try_start_skill_burst());
        EXPECT_FALSE(staff->is_skill_burst_active());
        if (c.message != nullptr) {
            EXPECT_TRUE(toasted(c.message));
        }
        // Nothing was marked for breaking: a later cast end or cancel keeps the staff.
        staff->cancel_attack(true);
        run_cast();
        EXPECT_TRUE(staff_in_bag());
        EXPECT_EQ(player->get_current_tool(), staff);
        EXPECT_FALSE(player->has_summon(Player::SummonSlot::TOVRIN_SUMMON));
        // Takes the group's only node out again, otherwise the following cases would be refused
        // because of heaven.
        if (heaven != nullptr) heaven->get_parent()->remove_child(heaven);
        if (away) tree.get_root()->add_child(std::move(away));
        summoner->readable = true;
        summoner->fail_spawn = false;
        tree.step(1);
    }
}

TEST_F(LordStaffTest, BelowThreeStarsTheStaffBreaksOnceAtTheCastEndOrOnACancel) {
    struct Case {
        const char* name;
        int64_t stars;
        bool cancel;
        bool breaks;
    };
    const Case cases[] = {
        {"one star, cast ends", 1, false, true},
        {"zero stars, rolled off", 0, true, true},
        {"three stars", 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->clear_summon(Player::SummonSlot::TOVRIN_SUMMON);
        // The count below must be exact, so toasts from earlier cases have to go.
        reset_hub();
        auto* staff = wield<TovrinStaff>(TovrinStaff::SCENE_PATH, c.stars);
        ASSERT_TRUE(staff->try_start_skill_burst());
        ASSERT_TRUE(staff->is_skill_burst_active());
        if (c.cancel) staff->cancel_attack(true);
        // Runs after a cancel too: if the cast end broke the staff a second time, the toast count
        // would be 2 instead of 1.
        run_cast();
        EXPECT_EQ(staff_in_bag(), !c.breaks);
        EXPECT_EQ(count("Tovrin法杖已损坏"), c.breaks ? 1 : 0);
        ToolScene* held = player->get_current_tool();
        // Whatever the player holds after the break, even nothing, passes as long as it is not a
        // TovrinStaff.
        EXPECT_EQ(dynamic_cast<TovrinStaff*>(held) == nullptr, c.breaks);
        // The summon outlives the broken staff.
        EXPECT_TRUE(player->has_summon(Player::SummonSlot::TOVRIN_SUMMON));
    }
}

// The new depth is the holder's plus one: the player's summon gets 1, a depth-0 defender's gets 1
// and a depth-1 clone's gets 2. A holder already at depth 2 is refused, which ends the chain. An
// ally is refused at depth 0 as well, with either staff.
TEST_F(LordStaffTest, MarrekSummonsOneLevelDeeperUpToDepthTwoAndAllySummonsNeverSummon) {
    // The player's summon has depth 1 and sits in the player's slot.
    auto* staff = wield<MarrekStaff>(MarrekStaff::SCENE_PATH, 3);
    ASSERT_TRUE(staff->try_start_skill_burst());
    EXPECT_EQ(summoner->calls.back().depth, 1);
    EXPECT_EQ(summoner->calls.back().save, "player3.json");
    EXPECT_TRUE(player->has_summon(Player::SummonSlot::TOVRIN_SUMMON));

    struct Case {
        const char* name;
        const char* scene;
        bool ally;
        int holder_depth;
        bool summons;
        int depth;
        bool in_holder_slot;
    };
    // In the rows that refuse, the depth column is not checked.
    const Case cases[] = {
        {"defender marrek depth 0", MarrekStaff::SCENE_PATH, false, 0, true, 1, true},
        {"evil depth-1 clone", MarrekStaff::SCENE_PATH, false, 1, true, 2, true},
        {"depth-2 clone", MarrekStaff::SCENE_PATH, false, 2, false, 0, false},
        {"ally with marrek", MarrekStaff::SCENE_PATH, true, 0, false, 0, false},
        {"ally with tovrin", TovrinStaff::SCENE_PATH, true, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* clone = level->make_child<FakeLordClone>();
        clone->ally = c.ally;
        clone->depth = c.holder_depth;
        clone->set_player(player);
        if (!c.ally) clone->add_to_group(GameGroups::RAID_DEFENDER);
        std::unique_ptr<Node> made = SceneRegistry::instantiate(c.scene);
        auto* held = dynamic_cast<LordSummonStaff*>(made.get());
        clone->add_child(std::move(made));
        held->setup(clone, item(c.scene, 3));
        tree.step(1);
        // Calls pile up across the cases and include the player's own cast above, so only the
        // growth is compared.
        const size_t before = summoner->calls.size();
        EXPECT_EQ(held->try_start_skill_burst(), c.summons);
        EXPECT_EQ(summoner->calls.size(), before + (c.summons ? 1u : 0u));
        // The holder is told about a used skill only when the cast succeeds; a refusal must not
        // report one.
        EXPECT_EQ(clone->skill_uses, c.summons ? 1 : 0);
        if (c.summons) {
            EXPECT_EQ(summoner->calls.back().depth, c.depth);
        }
        // The player's slot has been full since the first cast, yet defenders still summon, so a
        // clone's Marrek staff goes by the clone's own slot.
        EXPECT_EQ(clone->has_tovrin_summon(), c.in_holder_slot);
        // Destroys the clone together with the staff it holds, so neither carries over into the
        // next case.
        level->remove_child(clone);
        tree.step(1);
    }
}

// The counterpart to Marrek: a defender's Tovrin staff registers its summon with the player that
// the clone was given, not with the clone. The player's own Velka staff is then refused, although
// the player never cast anything.
TEST_F(LordStaffTest, ADefenderWithTheTovrinStaffFillsThePlayersSlot) {
    auto* clone = level->make_child<FakeLordClone>();
    clone->set_player(player);
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(TovrinStaff::SCENE_PATH);
    auto* held = dynamic_cast<LordSummonStaff*>(made.get());
    clone->add_child(std::move(made));
    held->setup(clone, item(TovrinStaff::SCENE_PATH, 3));
    tree.step(1);
    ASSERT_TRUE(held->try_start_skill_burst());
    EXPECT_TRUE(player->has_summon(Player::SummonSlot::TOVRIN_SUMMON));
    EXPECT_FALSE(clone->has_tovrin_summon());
    auto* mine = wield<VelkaStaff>(VelkaStaff::SCENE_PATH, 3);
    EXPECT_FALSE(mine->try_start_skill_burst());
}

} // namespace
