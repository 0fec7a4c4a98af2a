// The booted game runs the gear's own combat rules. What a piece's tooltip shows is what the player's stats
// count: an affixed, enhanced or starred piece's defence, an affix's damage reduction and its move speed, as
// the stats panel (C) shows them and as the player walks; the gatling keeps half of the player's attack
// bonuses while the pistol keeps them whole; and the crystal knight set's six pieces grant a gun's bullets
// their bounces, so a shot that hits a training dummy bounces off it into a second one behind the player.
// Each part works in its unit tests with rules of their own; here the game must bring its own.
//
// Prepared profiles, written before the game starts: the returning player's island by day with pieces of
// silver armour of the forge's kinds worn; one with ten strength pills and a fifth more attack eaten and the
// gatling and the pistol on the hot bar; one with the crystal knight set worn, the pistol and the spawning
// staff that calls up training dummies (the running game places none of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/inventory/equip_inventory.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* EQUIP = "res://resources/equip/";
constexpr const char* PISTOL = "res://resources/tools/weapons/gun/手枪";
constexpr const char* CRYSTAL_KNIGHT_SET = "res://resources/equip/unique/水晶";
constexpr float DUMMY_GAP = 45.0f; // px from the player to each dummy

Json gear_entry(const char* kind, const std::string& base_path, const char* affix, int64_t enhance) {
    return Json{{"kind", kind},  {"base_path", base_path},  {"affix_id", affix}, {"affix_power_mult", 1.0},
                {"quantity", 1}, {"enhance_level", enhance}};
}

// The silver set with three pieces of the forge's making: a helmet of two stars, a "blessed" armour (an
// affixed wrapper) enhanced to +10 and "agile" shoes (a piece carrying its affix itself).
Json crafted_silver_worn() {
    const std::string e = EQUIP;
    return Json::array({
        Json{{"item_path", e + "helmet/银盔"}, {"quantity", 1}, {"star_level", 2}},
        gear_entry("affixed_equip", e + "armor/银甲", "blessed", 10),
        stack(e + "necklace/银项链"),
        stack(e + "gloves/银手套"),
        stack(e + "pants/银裤"),
        gear_entry("forged_equip", e + "shoes/银鞋", "agile", 0),
    });
}

// The island from the menu, with `profile` written first.
bool onto_the_island(GameDriver& d, const Json& profile) {
    save_profile(profile);
    return boot_to_main_menu(d) != nullptr && start_island_from_menu(d);
}

// The stats panel opened with its key: the texts of its rows (a picture of it as `shot` with QUELMOR_SHOT_DIR),
// then closed.
struct StatsRows {
    std::string defence, defence_bonus, reduction, reduction_bonus, move, move_bonus, weapon_base, attack, attack_bonus;
};
StatsRows read_stats_panel(GameDriver& d, const std::string& shot) {
    StatsRows rows;
    d.tap_key(Key::C);
    d.frames(4);
    auto* panel = d.find_node<PlayerStatsPanel>();
    if (panel == nullptr || !panel->is_visible_in_tree()) {
        ADD_FAILURE() << "the stats key opened no stats panel";
        return rows;
    }
    d.save_shot(shot);
    auto text = [&](const char* name) {
        Label* label = panel->get_value_label(name);
        return label != nullptr && label->is_visible_in_tree() ? label->get_text() : std::string();
    };
    rows = {text("DefenceValue"),         text("DefenceBonus"),   text("DamageReductionValue"),
            text("DamageReductionBonus"), text("MoveSpeedValue"), text("MoveSpeedBonus"),
            text("WeaponBaseValue"),      text("AttackValue"),    text("AttackBonus")};
    d.tap_key(Key::C);
    d.frames(4);
    return rows;
}

// The defence the tooltip of each worn piece shows ("护甲 : N"), read by hovering the equipment bar's cells
// with the backpack open; -1 for a cell whose tooltip shows no defence.
std::vector<int64_t> tooltip_defences(GameDriver& d) {
    std::vector<int64_t> out;
    d.tap_key(Key::TAB);
    d.frames(8);
    auto* ui = d.find_node<InventoryInterface>();
    auto* bar = ui != nullptr ? dynamic_cast<EquipInventory*>(ui->get_equip_panel()->panel_control()) : nullptr;
    if (bar == nullptr || !bar->is_visible_in_tree()) {
        ADD_FAILURE() << "the inventory key showed no equipment bar";
        return out;
    }
    for (int i = 0; i < EquipInventory::SLOT_COUNT; ++i) {
        d.move_mouse(centre_of(bar->get_cell(i)));
        ItemTooltip* tip = d.wait_shown<ItemTooltip>(2.0);
        Label* row = tip != nullptr ? tip->get_row("DefenceLabel") : nullptr;
        if (i == 1) d.save_shot("gear_armour_tooltip");
        const std::string text = row != nullptr ? row->get_text() : "";
        const size_t colon = text.rfind(':');
        out.push_back(colon == std::string::npos ? -1 : std::stoll(text.substr(colon + 1)));
        d.move_mouse({2.0f, 2.0f});
        d.frames(4);
    }
    d.tap_key(Key::TAB);
    d.frames(4);
    return out;
}

