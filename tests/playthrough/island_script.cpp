/*
 * Drives the game through simulated keys, clicks and walks, so that a test can start from a
 * prepared save and then act as a player would. Some functions build and write profile JSON, some
 * look up live nodes or read the PlayerManager's backpack and coins, and the rest walk, fight,
 * chop, place and answer menus through the GameDriver. Acting lets frames pass, in which trees,
 * monsters and drops may vanish, so the loops keep an ObjectID and look the node up again. Where a
 * step records a gtest failure and returns false or null, the caller still has to look at the
 * result and stop.
 */
#include "island_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/npc/blacksmith.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"

namespace island_script {

namespace {
// Written into the returning player's profile and also compared with get_template_path() when
// potions are counted, so both uses need the same string.
constexpr const char* HEALING_POTION = "res://resources/items/consumables/高级治疗药水";

// The planned walks (GameDriver::walk_around_to) do not see the stairs down, whose trigger takes the player
// into the dungeon: they are used only where both ends are well away from them.
bool clear_of_stairs(GameDriver& d, Vector2 at) {
    constexpr float CLEAR_OF_STAIRS = 90.0f;
    const auto* stairs = d.find_node<DungeonEntrance>();
    // With no stairs in the scene everything counts as clear. Otherwise the target and the
    // player's present place must both be more than 90 px away; exactly 90 is still too near.
    return stairs == nullptr || ((stairs->get_global_position() - at).length() > CLEAR_OF_STAIRS &&
                                 (stairs->get_global_position() - d.player_position()).length() > CLEAR_OF_STAIRS);
}

} // namespace

Json stack(const std::string& item_path, int64_t quantity) {
    return Json{{"item_path", item_path}, {"quantity", quantity}};
}

// Starts from Json::object() so that an empty list gives an empty object and not a null. An id
// listed twice ends up as one key.
Json quests_completed(const std::vector<std::string>& quest_ids) {
    Json states = Json::object();
    for (const std::string& id : quest_ids) states[id] = QuestManager::STATE_COMPLETED;
    return states;
}

// ASSERT_TRUE needs a void function, and its early return leaves only this one: after a failed
// write the caller runs on unless it checks for a fatal failure itself.
void save_profile(const Json& profile) {
    ASSERT_TRUE(FileAccess::write_text(ProfileKeys::SAVE_PATH, JsonUtil::stringify(profile, true)));
}

void write_returning_player_profile(int64_t day, bool night, const std::string& metal, int64_t potions) {
    save_profile(returning_player_profile(day, night, metal, potions));
}

// The order of the inventory slots matters. kill_one_enemy() taps KEY_1 expecting the sword and
// chop_a_tree() taps KEY_2 expecting the axe, so further items belong after these two.
Json returning_player_profile(int64_t day, bool night, const std::string& metal, int64_t potions) {
    using K = ProfileKeys;
    return Json{
        {K::VERSION, K::SAVE_VERSION},
        {K::COINS, 300},
        {K::STARTER_SWORD_GRANTED, true},
        {K::CURRENT_ISLAND_DAY, day},
        {K::CURRENT_ISLAND_IS_NIGHT, night},
        {K::INVENTORY_SLOTS, Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack("res://resources/tools/axe"),
                                          stack(HEALING_POTION, potions)})},
        {K::EQUIP_SLOTS, forged_set_worn(metal)},
    };
}

void write_holding_profile(const Json& slots, std::optional<int64_t> coins) {
    using K = ProfileKeys;
    Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::INVENTORY_SLOTS, slots},
    };
    // A missing key and a stored zero are different saves: with no value the profile says nothing
    // about coins, while a value of 0 is written as 0.
    if (coins) profile[K::COINS] = *coins;
    save_profile(profile);
}

void write_sword_only_profile(std::optional<int64_t> coins) {
    write_holding_profile(Json::array({stack(PlayerManager::STARTER_LONG_SWORD)}), coins);
}

Json forged_set_worn(const std::string& metal) {
    const std::string e = "res://resources/equip/";
    return Json::array({stack(e + "helmet/" + metal + "盔"), stack(e + "armor/" + metal + "甲"),
                        stack(e + "necklace/" + metal + "项链"), stack(e + "gloves/" + metal + "手套"),
                        stack(e + "pants/" + metal + "裤"), stack(e + "shoes/" + metal + "鞋")});
}

// The piece name is joined straight onto `set_path`, so the path has to bring its own ending:
// "a/b/" gives "a/b/头盔", while "a/b" would give "a/b头盔".
Json whole_set_worn(const std::string& set_path) {
    Json equip = Json::array();
    for (const char* piece : {"头盔", "护甲", "项链", "护手", "腿甲", "战靴"}) equip.push_back(stack(set_path + piece));
    return equip;
}

// Lists every depth from 1 up to and including `depth`: 3 gives [1, 2, 3]. Zero or less gives an
// empty array.
Json boss_depths_cleared(int64_t depth) {
    Json cleared = Json::array();
    for (int64_t floor = 1; floor <= depth; ++floor) cleared.push_back(floor);
    return cleared;
}

