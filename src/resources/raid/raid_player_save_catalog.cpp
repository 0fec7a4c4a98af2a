/*
 * Turns a lord's packaged save into a defender profile: load_save_json reads the file,
 * build_profile_from_save derives difficulty, equipment and weapon, and
 * build_defender_stats_from_loadout folds these with skills, pets, boss sets and permanent bonuses
 * into one JSON of stats. Save data is treated as unreliable, so numbers pass through helpers that
 * replace non-finite values, saturate sums or apply floors before they reach a stat. A load that
 * fails yields an empty object, which the builders turn into a null profile. The pet bonus reader
 * is the one piece of state that can be changed from outside.
 */
#include "src/resources/raid/raid_player_save_catalog.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_scene_identity.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/skills/skill_definition.hpp"

namespace {

using Catalog = RaidPlayerSaveCatalog;

// Halves away from zero, held to the 64-bit range (a save's huge numbers saturate).
int64_t rnd(double x) {
    // NaN passes through clamp unchanged and has no integer value, so it is settled first.
    if (std::isnan(x)) return 0;
    // Slightly below the largest int64_t, so the rounded double still fits the cast; infinities
    // land on this limit too.
    constexpr double lim = 9.2e18;
    return int64_t(std::round(std::clamp(x, -lim, lim)));
}

int64_t sat_add(int64_t a, int64_t b) {
    int64_t out = 0;
    // Addition overflows only when both operands have the same sign, so the sign of `b` alone
    // tells which end to hold to.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return out;
}

// A save's number: absent, not finite or negative counts as `def`.
double save_number(const Json& save, const char* key, double def) {
    if (!save.is_object()) return def;
    auto it = save.find(key);
    // Booleans are ruled out by name, so `true` in a save is never read as 1.
    if (it == save.end() || it->is_boolean() || !it->is_number()) return def;
    const double d = it->get<double>();
    return (std::isfinite(d) && d >= 0.0) ? d : def;
}

int64_t save_int(const Json& save, const char* key) {
    const double d = save_number(save, key, 0.0);
    // Fractions are cut, not rounded: 12.9 becomes 12. The large case is tested first because
    // casting a double beyond the int64_t range is undefined.
    return d >= 9.2e18 ? std::numeric_limits<int64_t>::max() : int64_t(d);
}

// Zero stands for no tool, no scene path and a scene that doesn't exist alike, so callers can test
// bits without checking for null first.
uint32_t tool_bits(const ItemDataTool* tool) {
    if (tool == nullptr) return 0;
    const std::string& scene = tool->find_tool_scene_path();
    if (scene.empty()) return 0;
    const ToolSceneClassCache::Info& info = ToolSceneClassCache::lookup(scene);
    return info.exists ? info.tool_class_bits : 0;
}

bool has_scene(const ItemDataTool* tool) {
    if (tool == nullptr) return false;
    const std::string& scene = tool->find_tool_scene_path();
    return !scene.empty() && ToolSceneClassCache::lookup(scene).exists;
}

// The first matching bit decides, so the order matters for a tool that carries several. A fishing
// rod is settled as GENERAL before STAFF is tested, and a missing weapon also ends as GENERAL.
int64_t weapon_kind_of(const ItemDataTool* tool) {
    const uint32_t bits = tool_bits(tool);
    using B = ToolSceneIdentity;
    if (bits & B::SPEAR) return SkillDefinition::SPEAR;
    if (bits & B::SWORD) return SkillDefinition::SWORD;
    if (bits & B::BOW) return SkillDefinition::BOW;
    if (bits & B::GUN) return SkillDefinition::GUN;
    if (bits & B::AXE) return SkillDefinition::AXE;
    if (bits & B::PICKAXE) return SkillDefinition::PICKAXE;
    if (bits & B::FISHING_ROD) return SkillDefinition::GENERAL;
    if (bits & B::STAFF) return SkillDefinition::STAFF;
    return SkillDefinition::GENERAL;
}

// The ranks held to each skill's maximum (ids outside the tree are left for the tree to ignore).
Json clamp_ranks(const Json& ranks, const SkillTreeManager& tree) {
    Json out = Json::object();
    if (!ranks.is_object()) return out;
    for (auto it = ranks.begin(); it != ranks.end(); ++it) {
        if (it->is_boolean() || !it->is_number()) continue;
        const double r = it->get<double>();
        if (!std::isfinite(r) || r < 0.0) continue;
        // Capped before the cast so a huge rank stays convertible, then held to the skill's own
        // maximum: 7.9 becomes 7, and 5 if the skill stops at 5.
        int64_t rank = r >= 1e9 ? int64_t(1e9) : int64_t(r);
        if (const SkillDefinition* def = tree.get_definition(it.key())) rank = std::min(rank, def->max_rank);
        out[it.key()] = rank;
    }
    return out;
}

Json skill_bonuses(const Json& ranks, int64_t kind) {
    // Prefers the running service; without one, a temporary tree supplies both the rank limits and
    // the bonus computation, so a profile can still be built.
    if (auto* tree = autoload<SkillTreeManager>())
        return tree->compute_bonuses_from_rank_snapshot(clamp_ranks(ranks, *tree), kind);
    SkillTreeManager local;
    return local.compute_bonuses_from_rank_snapshot(clamp_ranks(ranks, local), kind);
}

double finite_or(double v, double def) { return std::isfinite(v) ? v : def; }

Catalog::PetBonusReader& pet_reader() {
    // Created on first use and shared by set_pet_bonus_reader and read_pet_bonuses. It starts
    // empty, which means no pet bonuses until a reader is set.
    static Catalog::PetBonusReader reader;
    return reader;
}

} // namespace

