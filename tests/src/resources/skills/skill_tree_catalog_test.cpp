// The packaged skill table through the catalog: record order and fields, the drawn edges, the section
// rectangles, the table's own rules (ranks, unlock costs, prerequisites, descriptions), and rows of a
// broken file skipped by name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "src/resources/skills/skill_tree_catalog.hpp"

namespace {

using Defs = std::vector<SkillDefinitionRef>;

// Built once and shared, so an index into this list means the same record in every test. The edge
// tests rely on that, because an edge is a pair of such indexes.
const Defs& defs() {
    static const Defs all = SkillTreeCatalog::build_definitions();
    return all;
}

const SkillDefinition& def(const std::string& id) {
    for (const SkillDefinitionRef& d : defs())
        if (d->id == id) return *d;
    // The function returns a reference, so the stand-by record for an unknown id has to outlive
    // the call. The failure is recorded without stopping the caller.
    static SkillDefinition none;
    ADD_FAILURE() << "no skill " << id;
    return none;
}

// The fewest ranks in all that unlock `id`: every skill upstream at the highest rank any skill on the way
// asks of it.
int64_t fewest_ranks_to_unlock(const std::string& id) {
    // Highest rank asked so far of each upstream skill. A skill reached by two ways counts once,
    // at the larger demand: asked for 1 and for 8 it costs 8, not 9. The skill `id` itself starts
    // the walk without a demand, so its own ranks are not part of the sum.
    std::map<std::string, int64_t> demand;
    std::vector<std::string> todo = {id};
    while (!todo.empty()) {
        const SkillDefinition& d = def(todo.back());
        todo.pop_back();
        for (const std::string& p : d.prerequisite_ids) {
            // A negative required rank stands for the full rank of the prerequisite, whose own
            // maximum is then looked up.
            const int64_t need = d.required_prerequisite_rank >= 0 ? d.required_prerequisite_rank : def(p).max_rank;
            // operator[] starts a new entry at 0, so a need of 0 adds nothing and is not followed
            // upstream. Queueing a skill only when its demand rises keeps shared ancestors from
            // being walked again without end.
            if (need > demand[p]) {
                demand[p] = need;
                todo.push_back(p);
            }
        }
    }
    int64_t total = 0;
    for (const auto& [k, v] : demand) total += v;
    return total;
}

TEST(SkillTreeCatalog, RecordsInTableOrder) {
    // Fatal on a wrong count, because the indexes below reach up to 67.
    ASSERT_EQ(defs().size(), 68u);
    const std::pair<size_t, const char*> at[] = {{0, "mist_heart"},      {22, "basic_vigor"},  {23, "blade_awakening"},
                                                 {60, "basic_strength"}, {61, "farm_gateway"}, {67, "ranch_abundance"}};
    for (const auto& [i, id] : at) EXPECT_EQ(defs()[i]->id, id) << i;
    std::set<std::string> ids;
    for (const SkillDefinitionRef& d : defs()) ids.insert(d->id);
    // The set drops repeated ids, so 68 entries out of 68 records means that no id occurs twice.
    EXPECT_EQ(ids.size(), 68u);
    // A row in full: its position comes from its branch's origin and cell.
    const SkillDefinition& crown = def("survivor_crown");
    EXPECT_EQ(crown.display_name, "求生者冠冕");
    EXPECT_EQ(crown.skill_type, SkillDefinition::VITALITY);
    EXPECT_EQ(crown.branch, SkillDefinition::SURVIVAL);
    EXPECT_EQ(crown.prerequisite_ids, (std::vector<std::string>{"bear_blood", "wind_cleave"}));
    EXPECT_EQ(crown.required_prerequisite_rank, SkillTreeCatalog::PREREQ_FULL_RANK);
    // The survival origin is (60, 100) and a cell is 160 wide and 130 high: column 2, row 4 gives
    // (380, 620).
    EXPECT_EQ(crown.grid_position, Vector2(60 + 2 * 160, 100 + 4 * 130));
    EXPECT_EQ(crown.max_health_per_rank, 10);
    EXPECT_DOUBLE_EQ(crown.attack_flat_per_rank, 2.0);
    EXPECT_DOUBLE_EQ(crown.attack_percent_per_rank, 0.01);
    EXPECT_EQ(def("spear_whirl").weapon_kind, SkillDefinition::SPEAR);
    EXPECT_EQ(def("mist_heart").required_prerequisite_rank, 0);
    // Column 3, row 1 from the combat origin (1080, 100): 1080 + 3 * 160 = 1560 and 100 + 130 =
    // 230.
    EXPECT_EQ(SkillTreeCatalog::_pos(SkillDefinition::COMBAT, 3, 1), Vector2(1560, 230));
    // A new list of new records on every call.
    EXPECT_NE(SkillTreeCatalog::build_definitions()[0].get(), SkillTreeCatalog::build_definitions()[0].get());
}

TEST(SkillTreeCatalog, Edges) {
    // An edge holds the positions of its two skills in the record list, so moving a row of the
    // table changes the expected pairs here even when no link changes.
    const std::vector<SkillTreeCatalog::Edge> edges = SkillTreeCatalog::build_edges();
    ASSERT_EQ(edges.size(), 74u);
    EXPECT_EQ(edges[0], SkillTreeCatalog::Edge(0, 1));
    EXPECT_EQ(edges[4], SkillTreeCatalog::Edge(0, 61));
    EXPECT_EQ(edges.back(), SkillTreeCatalog::Edge(16, 63));
    int cross = 0, prerequisite_links = 0, drawn_links = 0;
    for (const auto& [from, to] : edges) {
        EXPECT_NE(SkillTreeCatalog::Edge(from, to), SkillTreeCatalog::Edge(14, 19)) << "ghost_step has no drawn link";
        if (defs()[size_t(from)]->branch != defs()[size_t(to)]->branch) ++cross;
    }
    EXPECT_EQ(cross, 14);
    // 72 of the 73 prerequisite links are drawn.
    for (const SkillDefinitionRef& d : defs()) {
        // Prerequisites are ids and edges are indexes, so each link is looked up by the ids of the
        // edge's two ends, in the direction from prerequisite to skill. With 72 matches among 74
        // edges, at least two drawn edges have no prerequisite behind them.
        for (const std::string& p : d->prerequisite_ids) {
            ++prerequisite_links;
            for (const auto& [from, to] : edges)
                if (defs()[size_t(from)]->id == p && defs()[size_t(to)]->id == d->id) ++drawn_links;
        }
    }
    EXPECT_EQ(prerequisite_links, 73);
    EXPECT_EQ(drawn_links, 72);
}

TEST(SkillTreeCatalog, SectionRectangles) {
    EXPECT_TRUE(SkillTreeCatalog::get_section_layouts({}).empty());
    Defs farm;
    for (const SkillDefinitionRef& d : defs())
        if (d->branch == SkillDefinition::AGRICULTURE) farm.push_back(d);
    // A null record in the list must be passed over: the result stays one section.
    farm.push_back(nullptr);
    const auto only = SkillTreeCatalog::get_section_layouts(farm);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].branch, SkillDefinition::AGRICULTURE);
    const auto all = SkillTreeCatalog::get_section_layouts(defs());
    ASSERT_EQ(all.size(), 3u);
    // The rectangles are the skills' positions grown by 80 at the sides and 62 above and below.
    // Survival fits columns 0 to 5 and rows 0 to 7: x is 60 - 80 = -20, y is 100 - 62 = 38, the
    // width 5 * 160 + 160 = 960 and the height 7 * 130 + 124 = 1034. Combat starts one row lower,
    // at 230 - 62 = 168.
    const Rect2 rects[] = {Rect2(-20, 38, 960, 1034), Rect2(1000, 168, 1280, 904), Rect2(2360, 38, 480, 514)};
    const char* titles[] = {"生存", "战斗", "农业"};
    const char* focus[] = {"mist_heart", "blade_awakening", "farm_gateway"};
    for (size_t i = 0; i < 3; ++i) {
        // Sections come in the order of the branch numbers 0, 1, 2, which the arrays above follow.
        EXPECT_EQ(all[i].branch, int64_t(i));
        EXPECT_EQ(all[i].rect.position, rects[i].position) << i;
        EXPECT_EQ(all[i].rect.size, rects[i].size) << i;
        EXPECT_EQ(all[i].title, titles[i]);
        EXPECT_EQ(all[i].focus_skill_id, focus[i]);
    }
    EXPECT_FLOAT_EQ(all[1].color.r, 0.38f);
}

