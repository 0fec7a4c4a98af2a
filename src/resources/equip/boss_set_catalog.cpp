/*
 * Holds the table of boss equipment sets and works out what wearing their pieces gives. An item is
 * traced to a row of the table by its template path or, failing that, by its base name, through
 * indexes built on first use. Equipment, live or saved as JSON, is tallied into one state per row:
 * the number of pieces and their star levels. The tier bonuses are scaled from those states and
 * merged into one total for the player, and the same scaling feeds the tooltips. A set's position
 * in the table is the key that ties table, indexes and states together.
 */
#include "src/resources/equip/boss_set_catalog.hpp"

#include <cmath>
#include <cstdio>
#include <map>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

using Bonus = BossSetCatalog::Bonus;
using GearText::tr;

constexpr const char* kWho = "BossSetCatalog";
// The piece names after the set's prefix. The null in second place stands for the chest piece,
// whose word differs by set: the minotaur row gives 牛头人的头盔 first and 牛头人的战铠 second.
const char* const kPieceWords[] = {"头盔", nullptr, "护手", "腿甲", "战靴", "项链"};

// Fills the three values most three-piece tiers use; the other fields keep their neutral defaults.
Bonus bonus(int64_t hp, int64_t def, double red = 0.0) {
    Bonus b;
    b.max_health = hp;
    b.defence = def;
    b.damage_reduction = red;
    return b;
}

// The ints are positions in sets(). The vector exists beside the map because the name search in
// resolve_item_path needs table order, while a map runs in order of its keys.
struct Indexes {
    std::map<std::string, int, std::less<>> by_path;
    std::map<std::string, int, std::less<>> by_name;
    std::vector<std::pair<std::string, int>> paths_in_order; // pieces then weapon, per set in table order
    bool built = false;
};

Indexes& indexes() {
    static Indexes i;
    return i;
}

void ensure_indexes() {
    Indexes& idx = indexes();
    if (idx.built) return;
    // Set before the loads, so a call that came back here during the build would return at once
    // instead of starting over.
    idx.built = true;
    const auto& sets = BossSetCatalog::sets();
    for (int s = 0; s < int(sets.size()); ++s) {
        std::vector<std::string> paths = BossSetCatalog::piece_paths(sets[size_t(s)]);
        paths.emplace_back(sets[size_t(s)].weapon);
        for (const std::string& p : paths) {
            idx.by_path[p] = s;
            idx.paths_in_order.emplace_back(p, s);
            // Paths are indexed even without a packaged template, so questions by path still work;
            // only names need the template to be loaded.
            if (!ItemTemplates::template_exists(p)) continue;
            if (auto item = ItemTemplates::load_item(p, kWho); item && !item->name.empty()) idx.by_name[item->name] = s;
        }
    }
}

// Gives the name an item had before affixes: the template's, then the base equipment's, then its
// own. Affixed gear can carry a name of its own that by_name would not know. The item must not be
// null.
std::string base_item_name(const ItemData* item) {
    if (auto* affixed = dynamic_cast<const ItemDataAffixedEquip*>(item)) {
        if (!affixed->template_item_path.empty() && ItemTemplates::template_exists(affixed->template_item_path))
            if (auto t = ItemTemplates::load_item(affixed->template_item_path, kWho); t && !t->name.empty())
                return t->name;
        if (affixed->base_equip && !affixed->base_equip->name.empty()) return affixed->base_equip->name;
    }
    return item->name;
}

// The position of the item's set in sets(), or -1 for null or an item of no set. The path is tried
// first; a path that is not in the index still leaves the name to decide.
int set_of(const ItemData* item) {
    if (!item) return -1;
    ensure_indexes();
    const Indexes& idx = indexes();
    const std::string path = BossSetCatalog::resolve_item_path(item);
    if (auto it = idx.by_path.find(path); !path.empty() && it != idx.by_path.end()) return it->second;
    const std::string name = base_item_name(item);
    if (auto it = idx.by_name.find(name); !name.empty() && it != idx.by_name.end()) return it->second;
    return -1;
}

