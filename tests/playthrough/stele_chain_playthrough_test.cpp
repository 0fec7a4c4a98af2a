// The teleport stele from its pieces, and the other world by the shady merchant's passage, by input events.
//
// First run: a player whose island lord and family are home walks out along the passage of the outer island
// into the deep jungle and goes from treasure chest to treasure chest, nearest first, opening each with the
// interact key and taking the stele fragments it holds (the first three come only from these chests), until
// all three are in the backpack; on the way the shady merchant is sought out and talked to, and his menu
// trades the star armillary for the fourth fragment and the eternal clock part for the fifth. A fall to a
// camp's pack sends the player back from the death menu to a new deep jungle, as a person tries again. Home,
// the workbench's craft tab makes the stele from the five, the hot bar places it, and the stele's list is
// ridden to every destination it opens (picked by a click, the level arrives, back by the pause menu); the
// other world stays locked behind the lord's quest and says so.
//
// Second run, on the folder the first left: the lord's chain has come as far as its fifth quest, the one that
// points at the other world ("异界通道": bring a mist heart). The player takes it by the lord's menu, rides the
// stele into the deep jungle, finds the shady merchant again and buys his passage (talk, the passage entry,
// paid in coins), which leads into the other world without the quest; back home the lord reads out how far the
// quest has come (0/1) and does not take it in. Then the search for the heart: it lies only in a deep jungle
// chest's collectible roll (about one chest in 400 near the centre, one in a hundred or so farther out where
// the chests' tier is higher), so the player rides the stele to a fresh deep jungle again and again, and on
// each landing rolls the contents of the chests in sight from each anchor's own seed exactly as the jungle's
// chest spawner will fill them, walks only to a chest that will hold the heart, checks that the chest that
// comes holds it, and takes it out by clicks into the backpack; between landings home by the pause menu (or
// the death menu after a fall). Home with the heart, the lord's turn-in button takes the quest in (completed,
// its coins paid, the heart gone), and the stele's other world, open now, is ridden to and arrived in.
//
// Profiles. The first run starts from what the lord's rescue leaves (that playthrough's fixture: the
// daughter, the lord, the lady and the butcher rescued, floor 60's boss beaten, the blacksmith's first
// lessons, the bloodfiend's set of floors 50 to 59, the dark warrior's blade and the best healing potions) and the two
// collectibles the merchant takes for his fragments, which a player has from the chests of earlier trips.
// The second run holds what the first run saved (the family, the placed stele, the gear and what potions are
// left) and adds only what neither run nor the search gives: the lord's three quests between his rescue and
// the other world's done (wood and stone, iron and silver, gold and magic cores brought: island chores no run
// here plays) and the coins of the passage, 120000, which a player has made selling loot by then (the deep
// jungle's chests give diamonds, not coins). The mist heart is not given: the search finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/workbench/workbench_craft_catalog.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/npc/shady_merchant.hpp"
#include "src/scenes/entities/npc/shady_merchant_trade_service.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_shady_merchant_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/workbench_workshop/workbench_workshop.hpp"
#include "worlds_script.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* MIST_HEART = "res://resources/items/collectibles/迷雾之心";
constexpr const char* LORD_QUEST = "island_lord_other_world";
constexpr float TILE_PX = 16.0f;
// Chests opened in all before the gathering gives up: each holds a fragment at 0.12 (one of the three
// alike), so the three come after some 46 chests on average.
constexpr int MAX_CHESTS = 160;
// Deep jungle trips before the gathering gives up (a fall to a camp ends one).
constexpr int MAX_TRIPS = 6;
// Game time one trip spends looking before it goes home.
constexpr double TRIP_SEC = 900.0;
// Deep jungles looked over before the search for the mist heart gives up: a chest holds one about once in
// 400 near the centre and once in a hundred or so out where the tier has grown, and a landing shows some
// thirty chests, so a handful of jungles go by on the average.
constexpr int HEART_VISITS = 400;
// Game time one walk to a chest that holds the heart may take.
constexpr double HEART_WALK_SEC = 90.0;

std::string fragment(int n) { return WorkbenchCraftCatalog::STELE_FRAGMENTS[n - 1]; }