// The best depth and the list of cleared depths both say 80 and should be changed together. The
// first slot is written out by hand because stack() stores no star_level.
Json sky_gate_player_profile() {
    using K = ProfileKeys;
    constexpr int64_t BLADE_STARS = 2;     // three blades fused to one star, three of those to two
    constexpr int64_t STRENGTH_PILLS = 10; // +10 attack for good
    return Json{
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::BEST_DUNGEON_DEPTH, 80},
        {K::DUNGEON_BOSS_DEPTHS_CLEARED, boss_depths_cleared(80)},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC, "island_lord", "island_lady", "butcher"})},
        {K::QUEST_STATES,
         quests_completed({"blacksmith_starter", "blacksmith_iron_supply", "blacksmith_find_lord_family",
                           "rescue_island_lord", "rescue_island_lady", "rescue_butcher"})},
        {K::PERMANENT_ATTACK_FLAT, STRENGTH_PILLS},
        {K::INVENTORY_SLOTS, Json::array({Json{{"item_path", BLADE}, {"quantity", 1}, {"star_level", BLADE_STARS}},
                                          stack(PlayerManager::STARTER_LONG_SWORD), stack(POTION, 30), stack(STELE)})},
        {K::EQUIP_SLOTS, whole_set_worn(HELL_CAT_SET)},
    };
}

// `phone` must not be null. The button is looked for by name through all levels below the phone,
// and a node of that name that is no Button counts as missing. Either failure is recorded here, so
// the caller only has to stop on null.
Control* open_phone_app(GameDriver& d, PhonePanel* phone, const char* button_name) {
    auto* button = dynamic_cast<Button*>(phone->find_child(button_name, true));
    if (button == nullptr) {
        ADD_FAILURE() << "the phone shows no " << button_name;
        return nullptr;
    }
    d.click(button);
    d.frames(5);
    Control* app = phone->get_open_app();
    if (app == nullptr) ADD_FAILURE() << "the phone's " << button_name << " opened nothing";
    return app;
}

// Records no failure itself, so a test can also use it to show that a toast stays away. The hub is
// looked up anew on each poll, so one that appears later is still seen. The whole text has to
// match, not a part of it.
bool toast_shows(GameDriver& d, const std::string& text, double max_sec) {
    return d.run_until(
        [&] {
            if (auto* hub = d.find_node<GameNotificationHub>())
                for (PanelContainer* panel : hub->get_active_toasts())
                    if (GameNotificationHub::get_toast_text(panel) == text) return true;
            return false;
        },
        max_sec);
}

// The backpack grid is either the panel's own control or, on the trading screen, a part of it, so
// the trade is tried first. A null panel, or a control of another kind, gives null.
InventoryGridPanel* grid_of(InventoryScreenPanel* panel) {
    Control* control = panel != nullptr ? panel->panel_control() : nullptr;
    if (auto* trade = dynamic_cast<TransactionUi*>(control)) return trade->get_inventory_panel();
    return dynamic_cast<InventoryGridPanel*>(control);
}

// Goes from the login screen through the main menu to the island. Each wait also shows that the
// next screen's node exists, which the line that then clicks its button relies on when it uses
// find_node() unchecked.
bool enter_island(GameDriver& d) {
    if (!d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0)) {
        ADD_FAILURE() << "the login screen never came";
        return false;
    }
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0)) {
        ADD_FAILURE() << "the play button did not lead to the main menu";
        return false;
    }
    d.frames(30);
    close_intro_guide(d);
    d.click(d.find_node<MainMenu>()->start_button);
    // Both are asked for, since the steps that follow use the player as well as the Game node.
    if (!d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0)) {
        ADD_FAILURE() << "the island start did not bring the player onto the island";
        return false;
    }
    // The loading screen fades out and the level's first chunks settle.
    d.seconds(2.0);
    return true;
}

// Does nothing without a menu, without a guide or when the guide is hidden, so it can be called
// whether or not the guide came up.
void close_intro_guide(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    GameplayGuidePanel* guide = menu != nullptr ? menu->get_guide_panel() : nullptr;
    if (guide == nullptr || !guide->is_visible()) return;
    d.click(guide->close_button);
    d.frames(5);
}

bool leave_to_main_menu(GameDriver& d) {
    // A character's speech still open takes the first Escape (it closes back to its prompt).
    PauseMenu* pause = nullptr;
    // Stops as soon as the pause menu shows, so that no further Escape is sent to it. With no
    // speech open one press is enough; with one open the first press closes it and the second
    // opens the menu.
    for (int tries = 0; tries < 2 && (pause == nullptr || !pause->is_visible_in_tree()); ++tries) {
        d.tap_key(Key::ESCAPE);
        d.frames(10);
        pause = d.find_node<PauseMenu>();
    }
    if (pause == nullptr || !pause->is_visible_in_tree()) {
        ADD_FAILURE() << "Escape did not open the pause menu";
        return false;
    }
    d.click(pause->quit_button);
    // Waits for the Game node to be gone as well as for the menu to be there, so a later
    // find_node() cannot pick up the game just left.
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 10.0)) {
        ADD_FAILURE() << "the pause menu's quit did not lead back to the main menu";
        return false;
    }
    d.frames(10);
    return true;
}