// Rounds rather than truncates: 1.15 - 1.0 is slightly under 0.15 in binary, and cutting it off
// would show 14 instead of 15.
std::string pct(double fraction) { return std::to_string(GearMath::round_to_int(fraction * 100.0)); }

std::string fill_d(const std::string& pattern, const std::string& value) {
    // The keys use printf's "%d", "%s" and "%%": the first placeholder takes the value, "%%" becomes
    // "%" only once every placeholder is filled (a second call fills the next one).
    std::string out;
    // The first pass only finds out whether a second placeholder exists, since that decides
    // whether "%%" may be resolved in this call.
    bool filled = false;
    bool more = false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's')) {
            if (filled) more = true;
            filled = true;
            ++i;
        }
    filled = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (!filled && (pattern[i + 1] == 'd' || pattern[i + 1] == 's')) {
                filled = true;
                out += value;
                ++i;
                continue;
            }
            // "+%d%%" with 8 becomes "+8%". In a pattern that has another placeholder, "%%" stays
            // doubled for the next call.
            if (pattern[i + 1] == '%' && !more) {
                out += '%';
                ++i;
                continue;
            }
            // Copies both characters at once, so the second "%" of a kept "%%" is not taken for
            // the start of a placeholder.
            if (pattern[i + 1] == '%' || pattern[i + 1] == 'd' || pattern[i + 1] == 's') {
                out += pattern[i];
                out += pattern[i + 1];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

// A multiplier of 1 means no bonus; the tolerance absorbs rounding from earlier products.
bool near_one(double v) { return std::abs(v - 1.0) < 1e-9; }

} // namespace

// The order of the rows is the set index used by the indexes and the set states. SetStates is
// subscripted without being resized, so it must have room for every row added here.
const std::vector<BossSetCatalog::SetDef>& BossSetCatalog::sets() {
    static const std::vector<SetDef> table = [] {
        std::vector<SetDef> t;
        // Takes both tiers by value, which lets b6 be reused for the next row.
        auto add = [&t](const char* id, const char* name, const char* weapon, const char* prefix, const char* word,
                        Bonus b3, Bonus b6) {
            t.push_back({id, name, weapon, prefix, word, std::move(b3), std::move(b6)});
        };
        Bonus b6;
        b6 = Bonus{};
        b6.health_regen_amount = 20.0;
        // Each granted affix is an id and a power multiplier; stars later scale the part of that
        // multiplier above 1.
        b6.granted_affixes = {{"thorns", 4.0}};
        add("minotaur", "牛头人", "res://resources/tools/unique/牛头人的巨斧", "牛头人的", "战铠", bonus(120, 18), b6);
        // The reset before each row is needed: without it this set would inherit the 20 health
        // regeneration of the row above.
        b6 = Bonus{};
        b6.damage_reduction = 0.08;
        b6.granted_affixes = {{"undying", 2.0}};
        add("caster", "火莽", "res://resources/tools/weapons/gun/gatling", "火莽的", "护甲", bonus(150, 22), b6);
        b6 = Bonus{};
        b6.granted_affixes = {{"aegis", 3.0}};
        add("stone_statue", "石像鬼", "res://resources/tools/unique/石像鬼巨剑", "石像鬼的", "护甲", bonus(200, 35),
            b6);
        b6 = Bonus{};
        b6.health_regen_amount = 50.0;
        b6.attack_speed_mult = 1.15;
        add("dark_warrior", "暗黑", "res://resources/tools/unique/暗黑武士刀", "暗黑", "护甲", bonus(280, 45, 0.05),
            b6);
        // This three-piece tier also has a move speed multiplier, which bonus() does not take, so
        // it is set by hand.
        Bonus b3 = bonus(320, 58);
        b3.move_speed_mult = 1.08;
        b6 = Bonus{};
        b6.granted_affixes = {{"ricochet", 1.0}};
        add("crystal_knight", "水晶骑士", "res://resources/tools/unique/水晶骑士之弓", "水晶", "护甲", b3, b6);
        b6 = Bonus{};
        b6.lifesteal_percent = 0.2;
        b6.health_regen_amount = 100.0;
        add("bloodfiend", "嗜血魔君", "res://resources/tools/unique/嗜血法杖", "嗜血魔君的", "护甲",
            bonus(800, 32, 0.1), b6);
        b6 = Bonus{};
        b6.move_speed_mult = 1.12;
        b6.attack_speed_mult = 1.25;
        b6.granted_affixes = {{"venom", 5.0}};
        add("corruption", "腐化领主", "res://resources/tools/unique/龙胆亮银枪", "腐化领主的", "护甲",
            bonus(500, 72, 0.08), b6);
        b6 = Bonus{};
        b6.health_regen_amount = 120.0;
        b6.attack_speed_mult = 1.2;
        b6.granted_affixes = {{"element_orb", 1.0}};
        add("element_mage", "元素法师", "res://resources/tools/unique/元素法杖", "元素法师的", "护甲",
            bonus(650, 85, 0.06), b6);
        b6 = Bonus{};
        b6.curse_formation_on_hit = true;
        b6.curse_formation_damage_mult = 0.3;
        add("cursed_spirit", "诅咒之灵", "res://resources/tools/unique/诅咒法杖", "诅咒之灵的", "护甲",
            bonus(950, 130, 0.08), b6);
        b6 = Bonus{};
        b6.attack_speed_mult = 1.2;
        b6.move_speed_mult = 1.1;
        b6.granted_affixes = {{"flame", 5.0}};
        add("hell_cat", "地狱猫", "res://resources/tools/unique/激光枪", "地狱猫的", "护甲", bonus(780, 150, 0.05), b6);
        return t;
    }();
    return table;
}

