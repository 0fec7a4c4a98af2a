#pragma once
// BossSetCatalog: the ten boss equipment sets. Each set is one weapon and six armour pieces (one per
// equipment slot) that its boss drops; three or six worn pieces of one set give the set's 3-piece or
// 6-piece bonus, raised when enough of the worn pieces carry stars. The catalog answers which set an item
// belongs to, how many pieces of each set are worn (with their stars), the merged bonus of all worn sets
// and the tooltip texts of a set. Constants, one table and static functions; the two lookup indexes are
// built on first need and kept for the run.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"

class InventoryData;
class InventoryDataEquip;
class ItemData;
class PlayerInventoryHolder;

class BossSetCatalog {
public:
    static constexpr int PIECE_THRESHOLD_3 = 3;
    static constexpr int PIECE_THRESHOLD_6 = 6;
    static constexpr int PIECES_PER_SET = 6;
    static constexpr double ELEMENT_MAGE_SET_ORB_CHANCE = 0.08;
    static constexpr double DEFAULT_CURSE_FORMATION_DAMAGE_MULT = 0.3;
    static constexpr const char* COLOR_SET_TITLE = "#FF9933";
    static constexpr const char* COLOR_SET_ACTIVE = "#FFD633";
    static constexpr const char* COLOR_SET_INACTIVE = "#8C8C8C";
    static constexpr const char* PIECE_DIR = "res://resources/equip/unique/";

    struct GrantedAffix {
        std::string affix_id;
        double power_mult = 1.0;
        bool operator==(const GrantedAffix&) const = default;
    };

    // One bonus; absent values are neutral.
    struct Bonus {
        int64_t max_health = 0;
        int64_t defence = 0;
        double damage_reduction = 0.0;
        double move_speed_mult = 1.0;
        double attack_speed_mult = 1.0;
        double health_regen_amount = 0.0;
        double lifesteal_percent = 0.0;
        std::vector<GrantedAffix> granted_affixes;
        bool curse_formation_on_hit = false;
        double curse_formation_damage_mult = DEFAULT_CURSE_FORMATION_DAMAGE_MULT;
    };

    struct SetDef {
        const char* id;
        const char* name;        // translation key
        const char* weapon;      // packaged weapon item path
        const char* prefix;      // piece name prefix
        const char* armour_word; // the body armour's word
        Bonus bonus_3;
        Bonus bonus_6;
    };

    // Worn pieces of one set: their count and star levels (0..3), in slot order.
    struct SetState {
        int count = 0;
        std::vector<int64_t> star_levels;
    };
    // Per set in table order (index into sets()).
    using SetStates = std::array<SetState, 10>;

    struct TooltipEntry {
        std::string text;
        std::string color;
    };

    // The table, in merge order.
    static const std::vector<SetDef>& sets();
    static const SetDef* find_set(std::string_view set_id);
    static int set_index(std::string_view set_id);
    // The six piece paths of a set, in the order helmet, armour, gloves, pants, shoes, necklace.
    static std::vector<std::string> piece_paths(const SetDef& set);

    // ------------------------------------------------------------------ lookups
    static std::string get_set_display_name(const std::string& set_id);
    static std::string get_set_id_for_item(const ItemData* item);
    static bool is_item_in_set(const ItemData* item, const std::string& set_id);
    static bool is_boss_set_piece_path(const std::string& path);
    static std::string resolve_item_path(const ItemData* item);
    static std::string get_piece_path_for_slot_kind(const std::string& set_id, int64_t slot_kind);
    static std::shared_ptr<ItemData> get_piece_for_slot_kind(const std::string& set_id, int64_t slot_kind);
    static std::string get_weapon_path_for_set(const std::string& set_id);
    static std::shared_ptr<ItemData> get_weapon_for_set(const std::string& set_id);
    static std::string get_slot_kind_label(int64_t slot_kind);
    static int64_t get_item_star_level(const ItemData* item);

    // ------------------------------------------------------------------ counting
    static int64_t count_set_pieces_across(const std::vector<const InventoryData*>& inventories,
                                           const std::string& set_id);
    static SetStates collect_set_states(InventoryDataEquip* equip);
    static SetStates collect_set_states_from_equip_slots(const Json& slots);
    // Set id -> worn count, sets with no worn piece left out.
    static std::vector<std::pair<std::string, int>> count_equipped_pieces_from_inventory(InventoryDataEquip* equip);
    static std::vector<std::pair<std::string, int>> count_equipped_pieces(PlayerInventoryHolder* player);
    // {-1, []} for an item in no set; else the state of its set in `equip` (the player manager's active
    // equipment when none is given).
    static SetState get_equipped_set_state_for_item(const ItemData* item, InventoryDataEquip* equip = nullptr);
    static int get_equipped_count_for_item(const ItemData* item, InventoryDataEquip* equip = nullptr);

    // ------------------------------------------------------------------ merged bonus
    static Bonus empty_bonus() { return Bonus{}; }
    static Bonus merge_active_bonuses(const SetStates& states);
    static Bonus get_merged_active_bonuses_from_inventory(InventoryDataEquip* equip);
    static Bonus get_merged_active_bonuses_from_equip_slots(const Json& slots);
    static Bonus get_merged_active_bonuses(PlayerInventoryHolder* player);
    static std::vector<GrantedAffix> get_granted_affix_modifiers(PlayerInventoryHolder* player);
    // The star level that raises both tiers of a set (0: not raised); `threshold` picks the tier.
    static int64_t tier_star_level(const SetState& state, int threshold);
    static Bonus scale_set_bonus_by_star(const Bonus& bonus, int64_t star_level);
    static double scale_mult_bonus(double b, int64_t star_level);
    static void merge_bonus(Bonus& total, const Bonus& source);

    // ------------------------------------------------------------------ texts
    static std::vector<std::string> format_bonus_lines(const Bonus& bonus);
    static std::vector<TooltipEntry> format_set_tooltip_entries(const ItemData* item, const SetState& state);
    static std::vector<TooltipEntry> format_set_tooltip_entries(const ItemData* item, int worn_count = -1);
    static std::vector<std::string> format_set_tooltip_lines(const ItemData* item, int worn_count = -1);
    static std::string format_set_tooltip_bbcode(const ItemData* item, int worn_count = -1);

    // Forgets the indexes (tests that package items of their own).
    static void reset_indexes();

private:
    static Bonus _resolve_tier_bonus(const SetDef& set, const SetState& state, int threshold);
    static std::string _title(const SetDef& set, int count);
};
