#pragma once
// SkillTreeCatalog: the static catalog of the skill tree. Its rows and drawn links live in one packaged
// file, res://resources/skills/skill_tree.json ("skills": the 68 rows, survival then combat then
// agriculture; "edges": pairs of ids), read once per process. `build_definitions` makes new records from
// those rows on every call; `build_edges` turns the id pairs into index pairs of that list; and
// `get_section_layouts` gives the background rectangle of each branch that a list of records uses.
//
// A row whose branch, type or weapon kind is unknown, or whose id repeats an earlier one, is logged by id
// and skipped; an edge naming an id the catalog does not hold is skipped silently.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "src/resources/skills/skill_definition.hpp"

class SkillTreeCatalog {
public:
    static constexpr const char* DATA_PATH = "res://resources/skills/skill_tree.json";

    static constexpr int64_t MAX_NORMAL_RANK = 8;
    static constexpr int64_t PREREQ_FULL_RANK = -1;
    static constexpr int64_t MAX_CAPSTONE_RANK = 5;
    static constexpr int64_t PREREQ_EARLY_RANK = 3;
    static constexpr int64_t MAX_GRIND_RANK = 1000;
    static constexpr float COL_STEP = 160.0f;
    static constexpr float ROW_STEP = 130.0f;
    static constexpr Vector2 SECTION_PAD{32.0f, 40.0f};
    // Half the node size (96 x 44) the tree view draws.
    static constexpr Vector2 NODE_HALF{48.0f, 22.0f};

    struct SectionLayout {
        int64_t branch = 0;
        std::string title; // untranslated
        Rect2 rect;
        Color color;
        std::string focus_skill_id;
    };
    using Edge = std::pair<int64_t, int64_t>;

    static std::vector<SkillDefinitionRef> build_definitions();
    static std::vector<Edge> build_edges();
    static std::vector<SectionLayout> get_section_layouts(const std::vector<SkillDefinitionRef>& records);

    // Builds the rows of `data` (the file's form) into `out`; answers the names of the rows it skipped.
    static std::vector<std::string> build_from_data(const Json& data, std::vector<SkillDefinitionRef>& out);
    // The edges of `data` as index pairs into `records`.
    static std::vector<Edge> edges_from_data(const Json& data, const std::vector<SkillDefinitionRef>& records);

    static Vector2 _pos(int64_t branch, int64_t column, int64_t row);
    static Vector2 _panel_origin(int64_t branch);
    static std::string _branch_title(int64_t branch);
    static Color _branch_panel_color(int64_t branch);
    static std::string _branch_focus_skill_id(int64_t branch);

private:
    // The file, parsed once (an empty object when it cannot be read).
    static const Json& _data();
};