// Null for an unknown id. The pointer leads into the static table and stays valid.
const BossSetCatalog::SetDef* BossSetCatalog::find_set(std::string_view set_id) {
    for (const SetDef& s : sets())
        if (set_id == s.id) return &s;
    return nullptr;
}

int BossSetCatalog::set_index(std::string_view set_id) {
    const auto& t = sets();
    for (size_t i = 0; i < t.size(); ++i)
        if (set_id == t[i].id) return int(i);
    return -1;
}

// Builds the six armour and necklace paths from words alone; whether a template exists is left to
// the caller. The weapon is not among them.
std::vector<std::string> BossSetCatalog::piece_paths(const SetDef& set) {
    std::vector<std::string> out;
    for (const char* word : kPieceWords)
        out.push_back(std::string(PIECE_DIR) + set.prefix + (word ? word : set.armour_word));
    return out;
}

// Needed when the templates available change, because names are read from them once. The next
// lookup builds the indexes again.
void BossSetCatalog::reset_indexes() { indexes() = Indexes{}; }

// ------------------------------------------------------------------------------------------------ lookups

std::string BossSetCatalog::get_set_display_name(const std::string& set_id) {
    const SetDef* s = find_set(set_id);
    // An unknown id is itself passed to the translation, so the caller still gets a text.
    return tr(s ? s->name : set_id);
}

std::string BossSetCatalog::resolve_item_path(const ItemData* item) {
    if (!item) return "";
    // The template path comes first, then the base equipment's path for affixed gear, then the
    // item's own. The name search below is the last resort.
    if (!item->template_item_path.empty()) return item->template_item_path;
    if (auto* affixed = dynamic_cast<const ItemDataAffixedEquip*>(item);
        affixed && affixed->base_equip && !affixed->base_equip->get_path().empty())
        return affixed->base_equip->get_path();
    if (!item->get_path().empty()) return item->get_path();
    const std::string name = base_item_name(item);
    if (name.empty()) return "";
    // Loads templates one by one until a name matches, so an item without a path and with a
    // foreign name costs a walk through all sets. The first match in table order wins.
    ensure_indexes();
    for (const auto& [path, s] : indexes().paths_in_order) {
        (void)s;
        if (!ItemTemplates::template_exists(path)) continue;
        if (auto t = ItemTemplates::load_item(path, kWho); t && t->name == name) return path;
    }
    return "";
}

