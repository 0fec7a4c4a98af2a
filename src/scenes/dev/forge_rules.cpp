/*
 * Runs the forge, star upgrade and enhancing rules from the keyboard and prints their results as
 * text beside two inventory grids. A forge in work is a non-null recipe plus its counters, affixes
 * and quench bonuses; begin_forge() pays and opens it, strike() and quench() advance it, and
 * finish() or abandon() ends it. The first three store the whole state after a successful step, so
 * _restore_record() can resume it when the scene starts again. Upgrading and enhancing use swords
 * made here and leave the forge alone. Key presses run one action and then _refresh(), which
 * rebuilds the labels from the current state.
 */
#include "src/scenes/dev/forge_rules.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_economy.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip_content.hpp"

QM_REGISTER_SCENE(ForgeRulesDevScene::SCENE_PATH, ForgeRulesDevScene)

namespace {

constexpr const char* WHO = "ForgeRulesDevScene";
constexpr const char* FORGE_SWORD = "res://resources/tools/weapons/sword";
// Enough for enhancing to +15 a few times over.
constexpr int64_t DEV_COINS = 2000000000;

// The size is set together with word wrapping, so long lines break at the width given here.
Label* text_label(Node* parent, Vector2 at, Vector2 size) {
    auto* l = parent->make_child<Label>("");
    l->set_position(at);
    l->set_size(size);
    l->add_theme_font_size_override("font_size", 7);
    l->set_autowrap_mode(TextWrap::WORD);
    return l;
}

// Three decimals, so 1.6 is shown as 1.600.
std::string fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Asks whether the template exists before loading it and gives null if not, so that callers can
// leave out a material the game does not have.
std::shared_ptr<ItemData> load(const char* path) {
    if (!ItemTemplates::template_exists(path)) return nullptr;
    return ItemTemplates::load_item(path, WHO);
}

// A forged longsword of the forge's recipe with an affix, its power and quenches.
std::shared_ptr<ItemData> forged_sword(const std::string& affix, std::vector<double> bonuses, int64_t enhance) {
    const ForgeRecipe recipe{"w_sword", FORGE_SWORD, true};
    std::shared_ptr<ItemData> item = ForgeQuality::build_result_item(&recipe, affix, bonuses);
    if (!item) return nullptr;
    // Quench data is written only if there are bonuses, the same rule finish() follows. An empty
    // list therefore gives a sword without quenches, like a forge finished before its first one.
    if (!bonuses.empty()) ForgeQuality::apply_quench_metadata(item.get(), bonuses);
    item->enhance_level = enhance;
    return item;
}

// Flattens the tooltip into plain text. The name comes first and the description last, and empty
// parts are left out so that no blank lines appear.
std::string tooltip_text(const ItemData* item) {
    if (item == nullptr) return "(no product)";
    const ItemTooltipContent c = ItemTooltipContent::build(item);
    std::string out = c.name;
    for (const std::string* line : {&c.type, &c.damage, &c.speed, &c.defence, &c.value}) {
        if (!line->empty()) out += "\n" + *line;
    }
    if (!c.description.empty()) out += "\n" + c.description;
    return out;
}

} // namespace

ForgeRulesDevScene::ForgeRulesDevScene() { set_name("ForgeRulesDevScene"); }

