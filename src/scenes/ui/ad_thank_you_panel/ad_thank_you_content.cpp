/*
 * Turns a joined reward summary into a translated sentence under a title: the summary is split at
 * the current language's separator, and each trimmed piece is put in that language's brackets.
 */
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_content.hpp"

#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/ui_kit.hpp"

namespace {
// Text made only of blanks gives an empty string.
std::string trimmed(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}
} // namespace

AdThankYouContent::AdThankYouContent() {
    set_name("AdThankYouContent");
    set_separation(6);
    UiKit::title(this, "感谢观看");
    _reward_label = UiKit::label(this, "", "", "RewardLabel");
    _reward_label->set_autowrap_mode(TextWrap::WORD_SMART);
    _reward_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _reward_label->set_meta(LocaleManager::SOURCE_META, std::string()); // translated before it is set
}

void AdThankYouContent::set_reward_summary(const std::string& reward_summary) {
    _reward_label->set_text(
        LocaleManager::tr_fmt("作为回馈，已发放 %s，祝您游戏愉快！", {format_reward_brackets(reward_summary)}));
}

std::string AdThankYouContent::format_reward_brackets(const std::string& reward_summary) {
    // The summary's rewards are joined by the separator of the player's language (", " in English).
    const std::string separator = LocaleManager::tr(SEPARATOR);
    std::string out;
    size_t start = 0;
    // With ", " as separator, "a, b" gives "a" from 0 to 1, then start moves to 3; no further
    // separator is found, so end becomes 4 and the piece is "b". start is then 6, past the size of
    // 4, and the loop ends.
    while (start <= reward_summary.size()) {
        size_t end = reward_summary.find(separator, start);
        if (end == std::string::npos) end = reward_summary.size();
        const std::string piece = trimmed(reward_summary.substr(start, end - start));
        // A doubled or trailing separator leaves an empty piece, which must not produce empty
        // brackets.
        if (!piece.empty()) out += LocaleManager::tr_fmt(BRACKETS, {piece});
        start = end + separator.size();
    }
    return out.empty() ? LocaleManager::tr(NO_PIECE) : out;
}