std::string BossSetCatalog::get_set_id_for_item(const ItemData* item) {
    const int s = set_of(item);
    return s < 0 ? "" : sets()[size_t(s)].id;
}

bool BossSetCatalog::is_item_in_set(const ItemData* item, const std::string& set_id) {
    // Items outside the sets have the id "", so without the second test an empty set_id would
    // match them all.
    if (!item || set_id.empty()) return false;
    return get_set_id_for_item(item) == set_id;
}

// True for set weapons as well as the six pieces, since both are in the path index.
bool BossSetCatalog::is_boss_set_piece_path(const std::string& path) {
    ensure_indexes();
    return indexes().by_path.count(path) != 0;
}

std::string BossSetCatalog::get_piece_path_for_slot_kind(const std::string& set_id, int64_t slot_kind) {
    const SetDef* s = find_set(set_id);
    if (!s) return "";
    // The slot is asked of the loaded template, not taken from its place in the list, so the order
    // of the piece words does not matter here. A piece without a template is passed over.
    for (const std::string& p : piece_paths(*s)) {
        if (!ItemTemplates::template_exists(p)) continue;
        auto item = ItemTemplates::load_item(p, kWho);
        if (item && InventoryDataEquip::slot_index_for_item(item.get()) == slot_kind) return p;
    }
    return "";
}

std::shared_ptr<ItemData> BossSetCatalog::get_piece_for_slot_kind(const std::string& set_id, int64_t slot_kind) {
    const std::string p = get_piece_path_for_slot_kind(set_id, slot_kind);
    return p.empty() ? nullptr : ItemTemplates::load_item(p, kWho);
}

std::string BossSetCatalog::get_weapon_path_for_set(const std::string& set_id) {
    const SetDef* s = find_set(set_id);
    // The empty path covers an unknown set and a weapon without a packaged template alike.
    if (!s || std::string(s->weapon).empty() || !ItemTemplates::template_exists(s->weapon)) return "";
    return s->weapon;
}

std::shared_ptr<ItemData> BossSetCatalog::get_weapon_for_set(const std::string& set_id) {
    const std::string p = get_weapon_path_for_set(set_id);
    return p.empty() ? nullptr : ItemTemplates::load_item(p, kWho);
}

// Names the slot, not the piece: the gloves slot reads 手套 while the set's piece is called 护手. The
// words are returned untranslated, with a general one for other kinds.
std::string BossSetCatalog::get_slot_kind_label(int64_t slot_kind) {
    switch (slot_kind) {
    case InventoryDataEquip::HELMET: return "头盔";
    case InventoryDataEquip::ARMOR: return "护甲";
    case InventoryDataEquip::NECKLACE: return "项链";
    case InventoryDataEquip::GLOVES: return "手套";
    case InventoryDataEquip::PANTS: return "裤子";
    case InventoryDataEquip::SHOES: return "鞋子";
    default: return "装备";
    }
}

int64_t BossSetCatalog::get_item_star_level(const ItemData* item) {
    // Clamped here, so a level outside the star range cannot enter the averages.
    return item ? EquipStarUtil::clamp_star(item->star_level) : 0;
}

// ------------------------------------------------------------------------------------------------ counting

