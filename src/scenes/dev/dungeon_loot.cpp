/*
 * Shows the loot rules at work beside the figures they should give, and opens the arenas and level
 * lists on other pages. The page is read once in the constructor, which chooses the level; _ready
 * then adds what that page needs. Only the default page makes _panel, and that pointer also
 * decides whether the dev keys work. There a key changes the depth, enemy or chest settings, a
 * text is built from them, and _refresh puts it under the header.
 */
#include "src/scenes/dev/dungeon_loot.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/dungeon/dungeon_merchant_stock.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/resources/world/other_world_chest_loot.hpp"
#include "src/scenes/entities/npc/mysterious_elder.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/boss_challenge/boss_challenge_level.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"
#include "src/scenes/ui/boss_challenge_select/boss_challenge_select.hpp"
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"

QM_REGISTER_SCENE(DungeonLootDevScene::SCENE_PATH, DungeonLootDevScene)

namespace {
constexpr const char* CAVE_SCROLLS[] = {"res://resources/items/rare/神秘洞窟传送卷轴",
                                        "res://resources/items/rare/Vastrel洞窟传送卷轴",
                                        "res://resources/items/rare/恐怖洞窟传送卷轴"};
// The columns are label, elite and boss. The order is tied to the switch in _enemy_key, which
// picks by index, so a new row needs a matching case there. Bosses are marked elite too, which is
// why the code below tests boss before elite.
constexpr DungeonLootDevScene::Enemy ENEMIES[] = {{"elite", true, false},
                                                  {"boss", true, true},
                                                  {"swordfish", false, false},
                                                  {"elite shooter", true, false},
                                                  {"eye boss", true, true}};
// One boss per band of ten depths, indexed by _enemy_key; the list needs ten entries because the
// band runs from 0 to 9.
constexpr const char* BOSS_KEYS[] = {"EnemyBossMinotaur",    "EnemyBossCaster",      "EnemyBossStoneStatue",
                                     "EnemyBossDarkWarrior", "CrystalKnight",        "EnemyBossBloodfiend",
                                     "EnemyBossCorruption",  "EnemyBossElementMage", "EnemyBossHellCat",
                                     "EnemyBossCursedSpirit"};

std::string pct(double share) {
    char buf[32];
    // Pads the number to five characters so that the columns line up: 0.05 becomes two spaces and
    // "5.0%".
    std::snprintf(buf, sizeof buf, "%5.1f%%", share * 100.0);
    return buf;
}
} // namespace

DungeonLootDevScene::DungeonLootDevScene() {
    set_name("DungeonLootDevScene");
    _page = OS::get_environment(PAGE_ENV);
    if (_page == "3") {
        int64_t depth = 10;
        // atoll gives 0 for text that is not a number, and the lower bound turns that or a
        // negative depth into 1. Unset keeps 10. This depth is separate from _depth, which the
        // loot panel uses.
        if (const std::string d = OS::get_environment(DEPTH_ENV); !d.empty())
            depth = std::max<int64_t>(1, std::atoll(d.c_str()));
        auto level = std::make_unique<BossChallengeLevel>();
        level->configure_boss_challenge(depth);
        current_dungeon_depth = depth;
        get_level_container()->add_child(std::move(level));
        is_in_hub = false;
    } else if (_page == "4") {
        auto level = std::make_unique<MysteriousCaveLevel>();
        level->configure_cave("神秘洞窟", 0, 100);
        get_level_container()->add_child(std::move(level));
        is_in_hub = false;
    } else if (_page != "2") {
        // The default page and pages 5 and 6 come here, the last two having their list opened over
        // the room. Page 2 adds no level of its own.
        if (std::unique_ptr<Node> room = SceneRegistry::instantiate(TEST_ROOM_SCENE))
            get_level_container()->add_child(std::move(room));
    }
}

