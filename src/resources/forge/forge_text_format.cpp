/*
 * Turns plain forge strings into coloured tag text without keeping any state. enrich_text copies
 * spans that are already coloured and hands the gaps between them to _enrich_plain, which cuts out
 * number tokens and asks number_color for a colour from the text around them. Stat summaries take
 * another path: format_stat_summary splits off the affix name, _layout_body breaks the rest into
 * lines and "--" segments, and _color_segment colours a known stat or falls back to enrich_text.
 * Names are coloured before numbers, because a finished span shields the digits inside it,
 * including those of its own hex colour.
 */
#include "src/resources/forge/forge_text_format.hpp"

#include <array>
#include <string_view>

#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits decide. 伤 is E4 BC A4: E4
// gives C0 and starts the character, while BC and A4 give 80 and continue it.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The up to `count` characters (code points) that end at byte `end`.
std::string_view chars_before(std::string_view text, size_t end, size_t count) {
    // Each round steps back one byte and then on over continuation bytes to the lead byte, so the
    // window never begins inside a character. For "敲3" with `end` at 3, one round moves `start`
    // from 3 to 0 and the next test stops the loop there.
    size_t start = end;
    for (size_t n = 0; n < count && start > 0; ++n) {
        --start;
        while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    }
    return text.substr(start, end - start);
}

// The up to `count` characters that begin at byte `begin`.
std::string_view chars_after(std::string_view text, size_t begin, size_t count) {
    size_t end = begin;
    for (size_t n = 0; n < count && end < text.size(); ++n) {
        // Takes the lead byte first, then its continuation bytes, so the window ends on a
        // character boundary. `begin` must itself be one, which holds after a number token because
        // the token is plain ASCII.
        ++end;
        while (end < text.size() && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
    }
    return text.substr(begin, end - begin);
}

bool contains(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal
// and needs no length test.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// The size test must come first: the unsigned subtraction would wrap for a short text and substr
// would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The first matching rule wins, so the order of the tests is the priority. What follows the number
// is mostly asked before what precedes it: in "伤害 5秒" the 5 is a duration, although 伤害 stands
// before it. The words in `before` are looked for in the whole window, so among them too the test
// order decides and not nearness.
const char* number_color(std::string_view token, std::string_view before, std::string_view after) {
    using F = ForgeTextFormat;
    // A fraction with digits on both sides is taken whole by _enrich_plain and does not come here.
    // This catches a number whose slash is followed by something else, as the 3 in "3/ 10".
    if (starts_with(after, "/")) return F::COLOR_PROGRESS;
    if (starts_with(after, "金") || starts_with(after, " 金")) return F::COLOR_GOLD;
    // Percentages have their own word groups: 反弹 counts as damage here but as a buff for a plain
    // number, and a percentage with no known word gets the speed colour where a plain number gets
    // the progress colour.
    if (ends_with(token, "%")) {
        if (contains(before, {"伤害", "毒", "灼烧", "反弹"})) return F::COLOR_DAMAGE;
        if (contains(before, {"护甲", "减伤"})) return F::COLOR_DEFENCE;
        if (contains(before, {"攻速", "移速", "范围", "效率"})) return F::COLOR_SPEED;
        if (contains(before, {"吸血", "强化"})) return F::COLOR_BUFF;
        return F::COLOR_SPEED;
    }
    if (starts_with(after, "秒")) return F::COLOR_DURATION;
    if (starts_with(after, "次")) return F::COLOR_PROGRESS;
    if (starts_with(after, "层") || starts_with(after, "点")) return F::COLOR_DAMAGE;
    if (ends_with(before, "/")) return F::COLOR_DAMAGE;
    // Asked before the strike and quench words, so that the 5 in "淬火上限 5" is shown as a cap and
    // not as progress.
    if (contains(before, {"上限", "已达", "最大"})) return F::COLOR_CAP;
    if (contains(before, {"敲", "淬火", "本段"})) return F::COLOR_PROGRESS;
    if (contains(before, {"伤害", "毒", "灼烧"})) return F::COLOR_DAMAGE;
    if (contains(before, {"护甲", "减伤", "护盾"})) return F::COLOR_DEFENCE;
    if (contains(before, {"攻速", "移速", "范围", "效率"})) return F::COLOR_SPEED;
    if (contains(before, {"强化", "吸血", "反弹"})) return F::COLOR_BUFF;
    return F::COLOR_PROGRESS;
}

// The stat prefixes of the affix summaries, in the order they are tried.
constexpr std::array<std::string_view, 12> STAT_PREFIXES = {
    "伤害",     "攻速",     "范围",     "采集效率",         "护甲", "移速", "减伤",
    "吸血效率", "反弹伤害", "护盾间隔", "每次攻击叠加毒伤", "灼烧"};

// By the prefix's place in STAT_PREFIXES: damage for 伤害, 灼烧 and the poison stack; defence for armour,
// reduction, thorns and the shield interval; speed (a bonus when it reads "+...") for the speed, range,
// efficiency and lifesteal stats.
const char* prefix_color(size_t index, std::string_view value) {
    using F = ForgeTextFormat;
    // The case numbers are positions in STAT_PREFIXES, so inserting or moving a prefix there means
    // renumbering here. Example: 攻速 is 1, so "+12%" gets the buff colour and "12%" the speed
    // colour.
    switch (index) {
    case 0:
    case 10:
    case 11: return F::COLOR_DAMAGE;
    case 4:
    case 6:
    case 8:
    case 9: return F::COLOR_DEFENCE;
    case 1:
    case 2:
    case 3:
    case 5:
    case 7: return starts_with(value, "+") ? F::COLOR_BUFF : F::COLOR_SPEED;
    default: return F::COLOR_BUFF;
    }
}

// Trims ASCII blanks only. No byte of a multi-byte UTF-8 character equals one of them, so Chinese
// text is not damaged; a text of blanks alone gives an empty string.
std::string strip(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t a = 0, b = text.size();
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return std::string(text.substr(a, b - a));
}

// Keeps empty parts and returns at least one part: "a--b--" gives "a", "b" and "". `sep` must not
// be empty, since `at` would then stop advancing.
std::vector<std::string> split(std::string_view text, std::string_view sep) {
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        const size_t next = text.find(sep, at);
        if (next == std::string_view::npos) {
            out.emplace_back(text.substr(at));
            return out;
        }
        out.emplace_back(text.substr(at, next - at));
        at = next + sep.size();
    }
}

} // namespace