// Null means that there is no manager or that it has no backpack registered. The slot functions
// below test for it and answer as if the item or cell were not there.
std::shared_ptr<InventoryData> backpack() {
    auto* pm = autoload<PlayerManager>();
    return pm != nullptr ? pm->get_registered_player_inventory() : nullptr;
}

// Adds up quantities, not slots: stacks of 20 and 10 count as 30. The answer is also 0 when there
// is no backpack, so a 0 alone does not show that one exists.
int64_t count_in_backpack(const std::string& item_path) {
    auto inventory = backpack();
    if (!inventory) return 0;
    int64_t count = 0;
    for (const auto& slot : inventory->slot_datas)
        if (slot && slot->get_item_data() && slot->get_item_data()->get_template_path() == item_path)
            count += slot->get_quantity();
    return count;
}

// A missing manager gives -1, which cannot be mistaken for an empty purse.
int64_t coins() {
    auto* pm = autoload<PlayerManager>();
    return pm != nullptr ? pm->get_coins() : -1;
}

// `skip` holds instance id values, which lets chop_a_tree() pass over trees it could not get
// beside. Null when no other visible, standing tree is in the scene.
Tree* nearest_standing_tree(GameDriver& d, const std::set<uint64_t>& skip) {
    Tree* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (Tree* t : d.find_nodes<Tree>()) {
        if (t->is_dead || !t->is_inside_tree() || !t->is_visible_in_tree()) continue;
        if (skip.count(t->get_instance_id().value) != 0) continue;
        const float dist = (t->get_global_position() - d.player_position()).length();
        if (dist < best_d) {
            best_d = dist;
            best = t;
        }
    }
    return best;
}

