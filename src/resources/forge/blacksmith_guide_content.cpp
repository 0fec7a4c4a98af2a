/*
 * Builds the guide as a JSON array of pages, each an object with a title, a nav label and a body.
 * get_pages fills the rules template with numbers first, then turns five lists of affix ids into
 * text lines, which section_pages cuts into pages. Ids without a definition or with an empty
 * summary drop out, so a section can shrink, or vanish without leaving a blank page. Nothing is
 * cached between calls.
 */
#include "src/resources/forge/blacksmith_guide_content.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/resources/forge/forge_text_format.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

// Maps a weapon id to an untranslated label, which with_scope translates later. Several blades
// share one label, and an unknown id gives null, which add_once ignores.
const char* weapon_scope(const std::string& id) {
    if (id == "w_gun") return "枪械";
    if (id == "w_bow") return "弓";
    if (id == "w_sword" || id == "w_dagger" || id == "w_machete" || id == "w_cleaver") return "剑类";
    if (id == "w_staff") return "法杖";
    if (id == "w_spear") return "长枪";
    return nullptr;
}

// Compares by content, because the list holds std::string. An affix for both w_sword and w_dagger
// therefore gets the blade label once.
void add_once(std::vector<std::string>& labels, const char* label) {
    if (label != nullptr && std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
}

// Without labels the summary comes back unchanged, so an affix with no known scope shows no scope
// line at all.
std::string with_scope(std::string summary, const std::vector<std::string>& labels) {
    if (labels.empty()) return summary;
    std::vector<std::string> translated;
    for (const std::string& l : labels) translated.push_back(LocaleManager::tr(l));
    return summary + LocaleManager::tr("\n  适用：") + BlacksmithGuideContent::join_scopes(translated);
}

// Templated on the array length, so id lists of different sizes go through the same code.
template <size_t N>
std::vector<std::string> weapon_lines(const std::array<const char*, N>& ids, bool legendary) {
    std::vector<std::string> lines;
    for (const char* id : ids) {
        const ToolAffix::Definition* def = ToolAffix::find(id);
        if (def == nullptr) continue;
        // Legendary affixes are described at the highest quench count, the others with -1 in its
        // place.
        const std::string summary =
            ToolAffix::get_stat_summary(id, 1.0, legendary ? ForgeQuality::MAX_QUENCH_COUNT : -1);
        if (summary.empty()) continue;
        std::vector<std::string> labels;
        for (const char* w : def->forge_weapon_ids) add_once(labels, weapon_scope(w));
        lines.push_back("· " + ForgeTextFormat::format_stat_summary(with_scope(summary, labels), id, true));
    }
    return lines;
}

template <size_t N>
std::vector<std::string> equip_lines(const std::array<const char*, N>& ids) {
    std::vector<std::string> lines;
    for (const char* id : ids) {
        const EquipAffix::Definition* def = EquipAffix::find(id);
        if (def == nullptr) continue;
        const std::string summary = EquipAffix::get_stat_summary(id, 1.0);
        if (summary.empty()) continue;
        std::vector<std::string> labels;
        // Only gloves and helmets get a scope label; an affix of another category is listed
        // without one.
        if (def->forge_category == EquipAffix::CATEGORY_GLOVES) add_once(labels, "手套");
        if (def->forge_category == EquipAffix::CATEGORY_HELMET) add_once(labels, "头盔");
        lines.push_back("· " + ForgeTextFormat::format_stat_summary(with_scope(summary, labels), id, false));
    }
    return lines;
}

} // namespace

// Asks for the locale on each call, so a language switch takes effect the next time. Without a
// locale manager the "、" separator is used.
std::string BlacksmithGuideContent::join_scopes(const std::vector<std::string>& labels) {
    const bool en = [] {
        if (auto* locale = autoload<LocaleManager>()) return locale->get_current_locale() == "en";
        return false;
    }();
    std::string out;
    for (const std::string& l : labels) {
        if (!out.empty()) out += en ? ", " : "、";
        out += l;
    }
    return out;
}