TEST(SkillTreeCatalog, TableRules) {
    std::map<int64_t, int> by_max;
    std::map<int64_t, int> weapon_only;
    int64_t all_but_foundation = 0;
    std::set<std::pair<int64_t, int64_t>> cells;
    int full_rank_endings = 0;
    for (const SkillDefinitionRef& d : defs()) {
        ++by_max[d->max_rank];
        if (d->weapon_kind != SkillDefinition::GENERAL) {
            ++weapon_only[d->weapon_kind];
            // A weapon-only skill carries only attack, damage, cooldown or gathering.
            EXPECT_EQ(d->max_health_per_rank, 0) << d->id;
            EXPECT_EQ(d->defence_per_rank, 0) << d->id;
            // The sum is compared exactly with 0.0, which works because adding zeros brings in no
            // rounding error.
            EXPECT_EQ(d->move_speed_percent_per_rank + d->damage_reduction_percent_per_rank +
                          d->lifesteal_percent_per_rank + d->roll_reload_reduction_percent_per_rank +
                          d->health_regen_per_rank + d->crop_speed_percent_per_rank + d->ranch_speed_percent_per_rank,
                      0.0)
                << d->id;
        }
        if (d->skill_type != SkillDefinition::FOUNDATION) all_but_foundation += d->max_rank;
        // insert reports false for a cell already taken, so two skills at the same position fail
        // here with the id of the second.
        EXPECT_TRUE(cells.insert({int64_t(d->grid_position.x), int64_t(d->grid_position.y)}).second) << d->id;
        EXPECT_LE(d->prerequisite_ids.size(), 2u) << d->id;
        // The call is made for its side effect: def records a failure when the id is unknown.
        for (const std::string& p : d->prerequisite_ids) (void)def(p); // every prerequisite is a skill of the table
        // Descriptions: one or two sentences of 15 to 38 characters ending in "。".
        std::u32string chars;
        // Counts characters, not bytes, by stepping from one UTF-8 lead byte to the next: below
        // 0x80 the character has one byte, below 0xE0 two, below 0xF0 three, otherwise four. "。"
        // has three bytes and counts once. Only the lead byte is stored, as just the number of
        // entries is used.
        for (size_t i = 0; i < d->description.size();) {
            const unsigned char c = static_cast<unsigned char>(d->description[i]);
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            chars.push_back(c);
        }
        EXPECT_GE(chars.size(), 15u) << d->id;
        EXPECT_LE(chars.size(), 38u) << d->id;
        EXPECT_TRUE(d->description.ends_with("。")) << d->id;
        if (d->description.ends_with("满级。")) ++full_rank_endings;
    }
    EXPECT_EQ(by_max[8], 51);
    EXPECT_EQ(by_max[5], 12);
    EXPECT_EQ(by_max[3], 2);
    EXPECT_EQ(by_max[1000], 3);
    // The same ranks seen from the other side: 51 * 8 + 12 * 5 + 2 * 3 = 474. The three skills of
    // 1000 ranks are thus the foundation ones, left out of this sum. A change of one maximum rank
    // moves both this number and the counts above.
    EXPECT_EQ(all_but_foundation, 474);
    for (int64_t kind : {1, 2, 3, 4, 7}) EXPECT_EQ(weapon_only[kind], 5) << kind;
    EXPECT_EQ(weapon_only[SkillDefinition::AXE], 2);
    EXPECT_EQ(weapon_only[SkillDefinition::PICKAXE], 2);
    EXPECT_EQ(full_rank_endings, 40);
    // The text quotes the amount per rank, so it has to change together with the number in the
    // table.
    EXPECT_NE(def("basic_vigor").description.find("0.5"), std::string::npos);

    // The ranks of the named skill itself are not counted, which is why mist_heart, with nothing
    // required before it, stands at 0.
    const std::pair<const char*, int64_t> fewest[] = {{"mist_heart", 0},  {"blade_awakening", 1}, {"lumber_axe", 4},
                                                      {"iron_will", 9},   {"crop_abundance", 20}, {"sword_saint", 30},
                                                      {"basic_life", 51}, {"basic_strength", 51}, {"basic_vigor", 93}};
    for (const auto& [id, ranks] : fewest) EXPECT_EQ(fewest_ranks_to_unlock(id), ranks) << id;
}