void ForgeRulesDevScene::_ready() {
    // Has to come before the first item is loaded, which happens in refill_materials() and
    // forged_sword() below.
    ItemTemplates::ensure_kinds_registered();
    auto* backdrop = make_child<ColorRect>(Color::from_html("#14161A"));
    backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    backdrop->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // Filled before _restore_record(), which searches this list to put the cursor on the saved
    // recipe.
    recipes = ForgeCatalog::build_recipes();
    // Box and backpack are shared with the grid panels further down, so the panels show the same
    // slots that the forge pays from. The slots must exist before refill_materials() puts goods
    // into them.
    box = std::make_shared<InventoryData>();
    box->slot_datas.resize(8);
    backpack = std::make_shared<InventoryData>();
    backpack->slot_datas.resize(16);
    refill_materials();
    enhance_item = forged_sword("sharp", {0.25}, 0);
    // Tops the purse up to DEV_COINS and does not add the full sum: with 500 coins it adds
    // 1999999500, and a richer player gets nothing.
    if (PlayerManager* manager = autoload<PlayerManager>(); manager != nullptr && manager->coins < DEV_COINS)
        manager->add_coins(DEV_COINS - manager->coins);

    _recipes_label = text_label(this, {4, 4}, {232, 180});
    _record_label = text_label(this, {240, 4}, {236, 120});
    _lower_label = text_label(this, {240, 126}, {236, 60});
    auto* box_grid = make_child<InventoryGridPanel>();
    box_grid->set_name("MaterialBox");
    box_grid->set_panel_title("Box");
    box_grid->set_position({4, 190});
    box_grid->set_inventory_data(box);
    auto* pack_grid = make_child<InventoryGridPanel>();
    pack_grid->set_name("Backpack");
    pack_grid->set_panel_title("Backpack");
    pack_grid->set_position({240, 190});
    pack_grid->set_inventory_data(backpack);
    // Runs after the refill so that its message about the saved forge replaces the refill message,
    // and before the demo so that the demo goes on with a restored forge.
    _restore_record();
    if (OS::get_environment("QUELMOR_DEV_PAGE") == "2") play_demo();
    _refresh();
}

void ForgeRulesDevScene::play_demo() {
    // A restored forge is continued, and its counters then start above zero. From a new forge,
    // with all strikes paid, the demo ends at 32 strikes, one quench and 12 strikes in the current
    // segment.
    if (!recipe) begin_forge();
    for (int i = 0; i < 20; ++i) strike();
    quench();
    for (int i = 0; i < 12; ++i) strike();
    upgrade_three_swords();
    if (enhance_item) enhance_item->enhance_level = 10;
    for (int i = 0; i < 3; ++i) enhance_once();
}

// The order is the order of payment: the box is emptied first, then the backpack. Calls that take
// this list depend on it.
std::vector<std::shared_ptr<InventoryData>> ForgeRulesDevScene::_grids() const { return {box, backpack}; }

// Empties both grids before filling them, so finished products and upgraded swords lying there are
// removed as well.
void ForgeRulesDevScene::refill_materials() {
    for (auto& slot : box->slot_datas) slot = nullptr;
    for (auto& slot : backpack->slot_datas) slot = nullptr;
    // The box gets small amounts on purpose of the payment order: a cost of 15 iron takes the 10
    // here and 5 from the backpack.
    const std::pair<const char*, int64_t> box_goods[] = {{ForgeInventoryUtil::COAL_PATH, 6},
                                                         {ForgeInventoryUtil::WOOD_PATH, 40},
                                                         {ForgeInventoryUtil::IRON_PATH, 10},
                                                         {ForgeInventoryUtil::SILVER_PATH, 12},
                                                         {EnhanceEconomy::MAGIC_CORE_PATH, 60}};
    // Magic cores are listed twice, which makes 198 here and 258 together with the 60 in the box.
    const std::pair<const char*, int64_t> pack_goods[] = {
        {ForgeInventoryUtil::COAL_PATH, 40},        {ForgeInventoryUtil::IRON_PATH, 40},
        {ForgeInventoryUtil::GOLD_PATH, 20},        {ForgeInventoryUtil::DIAMOND_PATH, 6},
        {EnhanceEconomy::MAGIC_CORE_PATH, 99},      {EnhanceEconomy::MAGIC_CORE_PATH, 99},
        {EnhanceEconomy::PROTECTION_SCROLL_PATH, 3}};
    for (const auto& [path, amount] : box_goods) {
        if (auto item = load(path)) ForgeInventoryUtil::try_give_priority({box}, item, amount);
    }
    for (const auto& [path, amount] : pack_goods) {
        if (auto item = load(path)) ForgeInventoryUtil::try_give_priority({backpack}, item, amount);
    }
    last_message = "materials refilled";
}

void ForgeRulesDevScene::select_recipe(int step) {
    if (recipes.empty()) return;
    const int n = static_cast<int>(recipes.size());
    // The cursor wraps at both ends. % keeps the sign in C++, so n is added before the second %:
    // with 30 recipes, a step of -1 from 0 gives -1, then 29. The forge in work is not touched by
    // this.
    selected = static_cast<size_t>(((static_cast<int>(selected) + step) % n + n) % n);
}