Json family_profile() {
    using K = ProfileKeys;
    return Json{
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::BEST_DUNGEON_DEPTH, 60},
        {K::DUNGEON_BOSS_DEPTHS_CLEARED, boss_depths_cleared(60)},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC, "island_lord", "island_lady", "butcher"})},
        {K::QUEST_STATES,
         quests_completed({"blacksmith_starter", "blacksmith_iron_supply", "blacksmith_find_lord_family",
                           "rescue_island_lord", "rescue_island_lady", "rescue_butcher"})},
        {K::INVENTORY_SLOTS, Json::array({stack(BLADE), stack(PlayerManager::STARTER_LONG_SWORD), stack(POTION, 30),
                                          stack(ShadyMerchantTradeService::STAR_ARMILLARY),
                                          stack(ShadyMerchantTradeService::ETERNAL_CLOCK_PART)})},
        {K::EQUIP_SLOTS, whole_set_worn(BLOODFIEND_SET)},
    };
}

bool has_all_fragments(int upto = 5) {
    for (int n = 1; n <= upto; ++n)
        if (count_in_backpack(fragment(n)) < 1) return false;
    return true;
}

std::string fragments_held() {
    std::string out;
    for (int n = 1; n <= 5; ++n) {
        out += ' ';
        out += std::to_string(n);
        out += ':';
        out += std::to_string(count_in_backpack(fragment(n)));
    }
    return out;
}

std::string toasts(GameDriver& d) {
    std::string out;
    if (auto* hub = d.find_node<GameNotificationHub>())
        for (PanelContainer* panel : hub->get_active_toasts())
            out += " \"" + GameNotificationHub::get_toast_text(panel) + "\"";
    return out;
}

bool alive(GameDriver& d) { return d.player() != nullptr && d.player()->get_current_health() > 0; }

// After a fall: the death menu's way back to the main menu.
bool back_from_death(GameDriver& d) {
    if (!d.run_until(
            [&] { return d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree(); },
            10.0)) {
        ADD_FAILURE() << "no death menu after the fall";
        return false;
    }
    d.frames(30);
    d.click(d.find_node<DeathMenu>()->get_back_main_menu_button());
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.player() == nullptr; }, 20.0)) {
        ADD_FAILURE() << "the death menu did not lead back to the main menu";
        return false;
    }
    d.frames(30);
    return true;
}

// Out of a world to the main menu: by the pause menu while standing, by the death menu after a fall.
bool back_to_menu(GameDriver& d) { return alive(d) ? leave_to_main_menu(d) : back_from_death(d); }

// Walks in legs round what stands between, drinking when low and saying no to a way out walked into, until
// the player stands within `radius` of `target`.
bool walk_watchfully(GameDriver& d, Vector2 target, double radius, double max_sec) {
    for (double spent = 0.0; spent < max_sec; spent += 5.0) {
        if (!alive(d)) return false;
        drink_when_low(d);
        for (PanelConfirmDialog* dialog : d.find_nodes<PanelConfirmDialog>())
            if (dialog->is_visible_in_tree() && dialog->cancel_button != nullptr) {
                d.click(dialog->cancel_button);
                d.frames(5);
            }
        const Vector2 to = target - d.player_position();
        if (to.length() <= radius) return true;
        const float step = std::min(220.0f, to.length());
        const Vector2 leg = to.length() <= 220.0f ? target : d.player_position() + to / to.length() * step;
        if (!d.walk_around_to(leg, to.length() <= 220.0f ? radius : 12.0, 5.0, 160.0f))
            d.walk_to(leg, radius, 2.0); // nothing it can see round: straight on, sidestepping
    }
    return (target - d.player_position()).length() <= radius;
}

Button* option(ActionSelectPopup* popup, const std::string& id) {
    for (Button* b : popup->get_option_buttons())
        if (b->get_name() == "Option_" + id && b->is_visible_in_tree()) return b;
    return nullptr;
}

