#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ItemData;

// Star levels of gear (0 to 3) and the stat factor each gives: 1.0, 1.15, 1.34, 1.57. Three items of
// one template and star level combine at the anvil into one with a star more; the builder here makes
// that item from copies of the materials and never changes the materials themselves.
class EquipStarUtil {
public:
    static constexpr int64_t MAX_STAR = 3;
    static constexpr int64_t REQUIRED_COUNT = 3;
    static constexpr double STAR_BONUS_BASE = 0.15;
    static constexpr double STAR_BONUS_GROWTH = 0.04;
    static constexpr double FIRST_STAR_BONUS = STAR_BONUS_BASE;
    static constexpr double FURTHER_STAR_STEP = STAR_BONUS_GROWTH;

    // ---- numbers --------------------------------------------------------------------------------------
    // A star level clamped to 0..3.
    static int64_t clamp_star(int64_t star_level);
    // 1 + s x 0.15 + 0.04 x s x (s - 1) / 2 for the clamped level s.
    static double get_stat_multiplier(int64_t star_level);
    // The total bonus of the clamped level in percent: 0, 15, 34, 57.
    static double get_total_bonus_percent(int64_t star_level);
    // What this one star adds: 0 at 0 or below, else 0.15 + (s - 1) x 0.04 (not clamped above).
    static double get_star_increment_fraction(int64_t star_level);
    // The same in percent for stars 1 to 3 (15, 19, 23); 0 outside.
    static double get_star_increment_percent(int64_t star_level);
    // max(1, round(value x factor)); also 1 for a value of 0.
    static int64_t apply_star_to_int(int64_t value, int64_t star_level);
    // value x factor, not rounded.
    static double apply_star_to_float(double value, int64_t star_level);
    // The item's star level limited to 0..3 (0 for none).
    static int64_t get_star_level(const ItemData* item);

    // ---- texts ----------------------------------------------------------------------------------------
    // " ★★" (a blank, one sign per star); empty at 0 or below.
    static std::string format_star_suffix(int64_t star_level);
    // The name followed by the suffix; unchanged when empty or without stars.
    static std::string append_star_to_name(const std::string& display_name, int64_t star_level);
    // "2★ " (not translated); the translated "无★" at 0 or below.
    static std::string format_star_label(int64_t star_level);
    // The tooltip's quality line: empty at 0 stars or fewer; else "品质 : ★★（属性 +34%）" in the
    // current language, one sign per star (as given, at most 16) and the bonus of the clamped level.
    static std::string format_star_stat_line(int64_t star_level);

    // ---- upgrade key and resolvers ---------------------------------------------------------------------
    // Gear (armour, weapons, tools, their wrappers) below three stars.
    static bool can_star_upgrade_item(const ItemData* item);
    // "star_fusion:<template path>:<clamped star>"; empty for none or without a template path.
    static std::string get_fusion_match_key(const ItemData* item);
    static std::string get_group_display_name(const ItemData* item);
    // `template_item_path`, else a wrapper's base file, else the item's own file; empty for none.
    static std::string resolve_template_path(const ItemData* item);
    // The effective affix: a wrapper's own, else its base's; a plain piece's own; else none.
    static std::string resolve_affix_id(const ItemData* item);
    static double resolve_affix_power_mult(const ItemData* item);
    // The gear kind's skin frame, -1 for anything else.
    static int64_t resolve_skin_frame(const ItemData* item);
    static void copy_star_from_source(ItemData* target, const ItemData* source);
    static void ensure_template_path(ItemData* item);

    // ---- building -------------------------------------------------------------------------------------
    // A deep copy prepared as upgrade material: its template path filled in, a tool's scene bound, a
    // wrapper's base copied too, so that nothing done to the snapshot reaches a shared template.
    static std::shared_ptr<ItemData> duplicate_material_snapshot(const ItemData* item);
    static std::shared_ptr<ItemData> build_upgraded_item(const ItemData* source);
    // The item with one star more: the first material's template and stars, the best affix of all
    // (highest power, then most quenches, then a wrapper; a coin flip between equals), the highest
    // enhance level. None when the template cannot be loaded as armour, weapon or tool.
    static std::shared_ptr<ItemData> build_upgraded_item_from_materials(
        const std::vector<std::shared_ptr<ItemData>>& materials);
    // The score that ranks affix sources: power + 0.01 x quenches + 0.001 for a wrapper.
    static double affix_source_score(const ItemData* item);

    // Recomputes a wrapper's name, description, icon and value, and a plain piece's name (the affix
    // prefix once before its template's name), after its star, affix or quench data changed. Running
    // it again changes nothing.
    static void refresh_item_presentation(ItemData* item);
    // A plain piece's name without the affix prefix: its template's name when the template loads as
    // the same kind, else the stored name with its leading affix prefixes taken off.
    static std::string plain_base_name(const ItemData* item);

private:
    static std::shared_ptr<ItemData> build_from(const std::vector<const ItemData*>& materials);
};