// Sets no limit on the distance, so the answer may be far away and callers measure it themselves
// before they strike. Group members that are not an Enemy are passed over.
Enemy* nearest_living_enemy(GameDriver& d, const std::set<uint64_t>& skip) {
    Enemy* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (Node* n : d.tree().get_nodes_in_group(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Enemy*>(n);
        if (e == nullptr || e->active_state == Enemy::State::DEAD) continue;
        if (skip.count(e->get_instance_id().value) != 0) continue;
        const float dist = (e->get_global_position() - d.player_position()).length();
        if (dist < best_d) {
            best_d = dist;
            best = e;
        }
    }
    return best;
}

ProceduralIslandLevel* island(GameDriver& d) { return d.find_node<ProceduralIslandLevel>(); }

// Walks straight to the target but bends round the stairs when the line passes too near them.
// `max_sec` holds for each leg and not for the whole: with four detours and the last leg a walk
// may take up to five times as long.
bool walk_on_island(GameDriver& d, Vector2 target, double radius, double max_sec) {
    // The stairs' trigger is 28 by 20 around their centre; the player's body adds a few pixels.
    constexpr float KEEP_OFF = 30.0f;
    // Has to exceed KEEP_OFF by more than the 6 px at which a detour counts as reached: a player
    // who stops 6 px short is still 40 px from the centre.
    constexpr float PASS_AT = 46.0f;
    const auto* stairs = d.find_node<DungeonEntrance>();
    if (stairs == nullptr) return d.walk_to(target, radius, max_sec);
    const Vector2 at = stairs->get_global_position();
    // Something lying on the stairs is out of reach without going down: the player stands for the walk's
    // time instead, so a monster there can come off them (a caller's loop that counts its walks in time
    // would otherwise spin through them without a frame passing).
    if ((target - at).length() < KEEP_OFF) {
        d.seconds(max_sec);
        return false;
    }
    // Each round measures again from where the player now stands, since the way on from a detour
    // point may itself pass too near. After four detours the last leg is walked as it is.
    for (int detour = 0; detour < 4; ++detour) {
        const Vector2 from = d.player_position();
        const Vector2 way = target - from;
        if (way.length() < 1.0f) break;
        // The point of the straight way nearest the stairs: when it is too near, walk to a point beside them
        // first, on the side the way already leans to.
        const Vector2 dir = way.normalized();
        // The clamp keeps the point on the piece between player and target, so stairs behind
        // either end are measured from that end. From (0, 0) to (200, 0) with stairs at (100, 10),
        // the nearest point is (100, 0), only 10 px off, so a detour is made.
        const Vector2 nearest = from + dir * std::clamp((at - from).dot(dir), 0.0f, way.length());
        if ((nearest - at).length() >= KEEP_OFF) break;
        // One of the two directions square to the way, turned over if it points away from the side
        // the way passes on. In the example above (0, 1) becomes (0, -1) and the detour goes to
        // (100, -36). A way straight through the centre gives a product of 0 and keeps the first
        // direction.
        Vector2 side(-dir.y, dir.x);
        if ((nearest - at).dot(side) < 0.0f) side = -side;
        if (!d.walk_to(at + side * PASS_AT, 6.0, max_sec)) return false;
    }
    return d.walk_to(target, radius, max_sec);
}

// Draws the player away before a fight so that the moves of the fight do not end on the stairs. It
// only acts within `near` and aims for twice that distance: with near = 50, a player 40 px to the
// right is sent to 100 px on the right. The walk may take frames, so callers must look up their
// monster again afterwards.
void fight_clear_of_stairs(GameDriver& d, float near) {
    const auto* stairs = d.find_node<DungeonEntrance>();
    if (stairs == nullptr || d.player() == nullptr) return;
    const Vector2 at = stairs->get_global_position();
    const Vector2 off = d.player_position() - at;
    if (off.length() >= near) return;
    // A player standing on the centre gives no direction to move off in, so a fixed diagonal is
    // used instead.
    const Vector2 away = off.length() > 1.0f ? off.normalized() : Vector2(1.0f, 1.0f).normalized();
    walk_on_island(d, at + away * (2.0f * near), 12.0, 4.0);
}

// Tries up to six trees and returns after the first that falls. `felled_at` must not be null and
// is written only when the answer is true; callers can pass it on to collect_pickups_near().
bool chop_a_tree(GameDriver& d, Vector2* felled_at) {
    // The axe sits in the hot bar's second cell.
    d.tap_key(Key::KEY_2);
    // Kept over all attempts; without it the nearest tree, once found out of reach, would be
    // chosen again each time.
    std::set<uint64_t> given_up;
    for (int attempt = 0; attempt < 6; ++attempt) {
        Tree* tree = nearest_standing_tree(d, given_up);
        // With no tree in the scene the player walks 200 px at a time, each leg turned 0.8 rad
        // (about 46 degrees) further than the last. The walk therefore curves round instead of
        // leading ever farther away, and trees are looked for after every leg.
        for (int i = 0; i < 12 && tree == nullptr; ++i) {
            walk_on_island(d, d.player_position() + Vector2(200, 0).rotated(float(i) * 0.8f), 10.0, 6.0);
            tree = nearest_standing_tree(d, given_up);
        }
        if (tree == nullptr) break;
        const Vector2 at = tree->get_global_position();
        // The swings below let frames pass in which the felled tree may be freed, so it is
        // followed by id and not through the pointer.
        const ObjectID id = tree->get_instance_id();
        // Beside the trunk, on the side the player comes from. A trunk with a rock or another trunk on that
        // side is walked round to a side that is open, as a person would; a tree the player cannot get
        // beside at all is left for the next one.
        const float side = d.player_position().x < at.x ? -1.0f : 1.0f;
        // A player to the left of a trunk at x = 100 aims for x = 80, one to the right for x =
        // 120.
        bool beside = walk_on_island(d, at + Vector2(side * 20.0f, 0.0f), 4.0, 20.0);
        if (!beside && clear_of_stairs(d, at)) {
            // The far side comes first, then the near side again, this time by a planned way, and
            // then the two places 16 px off along y.
            const Vector2 sides[] = {{-side * 20.0f, 0.0f}, {side * 20.0f, 0.0f}, {0.0f, 16.0f}, {0.0f, -16.0f}};
            for (const Vector2& offset : sides) {
                // An empty way means that this side cannot be reached, so no walking time is spent
                // on it.
                if (d.way_to(at + offset, 4.0, 48.0f).empty()) continue;
                if ((beside = d.walk_around_to(at + offset, 4.0, 10.0, 48.0f))) break;
            }
        }
        if (!beside) {
            given_up.insert(id.value);
            continue;
        }
        auto fallen = [&] {
            // A tree that no longer exists counts as felled just like one marked dead.
            auto* t = object_from_id<Tree>(id);
            return t == nullptr || t->is_dead;
        };
        for (int i = 0; i < 80 && !fallen(); ++i) d.attack_at(at, 1, 30);
        if (!fallen()) {
            ADD_FAILURE() << "80 axe swings did not fell the tree at " << at.x << ", " << at.y;
            return false;
        }
        *felled_at = at;
        return true;
    }
    ADD_FAILURE() << "no tree the player could reach";
    return false;
}

// Goes on until no drop is left within `radius` of `around` or the walking time is used up. It
// reports nothing either way; a test that needs the items has to check the backpack.
void collect_pickups_near(GameDriver& d, Vector2 around, double radius, double max_sec) {
    // Drops fly out first and can be taken once they land.
    d.seconds(1.0);
    // The walks to the drops and the fights on the way each have `max_sec`: at night monsters keep coming,
    // and the blows struck at them do not use up the time for the walks.
    double walked = 0.0;
    double fought = 0.0;
    bool blocked = false;
    while (walked < max_sec) {
        Node2D* best = nullptr;
        // Starting at the radius makes it the limit of the search. Distances are taken from
        // `around` and not from the player, so a chase after one drop does not shift the area.
        float best_d = float(radius);
        for (Node* n : d.tree().get_nodes_in_group(GameGroups::PICKUP)) {
            auto* p = dynamic_cast<Node2D*>(n);
            if (p == nullptr || p->is_queued_for_deletion()) continue;
            const float dist = (p->get_global_position() - around).length();
            if (dist < best_d) {
                best_d = dist;
                best = p;
            }
        }
        if (best == nullptr) return;
        // Drink when low and hit back at a monster at the player's side; when the last walk did not reach
        // its drop, also at one a step away, which may be one of a pack filling the gap between two trunks
        // that the way to the drops goes through.
        menu_script::drink_when_low(d);
        // Once the fighting time is spent, monsters are passed over and the walks go on, so the
        // loop still comes to an end while new ones keep arriving.
        if (Enemy* enemy = nearest_living_enemy(d); enemy != nullptr && fought < max_sec) {
            const Vector2 at = enemy->get_global_position();
            const float away = (at - d.player_position()).length();
            if (away < 26.0f || (blocked && away < 40.0f)) {
                const ObjectID foe = enemy->get_instance_id();
                if (away >= 26.0f) {
                    walk_on_island(d, at, 22.0, 0.5);
                    fought += 0.5;
                }
                enemy = object_from_id<Enemy>(foe);
                // The short walk may have outlasted the monster; the blow then goes to the place
                // where it was last seen.
                d.attack_at(enemy != nullptr ? enemy->get_global_position() : at, 1, 20);
                fought += 0.4;
                // Starts the round again without adding to `walked`. The drop is chosen afresh,
                // since it may have been picked up during the fight.
                continue;
            }
        }
        const ObjectID id = best->get_instance_id();
        walk_on_island(d, best->get_global_position(), 3.0, 4.0);
        d.seconds(0.5);
        // A fixed charge for the 4 s walk and the half second after it, however long they really
        // took; the follow-up walks below are not charged. With max_sec = 10 the total goes 4.5,
        // 9.0, 13.5, so there are three rounds of walking.
        walked += 4.5;
        if (auto* still = object_from_id<Node2D>(id); still != nullptr && !still->is_queued_for_deletion())
            walk_on_island(d, still->get_global_position() + Vector2(0, 4), 2.0, 2.0);
        // A drop that fell among trunks (a monster killed in a thicket) is reached from its open side, as
        // a person would go round; away from the stairs, whose trigger the way does not see.
        if (auto* still = object_from_id<Node2D>(id); still != nullptr && !still->is_queued_for_deletion()) {
            const Vector2 at = still->get_global_position();
            if (clear_of_stairs(d, at)) d.walk_around_to(at, 2.0, 3.0, 48.0);
        }
        auto* left = object_from_id<Node2D>(id);
        // A drop still lying there after all the tries widens the reach for hitting back from 26
        // to 40 px in the next round.
        blocked = left != nullptr && !left->is_queued_for_deletion();
    }
}

// Returns at the first kill and writes `died_at` only then. The time limit is kept in estimated
// frames, a fixed number for each walk or swing, so drinking and stepping off the stairs do not
// use it up.
bool kill_one_enemy(GameDriver& d, Vector2* died_at, double max_sec) {
    // The sword from the hot bar's first cell.
    d.tap_key(Key::KEY_1);
    const int limit = int(max_sec / GameDriver::FRAME_SEC);
    int frame = 0;
    // A monster the player has chased for a while without killing it (out of reach behind the trees, say)
    // is left for another.
    std::set<uint64_t> given_up;
    constexpr float KEEP_CHASING = 120.0f;
    // Zero stands for no monster being chased. The id is kept instead of a pointer because the
    // monster may be freed between rounds.
    uint64_t chased = 0;
    int chased_frames = 0;
    while (frame < limit) {
        PlayerBody* body = d.player();
        // A player node that is gone is treated like one without health.
        if (body == nullptr || body->get_current_health() <= 0) {
            ADD_FAILURE() << "the player died before killing a monster (" << count_in_backpack(HEALING_POTION)
                          << " potions left)";
            return false;
        }
        menu_script::drink_when_low(d);
        // The monster being chased is struck until it dies, as a person keeps at one: turning to whichever is
        // nearest after every swing spreads the blows over a pack whose hits knock each back out of reach.
        Enemy* enemy = chased != 0 ? object_from_id<Enemy>(ObjectID(chased)) : nullptr;
        // The monster may have died after the last round's check, while the player was drinking
        // for instance. As long as its node is there, this still counts as the kill.
        if (enemy != nullptr && enemy->active_state == Enemy::State::DEAD) {
            *died_at = enemy->get_global_position();
            return true;
        }
        // Beyond 120 px the choice is opened again, but the monster is not given up. If it is
        // still the nearest, its id equals `chased` and the time already spent on it keeps
        // counting.
        if (enemy != nullptr && (enemy->get_global_position() - d.player_position()).length() > KEEP_CHASING)
            enemy = nullptr;
        if (enemy == nullptr) enemy = nearest_living_enemy(d, given_up);
        if (enemy == nullptr) {
            // Lets time pass so that a monster can come near, and charges it, so that an empty
            // island ends in the failure below and not in an endless loop.
            d.frames(10);
            frame += 10;
            continue;
        }
        const ObjectID id = enemy->get_instance_id();
        if (id.value != chased) {
            chased = id.value;
            chased_frames = 0;
        }
        fight_clear_of_stairs(d);
        // Moving off the stairs takes frames, in which the monster may have gone.
        enemy = object_from_id<Enemy>(id);
        // The next round finds nothing under the old id and picks another monster.
        if (enemy == nullptr) continue;
        if (enemy->active_state == Enemy::State::DEAD) {
            *died_at = enemy->get_global_position();
            return true;
        }
        const Vector2 at = enemy->get_global_position();
        // Close in, then swing.
        if ((at - d.player_position()).length() > 26.0f) {
            walk_on_island(d, at, 22.0, 0.5);
            frame += 30;
            chased_frames += 30;
        } else {
            d.attack_at(at, 1, 20);
            frame += 24;
            chased_frames += 24;
            // A monster freed by the blow itself also counts as killed; its place is then the one
            // it was struck at.
            auto* e = object_from_id<Enemy>(id);
            if (e == nullptr || e->active_state == Enemy::State::DEAD) {
                *died_at = e != nullptr ? e->get_global_position() : at;
                return true;
            }
        }
        // After about 20 s on one monster its id is barred for the rest of this call, and clearing
        // `chased` makes the next round choose another.
        if (chased_frames > int(20.0 / GameDriver::FRAME_SEC)) {
            given_up.insert(chased);
            chased = 0;
        }
    }
    ADD_FAILURE() << "no monster died in " << max_sec << " s of fighting";
    return false;
}

bool skip_to_night(GameDriver& d) {
    ProceduralIslandLevel* level = island(d);
    if (level == nullptr || level->get_skip_button() == nullptr || !level->get_skip_button()->is_visible_in_tree()) {
        ADD_FAILURE() << "the island shows no skip button";
        return false;
    }
    d.click(level->get_skip_button());
    // The click is given up to ten seconds to show in the day and night cycle, so on true the
    // night has really begun.
    if (!d.run_until([&] { return level->get_cycle()->is_night; }, 10.0)) {
        ADD_FAILURE() << "the skip button did not bring the night";
        return false;
    }
    return true;
}

// One click on the first cell and one on the second, with the backpack opened before and closed
// after. True says that the screen opened, had both cells and closed again; whether the item
// arrived is for the caller to check, for example with item_in_slot().
bool move_in_backpack(GameDriver& d, int64_t from, int64_t to) {
    d.tap_key(Key::TAB);
    d.frames(8); // the screen lays itself out 0.06 s after it shows
    auto* ui = d.find_node<InventoryInterface>();
    if (ui == nullptr || !ui->is_visible()) {
        PlayerBody* body = d.player();
        ADD_FAILURE() << "the inventory key did not open the backpack (player health "
                      << (body != nullptr ? body->get_current_health() : -1) << ", death menu "
                      << (d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree())
                      << ", paused " << d.tree().is_paused() << ")";
        return false;
    }
    auto* grid = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    if (grid == nullptr || grid->get_cell(from) == nullptr || grid->get_cell(to) == nullptr) {
        ADD_FAILURE() << "the backpack shows no cells " << from << " and " << to;
        return false;
    }
    auto centre = [](const Control* c) {
        const Rect2 r = InventoryScreenLayout::control_screen_rect(c);
        return r.position + r.size * 0.5f;
    };
    d.click(centre(grid->get_cell(from)));
    d.click(centre(grid->get_cell(to)));
    d.tap_key(Key::TAB);
    d.frames(4);
    // The steps that come after a move act in the world, so a backpack still open is reported here
    // and not left to upset them.
    if (ui->is_visible()) {
        ADD_FAILURE() << "the inventory key did not close the backpack";
        return false;
    }
    return true;
}

// The lowest index wins when several slots hold the item. The answer is -1 both when there is none
// and when there is no backpack.
int64_t first_slot_of(const std::string& item_path) {
    auto inventory = backpack();
    if (!inventory) return -1;
    for (size_t i = 0; i < inventory->slot_datas.size(); ++i) {
        const auto& slot = inventory->slot_datas[i];
        if (slot && slot->get_item_data() && slot->get_item_data()->get_template_path() == item_path) return int64_t(i);
    }
    return -1;
}

// A cell can be empty in two ways, with no slot object at all or with a slot that holds no item,
// and both count.
int64_t first_empty_slot() {
    auto inventory = backpack();
    if (!inventory) return -1;
    for (size_t i = 0; i < inventory->slot_datas.size(); ++i)
        if (!inventory->slot_datas[i] || !inventory->slot_datas[i]->has_item()) return int64_t(i);
    return -1;
}

// The negative test comes before the cast, because -1 as a size_t would be a huge index. This also
// lets the -1 of first_slot_of() be passed straight in, which gives "" like an empty cell does.
std::string item_in_slot(int64_t index) {
    auto inventory = backpack();
    if (!inventory || index < 0 || size_t(index) >= inventory->slot_datas.size()) return "";
    const auto& slot = inventory->slot_datas[size_t(index)];
    return slot && slot->get_item_data() ? slot->get_item_data()->get_template_path() : "";
}

// Gives the target's name, so callers compare it with get_name(); "" means that the player has no
// target or is not there.
std::string interact_target(GameDriver& d) {
    auto* player = dynamic_cast<Player*>(d.player());
    Node* target = player != nullptr ? player->get_current_interact_target() : nullptr;
    return target != nullptr ? target->get_name() : "";
}

// Half the size added to the corner: a control at (100, 40) of size (32, 32) has its centre at
// (116, 56).
Vector2 centre_of(const Control* c) {
    const Rect2 r = InventoryScreenLayout::control_screen_rect(c);
    return r.position + r.size * 0.5f;
}

::testing::AssertionResult go_home(GameDriver& d, bool tap) {
    // Failures here are returned and not recorded, so the caller decides with EXPECT_TRUE or
    // ASSERT_TRUE how much a failure stops. `tap` only changes how the button is pressed; the
    // waiting is the same.
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr || !menu->my_island_button->is_visible_in_tree())
        return ::testing::AssertionFailure() << "the main menu shows no home island button";
    if (tap)
        d.tap(menu->my_island_button);
    else
        d.click(menu->my_island_button);
    if (!d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0))
        return ::testing::AssertionFailure() << "the home island button did not bring the player home";
    d.seconds(2.0);
    return ::testing::AssertionSuccess();
}