// The open chest's stele fragments that the backpack lacks, each picked up from its cell and put down in an
// empty backpack cell; the rest stays in the chest. Answers how many were taken.
int take_fragments(GameDriver& d, InventoryInterface* ui) {
    auto* chest = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
    auto* bag = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    if (chest == nullptr || bag == nullptr || !chest->get_inventory_data()) return 0;
    int taken = 0;
    const auto& slots = chest->get_inventory_data()->slot_datas;
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto& slot = slots[i];
        if (!slot || !slot->has_item()) continue;
        const std::string path = slot->get_item_data()->get_template_path();
        int n = 0;
        for (int k = 1; k <= 3; ++k)
            if (path == fragment(k)) n = k;
        if (n == 0 || count_in_backpack(fragment(n)) > 0) continue;
        const int64_t empty = first_empty_slot();
        InventorySlot* from = chest->get_cell(int64_t(i));
        InventorySlot* to = empty >= 0 ? bag->get_cell(empty) : nullptr;
        if (from == nullptr || to == nullptr) {
            ADD_FAILURE() << "no cell to move fragment " << n << " by";
            continue;
        }
        // A cell scrolled out of the chest's view: its take-all button brings everything instead.
        if (!chest->contains_viewport_point(centre_of(from))) {
            if (Button* all = chest->get_header_button("WithdrawAllButton"); all != nullptr) d.click(all);
            d.frames(10);
            return count_in_backpack(fragment(n)) > 0 ? taken + 1 : taken;
        }
        d.click(centre_of(from));
        d.frames(2);
        d.click(centre_of(to));
        d.frames(4);
        if (count_in_backpack(fragment(n)) > 0)
            ++taken;
        else
            ADD_FAILURE() << "fragment " << n << " did not move into the backpack";
    }
    return taken;
}

void close_inventory(GameDriver& d) {
    auto* ui = d.find_node<InventoryInterface>();
    if (ui != nullptr && ui->is_visible()) d.tap_key(Key::TAB);
    d.frames(5);
}

// Where the world promises chests (placed ones and those it has chosen ahead).
template <class Spawner>
std::vector<Vector2> promised(Spawner* spawner) {
    std::vector<Vector2> out;
    if (spawner == nullptr) return out;
    for (const AnchorGridSpawner::DormantEntry& e : spawner->get_dormant_entries()) out.push_back(e.world_pos);
    for (Node* n : spawner->get_spawned_nodes())
        if (auto* c = dynamic_cast<Node2D*>(n); c != nullptr && !c->is_queued_for_deletion())
            out.push_back(c->get_global_position());
    return out;
}

bool near_any(Vector2 at, const std::vector<Vector2>& list, float within) {
    return std::any_of(list.begin(), list.end(), [&](Vector2 p) { return p.distance_to(at) < within; });
}

// Walks up to the deep jungle's chest standing at `at`, opens it and takes the fragments it holds that the
// backpack lacks (added to `fragments_taken`); answers whether it opened.
bool visit_chest(GameDriver& d, Vector2 at, int* fragments_taken) {
    if (!walk_watchfully(d, at, 40.0, 40.0)) return false;
    d.frames(10);
    WorldTreasureChest* chest = worlds_script::chest_beside(d, 80.0f);
    if (chest == nullptr) return false;
    if (!walk_watchfully(d, chest->get_global_position() + Vector2(0, -20), 5.0, 15.0)) return false;
    InventoryInterface* ui = worlds_script::open_chest_beside(d);
    if (ui == nullptr) return false;
    *fragments_taken += take_fragments(d, ui);
    close_inventory(d);
    return true;
}

// Walks up to the nearest shady merchant of the deep jungle and opens his menu; null when none opened.
ActionSelectPopup* talk_to_merchant(GameDriver& d, ShadyMerchant* merchant) {
    const ObjectID id = merchant->get_instance_id();
    for (int legs = 0; legs < 6 && ObjectDB::is_valid(id); ++legs) {
        walk_watchfully(d, merchant->get_global_position() + Vector2(0, 12), 6.0, 15.0);
        if (!ObjectDB::is_valid(id) || !alive(d)) return nullptr;
        d.frames(5);
        if (interact_target(d) == merchant->get_name()) break;
    }
    if (!ObjectDB::is_valid(id) || interact_target(d) != merchant->get_name()) {
        ADD_FAILURE() << "the player could not get within talking reach of the merchant";
        return nullptr;
    }
    d.tap_key(Key::E);
    d.frames(5);
    ActionSelectPopup* menu = merchant->get_open_menu();
    if (menu == nullptr || !menu->is_visible_in_tree()) {
        ADD_FAILURE() << "the merchant opened no menu";
        return nullptr;
    }
    return menu;
}