// Neither argument is escaped or checked. The result carries digits in its hex colour, so a later
// number pass over it has to go through enrich_text and not _enrich_plain.
std::string ForgeTextFormat::wrap_color(const std::string& text, const std::string& color_hex) {
    return "[color=" + color_hex + "]" + text + "[/color]";
}

// Expects text without colour tags, as it would also colour the digits inside a tag. It works byte
// by byte, which suits UTF-8 because no byte of a multi-byte character looks like a digit.
std::string ForgeTextFormat::_enrich_plain(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 32);
    const std::string_view view(text);
    size_t i = 0;
    while (i < view.size()) {
        if (!is_digit(view[i])) {
            out += view[i++];
            continue;
        }
        size_t end = i;
        while (end < view.size() && is_digit(view[end])) ++end;
        bool fraction = false;
        // The slash joins the token only with a digit right after it. "3/10" is one token; "1/2/3"
        // gives the token "1/2", a plain slash, and then "3", which number_color sees with "/"
        // before it.
        if (end + 1 < view.size() && view[end] == '/' && is_digit(view[end + 1])) {
            fraction = true;
            end += 1;
            while (end < view.size() && is_digit(view[end])) ++end;
        } else {
            // The dot also needs a digit after it, so the full stop in "10." stays outside the
            // token while "1.5" is kept together.
            if (end + 1 < view.size() && view[end] == '.' && is_digit(view[end + 1])) {
                end += 1;
                while (end < view.size() && is_digit(view[end])) ++end;
            }
            // The sign belongs to the token because number_color recognises a percentage by the
            // token's last character.
            if (end < view.size() && view[end] == '%') ++end;
        }
        const std::string_view token = view.substr(i, end - i);
        // The context is cut from the input and not from `out`, so tags written for earlier
        // numbers neither use up the window nor match a word.
        const char* color =
            fraction ? COLOR_PROGRESS
                     : number_color(token, chars_before(view, i, CONTEXT_CHARS), chars_after(view, end, CONTEXT_CHARS));
        out += wrap_color(std::string(token), color);
        // `end` is at least one past `i`, since a digit started the token, so the loop moves on.
        i = end;
    }
    return out;
}

std::string ForgeTextFormat::enrich_text(const std::string& text) {
    if (text.empty()) return text;
    static constexpr std::string_view OPEN = "[color=";
    static constexpr std::string_view CLOSE = "[/color]";
    if (text.find(OPEN) == std::string::npos) return _enrich_plain(text);
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find(OPEN, at);
        // A span: "[color=", at least one character other than "]", "]", then the nearest "[/color]".
        size_t close_bracket = std::string::npos, close = std::string::npos;
        // Looks for the next complete span. An opening that has an empty colour or lacks its
        // closing tag is passed over by searching again one byte further, and its text is then
        // treated as plain.
        while (open != std::string::npos) {
            close_bracket = text.find(']', open + OPEN.size());
            if (close_bracket != std::string::npos && close_bracket > open + OPEN.size()) {
                close = text.find(CLOSE, close_bracket + 1);
                if (close != std::string::npos) break;
            }
            open = text.find(OPEN, open + 1);
        }
        // No complete span is left, so the whole remainder is plain text.
        if (open == std::string::npos) {
            out += _enrich_plain(text.substr(at));
            break;
        }
        // The gap before the span is coloured and the span itself copied. In "3
        // [color=#FF8A7A]5[/color]" only the first 3 gets a new tag; the 5 and the hex digits stay
        // as they are.
        out += _enrich_plain(text.substr(at, open - at));
        out += text.substr(open, close + CLOSE.size() - open);
        at = close + CLOSE.size();
    }
    return out;
}