TEST(SkillTreeCatalog, BrokenRowsAreSkippedByName) {
    // Each bad row has one fault of its own: "b" an unknown branch, "c" an unknown weapon kind,
    // the second "a" an id already used. "d" lacks a display name, as "b" does, and is still
    // accepted, so that is no reason to skip a row. The edges hold an unknown id and a list with a
    // single end.
    const Json data = Json::parse(R"({
        "skills": [
            {"id": "a", "display_name": "甲", "branch": "COMBAT", "skill_type": "FURY", "cell": [1, 2],
             "per_rank": {"attack_percent": 0.5, "max_health": 3}},
            {"id": "b", "branch": "SKY", "skill_type": "FURY"},
            {"id": "c", "branch": "SURVIVAL", "skill_type": "FURY", "weapon_kind": "WHIP"},
            {"id": "a", "branch": "SURVIVAL", "skill_type": "VITALITY"},
            {"id": "d", "branch": "SURVIVAL", "skill_type": "VITALITY", "prerequisites": ["a", 7, "zz"]}
        ],
        "edges": [["a", "d"], ["a", "zz"], ["d"], ["d", "a"]]
    })");
    Defs out;
    // The returned names are the skipped rows in file order, and the "a" among them is the second
    // one. The first "a" stays in `out`.
    EXPECT_EQ(SkillTreeCatalog::build_from_data(data, out), (std::vector<std::string>{"b", "c", "a"}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->branch, SkillDefinition::COMBAT);
    EXPECT_EQ(out[0]->grid_position, Vector2(1080 + 160, 100 + 260));
    // The row gives no maximum rank, so this is the default.
    EXPECT_EQ(out[0]->max_rank, 5);
    EXPECT_EQ(out[0]->max_health_per_rank, 3);
    // Only the entry that is not text is dropped. "zz" stays although no such skill exists,
    // because prerequisites are not checked against the ids while reading.
    EXPECT_EQ(out[1]->prerequisite_ids, (std::vector<std::string>{"a", "zz"}));
    // Indexes count the kept records, not the rows of the file: "d" is the fifth row but record 1.
    // The edges with an unknown or missing end disappear without affecting the others.
    EXPECT_EQ(SkillTreeCatalog::edges_from_data(data, out), (std::vector<SkillTreeCatalog::Edge>{{0, 1}, {1, 0}}));
}

} // namespace