// The fastest the player moves over half a second with the move key held towards `dir` (one of the four).
double running_speed(GameDriver& d, Vector2 dir) {
    const Key key = dir.x < 0.0f ? Key::A : dir.x > 0.0f ? Key::D : dir.y > 0.0f ? Key::S : Key::W;
    double fastest = 0.0;
    d.key_down(key);
    for (int i = 0; i < 30; ++i) {
        d.frames(1);
        fastest = std::max(fastest, double(d.player()->get_velocity().length()));
    }
    d.key_up(key);
    d.frames(10);
    return fastest;
}

// Whether the player's body, with room to spare, moves from `from` by `motion` touching nothing a body or a
// bullet meets (walls, rocks, trees, other bodies).
bool open_ground(GameDriver& d, Vector2 from, Vector2 motion) {
    PlayerBody* body = d.player();
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(body);
    if (world == nullptr) return false;
    PhysicsShapeQueryParameters2D query;
    query.shape = std::make_shared<CircleShape2D>(10.0f);
    query.transform = Transform2D(0.0f, from);
    query.motion = motion;
    query.collision_mask = PhysicsLayers::WALLS | PhysicsLayers::ENEMY_BODY | body->get_collision_mask();
    query.exclude.push_back(body->get_instance_id());
    return !world->cast_motion(query).hit;
}

// The first of west, east, south and north in which the ground is open for `length` px from the player;
// (0, 0) when none is.
Vector2 open_direction(GameDriver& d, float length) {
    for (Vector2 dir : {Vector2(-1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, -1.0f)})
        if (open_ground(d, d.player_position(), dir * length)) return dir;
    return {};
}

// Where a dummy's body stands (the circle a bullet bounces off).
Vector2 body_centre(EnemyScarecrow* dummy) {
    auto* shape = dynamic_cast<CollisionShape2D*>(dummy->get_node_or_null("CollisionShape2D"));
    return shape != nullptr ? shape->get_global_position() : dummy->get_global_position();
}

int64_t health_of(EnemyScarecrow* dummy) { return dummy->health_component->get_current_health(); }

} // namespace