bool ForgeRulesDevScene::begin_forge() {
    // Only one forge can be open, since its state lives in single members and a second one would
    // overwrite the paid work.
    if (recipe) {
        last_message = "a forge is in work: finish (F) or abandon (X) first";
        return false;
    }
    if (selected >= recipes.size()) return false;
    const ForgeRecipeRef chosen = recipes[selected];
    const auto costs = ForgeInventoryUtil::get_recipe_cost_entries(chosen.get());
    // All costs are checked before any is taken, so a refusal leaves both grids as they were. A
    // cost whose item is missing counts as not payable.
    for (const auto& cost : costs) {
        if (!cost.item || ForgeInventoryUtil::count_item_across(_grids(), cost.item.get()) < cost.amount) {
            last_message = "not enough materials in the box and the backpack";
            return false;
        }
    }
    for (const auto& cost : costs) {
        if (cost.amount > 0) ForgeInventoryUtil::try_consume_priority(_grids(), cost.item.get(), cost.amount);
    }
    // From here on the forge counts as in work. Everything left from an earlier one is reset
    // before the record is saved.
    recipe = chosen;
    phase = 1;
    total_strikes = strikes_since_quench = quench_count = 0;
    rolled_affix.clear();
    committed_affix.clear();
    quench_bonuses.clear();
    last_message = "paid " + ForgeInventoryUtil::format_recipe_cost(chosen.get()) + " (box first, then backpack)";
    _save_record();
    return true;
}

bool ForgeRulesDevScene::strike() {
    if (!recipe) return false;
    // The price depends on the quenches done so far, so it is read before the strike and shown in
    // the message afterwards.
    const int64_t price = ForgeEconomy::get_strike_coin_cost(quench_count, recipe.get());
    PlayerManager* manager = autoload<PlayerManager>();
    // Paying is the gate: without the manager or the coins, no counter moves and nothing is saved.
    if (manager == nullptr || !manager->try_spend_coins(price)) {
        last_message = "not enough coins for a strike";
        return false;
    }
    ++total_strikes;
    ++strikes_since_quench;
    phase = 1;
    // The counters are already raised, so the strike that completes the segment rolls too. With a
    // segment of 10, strikes 1 to 9 roll nothing, while the tenth and each later one roll again,
    // with the present affix passed in.
    if (strikes_since_quench >= ForgeQuality::STRIKES_PER_QUENCH)
        rolled_affix = ForgeQuality::roll_affix_on_strike(total_strikes, quench_count, recipe.get(), rolled_affix);
    last_message = "strike for " + std::to_string(price) + " coins";
    _save_record();
    return true;
}

bool ForgeRulesDevScene::quench() {
    // Calling this without a forge gives the same message as a segment that is too short or a full
    // set of quenches.
    if (!recipe || strikes_since_quench < ForgeQuality::STRIKES_PER_QUENCH ||
        quench_count >= ForgeQuality::MAX_QUENCH_COUNT) {
        last_message = "a quench needs a full segment of 10 strikes (at most 15 quenches)";
        return false;
    }
    const double bonus = ForgeQuality::roll_quench_power_bonus();
    // One bonus is added for each quench, which keeps the length of quench_bonuses equal to
    // quench_count.
    quench_bonuses.push_back(bonus);
    ++quench_count;
    // Strikes beyond the needed number are not carried over: a segment of 12 goes back to 0 as
    // well. total_strikes keeps them.
    strikes_since_quench = 0;
    // Fixes the affix rolled so far. Later strikes may change rolled_affix, but finish() uses this
    // one until another quench replaces it.
    committed_affix = rolled_affix;
    // phase is 0 without a forge, 1 after the start or a strike, and 2 right after a quench.
    phase = 2;
    last_message = "quenched: " + ForgeQuality::format_quench_bonus_pct(bonus);
    _save_record();
    return true;
}