// Weapons and other gear have separate affix tables, so a wrong `is_weapon` asks the wrong one. An
// empty id is answered here without asking either.
bool ForgeTextFormat::is_legendary_affix(const std::string& affix_id, bool is_weapon) {
    if (affix_id.empty()) return false;
    return is_weapon ? ToolAffix::is_legendary_affix(affix_id) : EquipAffix::is_legendary_affix(affix_id);
}

// For an empty id the result equals the plain name, which format_status_with_affix uses to tell
// that there is nothing to replace.
std::string ForgeTextFormat::format_affix_name(const std::string& affix_id, bool is_weapon) {
    const std::string name = ForgeQuality::format_affix_name(affix_id, is_weapon);
    if (affix_id.empty()) return name;
    return wrap_color(name, is_legendary_affix(affix_id, is_weapon) ? COLOR_LEGENDARY : COLOR_AFFIX);
}

// Compares with the Chinese labels themselves, so the tier has to be passed in before any
// translation to get its colour.
std::string ForgeTextFormat::format_tier_label(const std::string& tier) {
    if (tier == "传说") return wrap_color(tier, COLOR_LEGENDARY);
    if (tier == "极品") return wrap_color(tier, COLOR_TIER_EPIC);
    if (tier == "精品") return wrap_color(tier, COLOR_TIER_RARE);
    if (tier == "良品") return wrap_color(tier, COLOR_TIER_GOOD);
    if (tier == "凡品") return wrap_color(tier, COLOR_TIER_COMMON);
    return tier;
}

std::string ForgeTextFormat::format_quench_bonus(double bonus) {
    return wrap_color(ForgeQuality::format_quench_bonus_pct(bonus), COLOR_BUFF);
}

std::string ForgeTextFormat::_color_segment(const std::string& segment) {
    const std::string_view view(segment);
    // The first prefix that fits is used. No entry is the beginning of another today; a new one
    // that starts with an existing prefix must stand before it in the table, or the shorter one
    // would take its segments.
    for (size_t index = 0; index < STAT_PREFIXES.size(); ++index) {
        const std::string_view prefix = STAT_PREFIXES[index];
        if (!starts_with(view, prefix)) continue;
        // A stat name with no value has nothing to colour and is returned as it came,
        // untranslated.
        if (view.size() == prefix.size()) return segment;
        const std::string translated = LocaleManager::tr(std::string(prefix));
        // The space is kept outside the coloured part: "攻速 +15%" becomes the translated name, a
        // space and a coloured "+15%". Without a space, as in "灼烧3层", the value follows the name
        // directly.
        if (view[prefix.size()] == ' ') {
            const std::string rest(view.substr(prefix.size() + 1));
            return translated + " " + wrap_color(rest, prefix_color(index, rest));
        }
        const std::string rest = strip(view.substr(prefix.size()));
        return translated + wrap_color(rest, prefix_color(index, rest));
    }
    // Segments that begin with no known stat still get their numbers coloured by context.
    return enrich_text(segment);
}

// Each input line is cut at "--" and joined again with a middle dot: "伤害 +10% -- 攻速 +5%" becomes
// one line of two coloured stats.
std::string ForgeTextFormat::_layout_body(const std::string& body) {
    std::string out;
    for (const std::string& line : split(body, "\n")) {
        std::string joined;
        for (const std::string& raw : split(line, "--")) {
            const std::string segment = strip(raw);
            // Empty segments are dropped before the separator is added, so a leading, trailing or
            // doubled "--" leaves no stray dot.
            if (segment.empty()) continue;
            if (!joined.empty()) joined += " · ";
            joined += _color_segment(segment);
        }
        // A line with no segments is left out altogether, so the result has no blank lines and no
        // trailing break.
        if (joined.empty()) continue;
        if (!out.empty()) out += "\n";
        out += joined;
    }
    return out;
}