const std::vector<Catalog::LordRow>& Catalog::island_lord_challenges_table() {
    static const std::vector<LordRow> rows = {
        {CHALLENGE_PLAYER_SAVE, CHALLENGE_DISPLAY_NAME, "challenge_tovrin"},
        {CHALLENGE_VELKA_PLAYER_SAVE, CHALLENGE_VELKA_DISPLAY_NAME, "challenge_velka"},
        {CHALLENGE_MARREK_PLAYER_SAVE, CHALLENGE_MARREK_DISPLAY_NAME, "challenge_marrek"},
    };
    return rows;
}

const Catalog::LordRow* Catalog::find_lord(const std::string& save_file) {
    for (const LordRow& row : island_lord_challenges_table())
        if (save_file == row.save_file) return &row;
    return nullptr;
}

// Loads each save on each call, so a lord whose file is missing or invalid is left out of the list
// and leaves a warning in the log.
std::vector<Catalog::LordRow> Catalog::get_island_lord_challenges() {
    std::vector<LordRow> out;
    for (const LordRow& row : island_lord_challenges_table()) {
        const Json save = load_save_json(row.save_file);
        if (save.is_object() && !save.empty()) out.push_back(row);
    }
    return out;
}

// Failures return an empty object, never null, so callers have to test empty() as well as
// is_object(). An empty name is the one failure that logs no warning.
Json Catalog::load_save_json(const std::string& file_name) {
    if (file_name.empty()) return Json::object();
    const std::string path = std::string(SAVE_FOLDER) + file_name;
    // Only the lords' own files: a name from elsewhere never reaches the file system.
    if (find_lord(file_name) == nullptr) {
        push_warning("RaidPlayerSaveCatalog: not a packaged save " + path);
        return Json::object();
    }
    if (!FileAccess::exists(path)) {
        push_warning("RaidPlayerSaveCatalog: missing save " + path);
        return Json::object();
    }
    std::string text;
    Json parsed;
    // The checks run in order: a file that can't be read within MAX_SAVE_BYTES is never parsed,
    // and valid JSON whose top level is an array or a number is still refused.
    if (!FileAccess::read_text(path, text, nullptr, MAX_SAVE_BYTES) || !JsonUtil::parse(text, parsed) ||
        !parsed.is_object()) {
        push_warning("RaidPlayerSaveCatalog: invalid JSON in " + path);
        return Json::object();
    }
    return parsed;
}

RaidTargetProfileRef Catalog::build_challenge_profile() {
    return build_challenge_profile_by_save_file(CHALLENGE_PLAYER_SAVE);
}

RaidTargetProfileRef Catalog::build_challenge_profile_by_save_file(const std::string& save_file) {
    if (save_file.empty()) return nullptr;
    const Json save = load_save_json(save_file);
    if (!save.is_object() || save.empty()) return nullptr;
    return build_profile_from_save(save, save_file);
}

