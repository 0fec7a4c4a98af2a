// The forge for a new player, by input events. At the forge's shop it buys an axe, a pickaxe and a
// dagger; on the island it fells trees until it holds the wood a dagger takes and mines the iron and coal
// rocks in its reach (ore rocks are few and the island new each run: what the day does not give, wood or ore,
// is bought a unit at a time at the forge's shop; without an ore rock in reach a plain rock is mined); at home it
// forges a dagger from them, buys a second dagger at the restocked shop, enhances the forged one at the home island's
// enhancer, joins three daggers into one with a star more at the anvil, names it there, takes it in hand on the island
// and hits a training dummy with it. A second process on the same folder finds the named, enhanced, starred dagger in
// the saved backpack.
//
// A prepared profile: a new player's profile (no tools, no materials) whose wallet holds the coins that
// enhancing and naming cost (10 000 each, far beyond a new player's 300) and one magic core for the
// enhancement, the spawning staff that calls up a training dummy (the running game places no dummy of its
// own), the island's clock at the first morning, so that gathering is not a night's fight (a new player's
// island opens at night), and a set of silver armour worn: the gathering can run into dusk, and a player
// without armour then fell now and then to the first monsters. Written before the game starts.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/widgets.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/npc/enhancer_npc.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/ui/enhance_panel/enhance_panel.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/input_dialog/input_dialog.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* AXE = "res://resources/tools/axe";
constexpr const char* PICKAXE = "res://resources/tools/pickaxe";
constexpr const char* DAGGER = "res://resources/tools/weapons/sword/匕首";
constexpr const char* MAGIC_CORE = "res://resources/items/rare/魔核";
constexpr int64_t DAGGER_WOOD = 12, DAGGER_IRON = 8, DAGGER_COAL = 3;
constexpr const char* STONE_ITEM = "res://resources/items/rock";
constexpr const char* WEAPON_NAME = "破晓";

// The forge's shop from the menu's blacksmith: the goods of `paths` bought one each, by a click on the
// good and a click on a free backpack cell; the shop and the forge closed again.
void buy_at_the_forge_shop(GameDriver& d, const std::vector<std::string>& paths) {
    ForgeShop shop;
    ASSERT_TRUE(open_forge_shop(d, &shop));
    for (const std::string& path : paths) {
        const int64_t at = shop.cell_selling(path);
        ASSERT_GE(at, 0) << "the forge's shop sells no " << path;
        const int64_t to = first_empty_slot();
        ASSERT_GE(to, 0);
        const int64_t coins_before = coins();
        d.click(centre_of(shop.goods_grid->get_cell(at)));
        d.click(centre_of(shop.pack->get_cell(to)));
        EXPECT_EQ(item_in_slot(to), path) << "the bought good did not reach the backpack";
        EXPECT_LT(coins(), coins_before) << "buying " << path << " cost nothing";
    }
    close_forge_shop(d, shop);
    EXPECT_FALSE(shop.ui->is_visible_in_tree()) << "Escape did not close the shop";
    EXPECT_FALSE(shop.forge->is_visible_in_tree());
}

// `units` of the shop's stack of `path` bought one at a time: the stack taken in hand by a click, a right
// click on the backpack cell of that good (or a free one) for each unit, the rest going back as the shop
// closes.
void buy_units_at_the_forge_shop(GameDriver& d, const std::string& path, int64_t units) {
    ForgeShop shop;
    ASSERT_TRUE(open_forge_shop(d, &shop));
    const int64_t at = shop.cell_selling(path);
    ASSERT_GE(at, 0) << "the forge's shop sells no " << path;
    int64_t to = first_slot_of(path);
    if (to < 0) to = first_empty_slot();
    ASSERT_GE(to, 0);
    const int64_t before = count_in_backpack(path);
    d.click(centre_of(shop.goods_grid->get_cell(at)));
    for (int64_t i = 0; i < units; ++i) d.click(centre_of(shop.pack->get_cell(to)), MouseButton::RIGHT);
    close_forge_shop(d, shop);
    EXPECT_FALSE(shop.ui->is_visible_in_tree()) << "Escape did not close the shop";
    EXPECT_EQ(count_in_backpack(path), before + units);
}