ShadyMerchant* standing_merchant(GameDriver& d) {
    ShadyMerchant* best = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (ShadyMerchant* m : d.find_nodes<ShadyMerchant>())
        if (const float dist = m->get_global_position().distance_to(d.player_position());
            dist < nearest && !m->is_queued_for_deletion()) {
            nearest = dist;
            best = m;
        }
    return best;
}

// Walks to the nearest merchant the jungle promises (out in widening loops until one shows, within
// `max_sec`); answers him standing there, or null.
ShadyMerchant* find_merchant(GameDriver& d, MistJungleDeepLevel* jungle, double max_sec) {
    double spent = 0.0;
    for (int i = 0; spent < max_sec && alive(d); ++i) {
        if (ShadyMerchant* m = standing_merchant(d);
            m != nullptr && m->get_global_position().distance_to(d.player_position()) < 400.0f)
            return m;
        std::vector<Vector2> at = promised(jungle->get_merchant_spawner());
        Vector2 goal;
        if (!at.empty()) {
            goal = *std::min_element(at.begin(), at.end(), [&](Vector2 a, Vector2 b) {
                return a.distance_to(d.player_position()) < b.distance_to(d.player_position());
            });
        } else {
            // None in the chunks laid yet: out from the start in a widening spiral, streaming new ones in.
            const float r = 700.0f + 250.0f * float(i);
            goal = jungle->get_player_spawn_position() + Vector2(r, 0.0f).rotated(float(i) * 1.3f);
        }
        walk_watchfully(d, goal, 60.0, 30.0);
        spent += 30.0;
    }
    return nullptr;
}

// One trip of the gathering: chests nearest first, the fragments they hold taken, the merchant's two
// trades made once he is met. Answers when the five are held, the trip's time is up or the player fell.
void gather_on_a_trip(GameDriver& d, MistJungleDeepLevel* jungle, int* chests_opened, std::vector<Vector2>* opened_at) {
    const uint64_t start = d.tree().get_process_frames();
    auto elapsed = [&] { return double(d.tree().get_process_frames() - start) * GameDriver::FRAME_SEC; };
    int fragments_taken = 0;
    std::vector<Vector2> given_up;
    for (int step = 0; elapsed() < TRIP_SEC && alive(d) && !has_all_fragments(); ++step) {
        // The merchant's trades, once a merchant shows near.
        if (count_in_backpack(fragment(4)) == 0 || count_in_backpack(fragment(5)) == 0) {
            ShadyMerchant* m = standing_merchant(d);
            const bool chests_done = has_all_fragments(3);
            if (chests_done) m = find_merchant(d, jungle, TRIP_SEC - elapsed());
            if (m != nullptr && (chests_done || m->get_global_position().distance_to(d.player_position()) < 500.0f)) {
                for (int n : {4, 5}) {
                    if (count_in_backpack(fragment(n)) > 0) continue;
                    ActionSelectPopup* menu = talk_to_merchant(d, m);
                    if (menu == nullptr) break;
                    Button* trade = option(menu, "trade_stele_fragment_" + std::to_string(n));
                    if (trade == nullptr || trade->is_disabled() || trade->has_disabled_look()) {
                        ADD_FAILURE() << "the merchant's trade for fragment " << n << " is not open";
                        break;
                    }
                    worlds_script::scroll_to_and_click(d, trade);
                    d.frames(10);
                    EXPECT_EQ(count_in_backpack(fragment(n)), 1) << "the trade gave no fragment " << n;
                }
                continue;
            }
        }
        if (has_all_fragments(3)) continue;
        // The nearest chest not opened yet.
        std::vector<Vector2> chests = promised(jungle->get_chest_spawner());
        std::erase_if(chests,
                      [&](Vector2 c) { return near_any(c, *opened_at, 24.0f) || near_any(c, given_up, 24.0f); });
        if (chests.empty()) {
            const float r = 500.0f + 200.0f * float(step % 12);
            walk_watchfully(d, d.player_position() + Vector2(r, 0.0f).rotated(float(step) * 1.9f), 40.0, 15.0);
            continue;
        }
        const Vector2 goal = *std::min_element(chests.begin(), chests.end(), [&](Vector2 a, Vector2 b) {
            return a.distance_to(d.player_position()) < b.distance_to(d.player_position());
        });
        if (visit_chest(d, goal, &fragments_taken)) {
            ++*chests_opened;
            opened_at->push_back(goal);
            if (*chests_opened >= MAX_CHESTS) return;
        } else if (alive(d)) {
            given_up.push_back(goal);
        }
    }
}