// Builds from a save already in memory. A `save_file` outside the lords' table still gives a
// profile, only with `target_id` and `display_name` left at their defaults.
RaidTargetProfileRef Catalog::build_profile_from_save(const Json& save, const std::string& save_file) {
    if (!save.is_object() || save.empty()) return nullptr;
    auto profile = std::make_shared<RaidTargetProfile>();
    if (const LordRow* row = find_lord(save_file)) {
        profile->target_id = row->target_id;
        profile->display_name = row->display_name;
    }
    // Comes first because the fallback weapon and the coin drop both depend on it.
    profile->difficulty = difficulty_from_save(save);
    profile->player_save_id = save_file;
    profile->defender_equip_slots = equip_slots_from_save(save);
    profile->defender_weapon = pick_weapon(save, profile->difficulty);
    // Needs the weapon and equipment set above. The weapon may be null here, when even the
    // fallback didn't load.
    profile->defender_stats =
        build_defender_stats_from_loadout(profile->defender_weapon.get(), profile->defender_equip_slots,
                                          loadout_inputs_from_save(save, profile->defender_equip_slots));
    // Replaces the flat 2 written by the stats builder; a difficulty of 1, for instance, gives 5
    // coins.
    profile->defender_stats["coin_drop_amount"] = 2 + 3 * profile->difficulty;
    return profile;
}

int Catalog::difficulty_from_save(const Json& save) {
    // A save without a usable depth counts as 50 and so as easy. The bounds are inclusive: 149 is
    // easy, 150 medium, 300 hard.
    const double d = save_number(save, "best_dungeon_depth", 50.0);
    if (d >= 300.0) return DIFFICULTY_HARD;
    if (d >= 150.0) return DIFFICULTY_MEDIUM;
    return DIFFICULTY_EASY;
}

// Returns null for anything the defender can't fight with, so callers simply try the next slot.
std::shared_ptr<ItemDataTool> Catalog::combat_weapon_from_entry(const Json& entry) {
    if (entry.is_null()) return nullptr;
    std::shared_ptr<ItemData> item = ItemPersistence::deserialize_item(entry);
    if (!item) return nullptr;
    std::shared_ptr<ItemDataTool> tool;
    // An affixed item wraps its tool, so it has to be resolved before the scene and class checks
    // below can apply.
    if (auto wrapper = std::dynamic_pointer_cast<ItemDataAffixedTool>(item))
        tool = wrapper->resolve_tool();
    else
        tool = std::dynamic_pointer_cast<ItemDataTool>(item);
    if (!tool || !has_scene(tool.get())) return nullptr;
    using B = ToolSceneIdentity;
    // These have a scene like a weapon does, so they must be excluded by class.
    if (tool_bits(tool.get()) & (B::PICKAXE | B::FISHING_ROD | B::SPAWN_TOOL)) return nullptr;
    // A template is duplicated so the profile doesn't hold the template itself. The copy keeps the
    // source path, which weapon_score reads to recognise the item's folder.
    if (tool->is_template()) {
        auto copy = std::dynamic_pointer_cast<ItemDataTool>(tool->duplicate_item(true));
        if (copy && copy->template_item_path.empty()) copy->template_item_path = tool->get_source_path();
        return copy;
    }
    return tool;
}

double Catalog::weapon_score(const ItemDataTool& tool) {
    // The floors keep a tiny or negative multiplier from wiping out or flipping the score. Damage
    // 20 at speed 1.5 and range 1.0 scores 30; from the weapons folder that becomes 31.5, and five
    // quenches raise it to 34.65.
    double s = double(tool.get_effective_base_damage()) *
               std::max(0.1, finite_or(tool.get_effective_attack_speed(), 1.0)) *
               std::max(0.5, finite_or(tool.get_effective_range_multiplier(), 1.0));
    // Only the part above 1.0 counts, at 8 percent of its size: a multiplier of 1.5 adds 4
    // percent, one below 1.0 takes nothing away.
    s *= 1.0 + std::max(0.0, finite_or(tool.affix_power_mult, 1.0) - 1.0) * 0.08;
    const std::string base = tool.template_item_path.empty() ? tool.get_source_path() : tool.template_item_path;
    if (base.find("/unique/") != std::string::npos)
        s *= 1.12;
    else if (base.find("/weapons/") != std::string::npos)
        s *= 1.05;
    // Two percent per quench, up to 15 of them, so the factor never passes 1.3.
    if (tool.forged_quench_count > 0) s *= 1.0 + double(std::min<int64_t>(15, tool.forged_quench_count)) * 0.02;
    return s;
}