int64_t BossSetCatalog::count_set_pieces_across(const std::vector<const InventoryData*>& inventories,
                                                const std::string& set_id) {
    if (set_id.empty()) return 0;
    int64_t n = 0;
    for (const InventoryData* inv : inventories) {
        if (!inv) continue;
        for (const auto& slot : inv->slot_datas) {
            // Counts what could be used up, so locked slots are left out, and a slot holding two
            // adds two. The tally of worn pieces below counts slots instead.
            if (!slot || !slot->has_item() || slot->get_quantity() < 1 || ItemLockUtil::is_locked(slot.get())) continue;
            if (is_item_in_set(slot->get_item_data().get(), set_id)) n += slot->get_quantity();
        }
    }
    return n;
}

BossSetCatalog::SetStates BossSetCatalog::collect_set_states(InventoryDataEquip* equip) {
    SetStates states;
    if (!equip) return states;
    // Brings the inventory to its slot count before the walk, so this call may change the
    // inventory it is given.
    equip->ensure_slot_count();
    for (const auto& slot : equip->slot_datas) {
        if (!slot || !slot->has_item()) continue;
        const int s = set_of(slot->get_item_data().get());
        if (s < 0) continue;
        // One per slot, whatever the quantity, and duplicates of a piece count again. The star
        // level is stored even when it is 0, so star_levels is as long as count.
        states[size_t(s)].count += 1;
        states[size_t(s)].star_levels.push_back(get_item_star_level(slot->get_item_data().get()));
    }
    return states;
}

// The same tally for saved slots, without a live inventory. Null entries are empty slots, and an
// entry that does not give an item is passed over; anything but an array gives empty states.
BossSetCatalog::SetStates BossSetCatalog::collect_set_states_from_equip_slots(const Json& slots) {
    SetStates states;
    if (!slots.is_array()) return states;
    for (const Json& entry : slots) {
        if (entry.is_null()) continue;
        auto slot = ItemPersistence::deserialize_slot(entry);
        if (!slot || !slot->has_item()) continue;
        const int s = set_of(slot->get_item_data().get());
        if (s < 0) continue;
        states[size_t(s)].count += 1;
        states[size_t(s)].star_levels.push_back(get_item_star_level(slot->get_item_data().get()));
    }
    return states;
}

std::vector<std::pair<std::string, int>>
BossSetCatalog::count_equipped_pieces_from_inventory(InventoryDataEquip* equip) {
    std::vector<std::pair<std::string, int>> out;
    const SetStates states = collect_set_states(equip);
    // Walks by set index, so the result is in table order and leaves out sets with no piece worn.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].count > 0) out.emplace_back(sets()[i].id, states[i].count);
    return out;
}

std::vector<std::pair<std::string, int>> BossSetCatalog::count_equipped_pieces(PlayerInventoryHolder* player) {
    if (!player) return {};
    return count_equipped_pieces_from_inventory(player->get_equip_inventory_data().get());
}

BossSetCatalog::SetState BossSetCatalog::get_equipped_set_state_for_item(const ItemData* item,
                                                                         InventoryDataEquip* equip) {
    const int s = set_of(item);
    // The count of -1 marks an item of no set, apart from a set of which nothing is worn. _title
    // leaves the count out for it.
    if (s < 0) return SetState{-1, {}};
    // Keeps the active inventory alive until the return, because equip is only a raw pointer into
    // it.
    std::shared_ptr<InventoryDataEquip> active;
    if (!equip) {
        if (auto* pm = ItemServices::player_manager()) active = pm->get_active_equip_inventory();
        equip = active.get();
    }
    if (!equip) return SetState{};
    return collect_set_states(equip)[size_t(s)];
}

int BossSetCatalog::get_equipped_count_for_item(const ItemData* item, InventoryDataEquip* equip) {
    return get_equipped_set_state_for_item(item, equip).count;
}

// ------------------------------------------------------------------------------------------------ bonuses