// The workbench's craft tab, the stele's 制造 pressed; answers whether the stele came into the backpack.
bool craft_stele(GameDriver& d) {
    if (!d.walk_to({-232.0f, -20.0f}, 6.0, 20.0)) {
        ADD_FAILURE() << "the player could not reach the workbench";
        return false;
    }
    EXPECT_EQ(interact_target(d), "Workbench");
    d.tap_key(Key::E);
    d.frames(5);
    Game* game = d.find_node<Game>();
    auto* bench = dynamic_cast<WorkbenchWorkshop*>(game->workshop_panel(Game::WORKBENCH));
    if (bench == nullptr || !bench->is_visible()) {
        ADD_FAILURE() << "the workbench opened no panel";
        return false;
    }
    TabContainer* tabs = bench->get_tabs();
    const Rect2 tab = tabs->get_tab_rect(1);
    d.click(tabs->get_global_rect().position + tab.position + tab.size * 0.5f);
    d.frames(5);
    Button* craft = nullptr;
    for (Control* row : bench->get_craft_rows())
        if (row->get_meta(WorkbenchWorkshop::RECIPE_ID_META).get<std::string>() == "teleport_stele")
            GameDriver::walk(row, [&](Node* n) {
                auto* b = dynamic_cast<Button*>(n);
                if (b != nullptr && craft == nullptr && b->get_text() == LocaleManager::tr("制造")) craft = b;
            });
    if (craft == nullptr || craft->is_disabled()) {
        ADD_FAILURE() << "the stele's 制造 is not open: "
                      << bench->get_craft_disable_reason(
                             WorkbenchCraftCatalog::get_recipe_by_id("teleport_stele").get());
        return false;
    }
    // The stele's row lies below the list's fold.
    worlds_script::scroll_to_and_click(d, craft);
    d.frames(5);
    const bool made = count_in_backpack(STELE) == 1;
    if (!made) {
        const Rect2 r = craft->get_global_rect();
        const Rect2 list = dynamic_cast<Control*>(bench->get_craft_list()->get_parent())->get_global_rect();
        ADD_FAILURE() << "制造 at " << r.position.x << "," << r.position.y << " size " << r.size.x << "x" << r.size.y
                      << "; the list shows " << list.position.x << "," << list.position.y << " size " << list.size.x
                      << "x" << list.size.y << "; held" << fragments_held();
    }
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    return made;
}

// The hot-bar cell holding `item` selected by its number key, the pointer aimed beside the player and
// clicked until the placement takes; back to the first cell after.
bool place_from_hot_bar(GameDriver& d, const std::string& item) {
    const int64_t slot = first_slot_of(item);
    if (slot < 0 || slot > 8) {
        ADD_FAILURE() << item << " is not on the hot bar (cell " << slot << ")";
        return false;
    }
    return island_script::place_from_hot_bar(d, hot_bar_key(slot), item, {{0, 40}, {40, 40}, {-40, 40}, {0, -40}});
}

// The lord on the home island talked to: his menu's 任务 and the bubble it shows.
ChatBubble* lord_quest_bubble(GameDriver& d) {
    IslandLordNpc* lord = nullptr;
    for (IslandLordNpc* l : d.find_nodes<IslandLordNpc>())
        if (l->is_visible_in_tree() && !l->is_queued_for_deletion()) lord = l;
    if (lord == nullptr) {
        ADD_FAILURE() << "the lord does not stand on the home island";
        return nullptr;
    }
    if (!d.walk_to(lord->get_global_position() + Vector2(0, 14), 6.0, 15.0)) {
        ADD_FAILURE() << "the player could not reach the lord";
        return nullptr;
    }
    d.tap_key(Key::E);
    d.frames(5);
    auto* menu = d.find_node<ActionSelectPopup>();
    if (menu == nullptr || !menu->is_visible_in_tree()) {
        ADD_FAILURE() << "the lord opened no menu";
        return nullptr;
    }
    Button* quest = option(menu, "quest");
    if (quest == nullptr) {
        ADD_FAILURE() << "the lord's menu offers no quest";
        return nullptr;
    }
    worlds_script::scroll_to_and_click(d, quest);
    d.frames(5);
    return lord->get_chat_bubble();
}