BlacksmithNpc* walk_up_to_the_blacksmith(GameDriver& d) {
    auto* smith = d.find_node<BlacksmithNpc>();
    if (smith == nullptr) {
        ADD_FAILURE() << "the home island has no blacksmith";
        return nullptr;
    }
    // A first approach to a point 40 px to one side. Its result is left unread because
    // walk_beside() decides whether the smith was reached.
    d.walk_to(smith->get_global_position() + Vector2(-40.0f, 6.0f), 6.0, 15.0);
    if (!d.walk_beside(smith, 14.0f)) {
        ADD_FAILURE() << "the player did not reach the blacksmith";
        return nullptr;
    }
    // Standing close is not enough for the interact key: the player must also have taken the smith
    // as target, which may need some frames.
    if (!d.run_until([&] { return interact_target(d) == smith->get_name(); }, 2.0)) {
        ADD_FAILURE() << "the blacksmith is not the interact target (" << interact_target(d) << ")";
        return nullptr;
    }
    return smith;
}

// Cells count from zero and the number keys follow each other in the enum, so cell 0 gives KEY_1
// and cell 2 gives KEY_3.
Key hot_bar_key(int64_t cell) { return Key(int(Key::KEY_1) + int(cell)); }

// Made for items that ask before they are used; one that acts at once would be reported as a
// failure. True means that the question was confirmed, not that the effect has been checked.
bool use_from_hot_bar(GameDriver& d, int64_t cell) {
    d.tap_key(hot_bar_key(cell));
    Button* use = menu_script::wait_for_button(d, "确定使用");
    if (use == nullptr) {
        ADD_FAILURE() << "the item in hot-bar cell " << cell << " asked no question";
        return false;
    }
    d.click(use);
    d.frames(3);
    return true;
}