int64_t BossSetCatalog::tier_star_level(const SetState& state, int threshold) {
    // Stars count for a tier only if at least threshold pieces have one. Four worn at 2, 2, 1 and
    // 0 stars give three starred for the three-piece tier, and 5 / 3 rounds to 2, given that
    // MAX_STAR allows it. With six worn and three starred, the six-piece tier stays at 0.
    if (state.count < threshold) return 0;
    int starred = 0;
    int64_t sum = 0;
    // Pieces without stars are left out of the mean instead of pulling it down; all starred pieces
    // enter it, not just the best ones.
    for (int64_t s : state.star_levels) {
        if (s >= 1) {
            ++starred;
            sum += EquipStarUtil::clamp_star(s);
        }
    }
    if (starred < threshold) return 0;
    const int64_t avg = GearMath::round_to_int(double(sum) / double(starred));
    return GearMath::clamp_int(avg, 1, EquipStarUtil::MAX_STAR);
}

double BossSetCatalog::scale_mult_bonus(double b, int64_t star_level) {
    // Only the part above 1 is scaled. With a star multiplier of 1.5, 1.2 becomes 1 + 0.2 * 1.5 =
    // 1.3; scaling the whole value would give 1.8.
    if (star_level <= 0 || near_one(b)) return b;
    return 1.0 + (b - 1.0) * EquipStarUtil::get_stat_multiplier(star_level);
}

// Absent bonuses skip the star helpers and stay as they are. Affix powers follow the multiplier
// rule, so 4.0 at a star multiplier of 1.5 becomes 5.5, while a power of 1.0 does not grow. The
// curse formation fields are copied unscaled.
Bonus BossSetCatalog::scale_set_bonus_by_star(const Bonus& b, int64_t s) {
    if (s <= 0) return b;
    Bonus out = b;
    if (b.max_health > 0) out.max_health = EquipStarUtil::apply_star_to_int(b.max_health, s);
    if (b.defence > 0) out.defence = EquipStarUtil::apply_star_to_int(b.defence, s);
    if (b.damage_reduction > 0.0) out.damage_reduction = EquipStarUtil::apply_star_to_float(b.damage_reduction, s);
    if (b.health_regen_amount > 0.0)
        out.health_regen_amount = EquipStarUtil::apply_star_to_float(b.health_regen_amount, s);
    if (b.lifesteal_percent > 0.0) out.lifesteal_percent = EquipStarUtil::apply_star_to_float(b.lifesteal_percent, s);
    out.move_speed_mult = scale_mult_bonus(b.move_speed_mult, s);
    out.attack_speed_mult = scale_mult_bonus(b.attack_speed_mult, s);
    for (GrantedAffix& g : out.granted_affixes) g.power_mult = scale_mult_bonus(g.power_mult, s);
    return out;
}

Bonus BossSetCatalog::_resolve_tier_bonus(const SetDef& set, const SetState& state, int threshold) {
    // Any threshold other than the first takes the six-piece bonus. Star level 0 means the table
    // values as they stand.
    const Bonus& table = threshold == PIECE_THRESHOLD_3 ? set.bonus_3 : set.bonus_6;
    const int64_t s = tier_star_level(state, threshold);
    return s > 0 ? scale_set_bonus_by_star(table, s) : table;
}

// Flat values add up, multipliers multiply (1.15 and 1.2 give 1.38), and of two curse formation
// multipliers the larger stays. Affixes are appended without joining equal ids. The total must
// start from a neutral Bonus, since a multiplier of 0 would wipe out the product.
void BossSetCatalog::merge_bonus(Bonus& total, const Bonus& src) {
    total.max_health += src.max_health;
    total.defence += src.defence;
    total.damage_reduction += src.damage_reduction;
    total.health_regen_amount += src.health_regen_amount;
    total.lifesteal_percent += src.lifesteal_percent;
    total.move_speed_mult *= src.move_speed_mult;
    total.attack_speed_mult *= src.attack_speed_mult;
    total.granted_affixes.insert(total.granted_affixes.end(), src.granted_affixes.begin(), src.granted_affixes.end());
    total.curse_formation_on_hit = total.curse_formation_on_hit || src.curse_formation_on_hit;
    total.curse_formation_damage_mult = std::max(total.curse_formation_damage_mult, src.curse_formation_damage_mult);
}