void DungeonLootDevScene::_ready() {
    Game::_ready();
    PlayerBody* player = get_player();
    if (_page == "2") {
        std::shared_ptr<InventoryData> bag = player != nullptr ? player->get_inventory_data() : nullptr;
        // Without a player or a backpack the scrolls are left out, and a scroll that does not load
        // is skipped.
        if (bag != nullptr)
            for (const char* path : CAVE_SCROLLS)
                if (auto item = ItemTemplates::load_item(path, "DungeonLootDevScene")) bag->pick_up_item(item, 1);
        return;
    }
    if (_page == "3" || _page == "4") return;
    if (_page == "5" || _page == "6") {
        // The main menu's two depth lists over a best depth of 35 (the menu holds them the same way).
        if (auto* pm = autoload<PlayerManager>()) pm->record_dungeon_depth(35);
        // The two panel classes are siblings, so one branch is cast to the base to give the
        // conditional a common type.
        LevelSelectPanel* panel = _page == "5"
                                      ? static_cast<LevelSelectPanel*>(get_ui_root()->make_child<DungeonDepthSelect>())
                                      : get_ui_root()->make_child<BossChallengeSelect>();
        // Opening is deferred, and the panel could be gone by then, so the callback holds a weak
        // reference and checks it.
        WeakRef<LevelSelectPanel> weak(panel);
        get_tree()->call_deferred([weak] {
            if (LevelSelectPanel* p = weak.get()) p->open();
        });
        return;
    }
    // The elder needs a y-sorted node to stand in and is left out without one. His stock is set up
    // once, for the starting depth; later depth keys do not touch him, while M builds a shop for
    // the depth shown.
    if (auto* level = dynamic_cast<Level*>(_get_current_level()); level != nullptr && level->get_y_sort() != nullptr) {
        auto elder = std::make_unique<MysteriousElderNpc>();
        elder->setup_shop_for_depth(_depth);
        elder->set_position((player != nullptr ? player->get_position() : Vector2()) + Vector2(56.0f, 0.0f));
        level->get_y_sort()->add_child(std::move(elder));
    }
    // The other pages have returned by now, so their _panel stays null and their keys go straight
    // to the game.
    _panel = get_ui_root()->make_child<Label>();
    _panel->set_name("LootPanel");
    _panel->set_meta("i18n_src", std::string());
    _panel->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _panel->set_position({6.0f, 6.0f});
    GameTheme::apply(_panel);
    _panel->add_theme_font_size_override("font_size", 7);
    _panel->add_theme_constant_override("outline_size", 2);
    _panel->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.9f));
    _refresh(roll_shares());
}

std::string DungeonLootDevScene::_enemy_key() const {
    switch (_enemy) {
    case 0: return "EnemyNormal";
    case 1: {
        // Depths 1 to 9 give band 0, 35 gives band 3 and 90 or more gives band 9, so deep floors
        // keep the last boss instead of running past the list.
        const int64_t band = std::min<int64_t>(9, (std::max<int64_t>(1, _depth)) / 10);
        return BOSS_KEYS[band];
    }
    case 2: return "EnemySwordFish";
    case 3: return "EnemyShooter";
    default: return "EnemyBossEye";
    }
}

std::string DungeonLootDevScene::_header() const {
    const Enemy& e = ENEMIES[_enemy];
    return "depth " + std::to_string(_depth) + " (Up/Down, PgUp/PgDn)   enemy " + e.label + " " + _enemy_key() +
           " (Tab)   R roll 1000 kills\nC next chest   T jungle/other world   [ ] jungle chest tier   L legendary   "
           "M elder's shop\n";
}

// Replaces the whole text, so the header always shows the settings as they stand after the key.
void DungeonLootDevScene::_refresh(const std::string& body) {
    if (_panel != nullptr) _panel->set_text(_header() + body);
}

// Each simulated kill tries the exclusive table first and the special drop only if that gave
// nothing, so one kill never counts in both. A plain enemy has no special roll. Guaranteed boss
// pieces are counted on top and do not enter the ranking by name.
std::string DungeonLootDevScene::roll_shares() {
    using DLT = DungeonLootTables;
    const Enemy& e = ENEMIES[_enemy];
    const std::string key = _enemy_key();
    std::map<std::string, int> counts, categories;
    int exclusive = 0, special = 0, guaranteed = 0;
    for (int i = 0; i < ROLLS; ++i) {
        std::shared_ptr<ItemData> item = ExclusiveLootTables::try_roll_for(key, e.boss, e.elite, 0.0);
        if (item != nullptr) {
            ++exclusive;
            ++counts[ItemDisplay::get_item_name(item.get())];
        } else if (e.elite || e.boss) {
            item = DLT::roll_special_drop(_depth, e.boss);
            if (item != nullptr) {
                ++special;
                const std::string path = item->get_template_path();
                // The consumable test comes first, so a consumable counts as a potion whatever its
                // path. The rfind from position 0 tests whether the path begins with the equipment
                // folder; anything else falls under weapon or tool.
                const char* kind = dynamic_cast<const ItemDataConsumable*>(item.get()) != nullptr ? "(special potion) "
                                   : path.rfind("res://resources/equip/", 0) == 0                 ? "(special armour) "
                                                                                  : "(special weapon/tool) ";
                ++categories[kind];
                // The kind is part of the name here, so a special drop is ranked apart from an
                // exclusive one of the same name.
                ++counts[kind + ItemDisplay::get_item_name(item.get())];
            }
        }
        // At this point item may be an exclusive drop, a special drop or null; a boss kill that
        // did not yield boss equipment gets the guaranteed roll.
        if (e.boss && (item == nullptr || !ExclusiveLootTables::is_boss_equipment_item(item.get())))
            if (ExclusiveLootTables::roll_guaranteed_for(key) != nullptr) ++guaranteed;
    }
    const double own = ExclusiveLootTables::own_drop_chance(key, e.boss, e.elite);
    const double rod = e.elite && !e.boss ? 0.05 : 0.0;
    // The chance that at least one of two independent rolls hits: with rod 0.05 and own 0.2 it is
    // 0.05 + 0.95 * 0.2 = 0.24. For bosses and plain enemies rod is 0, which leaves own alone.
    const double excl_rule = rod + (1.0 - rod) * own;
    const double special_rule = e.boss    ? DLT::get_boss_special_drop_chance(_depth)
                                : e.elite ? DLT::get_elite_special_drop_chance(_depth)
                                          : 0;
    std::string out = std::to_string(ROLLS) + " kills of " +
                      (std::string_view("aeiou").find(e.label[0]) != std::string_view::npos ? "an " : "a ") + e.label +
                      " (" + key + ") at depth " + std::to_string(_depth) +
                      ": the share of each drop, the rules' figure beside\n";
    out += "exclusive " + pct(double(exclusive) / ROLLS) + "  (rule " + pct(excl_rule) + ")\n";
    // The special roll happens only after an exclusive miss, so its rule is scaled by that miss:
    // 0.24 exclusive and a special chance of 0.5 give 0.76 * 0.5 = 0.38.
    out += "special   " + pct(double(special) / ROLLS) + "  (rule " + pct((1.0 - excl_rule) * special_rule) + ")\n";
    if (e.boss) out += "guaranteed boss piece " + pct(double(guaranteed) / ROLLS) + "\n";
    // The rule splits the special share into quarters: one for potions, one for armour and two for
    // weapons and tools. A share of 0.38 becomes 0.095, 0.095 and 0.19. A kind that never dropped
    // has no line.
    for (const auto& [kind, n] : categories)
        out +=
            "  " + kind + pct(double(n) / ROLLS) + "  (rule " +
            pct((1.0 - excl_rule) * special_rule / 4.0 * (kind == std::string("(special weapon/tool) ") ? 2.0 : 1.0)) +
            ")\n";
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [name, n] : counts) ranked.emplace_back(n, name);
    // The map is ordered by name, so the counts are copied into pairs and sorted with the largest
    // first. Names with equal counts have no fixed order, and only the first ten are printed.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < ranked.size() && i < 10; ++i)
        out += "  " + pct(double(ranked[i].first) / ROLLS) + "  " + ranked[i].second + "\n";
    return out;
}

