#pragma once
// BlacksmithGuideContent: the pages of the forge's blacksmith guide: one page of forging rules whose
// numbers come from the forge's constants, then every weapon, tool and armour affix with its effect, ten
// to a page, in five sections (nav labels). Built anew on each call, so the texts follow the language.

#include <string>
#include <vector>

#include "engine/core/json.hpp"

class BlacksmithGuideContent {
public:
    BlacksmithGuideContent() = delete;
    static constexpr int LINES_PER_PAGE = 10;
    // The forge's strikes in one stretch before an affix is drawn.
    static constexpr int64_t STRIKES_PER_QUENCH = 10;
    static constexpr const char* RULES_TITLE = "锻造与淬火";
    static const char* rules_text();

    // [{title, nav, body}, ...]: the rules page, then the affix sections.
    static Json get_pages();
    // One section cut into pages of LINES_PER_PAGE lines (none for no lines).
    static Json section_pages(const std::string& section, const std::vector<std::string>& lines);
    // "、" between labels, ", " in English.
    static std::string join_scopes(const std::vector<std::string>& labels);
};