std::shared_ptr<ItemDataTool> Catalog::pick_weapon(const Json& save, int difficulty) {
    const Json& backpack = JsonUtil::get_array(save, "inventory_slots");
    // The first combat weapon in slot order wins outright, whatever its score; scores are compared
    // only when the backpack has none.
    for (const Json& entry : backpack)
        if (auto tool = combat_weapon_from_entry(entry)) return tool;
    std::shared_ptr<ItemDataTool> best;
    double best_score = -1.0;
    for (const Json* list : {&backpack, &JsonUtil::get_array(save, "warehouse_slots")})
        for (const Json& entry : *list) {
            auto tool = combat_weapon_from_entry(entry);
            if (!tool) continue;
            const double s = weapon_score(*tool);
            // Strictly greater, so on equal scores the item met first stays.
            if (!best || s > best_score) {
                best = tool;
                best_score = s;
            }
        }
    return best ? best : _fallback_defender_weapon(difficulty);
}

// Null if the template can't be loaded or copied; the stats then use NO_WEAPON_DAMAGE and the
// unarmed range of 26.
std::shared_ptr<ItemDataTool> Catalog::_fallback_defender_weapon(int difficulty) {
    const char* path = difficulty == DIFFICULTY_HARD     ? "res://resources/tools/weapons/spear"
                       : difficulty == DIFFICULTY_MEDIUM ? "res://resources/tools/weapons/sword/柴刀"
                                                         : "res://resources/tools/weapons/sword/长剑";
    auto tmpl = ItemTemplates::load_as<ItemDataTool>(path, "RaidPlayerSaveCatalog");
    if (!tmpl) return nullptr;
    auto copy = std::dynamic_pointer_cast<ItemDataTool>(tmpl->duplicate_item(true));
    if (copy && copy->template_item_path.empty()) copy->template_item_path = path;
    return copy;
}

bool Catalog::is_ranged_weapon(const ItemDataTool* weapon) {
    using B = ToolSceneIdentity;
    return (tool_bits(weapon) & (B::GUN | B::BOW | B::STAFF)) != 0;
}

double Catalog::_attack_range_for_weapon(const ItemDataTool* weapon) {
    // Also catches a null weapon, which makes the dereference below valid.
    if (!has_scene(weapon)) return 26.0;
    const double m = std::max(0.5, finite_or(weapon->get_effective_range_multiplier(), 1.0));
    const uint32_t bits = tool_bits(weapon);
    using B = ToolSceneIdentity;
    // Ranged weapons have a fixed range and ignore the multiplier. Melee ranges scale with it: a
    // spear at 1.2 reaches 91.2, and with the floor of 0.5 never less than 38.
    if (bits & (B::GUN | B::BOW | B::STAFF)) return 240.0;
    if (bits & B::SPEAR) return 76.0 * m;
    if (bits & B::SWORD) return 32.0 * m;
    return 28.0 * m;
}

// Null entries are copied too, so each piece keeps its slot index; the stats builder skips them
// later.
Json Catalog::equip_slots_from_save(const Json& save) {
    Json out = Json::array();
    const Json& slots = JsonUtil::get_array(save, "equip_slots");
    for (size_t i = 0; i < slots.size() && int(i) < MAX_EQUIP_SLOTS; ++i) out.push_back(slots[i]);
    return out;
}

RaidLoadoutInputs Catalog::loadout_inputs_from_save(const Json& save, const Json& equip_slots) {
    RaidLoadoutInputs in;
    in.skill_tree_ranks = JsonUtil::get_object(save, "skill_tree_ranks");
    in.pet_bonuses =
        read_pet_bonuses(save.is_object() && save.contains("pet_collection") ? save["pet_collection"] : Json());
    // Takes the trimmed slots, not the raw save, so set bonuses count the same pieces as defence
    // and health do.
    const BossSetCatalog::Bonus b = BossSetCatalog::get_merged_active_bonuses_from_equip_slots(equip_slots);
    in.boss_set_bonuses = {b.attack_speed_mult, b.defence,           b.max_health,         b.move_speed_mult,
                           b.damage_reduction,  b.lifesteal_percent, b.health_regen_amount};
    // The save holds whole percents and the stats want fractions: 15 permanent and 5 daily give
    // 0.20.
    in.extra_attack_percent = save_number(save, "permanent_attack_percent", 0.0) / 100.0 +
                              save_number(save, "daily_ad_random_bonus_attack_percent", 0.0) / 100.0;
    // Missing or negative percents read as 0, so neither health multiplier taken from a save drops
    // below 1.0.
    in.daily_hp_multiplier = 1.0 + save_number(save, "daily_ad_random_bonus_hp_percent", 0.0) / 100.0;
    in.permanent_hp_multiplier = 1.0 + save_number(save, "permanent_max_health_percent", 0.0) / 100.0;
    in.permanent_attack_flat = save_int(save, "permanent_attack_flat");
    in.permanent_max_health_flat = save_int(save, "permanent_max_health_flat");
    in.permanent_attack_bonus = save_number(save, "permanent_attack_bonus", 0.0);
    return in;
}