Bonus BossSetCatalog::merge_active_bonuses(const SetStates& states) {
    Bonus total;
    const auto& t = sets();
    for (size_t i = 0; i < t.size(); ++i) {
        const SetState& st = states[i];
        // The tiers stack, each with its own star level. Six unstarred minotaur pieces give 120
        // health and 18 defence from the first, plus 20 regeneration and thorns from the second.
        if (st.count >= PIECE_THRESHOLD_3) merge_bonus(total, _resolve_tier_bonus(t[i], st, PIECE_THRESHOLD_3));
        if (st.count >= PIECE_THRESHOLD_6) merge_bonus(total, _resolve_tier_bonus(t[i], st, PIECE_THRESHOLD_6));
    }
    return total;
}

Bonus BossSetCatalog::get_merged_active_bonuses_from_inventory(InventoryDataEquip* equip) {
    if (!equip) return Bonus{};
    return merge_active_bonuses(collect_set_states(equip));
}

Bonus BossSetCatalog::get_merged_active_bonuses_from_equip_slots(const Json& slots) {
    return merge_active_bonuses(collect_set_states_from_equip_slots(slots));
}

Bonus BossSetCatalog::get_merged_active_bonuses(PlayerInventoryHolder* player) {
    // With a player manager present, its active equipment is used and the argument is ignored; the
    // holder passed in matters only without one. Null on either way gives an empty bonus.
    if (auto* pm = ItemServices::player_manager())
        return get_merged_active_bonuses_from_inventory(pm->get_active_equip_inventory().get());
    return get_merged_active_bonuses_from_inventory(player ? player->get_equip_inventory_data().get() : nullptr);
}

std::vector<BossSetCatalog::GrantedAffix> BossSetCatalog::get_granted_affix_modifiers(PlayerInventoryHolder* player) {
    return get_merged_active_bonuses(player).granted_affixes;
}

// ------------------------------------------------------------------------------------------------ texts

std::vector<std::string> BossSetCatalog::format_bonus_lines(const Bonus& b) {
    std::vector<std::string> lines;
    // Parts that are zero or neutral give no line, so an empty bonus gives an empty list, which
    // the tooltips use to drop a tier.
    if (b.max_health > 0) lines.push_back(fill_d(tr("生命 +%d"), std::to_string(b.max_health)));
    if (b.defence > 0) lines.push_back(fill_d(tr("护甲 +%d"), std::to_string(b.defence)));
    if (b.damage_reduction > 0.0) lines.push_back(fill_d(tr("减伤 +%d%%"), pct(b.damage_reduction)));
    if (!near_one(b.move_speed_mult)) lines.push_back(fill_d(tr("移速 +%d%%"), pct(b.move_speed_mult - 1.0)));
    if (!near_one(b.attack_speed_mult)) lines.push_back(fill_d(tr("攻速 +%d%%"), pct(b.attack_speed_mult - 1.0)));
    if (b.health_regen_amount > 0.0)
        lines.push_back(GearText::tr_fmt("每 {0} 秒恢复 {1} 生命",
                                         {"1", std::to_string(GearMath::round_to_int(b.health_regen_amount))}));
    if (b.lifesteal_percent > 0.0) lines.push_back(fill_d(tr("吸血 +%d%%"), pct(b.lifesteal_percent)));
    if (b.curse_formation_on_hit) lines.push_back(tr("造成伤害时触发诅咒阵法"));
    for (const GrantedAffix& g : b.granted_affixes) {
        // The orb's text shows its fixed chance and does not depend on power_mult.
        if (g.affix_id == "element_orb") {
            lines.push_back(fill_d(tr("攻击 %d%% 概率发射一枚元素追踪弹"), pct(ELEMENT_MAGE_SET_ORB_CHANCE)));
            continue;
        }
        // Equipment affixes are asked first and tool affixes second, as a set may grant either; an
        // id that neither has a text for adds no line.
        std::string text = EquipAffix::get_legendary_effect_stats(g.affix_id, g.power_mult);
        if (text.empty()) text = ToolAffix::get_legendary_effect_stats(g.affix_id, g.power_mult);
        if (!text.empty()) lines.push_back(text);
    }
    return lines;
}