std::shared_ptr<ItemData> ForgeRulesDevScene::finish() {
    if (!recipe) return nullptr;
    // The fixed affix wins. The rolled one counts only while nothing is fixed, for example after
    // 10 strikes without a quench.
    const std::string affix = !committed_affix.empty() ? committed_affix : rolled_affix;
    std::shared_ptr<ItemData> product = ForgeQuality::build_result_item(recipe.get(), affix, quench_bonuses);
    // The forge stays in work here, with its counters and record untouched.
    if (!product) {
        last_message = "the product could not be made";
        return nullptr;
    }
    if (!quench_bonuses.empty()) ForgeQuality::apply_quench_metadata(product.get(), quench_bonuses);
    // A full backpack does not stop the finish. The forge ends all the same, and the product is
    // then held only by the return value.
    const bool placed = ForgeInventoryUtil::try_give_priority({backpack}, product, 1);
    last_message =
        (placed ? "finished: " : "finished, the backpack is full: ") + ItemDisplay::get_item_name(product.get());
    // Clears the state only now, since the product was built from it. abandon() leaves
    // last_message alone, so the text set above stays visible.
    abandon();
    return product;
}

// Shared end of a forge, for giving up as well as for finishing. Paid materials and coins are not
// returned, and the stored record is cleared so that the next start does not resume it.
void ForgeRulesDevScene::abandon() {
    recipe = nullptr;
    phase = 0;
    total_strikes = strikes_since_quench = quench_count = 0;
    rolled_affix.clear();
    committed_affix.clear();
    quench_bonuses.clear();
    ForgeSessionStore::clear_session();
}

std::shared_ptr<ItemData> ForgeRulesDevScene::upgrade_three_swords() {
    // The materials are made here and not taken from the grids. The two forged swords have equal
    // bonus sums, 0.3 + 0.3 and 3 * 0.2, but differ in affix, quenches (2 and 3) and level (7 and
    // 3), so the result shows how the rules choose between them.
    const std::vector<std::shared_ptr<ItemData>> materials = {
        forged_sword("", {}, 0), forged_sword("sharp", {0.3, 0.3}, 7), forged_sword("heavy", {0.2, 0.2, 0.2}, 3)};
    std::shared_ptr<ItemData> out = EquipStarUtil::build_upgraded_item_from_materials(materials);
    if (!out) {
        upgrade_line = "star upgrade: no result";
        return nullptr;
    }
    ForgeInventoryUtil::try_give_priority({backpack}, out, 1);
    // The left side of this line is fixed text that describes the materials above, so change both
    // together. The right side is read from the result.
    upgrade_line = "3 x longsword (plain +0 / sharp 1.6 q2 +7 / heavy 1.6 q3 +3) -> " +
                   EquipStarUtil::append_star_to_name(ItemDisplay::get_item_name(out.get()), out->star_level) +
                   " power " + fixed(EquipStarUtil::resolve_affix_power_mult(out.get())) + " q" +
                   std::to_string(out->forged_quench_count) + " " +
                   EnhanceService::format_enhance_level(out->enhance_level);
    return out;
}

std::string ForgeRulesDevScene::enhance_once() {
    if (!enhance_item) enhance_item = forged_sword("sharp", {0.25}, 0);
    // Costs are looked up by the level to be reached: a sword at +10 pays for 11.
    const int64_t target = EnhanceEconomy::clamp_level(enhance_item->enhance_level) + 1;
    // The name is read before the attempt, because a break replaces the sword and the message is
    // about the old one.
    const std::string name = ItemDisplay::get_item_name(enhance_item.get());
    // Asked before anything is paid, so a sword that cannot go higher costs nothing.
    if (!EnhanceService::get_level_preview(enhance_item->enhance_level).can_enhance) {
        enhance_line = EnhanceService::get_level_preview(enhance_item->enhance_level).reason;
        return enhance_line;
    }
    // The materials are gone from here on, whatever the attempt brings.
    if (!EnhanceService::consume_materials(_grids(), target)) {
        enhance_line = "enhance: not affordable (cores or coins)";
        return enhance_line;
    }
    // The scroll needs both the switch and a scroll in one of the grids. It is taken away only if
    // the attempt reports that it was used.
    const bool scroll = use_scroll && EnhanceService::has_protection_scroll(_grids());
    const EnhanceService::Attempt a = EnhanceService::try_enhance(enhance_item.get(), scroll);
    if (a.protection_used) EnhanceService::consume_protection_scroll(_grids());
    // The outcome is applied to the test sword here. Success and a drop both bring their level
    // along in new_level, a reset goes to 0, and a break puts a new sharp sword at +0 in its
    // place. With a result not listed the sword stays as it is.
    switch (a.result) {
    case EnhanceService::Result::SUCCESS:
    case EnhanceService::Result::FAIL_DROP: enhance_item->enhance_level = a.new_level; break;
    case EnhanceService::Result::FAIL_RESET: enhance_item->enhance_level = 0; break;
    case EnhanceService::Result::BREAK: enhance_item = forged_sword("sharp", {0.25}, 0); break;
    }
    enhance_line = EnhanceService::format_result_text(a, name);
    return enhance_line;
}