TEST(GameWiring, GearTheTooltipsDefenceIsTheStatsAndTheAffixesReductionAndSpeedCount) {
    Json profile = returning_player_profile(1, false);
    profile[ProfileKeys::EQUIP_SLOTS] = crafted_silver_worn();
    GameDriver d;
    ASSERT_TRUE(onto_the_island(d, profile));

    // Helmet 10 at two stars 13; armour 14, blessed 16, at +10 32; necklace 3, gloves 5, trousers 8; shoes 5,
    // agile 5.25, so 5.
    const std::vector<int64_t> shown = tooltip_defences(d);
    EXPECT_EQ(shown, (std::vector<int64_t>{13, 32, 3, 5, 8, 5}));
    int64_t sum = 0;
    for (int64_t v : shown) sum += v;

    const StatsRows rows = read_stats_panel(d, "gear_stats_crafted_armour");
    EXPECT_EQ(rows.defence, std::to_string(sum)) << "the stats panel's defence is not the worn tooltips' sum";
    EXPECT_EQ(rows.defence, "66");
    EXPECT_EQ(d.player()->get_total_defence(), 66);
    // The blessed armour's 5 % reduction: in the panel and in what a hit on the player is reduced by.
    EXPECT_EQ(rows.reduction, "5%");
    EXPECT_EQ(rows.reduction_bonus, "装备 5%");
    EXPECT_NEAR(d.player()->get_damage_reduction_percent(), 0.05, 1e-9);
    // The agile shoes' tenth more speed: a run of 85 becomes 93.5, shown 93, and the player runs at it.
    EXPECT_EQ(rows.move, "93");
    EXPECT_EQ(rows.move_bonus, "装备 +10%");
    const Vector2 open = open_direction(d, 60.0f);
    ASSERT_NE(open, Vector2()) << "no open ground on any side of the start";
    EXPECT_NEAR(running_speed(d, open), PlayerBody::SPEED_RUN * 1.1, 0.5);
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(GameWiring, GearTheGatlingKeepsHalfOfTheAttackBonusesThePistolAllOfThem) {
    Json profile = returning_player_profile(1, false);
    profile[ProfileKeys::PERMANENT_ATTACK_FLAT] = 10;
    profile[ProfileKeys::PERMANENT_ATTACK_PERCENT] = 20; // per cent
    profile[ProfileKeys::INVENTORY_SLOTS] = Json::array({stack(ItemDataTool::GATLING_RESOURCE_PATH), stack(PISTOL)});
    GameDriver d;
    ASSERT_TRUE(onto_the_island(d, profile));

    // The gatling: base 20 at its 0.82, 16; of +10 and +20 % it keeps +5 and +10 %: (16 + 5) x 1.1 = 23.
    d.tap_key(hot_bar_key(0));
    d.frames(10);
    StatsRows rows = read_stats_panel(d, "gear_stats_gatling");
    EXPECT_EQ(rows.weapon_base, "16");
    EXPECT_EQ(rows.attack_bonus, "基础 16 · 增益 +5 · 增益 +10%");
    EXPECT_EQ(rows.attack, "23");

    // The pistol (base 16 as well) keeps the whole bonus: (16 + 10) x 1.2 = 31.
    d.tap_key(hot_bar_key(1));
    d.frames(10);
    rows = read_stats_panel(d, "gear_stats_pistol");
    EXPECT_EQ(rows.weapon_base, "16");
    EXPECT_EQ(rows.attack_bonus, "基础 16 · 增益 +10 · 增益 +20%");
    EXPECT_EQ(rows.attack, "31");
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(GameWiring, GearTheCrystalKnightSetsRicochetBouncesAPistolShotIntoASecondDummy) {
    Json profile = returning_player_profile(1, false);
    profile[ProfileKeys::EQUIP_SLOTS] = whole_set_worn(CRYSTAL_KNIGHT_SET);
    profile[ProfileKeys::INVENTORY_SLOTS] = Json::array({stack(PISTOL), stack(SPAWN_STAFF)});
    GameDriver d;
    ASSERT_TRUE(onto_the_island(d, profile));

    // Two dummies on one line through open ground, the player between them: the first where the player
    // stands, the second 90 px along the line; then the player steps back to stand halfway.
    d.tap_key(hot_bar_key(1));
    d.frames(5);
    const Vector2 start = d.player_position();
    const Vector2 along = open_direction(d, 2.0f * DUMMY_GAP + 10.0f);
    ASSERT_NE(along, Vector2()) << "no open ground on any side of the start";
    EnemyScarecrow* ahead = call_up_a_dummy(d, Vector2(0.0f, 30.0f));
    ASSERT_NE(ahead, nullptr);
    ASSERT_TRUE(d.walk_to(start + along * (2.0f * DUMMY_GAP), 3.0, 8.0));
    EnemyScarecrow* behind = call_up_a_dummy(d, Vector2(0.0f, 30.0f));
    ASSERT_NE(behind, nullptr);
    ASSERT_TRUE(d.walk_to(start + along * DUMMY_GAP, 2.0, 8.0));
    d.tap_key(hot_bar_key(0));
    d.seconds(1.0); // the dummies have grown out of the ground

    // Shots at the first dummy's body: each hits it; the one that meets the body square on bounces straight
    // back past the player into the second dummy, which no shot is aimed at. The body is a circle of radius 5,
    // so the aim creeps over it a quarter pixel at a time from its centre, as a player's would.
    const int64_t ahead_full = health_of(ahead), behind_full = health_of(behind);
    const ObjectID ahead_id = ahead->get_instance_id(), behind_id = behind->get_instance_id();
    const Vector2 centre = body_centre(ahead);
    int shots = 0;
    for (int step = 0; step <= 24 && health_of(behind) == behind_full; ++step, ++shots) {
        const float offset = 0.25f * float((step + 1) / 2) * (step % 2 == 0 ? 1.0f : -1.0f);
        d.attack_at(centre + Vector2(along.y, along.x) * offset, 1, 10);
        d.run_until([&] { return health_of(behind) < behind_full; }, 1.0);
        ASSERT_TRUE(ObjectDB::is_valid(ahead_id) && ObjectDB::is_valid(behind_id));
    }
    EXPECT_LT(health_of(ahead), ahead_full) << "the shots missed the first dummy";
    EXPECT_LT(health_of(behind), behind_full)
        << "none of " << shots << " shots bounced off the first dummy into the second";
    ASSERT_TRUE(leave_to_main_menu(d));
}