Json BlacksmithGuideContent::section_pages(const std::string& section, const std::vector<std::string>& lines) {
    Json pages = Json::array();
    if (lines.empty()) return pages;
    // Division rounded up: 23 lines give (23 + 9) / 10 = 3 pages, while 20 lines give 29 / 10 = 2
    // and no empty third page.
    const size_t count = (lines.size() + LINES_PER_PAGE - 1) / LINES_PER_PAGE;
    for (size_t p = 0; p < count; ++p) {
        std::string body;
        // The upper bound is held to the number of lines, so the last of three pages for 23 lines
        // covers indexes 20 to 22.
        for (size_t i = p * LINES_PER_PAGE; i < std::min(lines.size(), (p + 1) * LINES_PER_PAGE); ++i) {
            if (!body.empty()) body += "\n\n";
            body += lines[i];
        }
        std::string title = section;
        // Only the title gets the page number. The nav label stays the bare section name, so the
        // pages of one section keep sharing it.
        if (count > 1) title += LocaleManager::tr_fmt("（{0}/{1}）", {std::to_string(p + 1), std::to_string(count)});
        pages.push_back(Json{{"title", title}, {"nav", section}, {"body", body}});
    }
    return pages;
}

Json BlacksmithGuideContent::get_pages() {
    Json pages = Json::array();
    const std::string rules = LocaleManager::tr(RULES_TITLE);
    // The arguments must follow the order of {0} to {3} in rules_text. The bonuses are rounded,
    // not truncated, because a fraction times 100 can land just below the whole number: 0.29 * 100
    // is slightly under 29 in a double and would be cut to 28.
    pages.push_back(
        Json{{"title", rules},
             {"nav", rules},
             {"body", LocaleManager::tr_fmt(
                          rules_text(), {std::to_string(STRIKES_PER_QUENCH),
                                         std::to_string(int64_t(std::round(ForgeQuality::AFFIX_POWER_BONUS_MIN * 100))),
                                         std::to_string(int64_t(std::round(ForgeQuality::AFFIX_POWER_BONUS_MAX * 100))),
                                         std::to_string(ForgeQuality::MAX_QUENCH_COUNT)})}});
    // The order here is the order of the sections in the guide. The names are keys, translated
    // when the pages are cut.
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } sections[] = {{"武器词条", weapon_lines(ToolAffix::WEAPON_AFFIX_IDS, false)},
                    {"工具词条", weapon_lines(ToolAffix::TOOL_AFFIX_IDS, false)},
                    {"武器传说词条", weapon_lines(ToolAffix::LEGENDARY_AFFIX_IDS, true)},
                    {"装备词条", equip_lines(EquipAffix::EQUIP_AFFIX_IDS)},
                    {"装备传说词条", equip_lines(EquipAffix::LEGENDARY_AFFIX_IDS)}};
    for (const auto& s : sections)
        for (const Json& p : section_pages(LocaleManager::tr(s.name), s.lines)) pages.push_back(p);
    return pages;
}

// Serves as both the translation key and the template. Only {0} to {3} are filled in; the score
// formula, the grade limits and the 20% are written out, so a change to those rules has to be made
// in this text too.
const char* BlacksmithGuideContent::rules_text() {
    return "铁匠铺出售和收购装备与材料；锻造台可淬炼武器、工具和护甲，使其获得随机词条、变得更强。\n\n"
           "【锻造流程】\n1. 选择配方（或点“锻造已有装备”，从背包选择一件成品）。\n2. "
           "消耗材料开始锻造，进入敲打阶段。\n"
           "3. 每次敲打消耗金币，连续敲满 {0} 次会抽取或重抽一次词条。\n4. 敲满一轮后可以淬火，词条加成 +{1}% 到 "
           "+{2}%，总共最多 {3} 次。\n"
           "5. 淬火后可继续敲打重抽，或完成锻造取走成品。\n\n"
           "【品级判定】\n锻造分 = 总敲打次数 + 淬火次数 × 12。\n凡品：低于 8\n良品：低于 22\n精品：低于 "
           "40\n极品：低于 80\n传说：80 及以上\n"
           "分数越高，越能抽到高阶词条；传说词条需要传说品级，并约有 20% 的概率进入其词条池。\n\n"
           "【强化已有】\n点“锻造已有装备”后，带词条的成品可进入强化模式，保留原有的淬火次数与加成，继续敲打和淬火直到"
           "上限。\n\n"
           "【词条说明】\n词条会改变伤害、攻速、护甲、移速或带来特殊效果；淬火越多越强，部分传说效果也会随淬火成长。";
}