// Called after the members have been changed, so the record holds the finished step.
// _restore_record() reads these values back under the same names; a new member has to be added in
// both.
void ForgeRulesDevScene::_save_record() {
    ForgeSessionStore::SessionState s;
    s.recipe_id = recipe ? recipe->id : "";
    s.phase = phase;
    s.total_strikes = total_strikes;
    s.strikes_since_quench = strikes_since_quench;
    s.quench_count = quench_count;
    s.rolled_affix_id = rolled_affix;
    s.committed_affix_id = committed_affix;
    s.quench_bonuses = quench_bonuses;
    ForgeSessionStore::save_session(s);
}

void ForgeRulesDevScene::_restore_record() {
    const Json record = ForgeSessionStore::load_session();
    // A record made in reforge mode is not resumed here, and it is not cleared either.
    if (record.empty() || record.value("reforge_mode", false)) return;
    recipe = ForgeCatalog::get_recipe_by_id(record.value("recipe_id", std::string()));
    // Without its recipe the record cannot be continued, so it is cleared; otherwise the same
    // message would return at each start.
    if (!recipe) {
        last_message = "the saved forge names a recipe the catalog no longer holds; dropped";
        ForgeSessionStore::clear_session();
        return;
    }
    // Each value has a default, so a record that lacks a key still loads, with zero or empty in
    // its place.
    phase = record.value("phase", int64_t{0});
    total_strikes = record.value("total_strikes", int64_t{0});
    strikes_since_quench = record.value("strikes_since_quench", int64_t{0});
    quench_count = record.value("quench_count", int64_t{0});
    rolled_affix = record.value("rolled_affix_id", std::string());
    committed_affix = record.value("committed_affix_id", std::string());
    quench_bonuses.clear();
    for (const Json& b : record.value("quench_bonuses", Json::array())) quench_bonuses.push_back(b.get<double>());
    // Moves the cursor to the restored recipe. It compares ids, as the recipe came from the
    // catalog lookup and not from this list.
    for (size_t i = 0; i < recipes.size(); ++i) {
        if (recipes[i]->id == recipe->id) selected = i;
    }
    last_message = "resumed the saved forge of " + recipe->get_localized_display_name();
}

std::string ForgeRulesDevScene::_recipe_lines() const {
    std::string out = "Recipes (" + std::to_string(recipes.size()) + ")  cost / strike price at q0, q1, q15\n";
    const size_t window = 20;
    // Keeps the cursor in the middle of 20 lines and stops at both ends. With 50 recipes, cursor 5
    // starts at 0, cursor 30 at 20 and cursor 45 at 30. The inner min keeps the unsigned
    // subtraction from wrapping when there are fewer than 20: with 12 it gives 0.
    const size_t first =
        selected >= window / 2 ? std::min(selected - window / 2, recipes.size() - std::min(recipes.size(), window)) : 0;
    for (size_t i = first; i < recipes.size() && i < first + window; ++i) {
        const ForgeRecipe* r = recipes[i].get();
        out += (i == selected ? "> " : "  ") + r->get_localized_display_name() + " [" +
               GearText::tr(r->get_tier_name()) + "] " + ForgeInventoryUtil::format_recipe_cost(r) + " / " +
               std::to_string(ForgeEconomy::get_strike_coin_cost(0, r)) + ", " +
               std::to_string(ForgeEconomy::get_strike_coin_cost(1, r)) + ", " +
               std::to_string(ForgeEconomy::get_strike_coin_cost(15, r)) + "\n";
    }
    return out;
}

