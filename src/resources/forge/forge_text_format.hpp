#pragma once
// ForgeTextFormat: the forge's coloured texts for rich-text labels. Numbers take the colour of what they
// count (read from the words just before and after them), affix names the colour of their rarity, the
// quality tiers their tier's colour, and an affix table's stat summary is laid out one line per stat
// group with each stat coloured. Every result is text with "[color=#RRGGBB]...[/color]" tags; spans
// already coloured are kept byte for byte.

#include <string>
#include <vector>

class ForgeTextFormat {
public:
    ForgeTextFormat() = delete;

    static constexpr const char* COLOR_LEGENDARY = "#FF9933";
    static constexpr const char* COLOR_AFFIX = "#72E6C8";
    static constexpr const char* COLOR_TIER_COMMON = "#A8A8A8";
    static constexpr const char* COLOR_TIER_GOOD = "#A8E06A";
    static constexpr const char* COLOR_TIER_RARE = "#8FD4FF";
    static constexpr const char* COLOR_TIER_EPIC = "#C080FF";
    static constexpr const char* COLOR_GOLD = "#FFD633";
    static constexpr const char* COLOR_PROGRESS = "#7EC8FF";
    static constexpr const char* COLOR_BUFF = "#66E082";
    static constexpr const char* COLOR_DAMAGE = "#FF8A7A";
    static constexpr const char* COLOR_DEFENCE = "#88B4FF";
    static constexpr const char* COLOR_SPEED = "#FFE08A";
    static constexpr const char* COLOR_DURATION = "#B0B0B0";
    static constexpr const char* COLOR_CAP = "#FFB84D";
    // Characters of context read on each side of a number.
    static constexpr size_t CONTEXT_CHARS = 16;

    static std::string wrap_color(const std::string& text, const std::string& color_hex);
    // Every number token coloured by its context (fractions "3/10" as progress).
    static std::string enrich_text(const std::string& text);
    static std::string highlight_numbers(const std::string& text) { return enrich_text(text); }
    static bool is_legendary_affix(const std::string& affix_id, bool is_weapon);
    // The plain affix name, coloured by rarity; "无词条" (translated) stays plain.
    static std::string format_affix_name(const std::string& affix_id, bool is_weapon);
    // "传说", "极品", "精品", "良品", "凡品" in their colours; any other label unchanged.
    static std::string format_tier_label(const std::string& tier);
    static std::string format_quench_bonus(double bonus);
    static std::string format_stat_summary(const std::string& summary, const std::string& affix_id, bool is_weapon);
    static std::string format_affix_hint_bbcode(const std::string& affix_id, bool is_weapon,
                                                const std::vector<double>& quench_bonuses);
    // `templ` filled (TextFormat) with the plain affix name first, then `extra_args`; the name then shown
    // in its colour and the other numbers coloured.
    static std::string format_status_with_affix(const std::string& templ, const std::string& affix_id, bool is_weapon,
                                                const std::vector<std::string>& extra_args = {});

private:
    static std::string _enrich_plain(const std::string& text);
    static std::string _color_segment(const std::string& segment);
    static std::string _layout_body(const std::string& body);
};