// In a deep jungle just landed in: the chests in sight that will hold a mist heart, nearest first. Walks to
// one, opens it and takes the heart out by a click into an empty backpack cell. Answers whether the heart is
// in the backpack; `seen` counts the chests looked over and `promised` those holding a heart.
bool take_a_heart_here(GameDriver& d, MistJungleDeepLevel* jungle, int* seen, int* promised) {
    d.frames(20); // the spawner weighs the anchors of the chunks laid at the landing a few a frame
    JungleTreasureChestSpawner* spawner = jungle->get_chest_spawner();
    if (spawner == nullptr) return false;
    std::vector<Vector2> hearts =
        worlds_script::chests_holding(*spawner, WorldChestLootTables::World::DEEP_JUNGLE, MIST_HEART, seen);
    *promised += int(hearts.size());
    std::sort(hearts.begin(), hearts.end(), [&](Vector2 a, Vector2 b) {
        return a.distance_to(d.player_position()) < b.distance_to(d.player_position());
    });
    for (const Vector2& at : hearts) {
        if (!walk_watchfully(d, at, 40.0, HEART_WALK_SEC)) {
            if (!alive(d)) return false;
            continue;
        }
        d.frames(10);
        WorldTreasureChest* chest = worlds_script::chest_beside(d, 80.0f);
        if (chest == nullptr) {
            ADD_FAILURE() << "no chest stands where the deep jungle promised one";
            return false;
        }
        EXPECT_TRUE(worlds_script::chest_holds(chest, MIST_HEART)) << "the chest that came is not the one promised";
        if (!walk_watchfully(d, chest->get_global_position() + Vector2(0, -20), 5.0, 15.0)) return false;
        EXPECT_EQ(interact_target(d), chest->get_name());
        return worlds_script::take_from_chest(d, chest, MIST_HEART, first_empty_slot());
    }
    return false;
}

} // namespace