// The nearest rock of `mineral` still standing; walks outwards until one is in sight.
Rock* find_rock(GameDriver& d, const std::string& mineral, const std::set<uint64_t>& skip) {
    auto nearest = [&]() -> Rock* {
        Rock* best = nullptr;
        float best_d = std::numeric_limits<float>::max();
        for (Rock* r : d.find_nodes<Rock>()) {
            if (r->is_mined() || (mineral != "*" && r->mineral != mineral) || !r->is_inside_tree()) continue;
            if (skip.count(r->get_instance_id().value) != 0) continue;
            const float dist = (r->get_global_position() - d.player_position()).length();
            if (dist < best_d) {
                best_d = dist;
                best = r;
            }
        }
        return best;
    };
    // Outwards in a widening spiral round where the search began, so that new chunks stream in.
    Rock* rock = nearest();
    const Vector2 from = d.player_position();
    for (int i = 0; i < 120 && rock == nullptr; ++i) {
        const DayNightCycle* cycle = island(d) != nullptr ? island(d)->get_cycle() : nullptr;
        if (cycle != nullptr && cycle->is_night) break; // no searching in the dark
        walk_on_island(d, from + Vector2(160.0f + 40.0f * float(i), 0.0f).rotated(float(i) * 0.5f), 10.0, 5.0);
        rock = nearest();
    }
    return rock;
}

// Mines rocks of `mineral` ("*": any) with the pickaxe (hot bar cell `key`) until the backpack holds `want` of
// `item` or `max_rocks` rocks are mined; with `required` false an island without enough of them is no failure
// (the rest is bought).
void mine_until(GameDriver& d, Key key, const std::string& mineral, const std::string& item, int64_t want,
                bool required = true, int max_rocks = 24) {
    d.tap_key(key);
    std::set<uint64_t> given_up;
    int mined = 0;
    for (int attempt = 0; attempt < 24 && mined < max_rocks && count_in_backpack(item) < want; ++attempt) {
        // Dusk ends the search once some ore is in and the rest may be bought: a rock the pickaxe cannot get at
        // costs the script half a minute a side, and gathering into the night let its first monsters fell the
        // player now and then.
        const DayNightCycle* cycle = island(d) != nullptr ? island(d)->get_cycle() : nullptr;
        const bool some_ore =
            count_in_backpack(ForgeInventoryUtil::IRON_PATH) + count_in_backpack(ForgeInventoryUtil::COAL_PATH) > 0;
        if (!required && some_ore && cycle != nullptr && (cycle->is_night || cycle->time_left_sec < 20.0)) return;
        Rock* rock = find_rock(d, mineral, given_up);
        if (rock == nullptr && !required) return;
        if (rock == nullptr) {
            std::map<std::string, int> seen;
            for (Rock* r : d.find_nodes<Rock>()) ++seen[r->mineral + (r->is_mined() ? "(mined)" : "")];
            std::string list;
            for (const auto& [k, n] : seen) list += " " + k + " " + std::to_string(n);
            FAIL() << "no " << mineral << " rock in reach; rocks:" << list << "; at " << d.player_position().x << ", "
                   << d.player_position().y;
        }
        const Vector2 at = rock->get_global_position();
        const ObjectID id = rock->get_instance_id();
        auto gone = [&] {
            auto* r = object_from_id<Rock>(id);
            return r == nullptr || r->is_mined();
        };
        // From the side the player comes from first, then the others; a rock that cannot be reached from
        // any side (water, props) is left for the next one.
        const float near_x = d.player_position().x < at.x ? -1.0f : 1.0f;
        const Vector2 sides[4] = {{near_x * 20.0f, 0.0f}, {-near_x * 20.0f, 0.0f}, {0.0f, 20.0f}, {0.0f, -20.0f}};
        for (const Vector2& side : sides) {
            if (gone()) break;
            walk_on_island(d, at + side, 4.0, 12.0); // round the stairs down, which would end the island run
            // Close enough for the pickaxe's reach, even where the rock's body kept the player off the spot.
            if ((d.player_position() - at).length() > 30.0f) continue;
            for (int i = 0; i < 60 && !gone(); ++i) d.attack_at(at, 1, 24);
        }
        if (!gone()) {
            given_up.insert(id.value);
            continue;
        }
        ++mined;
        collect_pickups_near(d, at, 120.0);
    }
    if (required) {
        ASSERT_GE(count_in_backpack(item), want) << "the " << mineral << " rocks gave too little";
    }
}

// The forged daggers in the backpack (the bought ones carry no forging).
std::vector<std::shared_ptr<ItemData>> forged_daggers() {
    std::vector<std::shared_ptr<ItemData>> out;
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->has_item() && slot->get_item_data()->get_template_path() == DAGGER &&
                slot->get_item_data()->forged_quench_count > 0)
                out.push_back(slot->get_item_data());
    return out;
}