std::string DungeonLootDevScene::show_chest() {
    // A new generator starts from _seed on each call, so the rolls do not depend on chests shown
    // before.
    RandomNumberGenerator rng(_seed);
    ChestSlots::Slots slots;
    // The tier matters only in the jungle; [ and ] still change it in the other world, where it
    // takes effect after switching back.
    if (_jungle)
        slots = _legendary ? JungleDeepChestLoot::generate_legendary_slots(_tier, rng)
                           : JungleDeepChestLoot::generate_slots(_tier, rng);
    else
        slots = _legendary ? OtherWorldChestLoot::generate_legendary_slots(rng)
                           : OtherWorldChestLoot::generate_slots(0, rng);
    std::string out = std::string(_jungle ? "deep jungle" : "other world") + (_legendary ? " legendary" : "") +
                      " chest, seed " + std::to_string(_seed) + (_jungle ? ", tier " + std::to_string(_tier) : "") +
                      "\n";
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] != nullptr)
            out += "  slot " + std::to_string(i) + ": " + ItemDisplay::get_slot_display_name(slots[i].get()) + " x" +
                   std::to_string(slots[i]->get_quantity()) + "\n";
    // The seed moves on after the text is built, so the printed seed is the one used. Switching
    // world, tier or legendary therefore shows the next seed, not the same chest under new
    // settings.
    ++_seed;
    return out;
}

void DungeonLootDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (_panel == nullptr || key == nullptr || !key->pressed || key->echo) return Game::_unhandled_input(event);
    // Stays empty for the depth keys, Tab and M, which makes the last line roll a fresh set of
    // kills.
    std::string body;
    switch (key->keycode) {
    case Key::UP: _depth += 1; break;
    case Key::DOWN: _depth = std::max<int64_t>(1, _depth - 1); break;
    case Key::PAGEUP: _depth += 10; break;
    case Key::PAGEDOWN: _depth = std::max<int64_t>(1, _depth - 10); break;
    case Key::TAB: _enemy = (_enemy + 1) % int(std::size(ENEMIES)); break;
    case Key::R: body = roll_shares(); break;
    case Key::C: body = show_chest(); break;
    case Key::T:
        _jungle = !_jungle;
        body = show_chest();
        break;
    case Key::BRACKETLEFT:
        // Held at 0: from the starting tier 6 one press gives 0, and another leaves it there. The
        // other bracket stops at MAX_TIER in the same way.
        _tier = std::max<int64_t>(0, _tier - 6);
        body = show_chest();
        break;
    case Key::BRACKETRIGHT:
        _tier = std::min<int64_t>(JungleDeepChestLoot::MAX_TIER, _tier + 6);
        body = show_chest();
        break;
    case Key::L:
        _legendary = !_legendary;
        body = show_chest();
        break;
    case Key::M:
        // Without the GameEvents autoload no shop opens, but the key still counts as handled.
        if (auto* events = autoload<GameEvents>())
            events->emit_transaction("神秘货摊", DungeonMerchantStock::build_elder_shop(_depth));
        break;
    default: return Game::_unhandled_input(event);
    }
    event.set_handled(true);
    _refresh(body.empty() ? roll_shares() : body);
}
