/*
 * Turns the packaged JSON table into shared skill records, index-based links and branch
 * backgrounds. Data runs one way: `_data` hands out the parsed file, `build_from_data` checks each
 * row and places its node through `_pos`, and `edges_from_data` and `get_section_layouts` work
 * from the finished records. The one shared state is the static table in `_data`, which a cache
 * clear marks for rereading; the functions that take a `data` argument do not touch it. Edges are
 * positions in a record list, so they hold only for a list in the same order.
 */
#include "src/resources/skills/skill_tree_catalog.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/packaged_cache.hpp"

namespace {

// Casts the position of the text in `names` to the enum, so each name table must keep the order of
// its enumerators: "BOW" stands at index 3 of KIND_NAMES and gives BOW, which is 3. The match is
// exact, case included.
template <class E, size_t N>
std::optional<E> enum_from(const Json& v, const std::array<std::string_view, N>& names) {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    for (size_t i = 0; i < N; ++i)
        if (names[i] == s) return E(i);
    return std::nullopt;
}

constexpr std::array<std::string_view, 9> TYPE_NAMES = {"VITALITY", "STRENGTH", "FURY",     "RESILIENCE", "SWIFTNESS",
                                                        "TACTICS",  "PLANTING", "RANCHING", "FOUNDATION"};
constexpr std::array<std::string_view, 3> BRANCH_NAMES = {"SURVIVAL", "COMBAT", "AGRICULTURE"};
constexpr std::array<std::string_view, 8> KIND_NAMES = {"GENERAL", "SWORD", "SPEAR",   "BOW",
                                                        "GUN",     "AXE",   "PICKAXE", "STAFF"};

// A bonus that is missing, not a number or not finite counts as 0, so one bad value costs the
// skill that bonus and not the whole row.
double real_at(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_boolean() || !it->is_number()) return 0.0;
    const double d = it->get<double>();
    return std::isfinite(d) ? d : 0.0;
}

int64_t int_at(const Json& obj, const char* key, int64_t def) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_boolean() || !it->is_number()) return def;
    return JsonUtil::to_int(*it, def);
}

} // namespace

const Json& SkillTreeCatalog::_data() {
    // Kept once read; a table that cannot be read gives an empty tree for this ask and is read again on
    // the next, its trouble said once.
    static Json data;
    static bool read = false, reported = false;
    // Being a static initialiser, this registers the callback once, on the first call. The
    // callback lowers the flags but leaves `data` in place, so a reference into the table stays
    // usable until the next call replaces the contents; do not keep one across that.
    static const bool forgets = PackagedCache::on_clear([] { read = reported = false; });
    (void)forgets;
    if (read) return data;
    std::string text, error;
    Json parsed;
    // Parsing goes into a local first, so `data` takes over a table only after the read, the parse
    // and the object check have all succeeded.
    if (FileAccess::read_text(DATA_PATH, text, &error) && JsonUtil::parse(text, parsed, &error) && parsed.is_object()) {
        data = std::move(parsed);
        read = true;
        reported = false;
        return data;
    }
    if (!reported) push_error(std::string("SkillTreeCatalog: cannot read ") + DATA_PATH + ": " + error);
    reported = true;
    // After a cache clear `data` may still hold the earlier table; emptying it keeps a failed
    // reread from serving those old rows.
    data = Json::object();
    return data;
}

// The origin is the centre of the node in cell (0, 0), not the corner of the panel. With that cell
// in use the panel starts 80 left of it (48 + 32) and 62 above it (22 + 40).
Vector2 SkillTreeCatalog::_panel_origin(int64_t branch) {
    switch (branch) {
    case SkillDefinition::SURVIVAL: return {60.0f, 100.0f};
    case SkillDefinition::COMBAT: return {1080.0f, 100.0f};
    case SkillDefinition::AGRICULTURE: return {2280.0f, 100.0f};
    default: return {0.0f, 0.0f};
    }
}

std::string SkillTreeCatalog::_branch_title(int64_t branch) {
    switch (branch) {
    case SkillDefinition::SURVIVAL: return "生存";
    case SkillDefinition::COMBAT: return "战斗";
    case SkillDefinition::AGRICULTURE: return "农业";
    default: return "";
    }
}