TEST(SteleChainPlaythrough, FirstRunGathersTheFragmentsMakesTheSteleAndRidesIt) {
    ASSERT_TRUE(FileAccess::write_text(ProfileKeys::SAVE_PATH, JsonUtil::stringify(family_profile(), true)));
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_FALSE(has_all_fragments(1));

    // The gathering: trips into the deep jungle by the outer island's passage until the five are held.
    int chests = 0;
    int trips = 0;
    std::vector<Vector2> opened_at;
    for (; trips < MAX_TRIPS && chests < MAX_CHESTS && !has_all_fragments(); ++trips) {
        MistJungleDeepLevel* jungle = into_the_deep_jungle(d);
        ASSERT_NE(jungle, nullptr);
        opened_at.clear(); // a new trip walks a new world
        gather_on_a_trip(d, jungle, &chests, &opened_at);
        std::printf("stele chain: trip %d ends %s with %d chests opened in all, fragments held%s\n", trips + 1,
                    alive(d) ? "standing" : "in a fall", chests, fragments_held().c_str());
        ASSERT_TRUE(back_to_menu(d));
    }
    ASSERT_TRUE(has_all_fragments()) << "after " << trips << " trips and " << chests << " chests the backpack holds"
                                     << fragments_held();
    EXPECT_EQ(count_in_backpack(ShadyMerchantTradeService::STAR_ARMILLARY), 0) << "the merchant kept no armillary";
    EXPECT_EQ(count_in_backpack(ShadyMerchantTradeService::ETERNAL_CLOCK_PART), 0) << "the merchant kept no clock part";
    std::printf("stele chain: the five fragments after %d trips and %d chests\n", trips, chests);

    // Home: the workbench makes the stele from the five, the hot bar places it.
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(craft_stele(d)) << "the workbench made no stele";
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(count_in_backpack(fragment(n)), 0) << "fragment " << n << " was not used";
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, STELE)) << "the stele could not be placed";
    ASSERT_NE(d.find_node<PlacedTeleportStele>(), nullptr);

    // The list: the deep jungle and the sky realm are open, the other world waits for the lord's quest.
    ActionSelectPopup* list = worlds_script::open_stele(d);
    ASSERT_NE(list, nullptr);
    for (const char* id : {"deep_jungle", "other_world", "heaven", "pickup"})
        EXPECT_NE(option(list, id), nullptr) << "the stele does not list " << id;
    Button* other = option(list, "other_world");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->has_disabled_look()) << "the other world shows open before the lord's quest";
    worlds_script::scroll_to_and_click(d, other);
    EXPECT_TRUE(toast_shows(d, LocaleManager::tr("需先完成岛主任务「异界通道」"), 3.0))
        << "pressing the locked other world did not say why";
    d.seconds(1.0);
    EXPECT_EQ(d.find_node<OtherWorldLevel>(), nullptr) << "the locked other world let the player in";
    if (list->is_visible_in_tree()) d.tap_key(Key::ESCAPE);
    d.frames(10);

    // Each open destination: there by the list, the level arrives, back by the pause menu and home again.
    ASSERT_NE(worlds_script::travel_by_stele<MistJungleDeepLevel>(d, "deep_jungle"), nullptr);
    ASSERT_TRUE(leave_to_main_menu(d));
    ASSERT_TRUE(go_home(d));
    ASSERT_NE(worlds_script::travel_by_stele<HeavenLevel>(d, "heaven"), nullptr);
    ASSERT_TRUE(leave_to_main_menu(d));
    ASSERT_TRUE(go_home(d));
    EXPECT_NE(d.find_node<PlacedTeleportStele>(), nullptr) << "the stele is gone after the trips";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(SteleChainPlaythrough, SecondRunBuysThePassageBringsTheMistHeartAndRidesToTheOtherWorld) {
    // What the first run saved, with the lord's three quests before the other world's done and the passage's
    // coins (see the top of the file for why these and nothing else).
    using K = ProfileKeys;
    std::string saved;
    ASSERT_TRUE(FileAccess::read_text(K::SAVE_PATH, saved)) << "the first run left no profile";
    Json profile;
    ASSERT_TRUE(JsonUtil::parse(saved, profile));
    ASSERT_TRUE(profile.is_object()) << "the first run left no profile";
    for (const char* id : {"island_lord_final", "island_lord_fortify", "island_lord_prosperity"})
        profile[K::QUEST_STATES][id] = QuestManager::STATE_COMPLETED;
    profile[K::COINS] = ShadyMerchant::OTHER_WORLD_TELEPORT_COST;
    save_profile(profile);

    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);
    ASSERT_EQ(quests->get_quest_state(LORD_QUEST), QuestManager::QuestState::AVAILABLE);

    // The lord's fifth quest, the one that points at the other world.
    ASSERT_TRUE(go_home(d));
    ASSERT_NE(d.find_node<PlacedTeleportStele>(), nullptr) << "the first run's stele is not on the home island";
    ChatBubble* bubble = lord_quest_bubble(d);
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree()) << "the lord offers no quest";
    d.click(bubble->accept_quest_button);
    d.frames(5);
    ASSERT_EQ(quests->get_quest_state(LORD_QUEST), QuestManager::QuestState::ACTIVE)
        << "the accepted quest is not " << LORD_QUEST;

    // With the quest taken and not done the stele still keeps the other world shut: into the deep jungle
    // and to the merchant's passage.
    ActionSelectPopup* list = worlds_script::open_stele(d);
    ASSERT_NE(list, nullptr);
    Button* shut = option(list, "other_world");
    ASSERT_NE(shut, nullptr);
    EXPECT_TRUE(shut->has_disabled_look()) << "the stele opens the other world while the lord's quest runs";
    d.tap_key(Key::ESCAPE);
    d.frames(10);
    MistJungleDeepLevel* jungle = worlds_script::travel_by_stele<MistJungleDeepLevel>(d, "deep_jungle");
    ASSERT_NE(jungle, nullptr);
    ShadyMerchant* merchant = nullptr;
    for (int tries = 0; tries < 3 && merchant == nullptr; ++tries) {
        merchant = find_merchant(d, jungle, 600.0);
        if (merchant == nullptr) {
            ASSERT_TRUE(back_to_menu(d));
            ASSERT_TRUE(go_home(d));
            jungle = worlds_script::travel_by_stele<MistJungleDeepLevel>(d, "deep_jungle");
            ASSERT_NE(jungle, nullptr);
        }
    }
    ASSERT_NE(merchant, nullptr) << "no shady merchant found in the deep jungle";
    ActionSelectPopup* menu = talk_to_merchant(d, merchant);
    ASSERT_NE(menu, nullptr);
    Button* passage = option(menu, "teleport_other_world");
    ASSERT_NE(passage, nullptr) << "the merchant offers no passage";
    ASSERT_FALSE(passage->is_disabled() || passage->has_disabled_look())
        << "the passage is shut with " << coins() << " coins";
    worlds_script::scroll_to_and_click(d, passage);
    Game* game = d.find_node<Game>();
    ASSERT_TRUE(d.run_until(
        [&] {
            return d.find_node<OtherWorldLevel>() != nullptr && d.player() != nullptr && !game->is_level_transitioning;
        },
        20.0))
        << "the paid passage did not lead into the other world (coins " << coins() << ", toasts:" << toasts(d)
        << ", menu still open " << (merchant->get_open_menu() != nullptr) << ")";
    d.seconds(1.0);
    EXPECT_EQ(coins(), 0) << "the passage did not take its 120000 coins";
    EXPECT_EQ(quests->get_quest_state(LORD_QUEST), QuestManager::QuestState::ACTIVE);

    ASSERT_TRUE(back_to_menu(d));

    // Home to the lord: the quest reads how far it has come and is not taken in without the heart.
    ASSERT_TRUE(go_home(d));
    bubble = lord_quest_bubble(d);
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->turn_in_quest_button->is_visible_in_tree()) << "the lord takes the quest in without a heart";
    const std::string said = bubble->text_label != nullptr ? bubble->text_label->get_text() : "";
    EXPECT_NE(said.find("0/1"), std::string::npos) << "the lord does not say how far the quest has come: " << said;
    EXPECT_EQ(quests->get_quest_state(LORD_QUEST), QuestManager::QuestState::ACTIVE);
    ASSERT_TRUE(leave_to_main_menu(d));
    ASSERT_TRUE(go_home(d));

    // The search for the mist heart: deep jungle after deep jungle by the stele, each landing's chests rolled
    // as the jungle will fill them, until one in reach holds the heart; home again after each by the pause
    // menu (or the death menu after a fall), as a person trying their luck would.
    int visits = 0, chests_seen = 0, hearts_promised = 0;
    bool found = false;
    for (; visits < HEART_VISITS && !found; ++visits) {
        MistJungleDeepLevel* deep = worlds_script::travel_by_stele<MistJungleDeepLevel>(d, "deep_jungle");
        ASSERT_NE(deep, nullptr) << "visit " << visits;
        found = take_a_heart_here(d, deep, &chests_seen, &hearts_promised);
        ASSERT_TRUE(back_to_menu(d));
        ASSERT_TRUE(go_home(d));
    }
    ASSERT_TRUE(found) << "no chest in reach held a mist heart in " << visits << " deep jungles (" << chests_seen
                       << " chests looked over, " << hearts_promised << " with a heart)";
    std::printf("stele chain: the mist heart taken on visit %d of the deep jungle; %d chests looked over, %d of them "
                "with a heart\n",
                visits, chests_seen, hearts_promised);
    ASSERT_EQ(count_in_backpack(MIST_HEART), 1) << "the heart was not kept on the way home";

    // The lord takes the heart in by his menu's turn-in button, and pays the quest's coins.
    bubble = lord_quest_bubble(d);
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->turn_in_quest_button->is_visible_in_tree()) << "the lord does not take the heart in";
    const int64_t coins_before = coins();
    d.click(bubble->turn_in_quest_button);
    d.frames(5);
    EXPECT_EQ(quests->get_quest_state(LORD_QUEST), QuestManager::QuestState::COMPLETED);
    EXPECT_EQ(count_in_backpack(MIST_HEART), 0) << "the lord left the heart in the backpack";
    EXPECT_EQ(coins(), coins_before + 1000) << "the quest's reward was not paid";
    ASSERT_TRUE(leave_to_main_menu(d));

    // The stele's other world is open now: ridden, the player arrives there.
    ASSERT_TRUE(go_home(d));
    list = worlds_script::open_stele(d);
    ASSERT_NE(list, nullptr);
    Button* now_open = option(list, "other_world");
    ASSERT_NE(now_open, nullptr);
    EXPECT_FALSE(now_open->is_disabled() || now_open->has_disabled_look())
        << "the quest done, the other world stays shut";
    d.tap_key(Key::ESCAPE);
    d.frames(10);
    ASSERT_NE(worlds_script::travel_by_stele<OtherWorldLevel>(d, "other_world"), nullptr);
    ASSERT_TRUE(leave_to_main_menu(d));
}