// The menu's forge: the weapon category, the dagger in the item list, start, the hammer (the coins cover
// the whole stretch), the quench and the finish.
void forge_a_dagger(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    d.click(menu->blacksmith_button);
    d.frames(5);
    ForgeWorkshop* forge = menu->get_forge_workshop();
    ASSERT_TRUE(forge != nullptr && forge->is_visible_in_tree());
    choose(d, forge->category_option, ForgeRecipe::WEAPON);
    int dagger_id = -1;
    for (int i = 0; i < forge->item_option->get_item_count(); ++i)
        if (forge->item_option->get_item_text(i) == LocaleManager::tr("匕首"))
            dagger_id = forge->item_option->get_item_id(i);
    ASSERT_GE(dagger_id, 0) << "the forge lists no dagger";
    choose(d, forge->item_option, dagger_id);
    ASSERT_NE(forge->state().recipe(), nullptr);
    ASSERT_EQ(forge->state().recipe()->base_item_path, DAGGER);
    ASSERT_FALSE(forge->start_button->is_disabled()) << "the gathered wood, iron and coal do not pay for a dagger";
    d.click(forge->start_button);
    d.frames(3);
    ASSERT_TRUE(forge->hammer_button->is_visible_in_tree());
    d.click(forge->hammer_button);
    ASSERT_TRUE(d.run_until([&] { return forge->quench_button->is_visible_in_tree(); }, 3.0));
    d.click(forge->quench_button);
    d.frames(3);
    ASSERT_TRUE(forge->complete_button->is_visible_in_tree());
    d.click(forge->complete_button);
    ASSERT_TRUE(d.run_until([&] { return !forge->is_visible_in_tree(); }, 3.0)) << "the forge did not close";
}

// The item chooser: the cell of `item` clicked and the choice confirmed.
void choose_in_popup(GameDriver& d, ItemSelectPopup* popup, const std::vector<std::shared_ptr<ItemData>>& items) {
    ASSERT_NE(popup, nullptr) << "no item chooser opened";
    for (const auto& item : items) {
        int64_t index = -1;
        const auto& entries = popup->get_entries();
        for (size_t i = 0; i < entries.size() && index < 0; ++i)
            if (entries[i].item == item) index = int64_t(i);
        ASSERT_GE(index, 0) << "the chooser does not list " << item->name;
        ASSERT_NE(popup->get_cell(index), nullptr);
        d.click(popup->get_cell(index));
        d.frames(2);
    }
    ASSERT_FALSE(popup->get_confirm_button()->is_disabled());
    d.click(popup->get_confirm_button());
    d.frames(3);
}

// The home island's enhancer: talked to with E, its button opens the enhance panel, the pick slot the
// chooser, the forged dagger chosen, and one press of the action button raises it a level.
void enhance_at_home(GameDriver& d, const std::shared_ptr<ItemData>& dagger) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    d.click(menu->my_island_button);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MyIslandScene>() != nullptr && d.player() != nullptr; }, 30.0))
        << "the home island entry did not lead home";
    d.seconds(1.5);
    auto* enhancer = d.find_node<EnhancerNpc>();
    ASSERT_NE(enhancer, nullptr) << "the home island has no enhancer";
    // The blacksmith stands 40 px east of the enhancer and the farmhouse south-west of it, and the
    // player's interact target is chosen as it enters a reach: the player comes in from the north, clear
    // of both.
    d.walk_to(enhancer->get_global_position() + Vector2(0.0f, -60.0f), 6.0, 12.0);
    ASSERT_TRUE(d.walk_beside(enhancer, 12.0f)) << "the player did not reach the enhancer";
    d.tap_key(Key::E);
    Button* talk = wait_for_button(d, EnhancerNpc::ENHANCE_BUTTON_TEXT);
    ASSERT_NE(talk, nullptr) << "talking to the enhancer offered no enhancing (can talk "
                             << enhancer->get_can_interact() << ", "
                             << (enhancer->get_global_position() - d.player_position()).length() << " px away; target "
                             << (d.find_node<Player>()->get_current_interact_target()
                                     ? std::string(d.find_node<Player>()->get_current_interact_target()->get_path())
                                     : std::string("none"))
                             << ")";
    d.click(talk);
    d.frames(3);
    auto* panel = d.find_node<EnhancePanel>();
    ASSERT_TRUE(panel != nullptr && panel->is_visible_in_tree()) << "the enhancer's button opened no panel";
    d.click(panel->pick_slot);
    d.frames(3);
    choose_in_popup(d, d.find_node<ItemSelectPopup>(), {dagger});
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(panel->get_selected_item(), dagger);
    ASSERT_TRUE(panel->action_button->is_visible_in_tree() && !panel->action_button->is_disabled())
        << "the panel does not offer the enhancement";
    d.click(panel->action_button);
    d.frames(3);
    EXPECT_EQ(panel->get_phase(), EnhancePanel::Phase::RESULT);
    EXPECT_EQ(dagger->enhance_level, 1);
    d.click(panel->close_button);
    d.frames(3);
    EXPECT_EQ(d.find_node<EnhancePanel>(), nullptr) << "the enhance panel's close left it standing";
    ASSERT_TRUE(leave_to_main_menu(d));
}

