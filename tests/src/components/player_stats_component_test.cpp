/*
 * Drives a PlayerStatsComponent inside a real scene tree and compares its published snapshot with
 * figures worked out by hand. The fixture hangs the health, buff and stats components on a fake
 * player body, whose public fields set the multipliers the component reads and record the defence
 * it pushes back. A test typically changes an input, lets a signal or an explicit refresh()
 * rebuild the snapshot, then reads get_snapshot() or the pointer passed with stats_changed.
 * Changes made straight to fields, slots or the wielded tool show only after such a refresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/components/player_stats_component.hpp"
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// Both defence fields start at -1, which no test expects, so a pushed 0 can be told from a push
// that never came. The multipliers start neutral, and writing one changes only what its getter
// answers; it triggers no refresh.
class StatsBody : public PlayerBody {
public:
    int64_t defence = -1, defence_buff_bonus = -1;
    int pushes = 0;
    double attack_speed = 1.0, move_speed = 1.0, roll_reload = 1.0, reduction = 0.0;
    Node* tool = nullptr;
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    StatsBody() { add_to_group("player"); }
    void set_defence(int64_t d) override { defence = d; }
    void set_defence_buff_bonus(int64_t b) override { defence_buff_bonus = b; }
    void refresh_stats_from_buffs() override { ++pushes; }
    Node* get_current_tool_node() const override { return tool; }
    double get_damage_reduction_percent() const override { return reduction; }
    double get_attack_speed_multiplier() const override { return attack_speed; }
    double get_move_speed_multiplier() const override { return move_speed; }
    double get_roll_reload_multiplier() const override { return roll_reload; }
    std::shared_ptr<InventoryData> get_inventory_data() const override { return nullptr; }
    void set_inventory_data(std::shared_ptr<InventoryData>) override {}
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return equip; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> e) override { equip = std::move(e); }
};

// The attack speed is worked out from the wielder at each call, so body->attack_speed may change
// after the sword is wielded. The wielder must be set before that call, since the getter
// dereferences it.
class Sword : public ToolScene {
public:
    std::shared_ptr<ItemData> data;
    const StatsBody* wielder = nullptr;
    double base_speed = 1.0;
    std::shared_ptr<ItemData> get_current_tool_data() const override { return data; }
    double get_effective_attack_speed() const override { return base_speed * wielder->attack_speed; }
};

class Pets : public Node, public PetBonusSource {
public:
    Json bonuses = Json::object();
    Pets() { set_name(NODE_NAME); }
    const Json& get_combined_bonuses() const override { return bonuses; }
};

class Sets : public Node, public BossSetBonusSource {
public:
    double reduction = 0.0, move = 1.0, attack = 1.0;
    int64_t defence = 0;
    Sets() { set_name(NODE_NAME); }
    int64_t get_defence_bonus() const override { return defence; }
    double get_damage_reduction() const override { return reduction; }
    double get_move_speed_mult() const override { return move; }
    double get_attack_speed_mult() const override { return attack; }
};

// The tree owns the body and the body owns the components, so the raw pointers here are borrowed
// and last as long as `tree` keeps those nodes.
class StatsTest : public ::testing::Test {
protected:
    SceneTree tree;
    StatsBody* body = nullptr;
    PlayerStatsComponent* stats = nullptr;
    HealthComponent* health = nullptr;
    PlayerBuffComponent* buffs = nullptr;
    int announced = 0;

    void SetUp() override {
        Time::use_virtual_clock(true);
        body = tree.get_root()->make_child<StatsBody>();
        health = adopt(std::make_unique<HealthComponent>());
        buffs = adopt(std::make_unique<PlayerBuffComponent>());
        stats = adopt(std::make_unique<PlayerStatsComponent>());
        // Connected before the first step, so that a refresh made during that step is counted; the
        // first test relies on `announced` being at least 1 after SetUp.
        stats->stats_changed.connect([this](std::shared_ptr<const PlayerStatSnapshot>) { ++announced; });
        tree.step(1);
    }
    template <class T>
    T* adopt(std::unique_ptr<T> c) {
        c->set_owner(body);
        return body->add_child(std::move(c));
    }
    // A piece worn with the "blessed" affix (5 % damage reduction at power 1) at the power that gives
    // `affix_reduction`, so the game's own gear rule reads it.
    void wear(int slot, int64_t defence, double affix_reduction = 0.0) {
        body->equip->ensure_slot_count();
        auto piece = std::make_shared<ItemDataEquipArmor>();
        piece->defence = defence;
        if (affix_reduction > 0.0) {
            piece->affix_id = "blessed";
            // Turns the wanted reduction into a power: 0.3 / 0.05 = 6 and 0.9 / 0.05 = 18. With a
            // reduction of 0 the piece is given no affix.
            piece->affix_power_mult = affix_reduction / 0.05;
        }
        body->equip->slot_datas[size_t(slot)] = std::make_shared<SlotData>();
        // Filling the slot announces nothing by itself: the caller emits inventory_updated or
        // calls refresh() afterwards.
        body->equip->slot_datas[size_t(slot)]->set_item_data(piece);
    }
    Sword* wield(const std::string& name, int64_t base_damage) {
        auto* sword = body->make_child<Sword>();
        auto data = std::make_shared<ItemDataTool>();
        data->name = name;
        data->base_damage = base_damage;
        sword->data = data;
        sword->wielder = body;
        body->tool = sword;
        return sword;
    }
    void buff(int64_t flat, double pct, double move = 1.0, int64_t defence = 0) {
        auto it = std::make_shared<ItemDataConsumableBuff>();
        // The id joins the flat damage and the defence, so buff(5, 0.2) is "b50" and a defence
        // buff of 4 is "b04". Two buffs that differ only in percent or move speed share one id.
        it->buff_id = std::string("b").append(std::to_string(flat)).append(std::to_string(defence));
        it->attack_damage_flat = flat;
        it->attack_damage_percent = pct;
        it->move_speed_mult = move;
        it->defence_bonus = defence;
        it->duration_sec = 60;
        buffs->apply_consumable_buff(*it);
    }
};

// `before` is taken anew ahead of each change, so each expectation counts the announcements of
// that change alone: one for the hit, two for the buff, one for the emitted equipment signal.
TEST_F(StatsTest, TheFirstRefreshFollowsEnteringAndEveryHealthBuffAndEquipmentChangeRefreshesAgain) {
    EXPECT_GE(announced, 1);
    EXPECT_EQ(stats->get_snapshot()->max_health, 100);
    EXPECT_EQ(stats->get_snapshot()->current_health, 100);
    int before = announced;
    health->take_true_damage(30);
    EXPECT_EQ(announced, before + 1);
    EXPECT_EQ(stats->get_snapshot()->current_health, 70);
    before = announced;
    buff(0, 0.0, 1.0, 4);
    EXPECT_EQ(announced, before + 2) << "the buff component's owner refresh and then its signal";
    EXPECT_EQ(body->defence_buff_bonus, 4);
    before = announced;
    wear(0, 5);
    body->equip->inventory_updated.emit(body->equip.get());
    EXPECT_EQ(announced, before + 1);
    EXPECT_EQ(body->defence, 5);
    // Gear and buff defence reach the body through separate setters, 5 and 4; the total joins them
    // to 9.
    EXPECT_EQ(stats->get_total_defence(), 9);
}

TEST_F(StatsTest, AHandedOutSnapshotNeverChanges) {
    auto first = stats->get_snapshot();
    wear(1, 12);
    stats->refresh();
    EXPECT_EQ(first->equip_defence, 0);
    EXPECT_EQ(stats->get_snapshot()->equip_defence, 12);
}

TEST_F(StatsTest, RecordsKeptFromTheAnnouncementKeepTheirFiguresWhileLaterRefreshesCarryNewOnes) {
    std::vector<std::shared_ptr<const PlayerStatSnapshot>> kept;
    auto keep = stats->stats_changed.connect(
        [&kept](std::shared_ptr<const PlayerStatSnapshot> s) { kept.push_back(std::move(s)); });
    for (int hit = 0; hit < 3; ++hit) health->take_true_damage(10);
    // Without this the later hits would push into `kept` again, and the part below could not run
    // with nobody holding the records.
    stats->stats_changed.disconnect(keep);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]->current_health, 90);
    EXPECT_EQ(kept[1]->current_health, 80);
    EXPECT_EQ(kept[2]->current_health, 70);
    // With nobody keeping them, later refreshes still answer the figures of the moment.
    kept.clear();
    health->take_true_damage(5);
    health->take_true_damage(5);
    EXPECT_EQ(stats->get_snapshot()->current_health, 60);
    wear(0, 7);
    stats->refresh();
    EXPECT_EQ(stats->get_snapshot()->equip_defence, 7);
    EXPECT_EQ(stats->get_total_defence(), 7);
}

// The hit starts the outer announcement, whose handler equips 12 and refreshes, so the same
// handler runs again before the outer call has stored anything. The inner call therefore stores
// first: index 0 is the new record with 12, index 1 the outer one, still 0.
TEST_F(StatsTest, ARefreshRunFromAnAnnouncementLeavesTheAnnouncedRecordAsItWas) {
    bool nested = false;
    std::vector<int64_t> defence_while_announced;
    stats->stats_changed.connect([&](std::shared_ptr<const PlayerStatSnapshot> s) {
        if (!nested) {
            // Set before refresh(), because that call re-enters this handler; set later, the
            // handler would refresh without end.
            nested = true;
            wear(2, 12);
            stats->refresh(); // announces the new record from inside the first announcement
        }
        // Only the pointer is taken here: the record must not change under the outer handler's feet.
        defence_while_announced.push_back(s->equip_defence);
    });
    health->take_true_damage(1);
    ASSERT_EQ(defence_while_announced.size(), 2u);
    EXPECT_EQ(defence_while_announced[0], 12) << "the nested refresh's own announcement";
    EXPECT_EQ(defence_while_announced[1], 0) << "the outer record after the nested refresh";
    EXPECT_EQ(stats->get_snapshot()->equip_defence, 12) << "the nested refresh came last";
}

TEST_F(StatsTest, WithoutAToolTheBareHandIsShown) {
    body->attack_speed = 1.2;
    stats->refresh();
    auto s = stats->get_snapshot();
    EXPECT_EQ(s->weapon_name, "徒手");
    EXPECT_EQ(s->weapon_base_damage, 0);
    EXPECT_EQ(s->final_attack_damage, 0);
    EXPECT_EQ(s->crit_attack_damage, 0);
    EXPECT_DOUBLE_EQ(s->weapon_attack_speed_mult, 1.2);
}

// The flat bonus joins the base before the percentage: (20 + 5) x 1.2 = 30, where the other order
// would give 29. A critical hit adds half again, 30 x 1.5 = 45.
TEST_F(StatsTest, TheWeaponsHitCarriesTheFlatAndPercentBonuses) {
    wield("长剑", 20);
    buff(5, 0.2);
    body->attack_speed = 1.2;
    stats->refresh();
    auto s = stats->get_snapshot();
    EXPECT_EQ(s->weapon_base_damage, 20);
    EXPECT_EQ(s->final_attack_damage, 30);
    EXPECT_EQ(s->crit_attack_damage, 45);
    EXPECT_DOUBLE_EQ(s->weapon_attack_speed_mult, 1.2);
    EXPECT_DOUBLE_EQ(s->attack_damage_flat, 5.0);

    wield("", 10);
    stats->refresh();
    EXPECT_EQ(stats->get_snapshot()->weapon_name, "武器");
}

TEST_F(StatsTest, WithoutRulesOfItsOwnTheGameCountsTheGearsAffixesStarsAndEnhancement) {
    // A "blessed" armour wrapper at +10 (14, x1.15 = 16, x2 = 32, 5 % reduction), "agile" shoes carrying their
    // affix (5, x1.05 = 5, 10 % faster) and a helmet of two stars (10, x1.34 = 13).
    auto armour = std::make_shared<ItemDataAffixedEquip>();
    armour->base_equip = std::make_shared<ItemDataEquipArmor>();
    armour->base_equip->defence = 14;
    // The affix and the enhancement sit on the wrapper while the defence sits on the piece inside,
    // so the count has to combine both. 14 x 1.15 is 16.1, taken as 16 before doubling.
    armour->affix_id = "blessed";
    armour->enhance_level = 10;
    auto shoes = std::make_shared<ItemDataEquipShoes>();
    shoes->defence = 5;
    shoes->affix_id = "agile";
    auto helmet = std::make_shared<ItemDataEquipHelmet>();
    helmet->defence = 10;
    helmet->star_level = 2;
    body->equip->ensure_slot_count();
    const std::shared_ptr<ItemData> worn[] = {helmet, armour, shoes};
    for (size_t i = 0; i < 3; ++i) body->equip->slot_datas[i] = std::make_shared<SlotData>(worn[i], 1);
    stats->refresh();
    auto s = stats->get_snapshot();
    EXPECT_EQ(s->equip_defence, 13 + 32 + 5);
    EXPECT_EQ(body->defence, 13 + 32 + 5);
    EXPECT_NEAR(s->equip_damage_reduction_percent, 5.0, 1e-9);
    EXPECT_NEAR(stats->get_equip_damage_reduction_fraction(), 0.05, 1e-9);
    EXPECT_NEAR(s->equip_move_speed_bonus_percent, 10.0, 1e-9);

    // The gatling's own damage (20, x0.82 = 16) and the flat bonus it keeps half of.
    wield(ItemDataTool::GATLING_NAME, 20);
    buff(6, 0.0);
    stats->refresh();
    EXPECT_EQ(stats->get_snapshot()->weapon_base_damage, 16);
    // The snapshot shows the flat bonus after halving, 6 / 2 = 3, so the hit is 16 + 3 = 19 and
    // not 22.
    EXPECT_DOUBLE_EQ(stats->get_snapshot()->attack_damage_flat, 3.0);
    EXPECT_EQ(stats->get_snapshot()->final_attack_damage, 19);
}

TEST_F(StatsTest, DefenceReductionAndSpeedsFollowTheirOrderOfApplication) {
    struct Case {
        const char* name;
        int64_t equip;
        int64_t buff_defence;
        double pet_reduction;
        double affix_reduction;
        double set_reduction;
        double move_mult;
        int64_t total_defence;
        double equip_reduction_percent;
        double move_bonus_percent;
        int64_t run;
    };
    // Pets scale the sum of gear and buffs: (30 + 10) x 1.2 = 48. Affix and set reductions add up,
    // 30 + 10 = 40, but 90 with 10 gives 80 and not 100. The run speed of 85 halves to 42,
    // dropping the fraction, and stops at 2 x 85 = 170 although the shown bonus still reads 150 %.
    const Case cases[] = {
        {"pets raise the sum", 30, 10, 0.2, 0.0, 0.0, 1.0, 48, 0.0, 0.0, 85},
        // A worn piece of no defence still counts 1 by the gear's star rule.
        {"affixes cap before the set adds", 0, 0, 0.0, 0.9, 0.1, 1.0, 1, 80.0, 0.0, 85},
        {"affixes under the cap", 0, 0, 0.0, 0.3, 0.1, 1.0, 1, 40.0, 0.0, 85},
        {"a slow shows no negative bonus", 0, 0, 0.0, 0.0, 0.0, 0.5, 0, 0.0, 0.0, 42},
        {"run speed caps at twice", 0, 0, 0.0, 0.0, 0.0, 2.5, 0, 0.0, 150.0, 170},
    };
    auto* pets = tree.get_root()->make_child<Pets>();
    auto* sets = tree.get_root()->make_child<Sets>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body->equip = std::make_shared<InventoryDataEquip>();
        if (c.equip > 0 || c.affix_reduction > 0) wear(1, c.equip, c.affix_reduction);
        // Reading in an empty object drops the previous row's buffs; otherwise the 10 defence of
        // the first row would count in the second.
        buffs->deserialize_buffs(Json::object());
        if (c.buff_defence > 0) buff(0, 0.0, 1.0, c.buff_defence);
        if (c.move_mult != 1.0) buff(1, 0.0, c.move_mult);
        // The body answers its own multiplier and does not read the buffs, so the row's value has
        // to be set here as well.
        body->move_speed = c.move_mult;
        pets->bonuses = {{"damage_reduction", c.pet_reduction}};
        sets->reduction = c.set_reduction;
        stats->refresh();
        auto s = stats->get_snapshot();
        EXPECT_EQ(s->total_defence, c.total_defence);
        EXPECT_NEAR(s->equip_damage_reduction_percent, c.equip_reduction_percent, 1e-9);
        EXPECT_NEAR(stats->get_equip_damage_reduction_fraction(), c.equip_reduction_percent / 100.0, 1e-9);
        EXPECT_NEAR(s->move_speed_bonus_percent, c.move_bonus_percent, 1e-9);
        EXPECT_EQ(s->move_speed_run, c.run);
    }
    // The last row's move multiplier of 2.5 is still in place, so the overall move bonus is not
    // checked here. The body's own attack speed is still 1.0, so the 25 % comes from the set
    // alone.
    sets->attack = 1.25;
    sets->move = 1.1;
    stats->refresh();
    EXPECT_NEAR(stats->get_snapshot()->equip_attack_speed_bonus_percent, 25.0, 1e-9);
    EXPECT_NEAR(stats->get_snapshot()->attack_speed_bonus_percent, 25.0, 1e-9);
    EXPECT_NEAR(stats->get_snapshot()->equip_move_speed_bonus_percent, 10.0, 1e-9);
}

// The owner is a bare Node2D, so neither entering the tree nor an explicit refresh() may announce
// anything. get_snapshot() must still return a readable record: its empty weapon name, instead of
// the bare-hand label, shows that no refresh filled it in.
TEST_F(StatsTest, AnOwnerThatIsNoPlayerBodyKeepsTheDefaults) {
    auto* plain = tree.get_root()->make_child<Node2D>();
    auto c = std::make_unique<PlayerStatsComponent>();
    c->set_owner(plain);
    auto* loose = plain->add_child(std::move(c));
    int calls = 0;
    loose->stats_changed.connect([&](std::shared_ptr<const PlayerStatSnapshot>) { ++calls; });
    tree.step(1);
    loose->refresh();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loose->get_snapshot()->weapon_name, "");
    EXPECT_DOUBLE_EQ(loose->get_equip_damage_reduction_fraction(), 0.0);
    EXPECT_DOUBLE_EQ(loose->get_snapshot()->skill_cooldown_mult, 1.0);
}

} // namespace