std::string ForgeRulesDevScene::_record_lines() const {
    PlayerManager* manager = autoload<PlayerManager>();
    std::string out = "Coins " + std::to_string(manager != nullptr ? manager->coins : 0) + "\n";
    if (!recipe) return out + "No forge in work (B begins the chosen recipe)\n" + last_message;
    const int64_t score = ForgeQuality::compute_score(total_strikes, quench_count);
    out += "Forging " + recipe->get_localized_display_name() + "  strikes " + std::to_string(total_strikes) +
           "  segment " + std::to_string(strikes_since_quench) + "/10  quenches " + std::to_string(quench_count) +
           "\nscore " + std::to_string(score) + "  tier " + ForgeQuality::get_tier_label(total_strikes, quench_count) +
           "  next strike " + std::to_string(ForgeEconomy::get_strike_coin_cost(quench_count, recipe.get())) +
           "\nrolled " + ForgeQuality::format_affix_name(rolled_affix, recipe->is_weapon) + "  fixed " +
           ForgeQuality::format_affix_name(committed_affix, recipe->is_weapon) + "  power " +
           ForgeQuality::format_affix_power_bonus_pct(ForgeQuality::get_affix_power_mult(quench_bonuses)) + "\n";
    // Takes the same steps as finish(), so the tooltip shows what F would make now. The preview is
    // thrown away after its text is read; a change to one of the two places belongs in the other
    // too.
    const std::string affix = !committed_affix.empty() ? committed_affix : rolled_affix;
    auto preview = ForgeQuality::build_result_item(recipe.get(), affix, quench_bonuses);
    if (preview && !quench_bonuses.empty()) ForgeQuality::apply_quench_metadata(preview.get(), quench_bonuses);
    return out + tooltip_text(preview.get()) + "\n" + last_message;
}

void ForgeRulesDevScene::_refresh() {
    // The three labels are made together in _ready(), so testing the first one covers all.
    if (_recipes_label == nullptr) return;
    _recipes_label->set_text(_recipe_lines());
    _record_label->set_text(_record_lines());
    std::string lower = upgrade_line.empty() ? "U: upgrade three longswords to one star" : upgrade_line;
    const int64_t level = enhance_item ? enhance_item->enhance_level : 0;
    // The same check that enhance_once() makes before paying, so the reason shown here is the one
    // the E key would give.
    const auto preview = EnhanceService::get_level_preview(level);
    lower += "\nEnhance test sword " + std::string(level > 0 ? EnhanceService::format_enhance_level(level) : "+0") +
             (preview.can_enhance ? "  next " + EnhanceEconomy::format_rate(preview.success_rate) + "  " +
                                        EnhanceEconomy::format_cost(preview.target_level) + "  " +
                                        EnhanceEconomy::format_failure_penalty(preview.target_level)
                                  : "  " + preview.reason) +
             "\nscroll " + (use_scroll ? "on" : "off") + "  " + enhance_line;
    _lower_label->set_text(lower);
}

void ForgeRulesDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Echo events are ignored, so holding space down pays for one strike and not for a row of
    // them.
    if (key == nullptr || !key->pressed || key->echo) return;
    switch (key->keycode) {
    case Key::UP: select_recipe(-1); break;
    case Key::DOWN: select_recipe(1); break;
    case Key::B: begin_forge(); break;
    case Key::SPACE: strike(); break;
    case Key::Q: quench(); break;
    case Key::F: finish(); break;
    case Key::X:
        abandon();
        // Set after abandon(), which does not write a message of its own.
        last_message = "abandoned";
        break;
    case Key::U: upgrade_three_swords(); break;
    case Key::E: enhance_once(); break;
    case Key::P: use_scroll = !use_scroll; break;
    case Key::J:
        // Jumps straight to +10, so the rules of the higher levels can be tried without paying for
        // the way up.
        if (enhance_item) enhance_item->enhance_level = 10;
        break;
    case Key::M: refill_materials(); break;
    // Other keys change nothing, so they leave without rebuilding the labels.
    default: return;
    }
    _refresh();
}