// The daggers of the backpack, any star.
std::vector<std::shared_ptr<ItemData>> daggers() {
    std::vector<std::shared_ptr<ItemData>> out;
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->has_item() && slot->get_item_data()->get_template_path() == DAGGER)
                out.push_back(slot->get_item_data());
    return out;
}

std::shared_ptr<SlotData> slot_holding(const std::shared_ptr<ItemData>& item) {
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->get_item_data() == item) return slot;
    return nullptr;
}

// Commits `text` to the focused field, as a keyboard or an input method does.
void type_text(GameDriver& d, const std::string& text) {
    InputEventTextInput event(text);
    Input::get_singleton().parse_input_event(event);
    d.frames(2);
}

// Brings the stack of backpack cell `from` to hot bar cell `to` with the backpack open: a click takes it,
// a click on `to` puts it down (taking what lay there) and a click on `from` puts that back. Answers the
// key that takes the cell in hand.
Key bring_to_hot_bar(GameDriver& d, int64_t from, int64_t to) {
    if (from == to) return hot_bar_key(to);
    d.tap_key(Key::TAB);
    d.frames(8);
    auto* ui = d.find_node<InventoryInterface>();
    EXPECT_TRUE(ui != nullptr && ui->is_visible()) << "the inventory key did not open the backpack";
    if (ui != nullptr && ui->is_visible()) {
        InventoryGridPanel* grid = grid_of(ui->get_player_panel());
        d.click(centre_of(grid->get_cell(from)));
        d.click(centre_of(grid->get_cell(to)));
        d.click(centre_of(grid->get_cell(from)));
        d.tap_key(Key::TAB);
        d.frames(4);
    }
    return hot_bar_key(to);
}

} // namespace