std::string BossSetCatalog::_title(const SetDef& set, int count) {
    std::string title = fill_d(tr("套装：%s"), get_set_display_name(set.id));
    // A negative count means that no worn number is known, and the title goes without the "(3/6)"
    // part.
    if (count >= 0) title += " (" + std::to_string(count) + "/" + std::to_string(PIECES_PER_SET) + ")";
    return title;
}

std::vector<BossSetCatalog::TooltipEntry> BossSetCatalog::format_set_tooltip_entries(const ItemData* item,
                                                                                     const SetState& state) {
    std::vector<TooltipEntry> out;
    const int s = set_of(item);
    if (s < 0) return out;
    const SetDef& set = sets()[size_t(s)];
    out.push_back({_title(set, state.count), COLOR_SET_TITLE});
    for (int threshold : {PIECE_THRESHOLD_3, PIECE_THRESHOLD_6}) {
        // A tier not yet reached is shown too, in the inactive colour. Its star level is 0 because
        // the count is below the threshold, so it shows plain table values.
        const Bonus shown = _resolve_tier_bonus(set, state, threshold);
        const std::vector<std::string> lines = format_bonus_lines(shown);
        if (lines.empty()) continue;
        // The threshold goes in first because the second call scans its pattern again: the bonus
        // lines contain "%" signs and have to go in as the last value, which is not scanned.
        std::string text = fill_d(tr("%d 件：%s"), std::to_string(threshold));
        text = fill_d(text, join(lines, tr("，")));
        out.push_back({text, state.count >= threshold ? COLOR_SET_ACTIVE : COLOR_SET_INACTIVE});
    }
    return out;
}

std::vector<BossSetCatalog::TooltipEntry> BossSetCatalog::format_set_tooltip_entries(const ItemData* item,
                                                                                     int worn_count) {
    // Without star levels both tiers show the table values; the count still sets the title and the
    // colours.
    return format_set_tooltip_entries(item, SetState{worn_count, {}});
}

std::vector<std::string> BossSetCatalog::format_set_tooltip_lines(const ItemData* item, int worn_count) {
    std::vector<std::string> out;
    const int s = set_of(item);
    if (s < 0) return out;
    const SetDef& set = sets()[size_t(s)];
    out.push_back(_title(set, worn_count));
    // Both tiers are listed at their table values whatever the count, with nothing to tell active
    // from inactive.
    const std::vector<std::string> l3 = format_bonus_lines(set.bonus_3);
    if (!l3.empty()) out.push_back(fill_d(tr("3 件：%s"), join(l3, tr("，"))));
    const std::vector<std::string> l6 = format_bonus_lines(set.bonus_6);
    if (!l6.empty()) out.push_back(fill_d(tr("6 件：%s"), join(l6, tr("，"))));
    return out;
}

std::string BossSetCatalog::format_set_tooltip_bbcode(const ItemData* item, int worn_count) {
    if (set_of(item) < 0) return "";
    SetState state{worn_count, {}};
    // From 0 up, worn_count only asks for the live view: the count and stars shown come from the
    // active equipment. A negative value gives the plain view, without a count and with both tiers
    // inactive.
    if (worn_count >= 0) state = get_equipped_set_state_for_item(item);
    std::vector<std::string> lines;
    for (const TooltipEntry& e : format_set_tooltip_entries(item, state))
        lines.push_back("[color=" + e.color + "]" + e.text + "[/color]");
    return join(lines, "\n");
}