void Catalog::set_pet_bonus_reader(PetBonusReader reader) { pet_reader() = std::move(reader); }

RaidPetBonuses Catalog::read_pet_bonuses(const Json& pet_collection) {
    if (!pet_collection.is_object() || !pet_reader()) return {};
    RaidPetBonuses b = pet_reader()(pet_collection);
    // What a reader answers is still a save's numbers.
    auto clean = [](double v) { return std::isfinite(v) ? v : 0.0; };
    b.attack_percent = clean(b.attack_percent);
    b.lifesteal = clean(b.lifesteal);
    b.crit_chance = clean(b.crit_chance);
    b.heal_interval_reduction = clean(b.heal_interval_reduction);
    b.damage_reduction = clean(b.damage_reduction);
    return b;
}

// Works in blocks of attack, attack speed, gear, defence, health and movement, then writes the
// results out. The weapon may be null, and an unusable bonus counts as neutral: 0 for an addend, 1
// for a factor.
Json Catalog::build_defender_stats_from_loadout(const ItemDataTool* weapon, const Json& equip_slots,
                                                const RaidLoadoutInputs& in) {
    const int64_t kind = weapon_kind_of(weapon);
    const Json skills = skill_bonuses(in.skill_tree_ranks, kind);
    // A bonus that is absent or not finite reads as 0.
    const auto sk = [&skills](const char* key) { return finite_or(JsonUtil::get_float(skills, key, 0.0), 0.0); };
    const RaidPetBonuses& pet = in.pet_bonuses;
    const RaidBossSetBonuses& boss = in.boss_set_bonuses;

    const double weapon_damage = weapon ? double(weapon->get_effective_base_damage()) : double(NO_WEAPON_DAMAGE);
    double flat = sk("attack_flat") + double(pet.attack_flat) + double(in.permanent_attack_flat) +
                  finite_or(in.permanent_attack_bonus, 0.0);
    double percent = sk("attack_percent") + pet.attack_percent + std::max(0.0, finite_or(in.extra_attack_percent, 0.0));
    // Such weapons get half of the flat and percent bonuses. The flat part is rounded before and
    // after halving, so 7 becomes 4. These halved values are also the totals reported in the
    // stats.
    if (weapon && weapon->has_limited_combat_bonus_efficiency()) {
        flat = double(std::max<int64_t>(0, rnd(double(rnd(flat)) * 0.5)));
        percent = std::max(0.0, percent) * 0.5;
    }
    // Flat bonuses are added before the percentage applies: weapon 50, flat 10 and 20 percent give
    // 72. With limited efficiency the same numbers give 55 times 1.1, rounded to 61. The result is
    // at least 1.
    const int64_t attack_damage = std::max<int64_t>(1, rnd((weapon_damage + flat) * (1.0 + percent)));

    const double weapon_speed = weapon ? finite_or(weapon->get_effective_attack_speed(), 1.0) : 1.0;
    const double boss_factor = std::max(1.0, finite_or(boss.attack_speed_mult, 1.0));
    // This value shrinks as the weapon gets faster: a combined multiplier of 1 gives 0.38 and 2
    // gives 0.19. The floor on the divisor also prevents division by zero; from there the result
    // would be about 0.58, which the clamp holds to 0.45.
    const double attack_speed = std::clamp(0.38 / std::max(0.65, weapon_speed * boss_factor), 0.1, 0.45);

    int64_t equip_defence = 0, affix_health = 0;
    double move_mult = 1.0;
    for (const Json& entry : equip_slots) {
        if (entry.is_null()) continue;
        // Entries that don't resolve to an equip piece are skipped, so a stray item in a slot adds
        // nothing.
        auto piece = ItemDisplay::resolve_equip(ItemPersistence::deserialize_item(entry));
        if (!piece) continue;
        equip_defence = sat_add(equip_defence, piece->get_effective_defence());
        affix_health = sat_add(affix_health, piece->get_equip_max_health_bonus());
        // Multiplied across pieces, so two pieces at 1.1 give 1.21.
        move_mult *= finite_or(piece->get_equip_move_speed_mult(), 1.0);
    }
    const int64_t defence_sum = sat_add(sat_add(equip_defence, rnd(sk("defence"))), sat_add(pet.defence, boss.defence));
    // The pet's damage reduction isn't reported as a stat of its own but scales the whole defence
    // sum: 40 with 0.1 becomes 44.
    const int64_t defence =
        std::max<int64_t>(0, rnd(double(defence_sum) * (1.0 + finite_or(pet.damage_reduction, 0.0))));

    // Flat sources are summed first, then the daily and permanent multipliers apply in turn, each
    // rounded. A sum of 103 with 1.1 twice goes to 113 and then 124, where a single rounding would
    // give 125, so merging the steps changes results.
    int64_t h = SkillTreeManager::BASE_PLAYER_MAX_HEALTH;
    h = sat_add(h, rnd(sk("max_health_bonus")));
    h = sat_add(h, affix_health);
    h = sat_add(h, in.permanent_max_health_flat);
    h = sat_add(h, pet.max_hp);
    h = sat_add(h, boss.max_health);
    h = rnd(double(h) * std::max(0.01, finite_or(in.daily_hp_multiplier, 1.0)));
    h = rnd(double(h) * std::max(0.01, finite_or(in.permanent_hp_multiplier, 1.0)));
    h = std::max<int64_t>(1, h);

    // Gear can slow the defender to half at most, and a boss set can only speed it up. Run and
    // sprint share this factor but are rounded and limited separately.
    const double factor = (1.0 + sk("move_speed_percent")) * std::max(0.5, move_mult) *
                          std::max(1.0, finite_or(boss.move_speed_mult, 1.0));
    const int64_t speed = std::clamp<int64_t>(rnd(BASE_RUN_SPEED * factor), 1, MAX_RUN_SPEED);
    const int64_t sprint = std::clamp<int64_t>(rnd(BASE_SPRINT_SPEED * factor), 1, MAX_SPRINT_SPEED);
    const bool ranged = is_ranged_weapon(weapon);

    Json s = Json::object();
    s["max_health"] = h;
    s["attack_damage"] = attack_damage;
    s["attack_flat_total"] = flat;
    s["attack_percent_total"] = percent;
    s["defence"] = defence;
    s["speed"] = speed;
    s["sprint_speed"] = sprint;
    s["attack_speed"] = attack_speed;
    s["attack_range"] = _attack_range_for_weapon(weapon);
    // The boss set's factor alone, without the weapon's own speed; `attack_speed` already includes
    // it.
    s["weapon_attack_speed_mult"] = boss_factor;
    s["skill_cdr_percent"] = sk("skill_cdr_percent");
    s["skill_damage_reduction_percent"] = sk("damage_reduction_percent");
    s["boss_set_damage_reduction_percent"] = finite_or(boss.damage_reduction, 0.0);
    s["skill_lifesteal_percent"] =
        sk("lifesteal_percent") + finite_or(pet.lifesteal, 0.0) + finite_or(boss.lifesteal_percent, 0.0);
    s["roll_reload_reduction_percent"] = sk("roll_reload_reduction_percent");
    s["health_regen"] = sk("health_regen") + finite_or(boss.health_regen_amount, 0.0);
    // Held to 0 to 1 because it is a probability.
    s["crit_chance"] = std::clamp(finite_or(pet.crit_chance, 0.0), 0.0, 1.0);
    s["is_ranged"] = ranged;
    // These three distances depend only on ranged or melee; the weapon's range multiplier affects
    // `attack_range` alone.
    s["retreat_range"] = ranged ? 88.0 : 42.0;
    s["optimal_range"] = ranged ? 190.0 : 26.0;
    s["strafe_range"] = ranged ? 150.0 : 38.0;
    // The value for callers that use this builder directly; build_profile_from_save overwrites it
    // by difficulty.
    s["coin_drop_amount"] = 2;
    return s;
}