// The staff must already be in hand, since the blow at `offset` is what opens the choice.
EnemyScarecrow* call_up_a_dummy(GameDriver& d, Vector2 offset) {
    // Taken before the blow, because a new dummy is known only by not being in this list. The old
    // pointers are compared and never followed, so it does not matter if one of those dummies goes
    // meanwhile.
    const std::vector<EnemyScarecrow*> before = d.find_nodes<EnemyScarecrow>();
    d.attack_at(d.player_position() + offset, 1, 10);
    menu_script::click_action(d, "scarecrow");
    EnemyScarecrow* dummy = nullptr;
    d.run_until(
        [&] {
            for (EnemyScarecrow* found : d.find_nodes<EnemyScarecrow>())
                if (std::find(before.begin(), before.end(), found) == before.end()) dummy = found;
            return dummy != nullptr;
        },
        2.0);
    if (dummy == nullptr) ADD_FAILURE() << "the staff called up no training dummy";
    return dummy;
}

// Success is read from the backpack: the item's count must have dropped. The offsets are tried in
// order until one spot is accepted. No failure is recorded here, so the caller has to test the
// answer.
bool place_from_hot_bar(GameDriver& d, Key key, const std::string& item, const std::vector<Vector2>& offsets) {
    Game* game = d.find_node<Game>();
    const int64_t before = count_in_backpack(item);
    d.tap_key(key);
    // The null test stands first because the lambda uses `game` without checking it.
    if (game == nullptr || !d.run_until([&] { return game->is_placement_mode_active(); }, 1.0)) return false;
    for (const Vector2& offset : offsets) {
        const Vector2 at = d.world_to_view(d.player_position() + offset);
        d.move_mouse(at);
        // Gives placement mode time to take in the new pointer position before the click.
        d.seconds(0.6);
        d.click(at);
        d.frames(10);
        if (count_in_backpack(item) < before) break;
    }
    // Goes back to the first cell whether or not anything was placed, so the caller's next click
    // does not act with this item in hand.
    d.tap_key(Key::KEY_1);
    d.frames(5);
    return count_in_backpack(item) < before;
}