Color SkillTreeCatalog::_branch_panel_color(int64_t branch) {
    switch (branch) {
    case SkillDefinition::SURVIVAL: return {0.18f, 0.34f, 0.28f, 0.22f};
    case SkillDefinition::COMBAT: return {0.38f, 0.18f, 0.18f, 0.22f};
    case SkillDefinition::AGRICULTURE: return {0.22f, 0.32f, 0.16f, 0.22f};
    default: return {0.2f, 0.2f, 0.2f, 0.2f};
    }
}

// Survival shares the default, so an unknown branch also focuses "mist_heart".
std::string SkillTreeCatalog::_branch_focus_skill_id(int64_t branch) {
    switch (branch) {
    case SkillDefinition::COMBAT: return "blade_awakening";
    case SkillDefinition::AGRICULTURE: return "farm_gateway";
    default: return "mist_heart";
    }
}

// Column 2, row 3 of the combat branch lies at (1080 + 2 * 160, 100 + 3 * 130), which is (1400,
// 490).
Vector2 SkillTreeCatalog::_pos(int64_t branch, int64_t column, int64_t row) {
    return _panel_origin(branch) + Vector2(float(column) * COL_STEP, float(row) * ROW_STEP);
}

// Appends to `out` without clearing it, in row order. Duplicate ids are looked for within this
// call, not among records already in `out`.
std::vector<std::string> SkillTreeCatalog::build_from_data(const Json& data, std::vector<SkillDefinitionRef>& out) {
    std::vector<std::string> skipped;
    std::set<std::string> seen;
    for (const Json& row : JsonUtil::get_array(data, "skills")) {
        const std::string id = JsonUtil::get_string(row, "id");
        // `value` throws on a row that is not an object, hence the check before each lookup. A
        // missing branch or type becomes null and fails the row, while a missing weapon kind
        // counts as GENERAL.
        const auto branch = enum_from<SkillDefinition::SkillBranch>(
            row.is_object() ? row.value("branch", Json()) : Json(), BRANCH_NAMES);
        const auto type = enum_from<SkillDefinition::SkillType>(
            row.is_object() ? row.value("skill_type", Json()) : Json(), TYPE_NAMES);
        const auto kind = enum_from<SkillDefinition::WeaponKind>(
            row.is_object() ? row.value("weapon_kind", Json("GENERAL")) : Json(), KIND_NAMES);
        std::string why;
        if (id.empty())
            why = "a row without an id";
        else if (seen.count(id))
            why = "a second row with the id";
        else if (!branch || !type || !kind)
            why = "an unknown branch, type or weapon kind in the row";
        if (!why.empty()) {
            push_warning("SkillTreeCatalog: skipped " + why + " \"" + (id.empty() ? row.dump() : id) + "\"");
            skipped.push_back(id);
            continue;
        }
        // An id is noted only once its row is accepted, so a row skipped for an unknown branch
        // does not block a later valid row with the same id.
        seen.insert(id);
        auto d = std::make_shared<SkillDefinition>();
        d->id = id;
        d->display_name = JsonUtil::get_string(row, "display_name");
        d->description = JsonUtil::get_string(row, "description");
        d->branch = *branch;
        d->skill_type = *type;
        d->weapon_kind = *kind;
        d->max_rank = int_at(row, "max_rank", 5);
        const Json& cell = JsonUtil::get_array(row, "cell");
        // A missing or short cell leaves the absent coordinate at 0, which puts the node on the
        // first column or row of its branch.
        const int64_t column = cell.size() > 0 ? JsonUtil::to_int(cell[0]) : 0;
        const int64_t grid_row = cell.size() > 1 ? JsonUtil::to_int(cell[1]) : 0;
        d->grid_position = _pos(d->branch, column, grid_row);
        for (const Json& p : JsonUtil::get_array(row, "prerequisites"))
            if (p.is_string()) d->prerequisite_ids.push_back(p.get<std::string>());
        d->required_prerequisite_rank = int_at(row, "required_prerequisite_rank", PREREQ_FULL_RANK);
        const Json& b = JsonUtil::get_object(row, "per_rank");
        d->max_health_per_rank = int_at(b, "max_health", 0);
        d->attack_flat_per_rank = real_at(b, "attack_flat");
        d->attack_percent_per_rank = real_at(b, "attack_percent");
        d->defence_per_rank = int_at(b, "defence", 0);
        d->damage_reduction_percent_per_rank = real_at(b, "damage_reduction_percent");
        d->move_speed_percent_per_rank = real_at(b, "move_speed_percent");
        d->skill_cooldown_reduction_percent_per_rank = real_at(b, "skill_cooldown_reduction_percent");
        d->lifesteal_percent_per_rank = real_at(b, "lifesteal_percent");
        d->roll_reload_reduction_percent_per_rank = real_at(b, "roll_reload_reduction_percent");
        d->gather_efficiency_per_rank = real_at(b, "gather_efficiency");
        d->health_regen_per_rank = real_at(b, "health_regen");
        d->crop_speed_percent_per_rank = real_at(b, "crop_speed_percent");
        d->ranch_speed_percent_per_rank = real_at(b, "ranch_speed_percent");
        d->unlock_effect_description = JsonUtil::get_string(row, "unlock_effect_description");
        out.push_back(std::move(d));
    }
    return skipped;
}

