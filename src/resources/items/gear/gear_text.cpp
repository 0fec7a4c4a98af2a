/*
 * Looks up and fills the texts shown for gear, and holds two small string helpers. tr_fmt
 * translates before it fills, so the placeholders are those of the translated text.
 */
#include "src/resources/items/gear/gear_text.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace GearText {

const LocaleManager* locale() { return autoload<LocaleManager>(); }

std::string tr(const std::string& key) {
    if (key.empty()) return key;
    const LocaleManager* l = locale();
    return l != nullptr ? l->translate(key) : key;
}

std::string tr_fmt(const std::string& key, const std::vector<std::string>& args) {
    return TextFormat::fill(tr(key), args);
}

std::string trim(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // b and e bound the part that is kept; for a text of blanks alone they meet and the result is
    // empty.
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string int_text(int64_t n) { return std::to_string(n); }

} // namespace GearText