// Knows three shapes: a name in 「」 followed by a full-width colon, the same led by 词条, and "name:
// stat value". The name is taken from the summary and coloured, and the rest goes through
// _layout_body. A summary that fits none of them is laid out whole.
std::string ForgeTextFormat::format_stat_summary(const std::string& summary, const std::string& affix_id,
                                                 bool is_weapon) {
    if (summary.empty()) return "";
    static constexpr std::string_view NAME_END = "」：";
    const size_t name_end = summary.find(NAME_END);
    const bool legendary = is_legendary_affix(affix_id, is_weapon);
    if (name_end != std::string::npos && name_end > 0) {
        const std::string body = summary.substr(name_end + NAME_END.size());
        // For a legendary affix the text before 「 and the marks themselves are dropped, so
        // "词条「X」：伤害 +10%" shows a coloured X, the colon and the body.
        if (legendary) {
            const size_t open = summary.find("「");
            if (open != std::string::npos && open < name_end) {
                const size_t name_start = open + std::string_view("「").size();
                return wrap_color(summary.substr(name_start, name_end - name_start), COLOR_LEGENDARY) + "：" +
                       _layout_body(body);
            }
        }
        // Only affixes that are not legendary get this far with such a heading. Summaries with
        // another heading before the marks fall through to the rules below.
        if (starts_with(summary, "词条「")) {
            const size_t head = summary.find("「") + std::string_view("「").size();
            const std::string name = summary.substr(head, name_end - head);
            return wrap_color(name, COLOR_AFFIX) + "：" + _layout_body(body);
        }
    }
    if (!affix_id.empty()) {
        const size_t colon = summary.find(": ");
        // The limit is in bytes, so a name of ten three-byte Chinese characters (30) still fits
        // and one of eleven (33) does not.
        if (colon != std::string::npos && colon >= 1 && colon <= 31) {
            const std::string_view after = std::string_view(summary).substr(colon + 2);
            for (std::string_view prefix : STAT_PREFIXES) {
                // A known stat and a space must follow the colon, so that an ordinary sentence
                // with a colon is not mistaken for a name. "Keen: 伤害 +5%" passes with the colon at
                // 4.
                if (after.size() > prefix.size() && starts_with(after, prefix) && after[prefix.size()] == ' ')
                    return wrap_color(summary.substr(0, colon), legendary ? COLOR_LEGENDARY : COLOR_AFFIX) + ": " +
                           _layout_body(std::string(after));
            }
        }
    }
    return _layout_body(summary);
}

std::string ForgeTextFormat::format_affix_hint_bbcode(const std::string& affix_id, bool is_weapon,
                                                      const std::vector<double>& quench_bonuses) {
    if (affix_id.empty())
        return enrich_text(TextFormat::fill(LocaleManager::tr("尚未获得词条（敲满本段 %d 次后，每次敲击随机获取）"),
                                            {std::to_string(ForgeQuality::STRIKES_PER_QUENCH)}));
    // Bonuses are added to a base of 1, not multiplied: 0.2 and 0.25 give 1.45. With no bonuses
    // the power stays at 1.0 and the quench line at the end is left out.
    double power = 1.0;
    for (double b : quench_bonuses) power += b;
    std::string out = TextFormat::fill(LocaleManager::tr("当前词条：%s"), {format_affix_name(affix_id, is_weapon)});
    const std::string summary =
        is_weapon ? ToolAffix::get_stat_summary(affix_id, power) : EquipAffix::get_stat_summary(affix_id, power);
    const std::string stats = format_stat_summary(summary, affix_id, is_weapon);
    if (!stats.empty()) out.append("\n").append(stats);
    if (!quench_bonuses.empty())
        out.append("\n").append(
            TextFormat::fill(LocaleManager::tr("淬火×%s 词条强化 %s"),
                             {wrap_color(std::to_string(quench_bonuses.size()), COLOR_PROGRESS),
                              wrap_color(ForgeQuality::format_affix_power_bonus_pct(power), COLOR_BUFF)}));
    return out;
}

std::string ForgeTextFormat::format_status_with_affix(const std::string& templ, const std::string& affix_id,
                                                      bool is_weapon, const std::vector<std::string>& extra_args) {
    // The template is filled with the plain name, and each occurrence of that name in the filled
    // text is then replaced, including one that came from the template or another argument.
    const std::string plain = ForgeQuality::format_affix_name(affix_id, is_weapon);
    std::vector<std::string> args{plain};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::string text = TextFormat::fill(templ, args);
    const std::string colored = format_affix_name(affix_id, is_weapon);
    // An empty name has to be kept out of the loop: find would match at the same place again and
    // again, and `at` would not advance.
    if (!plain.empty() && colored != plain) {
        std::string replaced;
        size_t at = 0;
        while (true) {
            const size_t hit = text.find(plain, at);
            if (hit == std::string::npos) break;
            // The result is built in a separate string while the search goes on in the old text,
            // so the name inside an inserted span is not found again.
            replaced += text.substr(at, hit - at) + colored;
            at = hit + plain.size();
        }
        replaced += text.substr(at);
        text = std::move(replaced);
    }
    // Runs last, when the name is already inside a span, so digits in the name keep the name's
    // colour.
    return enrich_text(text);
}