std::vector<SkillDefinitionRef> SkillTreeCatalog::build_definitions() {
    std::vector<SkillDefinitionRef> out;
    build_from_data(_data(), out);
    return out;
}

std::vector<SkillTreeCatalog::Edge> SkillTreeCatalog::edges_from_data(const Json& data,
                                                                      const std::vector<SkillDefinitionRef>& records) {
    std::map<std::string, int64_t, std::less<>> index;
    // `emplace` keeps the first position if an id occurs twice. The records are dereferenced here,
    // so the list must hold no null, unlike the list for `get_section_layouts`.
    for (size_t i = 0; i < records.size(); ++i) index.emplace(records[i]->id, int64_t(i));
    std::vector<Edge> edges;
    for (const Json& pair : JsonUtil::get_array(data, "edges")) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) continue;
        auto from = index.find(pair[0].get<std::string>());
        auto to = index.find(pair[1].get<std::string>());
        if (from == index.end() || to == index.end()) continue;
        // With records a, b, c the pair ["a", "c"] becomes (0, 2); the order inside the pair is
        // kept.
        edges.emplace_back(from->second, to->second);
    }
    return edges;
}

// The indices fit the list of `build_definitions` made from the same table. A filtered or
// reordered list needs `edges_from_data` called with that list.
std::vector<SkillTreeCatalog::Edge> SkillTreeCatalog::build_edges() {
    return edges_from_data(_data(), build_definitions());
}

std::vector<SkillTreeCatalog::SectionLayout>
SkillTreeCatalog::get_section_layouts(const std::vector<SkillDefinitionRef>& records) {
    std::vector<SectionLayout> out;
    for (int64_t branch : {int64_t(SkillDefinition::SURVIVAL), int64_t(SkillDefinition::COMBAT),
                           int64_t(SkillDefinition::AGRICULTURE)}) {
        bool any = false;
        // Starting from the inverted extremes lets the first node set all four edges. A branch
        // without nodes would keep them, so it is left out below.
        Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        Vector2 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        for (const SkillDefinitionRef& d : records) {
            if (!d || d->branch != branch) continue;
            any = true;
            const Vector2 a = d->grid_position - NODE_HALF, b = d->grid_position + NODE_HALF;
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
        }
        if (!any) continue;
        lo = lo - SECTION_PAD;
        hi = hi + SECTION_PAD;
        // A lone node at (60, 100) spans (12, 78) to (108, 122); with the padding the panel starts
        // at (-20, 38) and measures 160 by 124.
        out.push_back({branch, _branch_title(branch), Rect2(lo, hi - lo), _branch_panel_color(branch),
                       _branch_focus_skill_id(branch)});
    }
    return out;
}