// Walks outwards from the island's centre along the entrance's direction until the entrance shows,
// then goes up to it until its question pauses the game. An entrance that was found is returned
// even when no question came, which is recorded as a failure, so a caller still has to wait for
// the button as into_the_deep_jungle() does.
DeepJungleEntrance* walk_out_to_the_entrance(GameDriver& d) {
    constexpr float TILE_PX = 16.0f;
    ProceduralIslandLevel* level = island(d);
    if (level == nullptr || level->get_streamer() == nullptr) {
        ADD_FAILURE() << "no outer island";
        return nullptr;
    }
    InfiniteGrasslandStreamer* streamer = level->get_streamer();
    // The direction comes from the world seed, so the player heads straight for the entrance and
    // need not search the whole rim.
    const double angle = DeepJungleEntranceUtil::get_entrance_angle_rad(streamer->get_world_seed());
    const Vector2 dir(float(std::cos(angle)), float(std::sin(angle)));
    const Vector2 centre =
        Vector2(float(streamer->world_center_tiles.x), float(streamer->world_center_tiles.y)) * TILE_PX;
    DeepJungleEntrance* entrance = nullptr;
    // Legs of 80 px, or five tiles, to a little beyond the impassable radius. With a radius of 100
    // tiles the limit is 108 * 16 = 1728 px, so the last leg aims at 1680. A leg that falls short
    // does not end the walk; the next one aims farther out on the same line.
    for (float r = 80.0f; r < float(streamer->impassable_radius_tiles + 8.0) * TILE_PX && entrance == nullptr;
         r += 80.0f) {
        menu_script::drink_when_low(d);
        walk_on_island(d, centre + dir * r, 10.0, 8.0);
        for (DeepJungleEntrance* e : d.find_nodes<DeepJungleEntrance>())
            if (e->is_visible_in_tree()) entrance = e;
    }
    if (entrance == nullptr) {
        ADD_FAILURE() << "no entrance to the deep jungle along the passage (the player at " << d.player_position().x
                      << "," << d.player_position().y << ")";
        return nullptr;
    }
    // Down the passage's middle to the entrance at its end.
    const Vector2 at = entrance->get_global_position();
    // The pause is the sign that the question is open, and walking on would then be pointless. The
    // limit of 30 legs ends the walk when something blocks the passage.
    for (int legs = 0; legs < 30 && !d.tree().is_paused() && (at - d.player_position()).length() > 6.0f; ++legs) {
        menu_script::drink_when_low(d);
        const Vector2 to = at - d.player_position();
        // The last leg is cut to the distance left, so the player does not overshoot: from 200 px
        // away the legs are 80, 80 and 40.
        const float step = std::min(80.0f, to.length());
        d.walk_around_to(d.player_position() + to / to.length() * step, 4.0, 6.0);
    }
    if (!d.tree().is_paused())
        ADD_FAILURE() << "the walk ended " << (at - d.player_position()).length() << " px from the entrance at " << at.x
                      << "," << at.y << " with no question";
    return entrance;
}