TEST(ForgeNewPlayerPlaythrough, FirstRunGathersForgesEnhancesStarsNamesAndHits) {
    using K = ProfileKeys;
    Json profile = {
        {K::VERSION, K::SAVE_VERSION},       {K::COINS, 40000},
        {K::CURRENT_ISLAND_DAY, 1},          {K::CURRENT_ISLAND_IS_NIGHT, false},
        {K::INVENTORY_SLOTS, Json::array()}, {K::EQUIP_SLOTS, forged_set_worn("银")},
    };
    // The hot bar's eight cells left free for the starter sword and what the shop sells; the core and the
    // staff lie in the backpack's second row.
    Json& slots = profile[K::INVENTORY_SLOTS];
    for (int i = 0; i < 8; ++i) slots.push_back(nullptr);
    slots.push_back(stack(MAGIC_CORE));
    slots.push_back(stack(SPAWN_STAFF));
    save_profile(profile);
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    // The backpack is empty (the starter sword comes with the first run): the pickaxe takes the hot bar's
    // first cell, the axe its second, where the island's chopping takes it from.
    buy_at_the_forge_shop(d, {PICKAXE, AXE, DAGGER});
    if (HasFatalFailure()) return;
    const int64_t axe_cell = first_slot_of(AXE), pickaxe_cell = first_slot_of(PICKAXE);
    ASSERT_EQ(pickaxe_cell, 0);
    ASSERT_EQ(axe_cell, 1);

    // The island: the nearest rock while the day is young (ore rocks are few and far), trees for wood, then
    // more rocks for iron and coal while the day lasts; what the day leaves ungathered is bought at home.
    ASSERT_TRUE(start_island_from_menu(d));
    mine_until(d, Key::KEY_1, "*", "", 1, false, 1);
    if (HasFatalFailure()) return;
    for (int trees = 0; count_in_backpack(Tree::WOOD_ITEM) < DAGGER_WOOD; ++trees) {
        ASSERT_LT(trees, 12) << "twelve trees gave only " << count_in_backpack(Tree::WOOD_ITEM) << " wood";
        const DayNightCycle* cycle = island(d) != nullptr ? island(d)->get_cycle() : nullptr;
        if (trees > 0 && cycle != nullptr && cycle->time_left_sec < 50.0) break; // the rocks' time
        Vector2 felled;
        ASSERT_TRUE(chop_a_tree(d, &felled))
            << "after " << trees << " trees and " << count_in_backpack(Tree::WOOD_ITEM) << " wood; health "
            << (d.player() ? d.player()->get_current_health() : -1) << ", night "
            << (island(d) ? island(d)->get_cycle()->is_night : false) << ", in hand " << item_in_slot(1) << " at "
            << d.player_position().x << ", " << d.player_position().y;
        collect_pickups_near(d, felled, 120.0);
    }
    const int64_t wood_gathered = count_in_backpack(Tree::WOOD_ITEM);
    ASSERT_GT(wood_gathered, 0) << "no tree was felled";
    // Ore rocks are few and the island is new each run: what its reach holds is mined, the rest of the
    // iron and coal is bought at home. At least one rock is mined.
    mine_until(d, Key::KEY_1, "Iron", ForgeInventoryUtil::IRON_PATH, DAGGER_IRON, false);
    if (HasFatalFailure()) return;
    mine_until(d, Key::KEY_1, "Coal", ForgeInventoryUtil::COAL_PATH, DAGGER_COAL, false);
    if (HasFatalFailure()) return;
    const int64_t iron_gathered = count_in_backpack(ForgeInventoryUtil::IRON_PATH);
    const int64_t coal_gathered = count_in_backpack(ForgeInventoryUtil::COAL_PATH);
    // An island without an ore rock in reach before dusk: a plain rock nearby is mined instead.
    if (iron_gathered + coal_gathered == 0) mine_until(d, Key::KEY_1, "Rock", STONE_ITEM, 1, false);
    if (HasFatalFailure()) return;
    ASSERT_GT(iron_gathered + coal_gathered + count_in_backpack(STONE_ITEM), 0) << "no rock was mined";
    ASSERT_TRUE(leave_to_main_menu(d));

    // Home: the iron and coal the island lacked bought a unit at a time, a dagger forged from what was gathered, and
    // a second dagger bought at the restocked shop.
    if (wood_gathered < DAGGER_WOOD) buy_units_at_the_forge_shop(d, Tree::WOOD_ITEM, DAGGER_WOOD - wood_gathered);
    if (HasFatalFailure()) return;
    if (coal_gathered < DAGGER_COAL)
        buy_units_at_the_forge_shop(d, ForgeInventoryUtil::COAL_PATH, DAGGER_COAL - coal_gathered);
    if (HasFatalFailure()) return;
    if (iron_gathered < DAGGER_IRON)
        buy_units_at_the_forge_shop(d, ForgeInventoryUtil::IRON_PATH, DAGGER_IRON - iron_gathered);
    if (HasFatalFailure()) return;
    ASSERT_GE(count_in_backpack(ForgeInventoryUtil::IRON_PATH), DAGGER_IRON);
    const int64_t coal_before = count_in_backpack(ForgeInventoryUtil::COAL_PATH);
    forge_a_dagger(d);
    if (HasFatalFailure()) return;
    ASSERT_EQ(forged_daggers().size(), 1u) << "the forge gave no dagger";
    EXPECT_EQ(count_in_backpack(ForgeInventoryUtil::COAL_PATH), coal_before - DAGGER_COAL) << "the forge took no coal";
    buy_at_the_forge_shop(d, {DAGGER});
    if (HasFatalFailure()) return;
    ASSERT_EQ(count_in_backpack(DAGGER), 3);
    const std::shared_ptr<ItemData> forged = forged_daggers().front();

    // The home island's enhancer: +1.
    enhance_at_home(d, forged);
    if (HasFatalFailure()) return;
    EXPECT_EQ(count_in_backpack(MAGIC_CORE), 0);

    // The anvil: the three daggers joined into one with a star more.
    MainMenu* menu = d.find_node<MainMenu>();
    d.click(menu->anvil_button);
    d.frames(3);
    click_action(d, "star_upgrade");
    if (HasFatalFailure()) return;
    click_action(d, ""); // the one group: the daggers
    if (HasFatalFailure()) return;
    choose_in_popup(d, d.wait_shown<ItemSelectPopup>(), daggers());
    if (HasFatalFailure()) return;
    ASSERT_EQ(daggers().size(), 1u) << "the star upgrade did not join the three daggers";
    const std::shared_ptr<ItemData> starred = daggers().front();
    EXPECT_EQ(starred->star_level, 1);
    EXPECT_EQ(starred->enhance_level, 1) << "the joined dagger lost the enhancement";

    // The anvil again: the dagger named.
    const int64_t coins_before_name = coins();
    d.click(menu->anvil_button);
    d.frames(3);
    click_action(d, "name_weapon");
    if (HasFatalFailure()) return;
    choose_in_popup(d, d.wait_shown<ItemSelectPopup>(), {starred});
    if (HasFatalFailure()) return;
    auto* dialog = d.find_node<InputDialog>();
    ASSERT_TRUE(dialog != nullptr && dialog->is_visible_in_tree()) << "choosing the dagger asked for no name";
    d.click(dialog->get_line_edit());
    type_text(d, WEAPON_NAME);
    d.click(dialog->get_confirm_button());
    d.frames(3);
    ASSERT_NE(slot_holding(starred), nullptr);
    EXPECT_EQ(slot_holding(starred)->custom_name, WEAPON_NAME);
    EXPECT_EQ(coins(), coins_before_name - AnvilService::WEAPON_NAME_COST);

    // The island: the staff calls up a training dummy, the named dagger in hand hits it.
    ASSERT_TRUE(start_island_from_menu(d));
    const int64_t staff_from = first_slot_of(SPAWN_STAFF);
    ASSERT_GE(staff_from, 0);
    d.tap_key(bring_to_hot_bar(d, staff_from, 7));
    ASSERT_EQ(item_in_slot(7), SPAWN_STAFF);
    EnemyScarecrow* dummy = call_up_a_dummy(d);
    ASSERT_NE(dummy, nullptr);
    int64_t dagger_cell = -1;
    if (auto inventory = backpack())
        for (size_t i = 0; i < inventory->slot_datas.size(); ++i)
            if (inventory->slot_datas[i] && inventory->slot_datas[i]->get_item_data() == starred)
                dagger_cell = int64_t(i);
    ASSERT_GE(dagger_cell, 0);
    d.tap_key(bring_to_hot_bar(d, dagger_cell, 6));
    ASSERT_EQ(slot_holding(starred), backpack()->slot_datas[6]) << "the named dagger did not reach the hot bar";
    d.frames(5);
    const int64_t full = dummy->health_component->get_current_health();
    const Vector2 at = dummy->get_global_position();
    d.walk_to(at + Vector2(d.player_position().x < at.x ? -12.0f : 12.0f, 0.0f), 2.0, 6.0);
    // The dummy grows out of the ground first; its body stands above its feet.
    d.seconds(2.0);
    const ObjectID dummy_id = dummy->get_instance_id();
    for (int i = 0; i < 8 && dummy->health_component->get_current_health() == full; ++i) {
        d.attack_at(dummy->get_global_position() + Vector2(0.0f, -12.0f), 1, 24);
        ASSERT_NE(object_from_id<EnemyScarecrow>(dummy_id), nullptr);
    }
    Player* hand = d.find_node<Player>();
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(hand->get_equipped_tool_data(), nullptr) << "nothing in hand";
    EXPECT_EQ(hand->get_equipped_tool_data()->get_template_path(), DAGGER) << "the dagger is not in hand";
    EXPECT_LT(dummy->health_component->get_current_health(), full)
        << "the named dagger did not hurt the dummy (" << (dummy->get_global_position() - d.player_position()).length()
        << " px away, paused " << d.tree().is_paused() << ", state " << int(dummy->active_state) << ", tool "
        << (hand->get_current_tool() != nullptr ? hand->get_current_tool()->get_class() : std::string("none")) << ")";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(ForgeNewPlayerPlaythrough, SecondRunFindsTheNamedEnhancedStarredDagger) {
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    const auto found = daggers();
    ASSERT_EQ(found.size(), 1u) << "the backpack holds " << found.size() << " daggers";
    EXPECT_EQ(found.front()->star_level, 1);
    EXPECT_EQ(found.front()->enhance_level, 1);
    EXPECT_GT(found.front()->forged_quench_count, 0);
    ASSERT_NE(slot_holding(found.front()), nullptr);
    EXPECT_EQ(slot_holding(found.front())->custom_name, WEAPON_NAME);
    EXPECT_EQ(count_in_backpack(AXE), 1);
    EXPECT_EQ(count_in_backpack(PICKAXE), 1);
}