// Runs the whole way from the main menu to the jungle. Null means that one of the steps failed,
// and the later ones are then not tried.
MistJungleDeepLevel* into_the_deep_jungle(GameDriver& d) {
    if (!menu_script::start_island_from_menu(d) || walk_out_to_the_entrance(d) == nullptr) return nullptr;
    Button* enter = menu_script::wait_for_button(d, "进入", 3.0);
    if (enter == nullptr) {
        ADD_FAILURE() << "the entrance asked no question; the player at " << d.player_position().x << ","
                      << d.player_position().y;
        return nullptr;
    }
    d.click(enter);
    MistJungleDeepLevel* jungle = nullptr;
    if (!d.run_until(
            [&] {
                jungle = d.find_node<MistJungleDeepLevel>();
                // The entrance's question paused the tree, so arrival also needs the pause to be
                // over; otherwise the caller could start before the new level runs.
                return jungle != nullptr && d.player() != nullptr && !d.tree().is_paused();
            },
            30.0)) {
        ADD_FAILURE() << "进入 did not lead into the deep jungle";
        return nullptr;
    }
    d.seconds(2.0);
    return jungle;
}

namespace {
// The island lord's menu, opened by the interact key, and its first option whose name begins with `option`
// clicked. Fails the test (and answers false) when no menu opens or it offers no such option.
bool click_lords_option(GameDriver& d, const std::string& option, const char* none_offered) {
    // The player must already stand where the interact key reaches the island lord; this function
    // does no walking.
    d.tap_key(Key::E);
    auto* menu = d.wait_shown<ActionSelectPopup>(2.0);
    if (menu == nullptr) {
        ADD_FAILURE() << "the island lord opened no menu";
        return false;
    }
    for (Button* b : menu->get_option_buttons()) {
        // find() gives 0 only when the name starts with `option`: "Option_challenge_" takes
        // "Option_challenge_3" but not a name that has it further in.
        if (b->get_name().find(option) != 0) continue;
        d.click(b);
        return true;
    }
    ADD_FAILURE() << none_offered;
    return false;
}

// Runs frames until the island lord's challenge runs (or no longer runs); fails the test when it does not
// within five seconds.
bool challenge_comes_to(GameDriver& d, bool running, const char* otherwise) {
    auto* raid = autoload<RaidManager>();
    // The same wait serves for the start and the end of a challenge. A missing RaidManager skips
    // it and is reported like a challenge that did not change.
    if (raid != nullptr && d.run_until([&] { return raid->is_active() == running; }, 5.0)) return true;
    ADD_FAILURE() << otherwise;
    return false;
}
} // namespace

bool challenge_the_first_clone(GameDriver& d) {
    // The wait runs only after an option was clicked, so a missing menu is reported once and not
    // followed by a second failure about the challenge.
    return click_lords_option(d, "Option_challenge_", "the island lord offers no clone to challenge") &&
           challenge_comes_to(d, true, "the challenge did not start");
}

bool give_up_the_challenge(GameDriver& d) {
    return click_lords_option(d, "Option_end", "the island lord offers no end to the running challenge") &&
           challenge_comes_to(d, false, "the challenge did not end");
}

} // namespace island_script
